// The two lists of paths outside the save area and the bundle that the user
// chose (file dialogs), or that the platform hands the game (workshop items,
// temporary folders of asynchronous groups). The path layer (LoadSave.h)
// lets a listed path through unchanged. Entries are kept newest first for
// the whole process; FileWhitelist_Free is for the process's end.
//
// Main thread only.
#pragma once

struct FileWhitelistEntry {
    FileWhitelistEntry* next;
    char* path;
    // A prefix entry admits every path below it; an exact entry one path.
    bool prefix;
};

struct FileWhitelist {
    FileWhitelistEntry* first = nullptr;
};

// Files the user picked to open: readable from the bundle side.
extern FileWhitelist BundleWhitelist;
// Files the user picked to save to, and folders the platform gives the game
// to write in.
extern FileWhitelist SaveWhitelist;

// Copies the path into a new entry at the front of the list.
void FileWhitelist_Add(FileWhitelist* list, const char* path, bool prefix);
// True when a prefix entry holds the path.
bool FileWhitelist_ContainsPrefix(const FileWhitelist* list, const char* path);
// True when an entry admits the path, newest first: a prefix entry when the
// path starts with its text, case-sensitively, and the match ends at a '/'
// of the path, at the path's end or after an entry ending with '/' (so
// "/ws/123" admits "/ws/123/x" but not "/ws/1234"; an empty prefix entry
// admits every path); an exact entry when the path equals its text with
// ASCII letters compared without case.
bool FileWhitelist_Match(const FileWhitelist* list, const char* path);
// Removes every entry.
void FileWhitelist_Free(FileWhitelist* list);
