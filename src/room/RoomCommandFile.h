// The extraction of a zip archive for scripts, into the save area and only
// there (io/LoadSave.h).
#pragma once

#include <cstdint>

// Extracts every non-empty entry of the archive at zipPath into the folder
// of the save area named by folder ("" for its root), creating folders as
// needed. An entry whose name is absolute or has a ".." component is
// refused and reported on the debug console, as is any entry that cannot be
// written. Returns the number of entries in the archive, 0 when it cannot be
// opened.
int32_t RoomCommand_Unzip(const char* zipPath, const char* folder);

// The file group's built-ins: zip_unzip (archive name, destination folder),
// the archive found in the save area, else in the bundle (never outside
// both), and extracted into the folder of the save area; the entry count.
// load_csv (name): a new grid of the CSV file's texts, or -1.
void RoomCommandFile_Register();
