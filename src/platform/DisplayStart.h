// The display started on the main window: the window layer's reset
// countdown shared with the display, the screen copy made at the window's
// client size, the device and swap chain, and the debug overlay that the
// timing bars and the drawn dialogs draw through. A game's graphics start
// with it (Runner.cpp), and so does the game-file dialog's own window;
// both end it with DisplayStart_Close.
//
// Main thread only.
#pragma once

// False when there is no main window or no usable device (the device layer
// has said why).
bool DisplayStart_Open();
// Ends what DisplayStart_Open started and what draws through it: the
// dialogs' font, then the debug overlay, then the device (each draws
// through the next). The window stays.
void DisplayStart_Close();
