// Where a room's layers come from and how they follow the room: built for a
// room asset from the data file's layer records, copied into a running room,
// resolved when the room starts, unresolved when it ends, read back from a
// saved game's layer block, and advanced once per frame (scrolling and
// element animation).
//
// Invariants:
// - Every count and offset of a layer record is checked against the loaded
//   file before it is used; a damaged record fails the load naming it.
// - Asset tilemaps keep their cells inside the data file; running copies
//   own theirs.
//
// Main thread only.
#pragma once

#include <cstdint>

class CRoom;
class IBuffer;
struct LayerBackground;
struct RoomLayer;

// A background record in its new state (visible, no sprite, unscaled, white,
// opaque), owned by the element it is given to.
LayerBackground* Layer_NewBackground();
// Builds an asset's layers from the layer list at a file offset; false, with
// the load's failure kept, for a record that runs past the file.
bool Layer_BuildFromAsset(CRoom* asset, uint32_t layerList);
void Layer_CopyFromRoom(CRoom* room, const CRoom* source);
void Layer_ResolveForRoomStart(CRoom* room);
void Layer_UnresolveAll(CRoom* room);
// Writes the layer's block of a saved game: the layer's values, then its
// background, tilemap, sprite and tile elements, each kind counted first.
void Layer_SaveToBuffer(const RoomLayer* layer, IBuffer* buffer);
// Reads one layer block of a saved game into the room (current or not);
// false when the block is cut short.
bool Layer_LoadFromBuffer(CRoom* room, IBuffer* buffer);
