// The walk the event passes share: the instances of the objects listed for
// an event.
#pragma once

#include <cstdint>

#include "instance/Instance.h"
#include "instance/ObjectLists.h"
#include "vm/GameObject.h"

// Whether a pass with this stamp visits the instance: neither destroyed nor
// deactivated, and built no later than the stamp.
inline bool ListedWalk_Visits(const CInstance* instance, uint64_t stamp)
{
    return instance->IsActive() && instance->m_creationStamp <= stamp;
}

// Calls visit(instance) for each instance of each object listed for the
// event, in list order, that the stamp lets through. The next node is taken
// before the visit, which may take the instance off the list.
template <typename Visit>
void ListedWalk(int32_t type, int32_t subtype, uint64_t stamp, Visit visit)
{
    int32_t count = 0;
    const int32_t* objects = ObjectLists_Get(type, subtype, &count);
    for (int32_t n = 0; n < count; ++n) {
        CObject* object = ObjectIndexMap_Find(objects[n]);
        if (object == nullptr)
            continue;
        SLinkedList<CInstance>::Node* next = nullptr;
        for (SLinkedList<CInstance>::Node* node = object->m_instances.Head(); node != nullptr; node = next) {
            next = node->next;
            if (ListedWalk_Visits(node->item, stamp))
                visit(node->item);
        }
    }
}
