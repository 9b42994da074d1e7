// Asking the person at the display for the game file, when none is beside
// the program and none was named: in the desktop's file chooser where one
// is installed (host/HostFileChooser.h), else in the runtime's own drawn
// dialog (platform/GameFileDialog.h). With FARVANE_DIALOG=drawn in the
// environment the drawn dialog is used even where a chooser is installed.
// Nothing is asked without a display a person can see.
//
// Main thread only; before a game's window exists.
#pragma once

enum GameFileAnswer {
    GAME_FILE_CHOSEN,     // a path was chosen
    GAME_FILE_CANCELLED,  // the person was asked and gave none
    GAME_FILE_NOT_ASKED,  // no display a person can see, or no dialog could be shown
};

// *path is a new text (MemFree) when a file was chosen, else left as it is.
GameFileAnswer AskForGameFile(char** path);
