// The runtime's own open-file dialog for the game file, drawn where the
// desktop has no file chooser: before any game runs, so in a window of its
// own with its own device, both gone again when it returns. It is the
// runtime's modal text input (platform/DialogOverlay.h) with the working
// folder's files listed in its prompt; the person types a path, absolute or
// from the working folder. Enter takes it when it names a file (otherwise
// the dialog says "File not found." and asks again); Escape or closing the
// window cancels.
//
// Main thread only; for a display a person can see.
#pragma once

// The typed path (a new text, MemFree), or null when cancelled or when no
// window or device could be made.
char* GameFileDialog_Run();
