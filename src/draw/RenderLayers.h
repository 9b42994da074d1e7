// Drawing rooms that have layers: each visible layer from the highest depth
// to the lowest with its shader, its begin and end scripts and its elements
// by kind (backgrounds, instances, legacy tile blocks, sprites, tilemaps,
// single tiles; tilemaps drawn by Tilemap.h), and the draw events walked
// layer by layer over the instances.
//
// Invariant: a walk over a layer's elements stops at the first instance
// element of a deactivated instance: such elements stand at the end of the
// list.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "render/GraphicsView.h"

// Draws every visible layer of the current room; false when the game has no
// layers (the legacy drawing then runs).
bool Render_DrawLayerElements(const IntRect& rect);
// One draw event over the instances, layer by layer; false without layers.
bool Render_RunDrawEvent(const IntRect& rect, int32_t type, int32_t subtype);
// The same walk; with clearFirst the target is cleared with the window
// colour just before the first event performed, and *cleared tells whether
// that happened (the pre-draw pass). False without layers.
bool Render_RunDrawEventDepthOrder(const IntRect& rect, int32_t type, int32_t subtype, bool clearFirst, bool* cleared);
void Render_RunLayerScript(int32_t layerId, int32_t script, int32_t type, int32_t subtype);
// shader_set with the layer's shader, unless it is -1. Both walks put a
// layer's shader on before its begin script and take it off after its end
// script.
void Render_SetLayerShader(int32_t shader);
