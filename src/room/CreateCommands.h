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
CInstance* Command_CreateInstance(int32_t objectIndex, float x, float y);
CInstance* Command_CreateInstanceAtDepth(int32_t objectIndex, float x, float y, float depth);
// A copy of the source (fields, alarms, path and time line state, user
// variables) with its own new id, on no layer; with events, Pre Create and
// Create run on it.
CInstance* Command_CopyInstance(CInstance* source, bool performEvents);
