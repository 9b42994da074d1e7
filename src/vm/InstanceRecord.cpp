// Instance storage frame and the room's instance lists.
#include "vm/InstanceRecord.h"

#include "vm/PendingInstanceList.h"
#include "vm/VmServices.h"

// Builds and tears down the storage of an instance and maintains the doubly linked lists that hold
// it in the room. Both lists thread through the same two link fields of the record, so an instance
// must be removed from one list before it enters the other. The lists store bare pointers and
// neither create nor delete instances.
RoomInstanceList RoomActiveInstances;
RoomInstanceList RoomDeactivatedInstances;

InstanceRecord::InstanceRecord(int32_t id, int32_t objectIndex, int32_t slotCount)
    : NBObjectBase(slotCount, KIND_UNSET), m_id(id), m_objectIndex(objectIndex)
{
    m_objectKind = OBJECT_KIND_INSTANCE;
    if (slotCount > 0) {
        size_t size = sizeof(ScriptValue) * static_cast<size_t>(slotCount);
        m_slots = static_cast<ScriptValue*>(MEM_ALLOC_CLEAR(size));
        if (m_slots == nullptr)
            FatalOutOfMemory(size);
        // A slot counts as unset by its kind, so each one is marked before anything can read it.
        for (int32_t i = 0; i < slotCount; ++i)
            m_slots[i].kind = KIND_UNSET;
    }
}

InstanceRecord::~InstanceRecord()
{
    // The pending lists refer to the instance by address and must drop it before its memory goes.
    PendingInstanceList_Forget(Record_Instance(this));
    if (m_physicsObject != nullptr)
        g_VmServices.releasePhysicsBody(Record_Instance(this));
}

void RoomInstanceList::Append(CInstance* instance)
{
    InstanceRecord* record = Instance_Record(instance);
    record->m_nextInRoom = nullptr;
    record->m_prevInRoom = last;
    if (last != nullptr)
        Instance_Record(last)->m_nextInRoom = instance;
    else
        first = instance;
    last = instance;
    ++count;
}

void RoomInstanceList::InsertByDepth(CInstance* instance)
{
    InstanceRecord* record = Instance_Record(instance);
    // Walking back from the last instance finds the place after the last
    // instance of at most the same depth, so equal depths keep their order.
    CInstance* after = last;
    while (after != nullptr && record->m_depth < Instance_Record(after)->m_depth)
        after = Instance_Record(after)->m_prevInRoom;
    record->m_prevInRoom = after;
    // The old successor is read here, before the predecessor's link is overwritten below. With
    // depths 10, 20, 30, a new 20 lands between 20 and 30; a new 5 finds no predecessor and
    // becomes first.
    record->m_nextInRoom = after != nullptr ? Instance_Record(after)->m_nextInRoom : first;
    if (record->m_nextInRoom != nullptr)
        Instance_Record(record->m_nextInRoom)->m_prevInRoom = instance;
    else
        last = instance;
    if (after != nullptr)
        Instance_Record(after)->m_nextInRoom = instance;
    else
        first = instance;
    record->m_listDepth = record->m_depth;
    ++count;
}

bool RoomInstanceList::Contains(const CInstance* instance) const
{
    for (const CInstance* walk = first; walk != nullptr; walk = Instance_Record(walk)->m_nextInRoom) {
        if (walk == instance)
            return true;
    }
    return false;
}

bool RoomInstanceList::Remove(CInstance* instance)
{
    // The links alone cannot tell which list holds the instance.
    if (!Contains(instance))
        return false;
    // Removing the only instance takes both else branches and leaves first and last null.
    InstanceRecord* record = Instance_Record(instance);
    if (record->m_prevInRoom != nullptr)
        Instance_Record(record->m_prevInRoom)->m_nextInRoom = record->m_nextInRoom;
    else
        first = record->m_nextInRoom;
    if (record->m_nextInRoom != nullptr)
        Instance_Record(record->m_nextInRoom)->m_prevInRoom = record->m_prevInRoom;
    else
        last = record->m_prevInRoom;
    record->m_nextInRoom = nullptr;
    record->m_prevInRoom = nullptr;
    --count;
    return true;
}
