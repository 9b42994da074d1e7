// A frame as the platform draws it: the renderer's frame (Start_Frame …
// End_Frame, render/Display.h) with the debug overlay's frame around its
// work. The overlay's bars start with the frame, and just before the frame
// ends the overlay is drawn over it (following the pointer's taps), with an
// open runtime dialog on top. Every frame the platform shows, the game's,
// the splash's, a modal dialog's or a redrawing sleep's, goes through here.
//
// Main thread only.
#pragma once

// Opens the frame when none is open (the overlay's frame begins with it);
// false without a device.
bool Frame_Start();
// Draws the overlays over an open frame, then ends it as End_Frame does
// (presented, or only paced).
bool Frame_End(bool present);
