// The runtime's own open-file dialog for the game file, drawn where the
// desktop has no file chooser (or the environment chose it,
// platform/AskForGameFile.h): before any game runs, so in a window of its
// own with its own display (platform/DisplayStart.h), both gone again when
// it returns. It is the runtime's modal text input (platform/DialogOverlay.h)
// with the working folder's files listed in its prompt; the person types a
// path, absolute or from the working folder. Enter takes it when it names a
// file; otherwise the dialog says "File not found." and asks again with the
// path selected, so typing replaces it. Escape or closing the window
// cancels. The window's end posts no quit to the game that follows.
//
// The dialog waits only on a window a person can see: a window that comes
// up off screen is closed again unasked.
//
// Main thread only; for a display a person can see.
#pragma once

#include "platform/GameFileAnswer.h"

// GAME_FILE_CHOSEN with *path (a new text, MemFree), GAME_FILE_CANCELLED,
// or GAME_FILE_NOT_ASKED when no window or device could be made or the
// window is off screen.
GameFileAnswer GameFileDialog_Run(char** path);
