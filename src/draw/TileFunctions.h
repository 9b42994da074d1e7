// The legacy tile built-ins (tile_*): tiles of the current room's run-time
// tile table added, deleted, read and changed one by one by their ids, the
// table's ids, and the tile layers (all tiles of one depth). Each reads
// only the arguments its caller passed: with fewer than it takes it does
// nothing and leaves the result as preset. A missing tile is a non-fatal
// error ("Tile does not exist."); a getter then answers 0.
// Main thread only.
#pragma once

// Registers the tile built-ins, in the order of the graphics group's tile
// family.
void TileFunctions_Register();
