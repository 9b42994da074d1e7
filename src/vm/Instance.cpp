// Instance storage frame, instance-id lookup and the room's instance lists.
#include "vm/Instance.h"

#include "vm/InstanceIdMap.h"

RoomInstanceList RoomActiveInstances;
RoomInstanceList RoomDeactivatedInstances;

CInstance::CInstance(int32_t id, int32_t objectIndex, int32_t slotCount)
    : NBObjectBase(slotCount, KIND_UNSET), m_id(id), m_objectIndex(objectIndex)
{
    m_objectKind = OBJECT_KIND_INSTANCE;
    if (slotCount > 0) {
        size_t size = sizeof(ScriptValue) * static_cast<size_t>(slotCount);
        m_slots = static_cast<ScriptValue*>(MEM_ALLOC_CLEAR(size));
        if (m_slots == nullptr)
            FatalOutOfMemory(size);
        for (int32_t i = 0; i < slotCount; ++i)
            m_slots[i].kind = KIND_UNSET;
    }
}

CInstance::~CInstance() = default;

CInstance* InstanceIdMap_Find(int32_t id)
{
    if (id < 0)
        return nullptr;
    // Only instances enter the instance-id table.
    return static_cast<CInstance*>(InstanceIdMap.Find(id));
}

void RoomInstanceList::Append(CInstance* instance)
{
    instance->m_nextInRoom = nullptr;
    if (last != nullptr)
        last->m_nextInRoom = instance;
    else
        first = instance;
    last = instance;
    ++count;
}

void RoomInstanceList::Remove(CInstance* instance)
{
    CInstance* previous = nullptr;
    for (CInstance* walk = first; walk != nullptr; previous = walk, walk = walk->m_nextInRoom) {
        if (walk != instance)
            continue;
        if (previous != nullptr)
            previous->m_nextInRoom = walk->m_nextInRoom;
        else
            first = walk->m_nextInRoom;
        if (last == walk)
            last = previous;
        walk->m_nextInRoom = nullptr;
        --count;
        return;
    }
}

PendingInstanceLists& PendingInstanceList()
{
    static PendingInstanceLists lists;
    return lists;
}
