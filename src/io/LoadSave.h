// The path layer: every file name that a script or the engine gives is
// resolved into one of two areas before a file is opened (the folders are
// set through io/SaveArea.h).
//
// - The bundle (the game data file's folder) is where the game's shipped
//   files are read from. LoadSave_BundlePath maps a name into it.
// - The save area (the game's save folder) is where everything the game
//   writes goes. LoadSave_SavePath maps a name into it.
//
// How a name resolves. '\' separates like '/'. The name is made absolute
// against the process's current directory C (asked at every call) and its
// "." and ".." are folded as text; call that F. Folders match only up to a
// separator ("/a/b" holds "/a/b/c", not "/a/bc").
//
// For writing (LoadSave_SavePath), with S the save folder, W the game working
// directory and P the parent save folder:
//   1. F inside S resolves to itself (so a name built from game_save_id, or a
//      path resolved once already, stays where it is).
//   2. F inside C or W is re-rooted: S followed by F's text after that folder
//      (the longer of the two when both hold F). A relative name therefore
//      lands in S, and so does a name built from working_directory.
//   3. F inside P resolves to itself.
//   4. Otherwise F is refused, unless the save whitelist admits it
//      (FileWhitelist.h), when it is used unchanged.
// When a whitelisted name is re-rooted or kept in an area by 1 to 3 the line
// "Warning! Save location - redirected to: '<path>'" is printed ("... to
// parent app working dir: ..." with S for 3); a refused name prints
// "Error! not allowing save with filename '<F>'.".
//
// For reading (LoadSave_BundlePath), with G the bundle: F inside G resolves
// to itself; F inside C or W becomes G followed by F's text after that
// folder; otherwise it is refused silently unless the bundle whitelist
// admits it.
//
// Nothing resolves outside its area: after the text is folded, the real path
// of the result (its deepest existing folder with links followed) must still
// lie inside the area's real folder, so a link inside the area that points
// out of it refuses the name. Only a whitelisted path is exempt. A result
// that does not fit the caller's buffer is refused, never cut.
//
// Readers choose their order: most try the save area first and fall back to
// the bundle (LoadSave_ReadablePath); writers, deletes and folder creation
// use the save area only.
//
// All texts are UTF-8 as the system keeps names. Main thread only.
#pragma once

#include <cstddef>
#include <cstdio>

// The full path of the name in the bundle or the save area, written into
// destination (size bytes); false, with destination empty, when the name is
// null, refused or its path does not fit.
bool LoadSave_BundlePath(char* destination, size_t size, const char* name);
bool LoadSave_SavePath(char* destination, size_t size, const char* name);
// Where a name chosen in a save dialog will be written once the dialog has
// put it on the save whitelist: as LoadSave_SavePath then resolves it, and
// without its messages.
bool LoadSave_ChosenSavePath(char* destination, size_t size, const char* name);
// The save area's path when the file exists there, else the bundle's path;
// false when neither area will take the name (the file itself need not
// exist in the bundle).
bool LoadSave_ReadablePath(char* destination, size_t size, const char* name);

// The whole file at a full path in a new memory-manager block with a zero
// byte after the data (not counted in *size, which may be null); null when
// it does not open or cannot be read.
char* LoadSave_ReadFile(const char* path, size_t* size);
// The same for a name resolved into the save area or the bundle.
char* LoadSave_ReadSaveFile(const char* name, size_t* size);
char* LoadSave_ReadBundleFile(const char* name, size_t* size);
// Writes the bytes to the name's file in the save area, replacing it and
// creating its missing folders; an existing link at the file itself is not
// followed. False when the name is refused, names the save folder itself, or
// the write fails.
bool LoadSave_WriteSaveFile(const char* name, const void* data, size_t size);
// Deletes the name's file in the save area; true when it was deleted. The
// save folder itself and a refused name delete nothing.
bool LoadSave_DeleteSaveFile(const char* name);
// Whether the name resolves into the save area (prints the refusal line
// when it does not).
bool LoadSave_SaveNameAllowed(const char* name);
// Whether the name's file exists (opens for reading) in one area.
bool LoadSave_SaveFileExists(const char* name);
bool LoadSave_BundleFileExists(const char* name);
bool LoadSave_FileExistsAt(const char* path);
// Opens a stream on a full path (the mode as for fopen); the descriptor is
// not inherited by other processes.
FILE* LoadSave_FOpen(const char* path, const char* mode);
// Creates the folder the path's last component lies in, with every missing
// parent; a path without '/' creates nothing. False when a folder on the way
// cannot be made or is a link.
bool LoadSave_CreateDirectories(const char* path);
