// Asking the person at the display for the game file, when none is beside
// the program and none was named: in the desktop's file chooser where one
// is installed (host/HostFileChooser.h), else in the runtime's own drawn
// dialog (platform/GameFileDialog.h). The environment variable
// FARVANE_DIALOG chooses: "drawn" asks in the drawn dialog even where a
// chooser is installed; unset or empty, the chooser is asked where there is
// one; any other value is said on the console and read as unset.
// Whether anyone is asked is decided here alone: nobody under "-headless",
// nor without a display a person can see.
//
// Main thread only; before a game's window exists.
#pragma once

#include "platform/GameFileAnswer.h"

// *path is a new text (MemFree) when a file was chosen, else left as it is.
GameFileAnswer AskForGameFile(char** path);
