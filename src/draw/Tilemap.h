// Tilemaps, with their cell bits (mirror, flip, rotate), culled to the
// visible cells, and single tiles: the back ends of draw_tilemap and
// draw_tile.
//
// A tilemap batch allocation never exceeds 2730 quads (16384 vertices), and
// what an allocation did not use is given back.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "render/GraphicsView.h"

struct LayerTilemapElement;
struct RoomLayer;

// Quads per tilemap batch allocation: 16384 vertices / 6.
constexpr int32_t TILEMAP_MAX_QUADS = 2730;

// A tilemap with its layer's offset and the draw depth, or (no layer) at
// x, y, z.
void Tilemap_Draw(const IntRect& rect, const RoomLayer* layer, const LayerTilemapElement* tilemap, float x, float y,
                  float z);
// One cell word's tile at x, y, z; frame is the animation frame.
void Tilemap_DrawTile(const IntRect* rect, int32_t tileset, uint32_t cell, int32_t frame, float x, float y, float z);
