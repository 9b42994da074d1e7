// The object block of the resource built-ins: queries and changes of object
// definitions (sprite, mask, depth, flags, parent and inherited events).
#pragma once

// Registers the object rows in their table order; object_get_depth and
// object_set_depth only for a version-1 game.
void ObjectFunctions_Register(bool version2);
