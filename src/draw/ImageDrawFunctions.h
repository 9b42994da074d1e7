// The drawing built-ins of images and text: sprite frames (with the frame
// rule and, for the part and general forms, the refusal of vector and
// skeleton sprites), backgrounds (frame 0 of a sprite in a version-2 game),
// surfaces, text in its eight forms, and the font and alignment state. The
// short forms pass scale 1, white and the draw alpha; the tiled forms cover
// the current room. Each reads only the arguments its caller passed: with
// fewer than it takes it draws nothing.
// Main thread only.
#pragma once

// Registers the sprite, background, surface and text drawing built-ins and
// the text state built-ins.
void ImageDrawFunctions_Register();
