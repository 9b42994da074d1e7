// Untextured shapes and the user-built primitive: points, lines, thick
// lines, rectangles, triangles, ellipses and circles, rounded rectangles,
// arrows, buttons and health bars, and draw_primitive_begin .. end; the
// circle precision with its unit-circle tables; clearing the current
// target.
//
// Every shape becomes vertices of the renderer's vertex batch with the
// white texture; nothing is drawn at once. Shape colours are 24-bit script
// colours that take the draw alpha; positions get the primitive offset
// (1, 1) as each shape's comment says; z is the draw depth.
//
// Invariants: the circle tables hold precision + 1 entries (the last
// repeats the first) and are rebuilt only when the precision is set; the
// user primitive keeps at most 1001 vertices until the next begin.
//
// Main thread only.
#pragma once

#include <cstdint>

enum { DRAW_CIRCLE_PRECISION_MAX = 64, DRAW_CIRCLE_PRECISION_DEFAULT = 24 };

// Count clamped to 4..64 and rounded down to a multiple of 4.
void Draw_SetCirclePrecision(int32_t count);
int32_t Draw_GetCirclePrecision();
// Precision 24 (start-up).
void Draw_ResetCirclePrecision();
// cos and sin of i x 2 pi / precision for i = 0..precision.
const float* Draw_CircleCos();
const float* Draw_CircleSin();
