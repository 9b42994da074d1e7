// Drawing rooms that have layers: each visible layer from the highest depth
// to the lowest with its shader, its begin and end scripts and its elements
// by kind (backgrounds, instances, legacy tile blocks, sprites, tilemaps,
// single tiles), the draw events walked layer by layer over the instances, the
// tilemap renderer with its cell bits (mirror, flip, rotate) culled to the
// visible cells, and the back ends of draw_tile and draw_tilemap.
//
// Invariants:
// - A walk over a layer's elements stops at the first instance element of
//   a deactivated instance: such elements stand at the end of the list.
// - A tilemap batch allocation never exceeds 2730 quads (16384 vertices),
//   and what an allocation did not use is given back.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "render/GraphicsView.h"

struct GPUTexture;
struct LayerTilemapElement;
struct RoomLayer;

// Quads per tilemap batch allocation: 16384 vertices / 6.
constexpr int32_t TILEMAP_MAX_QUADS = 2730;

// Where a tileset's tiles lie on its texture.
struct TilesetMapping {
    GPUTexture* texture = nullptr;
    float uStart = 0, vStart = 0;
    float tileU = 0, tileV = 0;
    float uStride = 0, vStride = 0;
    float xScale = 1, yScale = 1;
    // Untrimmed: batched quads; else one general draw per tile.
    bool simple = false;
};
// False (no texture) for an invalid tileset or one whose texture is missing.
bool Tileset_GetTextureMapping(int32_t tileset, TilesetMapping* mapping);

// Draws every visible layer of the current room; false when the game has no
// layers (the legacy drawing then runs).
bool Render_DrawLayerElements(const IntRect& rect);
// One draw event over the instances, layer by layer; false without layers.
bool Render_RunDrawEvent(const IntRect& rect, int32_t type, int32_t subtype);
// The same walk; with clearFirst the target is cleared with the window
// colour just before the first event performed, and *cleared tells whether
// that happened (the pre-draw pass). False without layers.
bool Render_RunDrawEventDepthOrder(const IntRect& rect, int32_t type, int32_t subtype, bool clearFirst,
                                   bool* cleared);
void Render_RunLayerScript(int32_t layerId, int32_t script, int32_t type, int32_t subtype);
// shader_set with the layer's shader, unless it is -1. Both walks put a
// layer's shader on before its begin script and take it off after its end
// script.
void Render_SetLayerShader(int32_t shader);
// A tilemap with its layer's offset and the draw depth, or (no layer) at
// x, y, z.
void Tilemap_Draw(const IntRect& rect, const RoomLayer* layer, const LayerTilemapElement* tilemap, float x, float y,
                  float z);
// One cell word's tile at x, y, z; frame is the animation frame.
void Tilemap_DrawTile(const IntRect* rect, int32_t tileset, uint32_t cell, int32_t frame, float x, float y, float z);

