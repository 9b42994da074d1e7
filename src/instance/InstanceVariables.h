// The built-in variables of one instance (ids 0 to 85 but the physics ones):
// position, motion, identity and flags, depth, alarms, the bounding box,
// sprite and image, path and time line state, and the few global values
// registered among them (the event maps).
//
// A getter called without an instance (a built-in read as a global, or a
// self that is not an instance) gives undefined; a setter then does nothing.
#pragma once

#include <cstdint>

#include "instance/VariableConversions.h"

// The ids of the maps of the asynchronous, animation or gesture, and
// in-app purchase event being run: -1 outside them (the in-app purchase map
// keeps the last event's id). The layers that run those events set them.
extern int32_t AsyncLoadMap;
extern int32_t EventDataMap;
extern int32_t IapDataMap;

// Registers x to iap_data, in their order of ids.
void InstanceVariables_Register();
