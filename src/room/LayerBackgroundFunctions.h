// The layer background built-ins (layer_background_*): the one sprite a
// background element draws across its layer, tiled or stretched, with its
// scale, blend, alpha and animation; made, found, changed, queried and
// destroyed by element id. A missing element, or one of another kind, is
// silent: setters do nothing and getters give their defaults.
//
// Main thread only.
#pragma once

// Registers the 27 rows in the layer group's order.
void LayerBackgroundFunctions_Register();
