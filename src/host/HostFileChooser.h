// The desktop's own file chooser, where one is installed: zenity's file
// selection, started from an argument vector (posix_spawnp, found on PATH,
// never a shell). Its answer is read from its output and handed back as a
// path and nothing else; the caller decides what to open with it. What it
// writes to its error output (a toolkit's warnings) is dropped.
//
// Blocks until the chooser has ended; main thread.
#pragma once

enum HostFileChoice {
    HOST_FILE_CHOSEN,      // *path holds the chosen file's path
    HOST_FILE_CANCELLED,   // the user closed the chooser without a file
    HOST_FILE_NO_CHOOSER,  // none is installed, or it failed: ask another way
};

// Asks for an existing file of any kind. *path is a new text (MemFree) when a
// file was chosen, else null. An answer that is empty, holds a zero byte or
// is longer than a path can be counts as no file chosen.
HostFileChoice HostFileChooser_Open(char** path);
