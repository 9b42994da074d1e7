// The instance events of skeleton sprites, performed for the asset layer's
// posing (data/SkeletonInstance.h) through its services slot
// DataServices::performSkeletonEvent: the animation events as the animation
// state passes their keys, the animation update event before the pose's
// world transform. Both run in the middle of a pose, so they cannot wait
// for a pass of their own.
//
// Main thread only.
#pragma once

#include <cstdint>

class CInstance;

// Performs the skeleton event of the subtype (type "other") on the instance
// as self and other; while it runs event_data reads map, and -1 after it (a
// map of -1 leaves event_data as it is).
void SkeletonEvents_Perform(CInstance* instance, int32_t subtype, int32_t map);
