// Tilemaps and single tiles (see Tilemap.h).
#include "draw/Tilemap.h"

#include <algorithm>

#include "data/Background.h"
#include "data/BackgroundTable.h"
#include "draw/Tileset.h"
#include "render/Colour.h"
#include "render/DrawState.h"
#include "render/VertexBuilder.h"
#include "room/Layer.h"
#include "room/LayerElement.h"

namespace {

// The corner texture coordinates of a tile (top-left, top-right,
// bottom-left, bottom-right) after mirror, flip and rotate, in that order.
void TileCorners(float u, float v, float tileU, float tileV, uint32_t cell, float uv[4][2])
{
    float c[4][2] = {{u, v}, {u + tileU, v}, {u, v + tileV}, {u + tileU, v + tileV}};
    // Mirror swaps only u and flip only v, which works while left and right corners still share v,
    // and upper and lower ones share u. After a quarter turn that no longer holds, so the rotation
    // has to come last.
    if ((cell & TILE_MIRROR) != 0) {
        std::swap(c[0][0], c[1][0]);
        std::swap(c[2][0], c[3][0]);
    }
    if ((cell & TILE_FLIP) != 0) {
        std::swap(c[0][1], c[2][1]);
        std::swap(c[1][1], c[3][1]);
    }
    if ((cell & TILE_ROTATE) != 0) {
        // Saved because the top-left is overwritten first and needed last. Coordinates from (0,0)
        // to (1,1) end as top-left (0,1), top-right (0,0), bottom-left (1,1) and bottom-right
        // (1,0): a clockwise quarter turn with y growing downward.
        const float tl[2] = {c[0][0], c[0][1]};
        // top-left takes bottom-left's, top-right top-left's, bottom-right
        // top-right's, bottom-left bottom-right's.
        c[0][0] = c[2][0], c[0][1] = c[2][1];
        c[2][0] = c[3][0], c[2][1] = c[3][1];
        c[3][0] = c[1][0], c[3][1] = c[1][1];
        c[1][0] = tl[0], c[1][1] = tl[1];
    }
    for (int i = 0; i < 4; ++i) {
        uv[i][0] = c[i][0];
        uv[i][1] = c[i][1];
    }
}

// Fills exactly six vertices, two triangles that share the edge from top-right to bottom-left, so
// v needs room for six. Orientation lies only in uv; the rectangle itself never turns.
void WriteQuad(Vertex24* v, float x0, float y0, float width, float height, float z, const float uv[4][2])
{
    const float x1 = x0 + width;
    const float y1 = y0 + height;
    v[0] = {uv[0][0], uv[0][1], COLOUR_OPAQUE_WHITE, x0, y0, z};
    v[1] = {uv[1][0], uv[1][1], COLOUR_OPAQUE_WHITE, x1, y0, z};
    v[2] = {uv[2][0], uv[2][1], COLOUR_OPAQUE_WHITE, x0, y1, z};
    v[3] = {uv[2][0], uv[2][1], COLOUR_OPAQUE_WHITE, x0, y1, z};
    v[4] = {uv[1][0], uv[1][1], COLOUR_OPAQUE_WHITE, x1, y0, z};
    v[5] = {uv[3][0], uv[3][1], COLOUR_OPAQUE_WHITE, x1, y1, z};
}

// The tile id a cell shows in an animation frame; 0 draws nothing.
uint32_t TileIdOf(const CBackground* tileset, uint32_t cell, int32_t frame)
{
    const uint32_t index = cell & TILE_INDEX_MASK;
    // Index 0 is the empty cell. The remaining tests keep the modulo and the table lookup below
    // within bounds.
    if (index == 0 || tileset->tiles == nullptr || tileset->framesPerTile <= 0 ||
        index >= static_cast<uint32_t>(tileset->tileCount))
        return 0;
    // The % operator keeps the sign of the frame, so the count is added and the remainder taken
    // again: with 4 frames, -1 becomes 3 and 5 becomes 1.
    const int32_t f = ((frame % tileset->framesPerTile) + tileset->framesPerTile) % tileset->framesPerTile;
    // The table holds framesPerTile ids in a row for each tile: with 4 frames, tile 5 in frame 2
    // is entry 22.
    return tileset->tiles[index * static_cast<uint32_t>(tileset->framesPerTile) + static_cast<uint32_t>(f)];
}

// One tile of a trimmed tileset through the background's general draw.
void DrawTrimmedTile(CBackground* tileset, const TilesetMapping& map, uint32_t tile, uint32_t cell, float x, float y)
{
    const auto tw = static_cast<float>(tileset->tileWidth);
    const auto th = static_cast<float>(tileset->tileHeight);
    const auto bx = static_cast<float>(tileset->borderX);
    const auto by = static_cast<float>(tileset->borderY);
    // Columns must be above zero here; both callers check it.
    const auto column = static_cast<float>(tile % static_cast<uint32_t>(tileset->columns));
    const auto row = static_cast<float>(tile / static_cast<uint32_t>(tileset->columns));
    const float m = (cell & TILE_MIRROR) != 0 ? -1.0f : 1.0f;
    const float f = (cell & TILE_FLIP) != 0 ? -1.0f : 1.0f;
    const bool rotate = (cell & TILE_ROTATE) != 0;
    // A reversed or turned part extends to the other side of its origin, so the origin is moved to
    // bring it back over its cell. For a 16 pixel tile without rotation, ox is 0, or 16 when
    // mirrored; with rotation alone, ox is 16 and oy is 0.
    const float ox = rotate ? th / 2 * (1 + f) : tw / 2 * (1 - m);
    const float oy = rotate ? tw / 2 * (1 - m) : th / 2 * (1 - f);
    // Each tile has a border on both sides, so column 1 with 16 pixel tiles and a border of 2
    // starts at 20 + 2 = 22. With an xScale of 0.5 the source becomes 11 and 8 wide, and dividing
    // the draw scale by 0.5 brings it back to 16 pixels.
    tileset->DrawGeneral(column * (2 * bx + tw) * map.xScale + bx * map.xScale,
                         row * (2 * by + th) * map.yScale + by * map.yScale, tw * map.xScale, th * map.yScale, x + ox,
                         y + oy, m / map.xScale, f / map.yScale, rotate ? -90.0f : 0.0f, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                         0xFFFFFF, 1.0f);
}

}  // namespace

