// The drawn game-file dialog (see GameFileDialog.h).
#include "platform/GameFileDialog.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/HostPaths.h"
#include "platform/DialogOverlay.h"
#include "platform/DisplayStart.h"
#include "platform/Window.h"
#include "vm/MemoryManager.h"

namespace {

// The dialog's window: room for the form with its listing.
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 560;
// Names listed; the rest are counted.
constexpr size_t kListed = 10;

bool IsFile(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// The working folder's visible entries, sorted, folders with a '/'.
std::vector<std::string> WorkingFolderNames()
{
    std::vector<std::string> names;
    DIR* folder = opendir(".");
    if (folder == nullptr)
        return names;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        struct stat info;
        const bool isFolder = stat(entry->d_name, &info) == 0 && S_ISDIR(info.st_mode);
        names.push_back(std::string(entry->d_name) + (isFolder ? "/" : ""));
    }
    closedir(folder);
    std::sort(names.begin(), names.end());
    return names;
}

// The prompt: what to do, a note on the last answer right below it (where
// the form's top shows it), then the listing.
std::string Prompt(const std::string& note)
{
    std::string prompt = "No game data file was found. Type the path of one (Enter opens it, Escape cancels).\n";
    if (!note.empty())
        prompt += "\n" + note + "\n";
    char* folder = HostPath_Absolute(".");
    prompt += std::string("\nIn ") + (folder != nullptr ? folder : ".") + ":\n";
    MemFree(folder);
    const std::vector<std::string> names = WorkingFolderNames();
    for (size_t i = 0; i < names.size() && i < kListed; ++i)
        prompt += names[i] + "\n";
    if (names.size() > kListed)
        prompt += "and " + std::to_string(names.size() - kListed) + " more\n";
    if (names.empty())
        prompt += "(nothing)\n";
    return prompt;
}

// Asks until a file is named or the dialog is cancelled; a path that names
// none is shown again, selected.
char* Ask()
{
    std::string typed;
    std::string note;
    for (;;) {
        char* entered = nullptr;
        const bool answered =
            note.empty() ? DialogOverlay_RunInput("Open", Prompt(note).c_str(), typed.c_str(), &entered)
                         : DialogOverlay_RunInputSelected("Open", Prompt(note).c_str(), typed.c_str(), &entered);
        if (!answered)
            return nullptr;
        if (IsFile(entered))
            return entered;
        typed = entered;
        MemFree(entered);
        note = "File not found.";
    }
}

}  // namespace

GameFileAnswer GameFileDialog_Run(char** path)
{
    WindowSettings settings;
    settings.infoFlags = WINDOW_INFO_SHOW_CURSOR;
    settings.caption = "Open";
    GameFileAnswer answer = GAME_FILE_NOT_ASKED;
    // Nobody would see a window off screen, so nobody could answer it.
    if (Window_Create(kWindowWidth, kWindowHeight, settings) && !MainWindow.offscreen) {
        if (DisplayStart_Open()) {
            Window_BringToFront();
            char* chosen = Ask();
            answer = chosen != nullptr ? GAME_FILE_CHOSEN : GAME_FILE_CANCELLED;
            if (chosen != nullptr)
                *path = chosen;
            DisplayStart_Close();
        }
    }
    Window_Destroy();
    // The window's end posted a quit: it was the dialog's, not the game's.
    Window_DropQuit();
    return answer;
}
