// The screen built-ins: saving the game image on the screen copy (all of
// it, or a rectangle clipped to the window) as a PNG file in the save area,
// opaque, and reading one pixel at a room position through the current
// view. They sit above the window layer, which knows where the game image
// lies. A built-in given fewer arguments than it takes does nothing.
// Main thread only.
#pragma once

// The whole game image on the screen into the PNG file (screen_save); false,
// reported for an empty name, when nothing was written.
bool ScreenCapture_SaveScreen(const char* name);

// Registers screen_save, screen_save_part, draw_getpixel_ext and
// draw_getpixel.
void ScreenCaptureFunctions_Register();
