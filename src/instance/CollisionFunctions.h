// The collision built-ins the game's code calls, on the instances' bounding
// boxes: whether the calling instance would meet an instance of an object
// (with its descendants) at a position, which one it would meet, and which
// instances a line crosses. Boxes are inclusive on every side, so two boxes
// that share an edge pixel meet. Each reads only the arguments its caller
// passed: with fewer than it takes it answers as if nothing was met.
// Main thread only.
#pragma once

#include <cstdint>

class CInstance;

// Registers place_meeting, instance_place and collision_line_list, in this
// order.
void Function_Collision_Init();

// True when the instance's box, moved so that the instance stands at (x, y),
// overlaps the box of an active instance of the object or its descendants
// other than itself; *met (when given) is the first one met.
bool Collision_PlaceMeeting(CInstance* self, float x, float y, int32_t objectIndex, CInstance** met);
