// The folders that every file name is resolved against (io/LoadSave.h):
//
// - the save folder (the root of the save area): everything the game writes
//   goes there, $XDG_DATA_HOME/<game>/ or ~/.local/share/<game>/;
// - the bundle: the folder of the game data file, where the game's own
//   shipped files are read from;
// - the game working directory: the folder part of the game file's path, as
//   the built-in variable working_directory gives it (the bundle here);
// - the parent save folder: the save folder of the game that launched this
//   one, when one did, until the game restarts by itself.
//
// Each is kept absolute and folded (PathFold.h) with one trailing '/'; a
// relative folder is taken from the current directory when it is set. Null
// or empty leaves the folder unset: with no save folder nothing may be
// written, with no bundle nothing may be read from it. The platform sets them
// at start-up and clears them at the end of a pass.
//
// Main thread only.
#pragma once

void SaveArea_SetRoot(const char* folder);
// The save folder, "" when unset.
const char* SaveArea_Root();
void SaveArea_SetBundle(const char* folder);
const char* SaveArea_Bundle();
void SaveArea_SetWorkingDirectory(const char* folder);
const char* SaveArea_WorkingDirectory();
void SaveArea_SetParentSaveFolder(const char* folder);
const char* SaveArea_ParentSaveFolder();
// Unsets every folder.
void SaveArea_Clear();
