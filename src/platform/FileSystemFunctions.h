// The file group's file-system built-ins: existence, deletion, renaming,
// copying and attributes of files, folders, the file search, file-name
// parts, running programs, the command line's parameters and the
// environment. Every name a script gives resolves through the path layer
// (io/LoadSave.h): readers look in the save area, then the game's folder;
// changes happen in the save area only.
//
// Main thread only.
#pragma once

// Registers file_exists ... environment_get_variable in their order of ids.
void FileSystemFunctions_Register();
