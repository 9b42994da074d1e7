// Object definitions, their event tables and the object table.
#include "vm/GameObject.h"

#include "vm/Code.h"
#include "vm/ScriptString.h"

HashTable<CObject> ObjectIndexMap(512);

CObjectEvent::~CObjectEvent()
{
    delete code;
}

void* CObjectEvent::operator new(size_t size)
{
    return MemAllocObject(size);
}

void CObjectEvent::operator delete(void* block)
{
    MemFree(block);
}

CObject::CObject(int32_t index, const char* name) : m_index(index)
{
    SetName(name);
}

CObject::~CObject()
{
    ForEachEvent([](int32_t, int32_t, const ObjectEventEntry& entry) {
        if (!entry.inherited)
            delete entry.event;
    });
    MemFree(m_physics.points);
    MemFree(m_name);
}

void* CObject::operator new(size_t size)
{
    return MemAllocObject(size);
}

void CObject::operator delete(void* block)
{
    MemFree(block);
}

void CObject::SetName(const char* name)
{
    MemFree(m_name);
    m_name = name != nullptr && name[0] != '\0' ? VM_StrDup(name) : nullptr;
}

bool CObject::HasAncestor(int32_t index) const
{
    // A chain longer than the table can only be a loop of parents.
    int32_t steps = ObjectIndexMap.Count();
    for (const CObject* parent = ObjectIndexMap_Find(m_parentIndex); parent != nullptr && steps-- > 0;
         parent = ObjectIndexMap_Find(parent->m_parentIndex)) {
        if (parent->m_index == index)
            return true;
    }
    return false;
}

uint64_t CObject::EventBit(uint64_t key)
{
    // Types and subtypes are small numbers close together (draw 64 to 77,
    // keys 0 to 255, alarms 0 to 11): folding the type onto the subtype and
    // a multiply spread them over the top six bits.
    return uint64_t{1} << (((key ^ key >> 32) * 0x9E3779B97F4A7C15ull) >> 58);
}

void CObject::InsertEntry(int32_t type, int32_t subtype, ObjectEventEntry entry)
{
    const uint64_t key = ObjectEvent_Key(type, subtype);
    if (!m_events.Insert(key, entry))
        FatalOutOfMemory(sizeof(CObjectEventMap::Entry) * static_cast<size_t>(m_events.Capacity()) * 2);
    m_eventFilter |= EventBit(key);
}

void CObject::AddEvent(int32_t type, int32_t subtype, CObjectEvent* event)
{
    const int index = m_events.FindIndex(ObjectEvent_Key(type, subtype));
    if (index >= 0) {
        ObjectEventEntry& entry = m_events.Entries()[index].value;
        if (!entry.inherited)
            delete entry.event;
        entry = {event, false};
        return;
    }
    InsertEntry(type, subtype, {event, false});
}

CObjectEvent* CObject::GetEventAny(int32_t type, int32_t subtype) const
{
    const uint64_t key = ObjectEvent_Key(type, subtype);
    if ((m_eventFilter & EventBit(key)) == 0)
        return nullptr;
    const int index = m_events.FindIndex(key);
    return index >= 0 ? m_events.Entries()[index].value.event : nullptr;
}

void CObject::InheritParentEvents()
{
    // A chain longer than the table can only be a loop of parents.
    int32_t steps = ObjectIndexMap.Count();
    for (const CObject* parent = ObjectIndexMap_Find(m_parentIndex); parent != nullptr && parent != this && steps-- > 0;
         parent = ObjectIndexMap_Find(parent->m_parentIndex)) {
        parent->ForEachEvent([this](int32_t type, int32_t subtype, const ObjectEventEntry& entry) {
            if (!entry.inherited && !HasEvent(type, subtype))
                InsertEntry(type, subtype, {entry.event, true});
        });
    }
}

void CObject::AddInheritedEvent(int32_t type, int32_t subtype, CObjectEvent* event)
{
    if (!HasEvent(type, subtype))
        InsertEntry(type, subtype, {event, true});
}

void CObject::RemoveInheritedEvents()
{
    // Erasing pulls the rest of a run back one slot, so the slot is looked
    // at again; every entry behind the walk is an own one, so whatever moves
    // past the end of the array stays.
    CObjectEventMap::Entry* entries = m_events.Entries();
    for (int slot = 0; slot < m_events.Capacity();) {
        if (entries[slot].hash != 0 && entries[slot].value.inherited)
            m_events.EraseAt(slot);
        else
            ++slot;
    }
    m_eventFilter = 0;
    ForEachEvent([this](int32_t type, int32_t subtype, const ObjectEventEntry&) {
        m_eventFilter |= EventBit(ObjectEvent_Key(type, subtype));
    });
}

void CObject::MarkCollisionQueried()
{
    if ((m_flags & (GAME_OBJECT_FLAG_IN_COLLISION_PAIR | GAME_OBJECT_FLAG_QUERIED)) != 0)
        return;
    m_flags |= GAME_OBJECT_FLAG_QUERIED;
    RobinHoodCursor cursor;
    while (CObject** child = m_children.IterateNext(cursor, nullptr))
        (*child)->MarkCollisionQueried();
}

CObject* ObjectIndexMap_Find(int32_t index)
{
    if (index < 0)
        return nullptr;
    return ObjectIndexMap.Find(index);
}

const char* Object_GetName(int32_t index)
{
    const CObject* object = ObjectIndexMap_Find(index);
    return object != nullptr && object->m_name != nullptr ? object->m_name : "<undefined>";
}
