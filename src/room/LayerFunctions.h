// The general layer built-ins (layer_* and instance_activate_layer,
// instance_deactivate_layer): layers made, found, destroyed and changed
// (visibility, offsets, scrolling, scripts, shader, depth), instances put
// on layers and asked about, the room the layer built-ins act on, elements
// asked about and moved between layers, the forced drawing depth, and
// instances activated and deactivated by layer.
//
// They keep no state of their own: the target room and the forced depth
// live in the layer system's state (Layer.h).
//
// Main thread only.
#pragma once

// Registers the general rows in their three runs of the layer group: the
// first 38 (layer_get_id .. layer_get_forced_depth), the two activation
// rows, and layer_instance_get_instance, which closes the group.
void LayerFunctions_RegisterGeneral();
void LayerFunctions_RegisterActivation();
void LayerFunctions_RegisterInstanceQuery();
