// The colours the textured quads take: a colour with an alpha packed into
// 0xAABBGGRR, and the four corner colours of a quad with the corner ids of
// the drawing state (DrawState.h).
//
// Main thread only.
#pragma once

#include <cstdint>

// colour & 0xFFFFFF with alpha x 255 (truncated, clamped to 0..255) on top.
uint32_t Colour_WithAlpha(uint32_t colour, float alpha);
// The four corner colours (top-left, top-right, bottom-right, bottom-left)
// of a textured quad of that colour and alpha, with corner ids when the
// option is on.
void Colour_QuadColours(uint32_t colour, float alpha, uint32_t out[4]);