// Batches quads when the mapping is simple, and otherwise draws tile by tile through
// DrawTrimmedTile.
void Tilemap_Draw(const IntRect& rect, const RoomLayer* layer, const LayerTilemapElement* tilemap, float x, float y,
                  float z)
{
    CBackground* tileset = Background_Get(tilemap->tileset);
    TilesetMapping map;
    // Tile sizes and columns are divisors further down, so a value of zero or less must stop here.
    if (tileset == nullptr || tilemap->cells == nullptr || tileset->tileWidth <= 0 || tileset->tileHeight <= 0 ||
        tileset->columns <= 0 || !Tileset_GetTextureMapping(tilemap->tileset, &map))
        return;
    float baseX = x;
    float baseY = y;
    // With a layer, the given x, y and z are all replaced; they count only when layer is null.
    if (layer != nullptr) {
        baseX = tilemap->x + layer->x;
        baseY = tilemap->y + layer->y;
        z = Draw_GetDepth();
    }
    // A bit survives only if both masks keep it; this can remove orientation flags or even the
    // tile index, which leaves the cell empty.
    const uint32_t mask = tilemap->mask & g_TilemapGlobalMask;
    const int32_t frame = static_cast<int32_t>(tilemap->frame);
    const int32_t tw = tileset->tileWidth;
    const int32_t th = tileset->tileHeight;
    // This path visits every cell of the map; rect limits only the batched path below.
    if (!map.simple) {
        for (int32_t row = 0; row < tilemap->height; ++row) {
            for (int32_t column = 0; column < tilemap->width; ++column) {
                const uint32_t cell = tilemap->cells[row * tilemap->width + column] & mask;
                const uint32_t tile = TileIdOf(tileset, cell, frame);
                if (tile != 0)
                    DrawTrimmedTile(tileset, map, tile, cell, baseX + static_cast<float>(column * tw),
                                    baseY + static_cast<float>(row * th));
            }
        }
        return;
    }
    // The visible cells: integer division toward zero from the base
    // position cut to whole pixels.
    const auto bx = static_cast<int32_t>(baseX);
    const auto by = static_cast<int32_t>(baseY);
    // The last column is exclusive. With 16 pixel tiles, a base of 0 and a rect from 40 to 100,
    // this gives 40 / 16 = 2 and 116 / 16 = 7, so columns 2 to 6 are drawn.
    const int32_t firstColumn = std::max(0, (rect.left - bx) / tw);
    const int32_t lastColumn = std::min(tilemap->width, (rect.right - bx + tw) / tw);
    const int32_t firstRow = std::max(0, (rect.top - by) / th);
    const int32_t lastRow = std::min(tilemap->height, (rect.bottom - by + th) / th);
    if (firstColumn >= lastColumn || firstRow >= lastRow)
        return;
    const int64_t columns = lastColumn - firstColumn;
    // Counts the cells not yet passed, including the current one, and so bounds the quads still
    // needed. The loop header lowers it, so cells skipped by continue count as well.
    int64_t unvisited = columns * (lastRow - firstRow);
    Vertex24* quads = nullptr;
    int32_t room = 0;
    for (int32_t row = firstRow; row < lastRow; ++row) {
        for (int32_t column = firstColumn; column < lastColumn; ++column, --unvisited) {
            const uint32_t cell = tilemap->cells[row * tilemap->width + column] & mask;
            const uint32_t tile = TileIdOf(tileset, cell, frame);
            if (tile == 0)
                continue;
            // Space is taken only when a visible tile needs it, so an empty area allocates
            // nothing. If 8 cells remain, 48 vertices are reserved, up to TILEMAP_MAX_QUADS quads
            // at a time.
            if (room == 0) {
                room = static_cast<int32_t>(std::min<int64_t>(unvisited, TILEMAP_MAX_QUADS));
                quads = static_cast<Vertex24*>(
                    VertexBuilder_AllocVertices(PR_TRIANGLELIST, map.texture, VERTEX_FORMAT_TEXTURED, room * 6));
            }
            const auto columnOf = static_cast<float>(tile % static_cast<uint32_t>(tileset->columns));
            const auto rowOf = static_cast<float>(tile / static_cast<uint32_t>(tileset->columns));
            float uv[4][2];
            TileCorners(map.uStart + columnOf * map.uStride, map.vStart + rowOf * map.vStride, map.tileU, map.tileV,
                        cell, uv);
            WriteQuad(quads, baseX + static_cast<float>(column * tw), baseY + static_cast<float>(row * th),
                      static_cast<float>(tw), static_cast<float>(th), z, uv);
            quads += 6;
            --room;
        }
    }
    // Empty cells leave quads unused: 8 reserved and 5 drawn returns 18 vertices. Only the last
    // block can have any left, since a new one is taken only at zero.
    if (room > 0)
        VertexBuilder_ReturnVertices(room * 6);
}

