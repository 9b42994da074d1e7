// The tilemap and tile data built-ins of the layer group: tilemap elements
// made, found, moved, resized and destroyed; cells read and written by cell
// or by room position; the per-tilemap and global masks and the animation
// frame; and the tile data word built up and taken apart (index, mirror,
// flip, rotate).
//
// Every built-in checks its argument count against its registered count and
// reads only the arguments its caller passed. Cells keep the words exactly
// as written; masks apply only to drawing and to the index checks.
//
// Main thread only.
#pragma once

#include <cstdint>

class CRoom;
struct LayerTilemapElement;
struct RoomLayer;

// Resizes a tilemap to new width x height cells (each at least 1), keeping
// the overlapping cells; no change when the size stays. A block inside the
// loaded data file is replaced, never freed.
void Tilemap_Resize(LayerTilemapElement* tilemap, int32_t width, int32_t height);

// The tilemap of an id in the room the layer built-ins act on (with its
// layer), or null when there is none of that id or it is not a tilemap.
LayerTilemapElement* Tilemap_Find(int32_t id, RoomLayer** layer);

// The layer group's rows in three runs, between which other files' rows take
// their ids: the element rows (layer_tilemap_get_id .. tilemap_set_at_pixel),
// the query rows (tilemap_get_tileset .. tilemap_clear) and the mask, frame
// and tile data rows (tilemap_set_global_mask .. tile_get_rotate).
void TilemapFunctions_RegisterElements();
void TilemapFunctions_RegisterQueries();
void TilemapFunctions_RegisterTileData();
