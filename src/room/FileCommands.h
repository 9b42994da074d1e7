// The commands that write files for scripts: the screen image as a PNG file
// and the extraction of a zip archive, both into the save area and only
// there (io/SaveArea.h).
#pragma once

#include <cstdint>

// Writes the screen image at the swap chain's size as a PNG file of that
// name in the save area. An empty name is reported (not fatal); a refused
// name or a failed grab writes nothing.
void Command_ScreenSave(const char* name);
// Extracts every non-empty entry of the archive at zipPath into the folder
// of the save area named by folder ("" for its root), creating folders as
// needed. An entry whose name is absolute or has a ".." component is
// refused and reported on the debug console, as is any entry that cannot be
// written. Returns the number of entries in the archive, 0 when it cannot be
// opened.
int32_t Command_Unzip(const char* zipPath, const char* folder);
