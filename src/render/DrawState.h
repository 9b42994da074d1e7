// The drawing state every vertex of 2D drawing takes: the draw colour with
// its alpha, the draw depth (the z of every 2D vertex) with its rule, the
// 3D-mode switch and the corner-id option (which the colour packing of the
// textured quads reads, ColourPacking.h). It sits in the
// renderer because the quad emitters, sprites and text all read it; the
// drawing built-ins above set it.
//
// Colours are 0xAABBGGRR: the 24-bit script colour (red in the low byte)
// with the alpha in the top byte. Main thread only.
#pragma once

#include <cstdint>

// The draw colour with the draw alpha in its top byte; opaque black at start.
void Draw_SetColour(uint32_t colour);
uint32_t Draw_GetColour();
// The game's own draw colour (black unless its options give one): set as
// the draw colour now, and again by Draw_ResetColour at every game start.
void Draw_SetDefaultColour(uint32_t colour);
void Draw_ResetColour();
// Alpha 0..1 (clamped), stored as a byte (truncated).
void Draw_SetAlpha(float alpha);
float Draw_GetAlpha();
// The z of every 2D vertex. Draw_SetDepth applies the drawing rules; this
// stores the value as given.
void Draw_StoreDepth(float depth);
float Draw_GetDepth();
// In a version-2 game or in 3D mode the depth clamped to -16000..16000
// becomes the draw depth; otherwise the draw depth is 0.
void Draw_SetDepth(float depth);
// The 3D-mode switch: a change flushes the batch, sets the perspective
// flag and the z test; setting the same value does nothing.
void Draw_Set3DMode(bool on);
bool Draw_Get3DMode();
// When on, quads carry their corner number in the lowest bit of red and of
// blue of each vertex colour (corner 0 both 0, 1 red, 2 blue, 3 both).
void Draw_SetCornerIds(bool on);
bool Draw_GetCornerIds();
