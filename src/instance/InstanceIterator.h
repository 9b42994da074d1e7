// The instances an instance target names, in iteration order: -1 self, -2
// other, -3 every instance of the running room's active list, 100000 and up
// the instance of that id, any other value an object index.
//
// An object index walks, in stages: the object's with-descendants list, then
// the step's object-change list and its activation-change list, instances
// whose object is exactly the target (changed or re-activated earlier in the
// phase), and, only when deactivated instances are asked for, the room's
// deactivated list, instances of the object and of its descendants.
//
// The walk does not skip destroyed or deactivated instances; its users test
// the flags. A user that changes the lists while it acts collects first.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "instance/CurrentRoom.h"
#include "instance/Instance.h"
#include "vm/GameObject.h"
#include "vm/InstanceIdMap.h"
#include "vm/List.h"
#include "vm/PendingInstanceList.h"

// Calls visit(instance) for each instance of the target until it returns
// false.
template <typename Visit>
void InstanceIterator_ForEach(int32_t target, CInstance* self, CInstance* other, Visit visit,
                              bool includeDeactivated = false)
{
    if (target == -1 || target == -2) {
        CInstance* single = Instance_FromSelf(target == -1 ? self : other);
        if (single != nullptr)
            visit(single);
        return;
    }
    if (target == -3) {
        for (CInstance* instance = RoomActiveInstances.first; instance != nullptr;) {
            CInstance* next = instance->m_nextInRoom;
            if (!visit(instance))
                return;
            instance = next;
        }
        return;
    }
    if (target >= 100000) {
        if (CInstance* instance = InstanceIdMap_Find(target))
            visit(instance);
        return;
    }
    if (target < 0)
        return;
    if (CObject* object = ObjectIndexMap_Find(target)) {
        for (auto* node = object->m_withInstances.Head(); node != nullptr;) {
            auto* next = node->next;
            if (node->item != nullptr && !visit(node->item))
                return;
            node = next;
        }
    }
    PendingInstanceLists& pending = PendingInstanceList();
    for (List<CInstance>* list : {&pending.changedObject, &pending.reactivated}) {
        for (int i = 0; i < list->Count(); ++i) {
            CInstance* instance = list->Get(i);
            if (instance != nullptr && instance->m_objectIndex == target && !visit(instance))
                return;
        }
    }
    if (!includeDeactivated)
        return;
    for (CInstance* instance = RoomDeactivatedInstances.first; instance != nullptr;) {
        CInstance* next = instance->m_nextInRoom;
        const bool ofTarget = instance->m_objectIndex == target ||
                              (instance->m_object != nullptr && instance->m_object->HasAncestor(target));
        if (ofTarget && !visit(instance))
            return;
        instance = next;
    }
}

// The instances of the target that are neither destroyed nor deactivated,
// appended to list in iteration order.
void InstanceIterator_CollectLive(int32_t target, CInstance* self, CInstance* other, List<CInstance>* list);
