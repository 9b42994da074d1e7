// Where a tileset's tiles lie on its texture.
//
// Main thread only.
#pragma once

#include <cstdint>

struct GPUTexture;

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
