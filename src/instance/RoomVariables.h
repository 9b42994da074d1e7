// The global built-in variables of the running room: its instance list,
// size, caption, speed, persistence and colour, its eight legacy
// backgrounds and its eight views. Each acts on whichever room is current;
// without one a getter gives 0 (or the empty text) and a setter does
// nothing. Indexed variables use element 0 for an index outside 0 .. 7.
//
// The view setters that change what a view shows mark the culling rectangle
// for recomputation. In the version-2 runtime views are shown through their
// cameras; their own rectangle, borders, speeds and followed object are
// still stored here.
#pragma once

#include <cstdint>

#include "instance/VariableConversions.h"

// The view being drawn or updated: 0 outside the drawing of views.
extern int32_t ViewCurrent;

// background_color and background_colour share these, as do
// background_showcolor and background_showcolour.
VAR_GETTER(ViewVisible);
VAR_SETTER(ViewVisible);
VAR_GETTER(ViewXPort);
VAR_SETTER(ViewXPort);
VAR_GETTER(ViewYPort);
VAR_SETTER(ViewYPort);
VAR_GETTER(ViewWPort);
VAR_SETTER(ViewWPort);
VAR_GETTER(ViewHPort);
VAR_SETTER(ViewHPort);
VAR_GETTER(ViewSurfaceId);
VAR_SETTER(ViewSurfaceId);
VAR_GETTER(ViewCamera);
VAR_SETTER(ViewCamera);

// Registers instance_count to view_camera, in their order of ids.
void RoomVariables_Register();
