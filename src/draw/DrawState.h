// The draw state of 2D drawing that scripts set: the draw colour and alpha,
// the circle precision with its unit-circle tables, and clearing the
// current target.
//
// Invariants: the draw colour is 0xAABBGGRR with the script's 24-bit colour
// in the low bytes and the draw alpha in the top byte, so the draw alpha
// always equals that byte. The tables hold precision + 1 entries (the last
// repeats the first), rebuilt only when the precision is set.
//
// Main thread only.
#pragma once

#include <cstdint>

enum { DRAW_CIRCLE_PRECISION_MAX = 64, DRAW_CIRCLE_PRECISION_DEFAULT = 24 };

// draw colour = (colour & 0xFFFFFF) | draw alpha << 24.
void Draw_SetColour(uint32_t colour);
uint32_t Draw_GetColour();
// The alpha clamped to 0..1, times 255, truncated, becomes the draw alpha.
void Draw_SetAlpha(float alpha);
float Draw_GetAlpha();
uint8_t Draw_GetAlphaByte();

// Count clamped to 4..64 and rounded down to a multiple of 4.
void Draw_SetCirclePrecision(int32_t count);
int32_t Draw_GetCirclePrecision();
// Precision 24 (start-up).
void Draw_ResetCirclePrecision();
// cos and sin of i x 2 pi / precision for i = 0..precision.
const float* Draw_CircleCos();
const float* Draw_CircleSin();

// Colour and alpha back to opaque black and the precision to 24 (a new
// run of the game).
void DrawState_Reset();
