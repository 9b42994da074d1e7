// The layer group of built-ins: its registrar, which gives the group's rows
// their fixed ids in one run, and the two drawing built-ins of the group,
// draw_tilemap (a tilemap at a given place, outside its layer) and
// draw_tile (one tile data word of a tileset).
//
// Main thread only.
#pragma once

// Registers the layer group in its fixed order, each row with flag 1.
void Layer_RegisterFunctions();
