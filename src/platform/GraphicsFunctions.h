// The registrar of the graphics group: every drawing, colour, sprite, font,
// surface, texture, display, window and screen built-in, each name once.
// It sits above the drawing and window layers, whose built-ins it gathers.
// Main thread only.
#pragma once

void Graphics_RegisterFunctions();
