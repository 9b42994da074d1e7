// The sprite element built-ins (layer_sprite_*): sprites placed on layers
// without an instance behind them, made, found, changed, queried and
// destroyed by element id. A missing element, or one of another kind, is
// silent: setters do nothing and getters give their defaults.
//
// Main thread only.
#pragma once

// Registers the 24 rows in the layer group's order.
void LayerSpriteFunctions_Register();
