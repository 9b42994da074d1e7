// The drawn game-file dialog (see GameFileDialog.h).
#include "platform/GameFileDialog.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/HostPaths.h"
#include "overlay/DebugOverlay.h"
#include "platform/DialogOverlay.h"
#include "platform/DialogText.h"
#include "platform/Window.h"
#include "render/Display.h"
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

std::string Prompt(const std::string& note)
{
    std::string prompt = "No game data file was found. Type the path of one (Enter opens it, Escape cancels).\n";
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
    return note.empty() ? prompt : prompt + "\n" + note;
}

// Asks until a file is named or the dialog is cancelled.
char* Ask()
{
    std::string typed;
    std::string note;
    for (;;) {
        char* entered = nullptr;
        if (!DialogOverlay_RunInput("Open", Prompt(note).c_str(), typed.c_str(), &entered))
            return nullptr;
        if (IsFile(entered))
            return entered;
        typed = entered;
        MemFree(entered);
        note = "File not found.";
    }
}

}  // namespace

char* GameFileDialog_Run()
{
    WindowSettings settings;
    settings.infoFlags = WINDOW_INFO_SHOW_CURSOR;
    settings.caption = "Open";
    char* chosen = nullptr;
    if (Window_Create(kWindowWidth, kWindowHeight, settings)) {
        Display_ShareResetCountdown(&DisplayResetCountdown);
        Display_SetScreenCopySize(MainWindow.clientWidth, MainWindow.clientHeight);
        if (GR_D3D_Init(MainWindow.handle, MainWindow.clientWidth, MainWindow.clientHeight, settings.infoFlags)) {
            DebugOverlay_Init();
            Window_BringToFront();
            // A modal dialog waits while the game runs and gives up when the
            // window closes: here the window is the dialog's own.
            GameRunning = true;
            chosen = Ask();
            DialogText_Shutdown();
            DebugOverlay_Shutdown();
            Graphics_Shutdown();
        }
    }
    Window_Destroy();
    // The window's end posts the quit message: it is taken here, so the
    // game's own window never sees it, and the game starts as if nothing
    // had run before it.
    Window_ProcessMessages();
    GameRunning = false;
    QuitReceived = false;
    return chosen;
}
