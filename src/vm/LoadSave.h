// Whole-file reads and writes for names a script gives, in their least form:
// the save area and the game's own folder are both the working directory
// until the save-area rules exist. A name is refused (null or false) when it
// is empty, absolute, or has a ".." component, so no name escapes the
// working directory.
#pragma once

#include <cstddef>

// The whole file in a new memory-manager block with a terminating zero
// byte (not counted in *size), or null when the name is refused or the file
// cannot be read.
char* LoadSave_ReadSaveFile(const char* name, size_t* size);
char* LoadSave_ReadBundleFile(const char* name, size_t* size);
// Writes the bytes to the file of that name, creating missing folders.
bool LoadSave_WriteSaveFile(const char* name, const void* data, size_t size);
// True when the name may be used: not empty, relative, no ".." component.
bool LoadSave_NameAllowed(const char* name);
