// Folders on the host's file system. Paths are UTF-8 as the system keeps
// names; '/' separates. Failures are results, nothing is printed.
#pragma once

// Creates every missing folder of the path (one trailing '/' ignored); true
// when it is a folder afterwards. A relative path of one component fails
// (its parent is empty): callers pass full paths.
bool Directory_Create(const char* path);
// Creates one folder; the system's success.
bool Directory_CreateOne(const char* path);
// True when the path is an existing folder (links followed).
bool Directory_Exists(const char* path);
// Deletes the folder with everything in it, files without write permission
// included. A link met inside is removed itself, never followed, so nothing
// outside the folder is touched. True when the folder itself was removed.
bool Directory_Destroy(const char* path);
