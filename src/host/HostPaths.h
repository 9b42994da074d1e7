// The path stand-ins: the executable's own path, the user's data folder (the
// root of every game's save area), absolute forms of paths and the system's
// font file for the drawn dialogs. Every text returned is new, from the
// memory manager (MemFree it), UTF-8 as the system keeps names.
#pragma once

// The executable's full path, from /proc/self/exe; null when it cannot be
// read.
char* HostPath_Executable();

// The user's data folder without a trailing '/': $XDG_DATA_HOME when it holds
// an absolute path, else $HOME/.local/share (the home folder from the user
// database when HOME is unset). Null when neither is known.
char* HostPath_UserDataFolder();

// The absolute form of path: a relative path is taken from the working
// folder; "." components and empty ones are dropped and each ".." removes the
// component before it (none beyond the root), as text, without following
// links. Null for null or when the working folder cannot be read.
char* HostPath_Absolute(const char* path);

// The font file the runtime's drawn dialogs write in: DejaVu Sans from the
// system's fonts (Debian's fonts-dejavu-core). Whether it is there is the
// reader's to find out.
char* HostPath_DialogFont();
