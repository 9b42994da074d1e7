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

VAR_GETTER(InstanceCount);
VAR_GETTER(InstanceId);
VAR_GETTER(RoomWidth);
VAR_SETTER(RoomWidth);
VAR_GETTER(RoomHeight);
VAR_SETTER(RoomHeight);
VAR_GETTER(RoomCaption);
VAR_SETTER(RoomCaption);
VAR_GETTER(RoomSpeed);
VAR_SETTER(RoomSpeed);
VAR_GETTER(RoomPersistent);
VAR_SETTER(RoomPersistent);
// background_color and background_colour share these, as do
// background_showcolor and background_showcolour.
VAR_GETTER(BackgroundColor);
VAR_SETTER(BackgroundColor);
VAR_GETTER(BackgroundShowColor);
VAR_SETTER(BackgroundShowColor);
VAR_GETTER(BackgroundVisible);
VAR_SETTER(BackgroundVisible);
VAR_GETTER(BackgroundForeground);
VAR_SETTER(BackgroundForeground);
VAR_GETTER(BackgroundIndex);
VAR_SETTER(BackgroundIndex);
VAR_GETTER(BackgroundX);
VAR_SETTER(BackgroundX);
VAR_GETTER(BackgroundY);
VAR_SETTER(BackgroundY);
VAR_GETTER(BackgroundWidth);
VAR_GETTER(BackgroundHeight);
VAR_GETTER(BackgroundHTiled);
VAR_SETTER(BackgroundHTiled);
VAR_GETTER(BackgroundVTiled);
VAR_SETTER(BackgroundVTiled);
VAR_GETTER(BackgroundXScale);
VAR_SETTER(BackgroundXScale);
VAR_GETTER(BackgroundYScale);
VAR_SETTER(BackgroundYScale);
VAR_GETTER(BackgroundHSpeed);
VAR_SETTER(BackgroundHSpeed);
VAR_GETTER(BackgroundVSpeed);
VAR_SETTER(BackgroundVSpeed);
VAR_GETTER(BackgroundBlend);
VAR_SETTER(BackgroundBlend);
VAR_GETTER(BackgroundAlpha);
VAR_SETTER(BackgroundAlpha);
VAR_GETTER(ViewEnabled);
VAR_SETTER(ViewEnabled);
VAR_GETTER(ViewCurrent);
VAR_GETTER(ViewVisible);
VAR_SETTER(ViewVisible);
VAR_GETTER(ViewXView);
VAR_SETTER(ViewXView);
VAR_GETTER(ViewYView);
VAR_SETTER(ViewYView);
VAR_GETTER(ViewWView);
VAR_SETTER(ViewWView);
VAR_GETTER(ViewHView);
VAR_SETTER(ViewHView);
VAR_GETTER(ViewXPort);
VAR_SETTER(ViewXPort);
VAR_GETTER(ViewYPort);
VAR_SETTER(ViewYPort);
VAR_GETTER(ViewWPort);
VAR_SETTER(ViewWPort);
VAR_GETTER(ViewHPort);
VAR_SETTER(ViewHPort);
VAR_GETTER(ViewAngle);
VAR_SETTER(ViewAngle);
VAR_GETTER(ViewHBorder);
VAR_SETTER(ViewHBorder);
VAR_GETTER(ViewVBorder);
VAR_SETTER(ViewVBorder);
VAR_GETTER(ViewHSpeed);
VAR_SETTER(ViewHSpeed);
VAR_GETTER(ViewVSpeed);
VAR_SETTER(ViewVSpeed);
VAR_GETTER(ViewObject);
VAR_SETTER(ViewObject);
VAR_GETTER(ViewSurfaceId);
VAR_SETTER(ViewSurfaceId);
VAR_GETTER(ViewCamera);
VAR_SETTER(ViewCamera);
