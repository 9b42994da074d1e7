// The two pixel fix-ups of screen capture, on rows of 4-byte pixels; nothing
// for no pixels or an empty size.
#pragma once

#include <cstdint>

// Swaps the first and third byte of each 4-byte pixel.
void Pixels_SwapRedBlue(uint8_t* pixels, int32_t width, int32_t height);
// Sets the fourth byte of each 4-byte pixel to 255.
void Pixels_SetOpaque(uint8_t* pixels, int32_t width, int32_t height);
