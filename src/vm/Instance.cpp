// Instance storage frame, instance-id lookup and the room's instance lists.
#include "vm/Instance.h"

#include "vm/InstanceIdMap.h"

// Gives instances their variable slots and tracks them in the room lists and in the pending lists.
// The room links live inside the instance, so it can be in only one room list at a time and must
// be removed from that list before it joins another. Pending lists hold plain pointers instead, so
// one instance may be in several of them.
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
        // Marks each slot unset explicitly instead of relying on what zeroed memory means as a
        // kind.
        for (int32_t i = 0; i < slotCount; ++i)
            m_slots[i].kind = KIND_UNSET;
    }
}

CInstance::~CInstance()
{
    // The pending lists would otherwise keep a dangling pointer to this instance.
    Run_ForgetPendingInstance(this);
}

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
    instance->m_prevInRoom = last;
    if (last != nullptr)
        last->m_nextInRoom = instance;
    else
        first = instance;
    last = instance;
    ++count;
}

void RoomInstanceList::InsertByDepth(CInstance* instance)
{
    // Walking back from the last instance finds the place after the last
    // instance of at most the same depth, so equal depths keep their order.
    CInstance* after = last;
    // The list runs from the lowest depth to the highest. Inserting depth 20 into 10, 20, 20, 30
    // steps back over 30 and stops at the second 20; a depth of 5 passes them all and leaves after
    // null, which means the front.
    while (after != nullptr && instance->m_depth < after->m_depth)
        after = after->m_prevInRoom;
    instance->m_prevInRoom = after;
    instance->m_nextInRoom = after != nullptr ? after->m_nextInRoom : first;
    if (instance->m_nextInRoom != nullptr)
        instance->m_nextInRoom->m_prevInRoom = instance;
    else
        last = instance;
    if (after != nullptr)
        after->m_nextInRoom = instance;
    else
        first = instance;
    // Records the depth that decided this position, since m_depth can be changed later without
    // relinking the instance.
    instance->m_listDepth = instance->m_depth;
    ++count;
}

bool RoomInstanceList::Contains(const CInstance* instance) const
{
    for (const CInstance* walk = first; walk != nullptr; walk = walk->m_nextInRoom) {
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
    // Without a neighbour on one side the instance is that end of the list, so first or last moves
    // past it; removing a sole instance leaves both null.
    if (instance->m_prevInRoom != nullptr)
        instance->m_prevInRoom->m_nextInRoom = instance->m_nextInRoom;
    else
        first = instance->m_nextInRoom;
    if (instance->m_nextInRoom != nullptr)
        instance->m_nextInRoom->m_prevInRoom = instance->m_prevInRoom;
    else
        last = instance->m_prevInRoom;
    instance->m_nextInRoom = nullptr;
    instance->m_prevInRoom = nullptr;
    --count;
    return true;
}

PendingInstanceLists& PendingInstanceList()
{
    // Built on the first call, so it is ready even for callers that run during static
    // initialisation.
    static PendingInstanceLists lists;
    return lists;
}

int PendingInstanceList_AddUnique(List<CInstance>& list, CInstance* instance)
{
    // A linear search keeps entries unique: an instance already listed keeps its place and its
    // existing index is returned.
    for (int i = 0; i < list.Count(); ++i) {
        if (list.Get(i) == instance)
            return i;
    }
    if (!list.Add(instance))
        FatalOutOfMemory(sizeof(CInstance*) * static_cast<size_t>(list.Capacity()) * 2);
    return list.Count() - 1;
}

void PendingInstanceList_Remove(List<CInstance>& list, CInstance* instance)
{
    CInstance** items = list.Items();
    const int count = list.Count();
    int kept = 0;
    // Packs the kept entries towards the front in their old order: removing A from A, B, A, C
    // leaves B, C at the front and kept = 2. Writing in place works because kept never runs ahead
    // of i.
    for (int i = 0; i < count; ++i) {
        if (items[i] != instance)
            items[kept++] = items[i];
    }
    // List has no shrink: rebuild the count by clearing and re-adding the kept
    // items in place.
    list.Clear();
    for (int i = 0; i < kept; ++i)
        list.Add(items[i]);
}

void Run_ForgetPendingInstance(CInstance* instance)
{
    PendingInstanceLists& pending = PendingInstanceList();
    PendingInstanceList_Remove(pending.changedObject, instance);
    PendingInstanceList_Remove(pending.reactivated, instance);
    PendingInstanceList_Remove(pending.depthChanged, instance);
}
