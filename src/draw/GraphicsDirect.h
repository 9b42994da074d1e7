// The typed entries of drawing that the compiled game calls directly, with
// plain arguments in place of script values. They report nothing: the
// caller guarantees the sprite exists. Draw_Rectangle, Draw_SetAlpha and
// Draw_SetColour are the primitives' and draw state's own entries
// (DrawPrimitives.h, render/DrawState.h).
// Main thread only.
#pragma once

#include <cstdint>

class CInstance;

void DrawSetFontDirect(int32_t font);
void DrawSetHAlignDirect(int32_t align);
void DrawSetVAlignDirect(int32_t align);
// A negative frame stands for self's image index truncated toward zero
// (draw_sprite rounds it down instead).
void DrawSpriteDirect(CInstance* self, int32_t sprite, int32_t frame, float x, float y);
void DrawSpriteExtDirect(CInstance* self, int32_t sprite, int32_t frame, float x, float y, float xScale, float yScale,
                         float angle, int32_t colour, float alpha);
