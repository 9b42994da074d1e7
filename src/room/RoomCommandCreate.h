// Making instances at run time: the creation commands behind
// instance_create and instance_create_depth, and the copy of instance_copy.
// Each new instance takes the next instance id, joins the running room's
// depth-ordered list and the id table, and runs its Pre Create and Create
// events (self and other both the new instance) before the command returns.
//
// Main thread only; null when there is no running room.
#pragma once

#include <cstdint>

class CInstance;

// An unknown object is reported ("Creating instance for non-existing
// object: ", not fatal) and gives null.
CInstance* RoomCommand_CreateInstance(int32_t objectIndex, float x, float y);
// The same with speed, then direction, set before the events, so that
// Create sees them (and may change them).
CInstance* RoomCommand_CreateInstanceMoving(int32_t objectIndex, float x, float y, float speed, float direction);
CInstance* RoomCommand_CreateInstanceAtDepth(int32_t objectIndex, float x, float y, float depth);
// On a layer of the running room, found by id or (case-insensitive) by
// name; the instance takes the layer's depth. A missing layer gives null:
// the id form says "Specified layer does not exist" on the debug console,
// the name form reports the name as a fatal error.
CInstance* RoomCommand_CreateInstanceOnLayer(int32_t objectIndex, float x, float y, int32_t layerId);
CInstance* RoomCommand_CreateInstanceOnNamedLayer(int32_t objectIndex, float x, float y, const char* layerName);
// A copy of the source (fields, alarms, path and time line state, user
// variables) with its own new id, on no layer; with events, Pre Create and
// Create run on it.
CInstance* RoomCommand_CopyInstance(CInstance* source, bool performEvents);
