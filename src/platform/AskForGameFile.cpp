// Asking for the game file (see AskForGameFile.h).
#include "platform/AskForGameFile.h"

#include <cstdlib>
#include <cstring>

#include "console/Console.h"
#include "host/HostFileChooser.h"
#include "platform/GameFileDialog.h"
#include "platform/Window.h"
#include "vm/RunnerState.h"

namespace {

// The environment's choice of the drawn dialog, as a desktop library's
// dialog-driver hint chooses its dialogs: a value it does not know is said
// and leaves the choice to the desktop.
bool DrawnDialogChosen()
{
    const char* choice = getenv("FARVANE_DIALOG");
    if (choice == nullptr || choice[0] == '\0')
        return false;
    if (strcmp(choice, "drawn") == 0)
        return true;
    ReleaseConsole->Output("FARVANE_DIALOG=%s names no dialog (\"drawn\" is the one there is): the desktop's file "
                           "chooser is asked where there is one\n",
                           choice);
    return false;
}

}  // namespace

GameFileAnswer AskForGameFile(char** path)
{
    // Only a person at a display can answer.
    if (Headless || !Window_DisplaySeen())
        return GAME_FILE_NOT_ASKED;
    if (!DrawnDialogChosen()) {
        char* chosen = nullptr;
        switch (HostFileChooser_Open(&chosen)) {
        case HOST_FILE_CHOSEN:
            *path = chosen;
            return GAME_FILE_CHOSEN;
        case HOST_FILE_CANCELLED:
            return GAME_FILE_CANCELLED;
        case HOST_FILE_NO_CHOOSER:
            break;
        }
    }
    return GameFileDialog_Run(path);
}
