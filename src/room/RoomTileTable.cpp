// The run-time tile table of a running room: the legacy tiles that the tile
// built-ins add, change and delete and that legacy drawing walks. Tiles of
// one depth form a tile layer; depths compare as exact floats.
#include <algorithm>

#include "room/Room.h"
#include "room/RunRoomSwitch.h"

namespace {

// The tile's rectangle, its edges ordered whatever the sign of its scales.
struct TileBounds {
    float left, top, right, bottom;
};

TileBounds Bounds(const RoomTile& tile)
{
    const float x1 = tile.x + static_cast<float>(tile.width) * tile.xscale;
    const float y1 = tile.y + static_cast<float>(tile.height) * tile.yscale;
    return {std::min(tile.x, x1), std::min(tile.y, y1), std::max(tile.x, x1), std::max(tile.y, y1)};
}

bool Contains(const RoomTile& tile, float px, float py)
{
    const TileBounds b = Bounds(tile);
    return b.left <= px && px < b.right && b.top <= py && py < b.bottom;
}

// Keeps the tiles the predicate does not pick, in their order.
template <typename Pick>
void RemoveTiles(CRoom* room, Pick pick)
{
    RoomTileTable& table = room->runtimeTiles;
    int32_t kept = 0;
    for (int32_t i = 0; i < table.count; ++i) {
        if (!pick(table.entries[i]))
            table.entries[kept++] = table.entries[i];
    }
    table.count = kept;
    if (kept == 0)
        room->SizeRuntimeTiles(0);
}

// Applies a change to every tile of one depth.
template <typename Change>
void ForLayer(RoomTileTable& table, float depth, Change change)
{
    for (int32_t i = 0; i < table.count; ++i) {
        if (table.entries[i].depth == depth)
            change(table.entries[i]);
    }
}

}  // namespace

int32_t CRoom::AddRuntimeTile(const RoomTile& tile)
{
    if (runtimeTiles.count >= runtimeTiles.capacity)
        SizeRuntimeTiles(runtimeTiles.count + 10);
    const int32_t index = runtimeTiles.count;
    RoomTile& entry = runtimeTiles.entries[index];
    entry = tile;
    entry.id = Room_NextTileId();
    runtimeTiles.count = index + 1;
    lastFoundTile = index;
    return index;
}

void CRoom::DeleteTileAt(int32_t index)
{
    if (index < 0 || index >= runtimeTiles.count)
        return;
    RoomTile* entries = runtimeTiles.entries;
    std::copy(entries + index + 1, entries + runtimeTiles.count, entries + index);
    if (--runtimeTiles.count == 0)
        SizeRuntimeTiles(0);
}

void CRoom::DeleteTilesAtPoint(float depth, float px, float py)
{
    RemoveTiles(this, [=](const RoomTile& tile) { return tile.depth == depth && Contains(tile, px, py); });
}

void CRoom::DeleteTileLayer(float depth)
{
    RemoveTiles(this, [=](const RoomTile& tile) { return tile.depth == depth; });
}

int32_t CRoom::FindTileIndex(int32_t id)
{
    if (lastFoundTile >= 0 && lastFoundTile < runtimeTiles.count && runtimeTiles.entries[lastFoundTile].id == id)
        return lastFoundTile;
    for (int32_t i = 0; i < runtimeTiles.count; ++i) {
        if (runtimeTiles.entries[i].id == id) {
            lastFoundTile = i;
            return i;
        }
    }
    return -1;
}

int32_t CRoom::FindTileAt(float depth, float px, float py) const
{
    int32_t found = -1;
    float nearest = 0.0f;
    for (int32_t i = 0; i < runtimeTiles.count; ++i) {
        const RoomTile& tile = runtimeTiles.entries[i];
        if (tile.depth != depth || !Contains(tile, px, py))
            continue;
        const TileBounds b = Bounds(tile);
        const float dx = (b.left + b.right) / 2.0f - px;
        const float dy = (b.top + b.bottom) / 2.0f - py;
        const float distance = dx * dx + dy * dy;
        if (found < 0 || distance < nearest) {
            found = i;
            nearest = distance;
        }
    }
    return found;
}

void CRoom::HideTileLayer(float depth)
{
    ForLayer(runtimeTiles, depth, [](RoomTile& tile) { tile.visible = 0; });
}

void CRoom::ShowTileLayer(float depth)
{
    ForLayer(runtimeTiles, depth, [](RoomTile& tile) { tile.visible = 1; });
}

void CRoom::ShiftTileLayer(float depth, float dx, float dy)
{
    ForLayer(runtimeTiles, depth, [=](RoomTile& tile) {
        tile.x += dx;
        tile.y += dy;
    });
}

void CRoom::SetTileLayerDepth(float depth, float newDepth)
{
    ForLayer(runtimeTiles, depth, [=](RoomTile& tile) { tile.depth = newDepth; });
}

void CRoom::SortTilesByDepth()
{
    RoomTile* entries = runtimeTiles.entries;
    const int32_t count = runtimeTiles.count;
    bool ordered = true;
    for (int32_t i = 1; i < count && ordered; ++i)
        ordered = entries[i].depth <= entries[i - 1].depth;
    if (ordered)
        return;
    // A stable insertion sort: a tile moves forward only past tiles of a
    // smaller depth, so equal depths keep their order.
    for (int32_t i = 1; i < count; ++i) {
        const RoomTile tile = entries[i];
        int32_t j = i;
        while (j > 0 && entries[j - 1].depth < tile.depth) {
            entries[j] = entries[j - 1];
            --j;
        }
        entries[j] = tile;
    }
}
