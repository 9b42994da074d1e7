// The save area in its least form: the folder where every file a script
// names is written, $XDG_DATA_HOME/<game name>/ (the platform layer sets the
// root at start-up). A script-given name resolves inside it or not at all:
// an empty name, an absolute name, a name with a ".." component, and a name
// whose path below the root passes through a symbolic link are refused, so
// nothing a script names lands outside the area.
//
// Main thread only.
#pragma once

#include <cstddef>

// The root folder (its text is copied; a '/' is added when missing). Null or
// empty: no save area, every name is refused.
void SaveArea_SetRoot(const char* root);
const char* SaveArea_Root();

// True when the name may be used in the save area: not empty, relative, no
// ".." component ('/' and '\' both separate components).
bool SaveArea_NameAllowed(const char* name);
// The full path of the name (root + name) in out; false when the name is
// refused, the path does not fit, or an existing component of it below the
// root is a symbolic link.
bool SaveArea_Resolve(const char* name, char* out, size_t size);
// Writes the bytes to the name's file, creating its missing folders; an
// existing link at the file itself is not followed. False when the name is
// refused or the write fails.
bool SaveArea_WriteFile(const char* name, const void* data, size_t size);
