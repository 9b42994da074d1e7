// Asking for the game file (see AskForGameFile.h).
#include "platform/AskForGameFile.h"

#include <cstdlib>
#include <cstring>

#include "host/HostFileChooser.h"
#include "host/HostWindow.h"
#include "platform/GameFileDialog.h"

namespace {

// The environment's choice of the drawn dialog, as a desktop library's
// dialog-driver hint chooses its dialogs.
bool DrawnDialogChosen()
{
    const char* choice = getenv("FARVANE_DIALOG");
    return choice != nullptr && strcmp(choice, "drawn") == 0;
}

}  // namespace

GameFileAnswer AskForGameFile(char** path)
{
    // Only a person at a display can answer.
    if (!HostVideo_Start())
        return GAME_FILE_NOT_ASKED;
    const bool seen = !HostVideo_IsOffscreen();
    HostVideo_Stop();
    if (!seen)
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
