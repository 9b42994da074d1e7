// Building and deleting instances: the constructor sequence of the instance
// record (creation stamp, object, position and defaults, entry in the global
// object table) and the matching teardown.
#pragma once

#include <cstdint>

class CInstance;

// A new instance of an object at (x, y) with the id; joins the object's
// instance lists when asked. The caller puts it into a room and the
// instance-id table.
CInstance* Instance_Create(float x, float y, int32_t id, int32_t objectIndex, bool joinLists);
// Leaves the object's lists and the global object table, frees the path
// state and deletes the instance (null is ignored). The caller has already
// taken it out of the room and the instance-id table.
void Instance_Delete(CInstance* instance);

// Instances flagged destroyed since the last purge of the room's lists.
extern int32_t InstancesDestroyedSincePurge;
// Flags the instance destroyed and counts it; it stays in the lists, skipped
// by every pass, until the next purge deletes it.
void Instance_MarkDestroyed(CInstance* instance);