void Tilemap_DrawTile(const IntRect* rect, int32_t tileset, uint32_t cell, int32_t frame, float x, float y, float z)
{
    CBackground* own = Background_Get(tileset);
    TilesetMapping map;
    if (rect == nullptr || own == nullptr || own->columns <= 0 || !Tileset_GetTextureMapping(tileset, &map))
        return;
    // With no tilemap involved, only the global mask applies. It must come before the lookup,
    // because it can clear the index as well as the flags.
    cell &= g_TilemapGlobalMask;
    const uint32_t tile = TileIdOf(own, cell, frame);
    if (tile == 0)
        return;
    if (!map.simple) {
        DrawTrimmedTile(own, map, tile, cell, x, y);
        return;
    }
    const auto columnOf = static_cast<float>(tile % static_cast<uint32_t>(own->columns));
    const auto rowOf = static_cast<float>(tile / static_cast<uint32_t>(own->columns));
    float uv[4][2];
    TileCorners(map.uStart + columnOf * map.uStride, map.vStart + rowOf * map.vStride, map.tileU, map.tileV, cell, uv);
    // The one quad fills all six vertices, so there is nothing to return.
    auto* quad =
        static_cast<Vertex24*>(VertexBuilder_AllocVertices(PR_TRIANGLELIST, map.texture, VERTEX_FORMAT_TEXTURED, 6));
    WriteQuad(quad, x, y, static_cast<float>(own->tileWidth), static_cast<float>(own->tileHeight), z, uv);
}
