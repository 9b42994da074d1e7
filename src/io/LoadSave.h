// Whole-file reads and writes for names a script gives. Once the save area
// has its root (SaveArea.h), save files are read from and written to it
// under its rules; until then, and for the game's own files, names are
// taken relative to the working directory. Either way a name is refused
// (null or false) when the save area's name rule refuses it (empty,
// absolute, or with a ".." component), so no name escapes.
#pragma once

#include <cstddef>

// The whole file in a new memory-manager block with a terminating zero
// byte (not counted in *size), or null when the name is refused or the file
// cannot be read.
char* LoadSave_ReadSaveFile(const char* name, size_t* size);
char* LoadSave_ReadBundleFile(const char* name, size_t* size);
// Writes the bytes to the file of that name, creating missing folders.
bool LoadSave_WriteSaveFile(const char* name, const void* data, size_t size);
