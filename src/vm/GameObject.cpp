// Object definitions, their event tables and the object table.
#include "vm/GameObject.h"

#include "vm/Code.h"
#include "vm/ScriptString.h"

HashTable<CObject> ObjectIndexMap(512);

namespace {

void* AllocObject(size_t size)
{
    void* block = MEM_ALLOC(size);
    if (block == nullptr)
        FatalOutOfMemory(size);
    return block;
}

}  // namespace

CObjectEvent::~CObjectEvent()
{
    delete code;
}

void* CObjectEvent::operator new(size_t size)
{
    return AllocObject(size);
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
    for (int32_t i = 0; i < m_eventCount; ++i) {
        if (!m_events[i].inherited)
            delete m_events[i].event;
    }
    MemFree(m_events);
    MemFree(m_physics.points);
    MemFree(m_name);
}

void* CObject::operator new(size_t size)
{
    return AllocObject(size);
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

void CObject::AppendSlot(const ObjectEventSlot& slot)
{
    if (m_eventCount == m_eventCapacity) {
        const int32_t capacity = m_eventCapacity > 0 ? m_eventCapacity * 2 : 8;
        const size_t size = sizeof(ObjectEventSlot) * static_cast<size_t>(capacity);
        if (MEM_REALLOC_PTR(m_events, size) == nullptr)
            FatalOutOfMemory(size);
        m_eventCapacity = capacity;
    }
    m_events[m_eventCount++] = slot;
}

void CObject::AddEvent(int32_t type, int32_t subtype, CObjectEvent* event)
{
    for (int32_t i = 0; i < m_eventCount; ++i) {
        ObjectEventSlot& slot = m_events[i];
        if (slot.type == type && slot.subtype == subtype) {
            if (!slot.inherited)
                delete slot.event;
            slot.event = event;
            slot.inherited = false;
            return;
        }
    }
    AppendSlot({type, subtype, event, false});
}

CObjectEvent* CObject::GetEvent(int32_t type, int32_t subtype) const
{
    for (int32_t i = 0; i < m_eventCount; ++i) {
        if (m_events[i].type == type && m_events[i].subtype == subtype)
            return m_events[i].event;
    }
    return nullptr;
}

void CObject::InheritParentEvents()
{
    // A chain longer than the table can only be a loop of parents.
    int32_t steps = ObjectIndexMap.Count();
    for (const CObject* parent = ObjectIndexMap_Find(m_parentIndex); parent != nullptr && parent != this &&
                                                                     steps-- > 0;
         parent = ObjectIndexMap_Find(parent->m_parentIndex)) {
        for (int32_t i = 0; i < parent->m_eventCount; ++i) {
            const ObjectEventSlot& slot = parent->m_events[i];
            if (!slot.inherited && GetEvent(slot.type, slot.subtype) == nullptr)
                AppendSlot({slot.type, slot.subtype, slot.event, true});
        }
    }
}

void CObject::AddInheritedEvent(int32_t type, int32_t subtype, CObjectEvent* event)
{
    if (GetEvent(type, subtype) == nullptr)
        AppendSlot({type, subtype, event, true});
}

void CObject::RemoveInheritedEvents()
{
    int32_t kept = 0;
    for (int32_t i = 0; i < m_eventCount; ++i) {
        if (!m_events[i].inherited)
            m_events[kept++] = m_events[i];
    }
    m_eventCount = kept;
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
