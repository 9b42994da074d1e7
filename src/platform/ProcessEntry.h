// Process-wide state of the runner and the paths it keeps: the command line
// the process was started with (or the one a relaunch left behind), the main
// thread, the game file, the restart and first-pass flags, the cached game
// folder, executable path and save-area prefix, the game's name, the
// chained-game request, the at-sign moves done at start and the relaunch
// that prepares the next pass.
//
// The command line is a list of words. A relaunch builds its words from the
// requested file names directly, so a name holding quotes or blanks stays one
// word. Every text here is owned by this module and comes from the memory
// manager. Main thread only.
#pragma once

#include <cstdint>

// The data file to run: set when a default "data.win" exists beside the
// program or by "-game"; made absolute before start-up.
extern char* GameFilePath;
// "-exit": the game to run when this one ends; null when none.
extern char* ExitFilePath;
// Set by Runner_Relaunch when another pass is due; the restart loop clears
// it at the top of each pass.
extern bool RestartRequested;
// Set while the first pass runs.
extern bool FirstPass;

// What the run-another-game built-in asks for: the game file, the file to
// return to (or null), the save prefix it computed and the launching game's
// own save folder. Texts are owned here once stored.
struct GameChangeRequestRecord {
    char* gameFile = nullptr;
    char* exitFile = nullptr;
    char* savePrefix = nullptr;
    char* parentSaveFolder = nullptr;
};
extern GameChangeRequestRecord GameChangeRequest;
// True when a chained game has been requested.
bool ProcessEntry_GameChangeRequested();

// Records the calling thread as the main thread and marks it so (the
// thread-local marker 1); stores copies of the command-line words, the
// program's name first. Sets the exit code to 0.
void Process_Init(int count, const char* const* words);
bool Process_IsMainThread();
// The command line for this pass.
int Process_CommandLineCount();
const char* const* Process_CommandLineWords();
// Frees everything this module holds.
void Process_Shutdown();

// When "data.win" exists beside the program and opens for reading, it
// becomes the game file; otherwise the game file stays as it is.
void ProcessEntry_FindDefaultGameFile();
// The path ProcessEntry_FindDefaultGameFile looked at ("data.win" before it ran).
const char* ProcessEntry_DefaultGameFile();
// Replaces the game file's path by its absolute form.
void ProcessEntry_MakeGameFileAbsolute();
// Forgets the game file and the cached game folder, so the next pass finds
// them again.
void ProcessEntry_ClearGamePaths();

// The game's name, as the data file gives it; "" until then.
const char* ProcessEntry_GameName();
void ProcessEntry_SetGameName(const char* name);

// Moves files whose names hold '@' into folders in the program's own folder,
// when that folder holds the game ("data.win"): "levels@one@map" becomes the
// file "map" in the folder "levels/one". The user's other folders are never
// touched.
void Runner_MoveAtPathFiles();
// The move step over one folder. Only regular, visible, writable files are
// moved, and only when every part between the at-signs is a plain name (not
// empty, ".", or ".."), so the result stays inside the folder; folders on
// the way are created, an existing link is never followed and an existing
// file is never replaced. Returns the number of files moved.
int ProcessEntry_MoveAtPathFilesIn(const char* folder);

// The game file's folder with one trailing '/' ("./" for a bare name, "" with
// no game file). Cached.
const char* GetGameDirectory();
// The program's full path; "" when it cannot be read. Cached.
const char* GetExecutablePath();
// The save-area prefix: the user's data folder, '/', the game's name made
// safe as a folder name ("Unnamed game" for an empty one), '/'. Empty, and
// not cached, until the game's name is set, or when the user has no data
// folder (then nothing can be saved).
const char* GetSavePrePend();

// The folder variables, each a folder text ending in '/': game_save_id (the
// save-area prefix), and temp_directory ($TMPDIR, else /tmp) with
// program_directory (the program's folder); two runs of the variable table
// with working_directory between them.
void ProcessEntry_RegisterSaveIdVariable();
void ProcessEntry_RegisterFolderVariables();

// Whether another pass follows this one: a chained game was requested, or
// "-exit" names a game to return to.
bool ProcessEntry_RelaunchDue();
// After shutdown: prepares the next pass when one is due; otherwise nothing.
void Runner_Relaunch();
// The save folder of the game that launched this pass's game; "" when the
// pass was not started by another game (the first pass, or the return to
// the launching game).
const char* ProcessEntry_ParentSaveFolder();
