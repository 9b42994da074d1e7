// The tile element built-ins (layer_tile_*): single tiles, rectangles cut
// from a sprite's first image, placed on layers; made, found, changed,
// queried and destroyed by element id. A missing element, or one of another
// kind, is silent: setters do nothing and getters give their defaults.
//
// Main thread only.
#pragma once

// Registers the 21 rows in the layer group's order.
void LayerTileFunctions_Register();
