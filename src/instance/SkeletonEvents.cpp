// The instance events of skeleton sprites (see SkeletonEvents.h).
#include "instance/SkeletonEvents.h"

#include "data/SkeletonInstance.h"
#include "instance/Events.h"
#include "instance/InstanceVariables.h"

void SkeletonEvents_Perform(CInstance* instance, int32_t subtype, int32_t map)
{
    if (map < 0) {
        PerformInstanceEvent(instance, instance, SKELETON_EVENT_TYPE, subtype);
        return;
    }
    // The map is a global that handlers read during this call, so it is set before the event and
    // cleared after, leaving no stale map.
    EventDataMap = map;
    PerformInstanceEvent(instance, instance, SKELETON_EVENT_TYPE, subtype);
    EventDataMap = -1;
}
