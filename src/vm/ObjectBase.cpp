// Object base: member storage, allocation and reuse, freeing, and the object
// table.
#include "vm/ObjectBase.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "vm/GC.h"
#include "vm/JSRuntime.h"
#include "vm/ScriptString.h"
#include "vm/VarId.h"

CBucket<16, 1048576, 0> MemberSlotPool;
MemberSlotList FreeMemberSlots;
ObjectTableRecord ObjectTable;
NBObjectBase* FreeObjectList = nullptr;

namespace {

constexpr int32_t kObjectTableInitialCapacity = 128;
constexpr int kMemberMapInitialCapacity = 8;

ScriptValue* TakeMemberSlot()
{
    ScriptValue* slot = FreeMemberSlots.Pop();
    if (slot == nullptr)
        slot = static_cast<ScriptValue*>(MemberSlotPool.Alloc(false));
    return slot;
}

void ReleaseToUndefined(ScriptValue* slot)
{
    ReleaseValue(slot);
    SetValueUndefined(slot);
}

// The regular-expression library allocates its compiled patterns and study
// data on the C heap (its default allocator), so they go back there.
void FreePatternBlock(void* block)
{
    free(block);
}

// A zero-filled array of n slots, each of kind k unless k is undefined (zero
// bytes read as the number 0).
void SetSlotKinds(ScriptValue* slots, int32_t count, uint32_t kind)
{
    if (kind == KIND_UNDEFINED)
        return;
    for (int32_t i = 0; i < count; ++i)
        slots[i].kind = kind;
}

}  // namespace

// ---------------------------------------------------------------------------
// Member slot supply

void MemberSlotList::Push(ScriptValue* slot)
{
    slot->ptr = head;
    head = slot;
    if (tail == nullptr)
        tail = slot;
}

void MemberSlotList::Append(MemberSlotList& other)
{
    if (other.head == nullptr)
        return;
    other.tail->ptr = head;
    head = other.head;
    if (tail == nullptr)
        tail = other.tail;
    other.head = nullptr;
    other.tail = nullptr;
}

ScriptValue* MemberSlotList::Pop()
{
    ScriptValue* slot = head;
    if (slot == nullptr)
        return nullptr;
    head = static_cast<ScriptValue*>(slot->ptr);
    if (head == nullptr)
        tail = nullptr;
    return slot;
}

// ---------------------------------------------------------------------------
// Class frame

void* CInstanceBase::operator new(size_t size)
{
    void* block = MEM_ALLOC(size);
    if (block == nullptr)
        FatalOutOfMemory(size);
    return block;
}

void CInstanceBase::operator delete(void* block)
{
    MemFree(block);
}

NBObjectBase::NBObjectBase(int32_t slotCount, uint32_t defaultSlotKind)
    : m_slotCount(slotCount), m_slotCapacity(slotCount), m_markEpoch(GC_NewObjectEpoch()),
      m_creationEpoch(GC_NewObjectEpoch()), m_defaultSlotKind(defaultSlotKind)
{
}

NBObjectBase::~NBObjectBase()
{
    // Deleted objects (function references, instances, the free list at
    // shutdown) must not stay behind in a remembered set, nor in the object
    // table, whose later walks would read them.
    GC_Forget(this);
    ObjectTable_Remove(this);
    ClearMembers(false, nullptr);
}

CScriptRef::CScriptRef(int32_t slotCount, uint32_t defaultSlotKind) : NBObjectBase(slotCount, defaultSlotKind)
{
    m_objectKind = OBJECT_KIND_SCRIPT_REF;
    int32_t index = ObjectTable_Add(this);
    if (GC_Enabled() && index >= 0)
        GC_NoteSlot(0, index);
}

CScriptRef::~CScriptRef()
{
    ReleaseValue(&m_capturedScope);
    ReleaseValue(&m_boundSelf);
}

// ---------------------------------------------------------------------------
// Allocation and freeing

NBObjectBase* NBObjectBase::Alloc(int32_t slotCount, uint32_t defaultSlotKind, bool withSlotArray)
{
    NBObjectBase* object = FreeObjectList;
    if (object != nullptr) {
        FreeObjectList = object->m_next;
        object->m_next = nullptr;
        if (object->m_slotCapacity < slotCount) {
            if (withSlotArray) {
                size_t oldSize =
                    object->m_slots != nullptr ? sizeof(ScriptValue) * static_cast<size_t>(object->m_slotCapacity) : 0;
                size_t size = sizeof(ScriptValue) * static_cast<size_t>(slotCount);
                if (MEM_REALLOC_PTR(object->m_slots, size) == nullptr)
                    FatalOutOfMemory(size);
                memset(reinterpret_cast<char*>(object->m_slots) + oldSize, 0, size - oldSize);
            }
            object->m_slotCapacity = slotCount;
        }
        object->m_slotCount = slotCount;
        object->m_defaultSlotKind = defaultSlotKind;
        object->m_objectKind = OBJECT_KIND_PLAIN;
        object->m_flags = OBJECT_FLAG_EXTENSIBLE;
        if (object->m_slots != nullptr)
            SetSlotKinds(object->m_slots, slotCount, defaultSlotKind);
    } else {
        object = new NBObjectBase(slotCount, defaultSlotKind);
    }
    if (withSlotArray && object->m_slots == nullptr && slotCount > 0) {
        size_t size = sizeof(ScriptValue) * static_cast<size_t>(slotCount);
        object->m_slots = static_cast<ScriptValue*>(MEM_ALLOC_CLEAR(size));
        if (object->m_slots == nullptr)
            FatalOutOfMemory(size);
        object->m_slotCapacity = slotCount;
        SetSlotKinds(object->m_slots, slotCount, defaultSlotKind);
    }
    int32_t index = ObjectTable_Add(object);
    object->m_generation = 0;
    // A reused object may carry the current mark from before it was freed.
    object->m_markEpoch = GC_NewObjectEpoch();
    object->m_creationEpoch = GC_NewObjectEpoch();
    if (GC_Enabled() && index >= 0)
        GC_NoteSlot(0, index);
    return object;
}

void NBObjectBase::Free(NBObjectBase* object, bool keepMap)
{
    if (object == nullptr)
        return;
    ObjectTable_Remove(object);
    if (object->m_objectKind != OBJECT_KIND_SCRIPT_REF)
        object->m_generation = 0;
    if (object->m_objectKind == OBJECT_KIND_PLAIN && object->m_slots == nullptr && GC_DisposeEnabled() &&
        (object->m_flags & OBJECT_FLAG_DISPOSED) == 0) {
        ScriptValue dispose;
        JSRuntime_GetProperty(object, &dispose, "dispose");
        if (dispose.Kind() == KIND_OBJECT && JS_IsCallable(&dispose)) {
            object->m_flags |= OBJECT_FLAG_DISPOSED;
            JSRuntime_CallValue(object, nullptr, &dispose, 0, nullptr);
        }
        ReleaseValue(&dispose);
    }
    FreeWithoutDispose(object, keepMap);
}

void NBObjectBase::FreeWithoutDispose(NBObjectBase* object, bool keepMap)
{
    if (object == nullptr)
        return;
    ObjectTable_Remove(object);
    if (object->m_objectKind == OBJECT_KIND_SCRIPT_REF) {
        delete object;
        return;
    }
    GC_Forget(object);
    object->m_generation = 0;
    object->m_className = nullptr;
    object->m_prototype = nullptr;
    object->ClearMembers(keepMap, nullptr);
    object->m_scope = nullptr;
    object->m_next = FreeObjectList;
    FreeObjectList = object;
}

void NBObjectBase::ReleaseFreeList()
{
    while (NBObjectBase* object = FreeObjectList) {
        FreeObjectList = object->m_next;
        delete object;
    }
}

// ---------------------------------------------------------------------------
// Members

void NBObjectBase::CreateMemberMap()
{
    void* block = MEM_ALLOC(sizeof(MemberMap));
    if (block == nullptr)
        FatalOutOfMemory(sizeof(MemberMap));
    m_memberMap = new (block) MemberMap(kMemberMapInitialCapacity);
    m_memberMapState = 0;
}

ScriptValue* NBObjectBase::GetMemberSlot(int32_t memberId)
{
    return GetMemberSlotDirect(memberId);
}

ScriptValue* NBObjectBase::GetMemberSlotDirect(int32_t memberId)
{
    if (m_memberMap == nullptr)
        CreateMemberMap();
    int index = m_memberMap->FindIndex(memberId);
    if (index >= 0)
        return m_memberMap->Entries()[index].value;
    ScriptValue* slot = TakeMemberSlot();
    slot->bits = 0;
    slot->flags = 0;
    slot->kind = m_defaultSlotKind;
    if (!m_memberMap->Insert(memberId, slot))
        FatalOutOfMemory(sizeof(MemberMap::Entry) * static_cast<size_t>(m_memberMap->Capacity()) * 2);
    return slot;
}

ScriptValue* NBObjectBase::SlotOfId(int32_t memberId)
{
    if (m_slots != nullptr && memberId >= 0 && memberId < m_slotCapacity)
        return &m_slots[memberId];
    return GetMemberSlotDirect(memberId);
}

ScriptValue* NBObjectBase::SlotRef(int32_t memberIndex)
{
    if (m_slots != nullptr && memberIndex >= 0 && memberIndex < m_slotCapacity)
        return &m_slots[memberIndex];
    return GetMemberSlot(memberIndex);
}

ScriptValue* NBObjectBase::FindNumberedSlot(int32_t slot)
{
    if (m_memberMap == nullptr)
        return nullptr;
    const int index = m_memberMap->FindIndex(NumberedSlotKey(slot));
    return index >= 0 ? m_memberMap->Entries()[index].value : nullptr;
}

ScriptValue* NBObjectBase::GetMemberByName(const char* name)
{
    int32_t id = VarId_FindOrAdd(this, name);
    return id >= 0 ? SlotOfId(id) : nullptr;
}

ScriptValue* NBObjectBase::FindMemberByName(const char* name)
{
    int32_t id = VarId_Find(this, name);
    return id >= 0 ? SlotOfId(id) : nullptr;
}

bool NBObjectBase::HasMember(const char* name)
{
    if (m_memberMap == nullptr)
        return false;
    int32_t id = VarId_Find(this, name);
    if (id < 0)
        return false;
    int index = m_memberMap->FindIndex(id);
    return index >= 0 && m_memberMap->Entries()[index].value->Kind() != KIND_UNSET;
}

void NBObjectBase::AddMemberString(const char* name, const char* text, uint32_t flags)
{
    if (!IsExtensible())
        return;
    if (ScriptValue* slot = GetMemberByName(name)) {
        SetStringValue(slot, text);
        slot->flags = flags;
    }
}

void NBObjectBase::AddMemberValue(const char* name, const ScriptValue* value, uint32_t flags)
{
    if (!IsExtensible())
        return;
    GC_PushRoot(this);
    if (ScriptValue* slot = GetMemberByName(name)) {
        *slot = *value;
        slot->flags = flags;
    }
    GC_PopRoot();
}

void NBObjectBase::AddMemberInt(const char* name, int32_t number, uint32_t flags)
{
    AddMemberReal(name, static_cast<double>(number), flags);
}

void NBObjectBase::AddMemberReal(const char* name, double number, uint32_t flags)
{
    if (!IsExtensible())
        return;
    if (ScriptValue* slot = GetMemberByName(name)) {
        ReleaseValue(slot);
        slot->real = number;
        slot->flags = flags;
        slot->kind = KIND_NUMBER;
    }
}

void NBObjectBase::AddMemberObject(const char* name, NBObjectBase* object, uint32_t flags)
{
    if (!IsExtensible())
        return;
    if (ScriptValue* slot = GetMemberByName(name)) {
        ReleaseValue(slot);
        slot->obj = object;
        slot->flags = flags;
        slot->kind = KIND_OBJECT;
        GC_WriteBarrier(this, object);
    }
}

void NBObjectBase::AddMemberPtr(const char* name, void* pointer, uint32_t flags)
{
    if (!IsExtensible())
        return;
    if (ScriptValue* slot = GetMemberByName(name)) {
        ReleaseValue(slot);
        slot->ptr = pointer;
        slot->flags = flags;
        slot->kind = KIND_PTR;
    }
}

void NBObjectBase::AddMemberBool(const char* name, bool truth, uint32_t flags)
{
    if (!IsExtensible())
        return;
    if (ScriptValue* slot = GetMemberByName(name)) {
        ReleaseValue(slot);
        slot->real = truth ? 1.0 : 0.0;
        slot->flags = flags;
        slot->kind = KIND_BOOL;
    }
}

void NBObjectBase::CopyMembers(NBObjectBase* source)
{
    if (source == nullptr || source == this || source->m_memberMap == nullptr)
        return;
    // A map this object already has is given back rather than dropped.
    if (m_memberMap != nullptr)
        ReleaseMemberMap(false, FreeMemberSlots);
    CreateMemberMap();
    RobinHoodCursor cursor;
    int32_t id = 0;
    while (ScriptValue** entry = source->m_memberMap->IterateNext(cursor, &id)) {
        ScriptValue* slot = new (TakeMemberSlot()) ScriptValue(**entry);
        if (!m_memberMap->Insert(id, slot))
            FatalOutOfMemory(sizeof(MemberMap::Entry) * static_cast<size_t>(m_memberMap->Capacity()) * 2);
    }
}

void NBObjectBase::ReleaseMemberMap(bool keepMap, MemberSlotList& freedSlots)
{
    int position = 0;
    while (ScriptValue** entry = m_memberMap->IterateNextForFree(position, nullptr)) {
        ScriptValue* slot = *entry;
        ReleaseToUndefined(slot);
        freedSlots.Push(slot);
    }
    if (!keepMap || m_memberMap->Capacity() > kMemberMapInitialCapacity) {
        m_memberMap->~MemberMap();
        MemFree(m_memberMap);
        m_memberMap = nullptr;
    }
}

void NBObjectBase::ClearMembers(bool keepMap, MemberSlotList* freedSlots)
{
    if (m_slots != nullptr) {
        for (int32_t i = 0; i < m_slotCapacity; ++i)
            ReleaseToUndefined(&m_slots[i]);
        MemFree(m_slots);
        m_slots = nullptr;
    }
    m_slotCount = 0;
    m_slotCapacity = 0;
    if (m_memberMap != nullptr)
        ReleaseMemberMap(keepMap, freedSlots != nullptr ? *freedSlots : FreeMemberSlots);
    if (m_pattern != nullptr)
        FreePatternBlock(m_pattern);
    if (m_patternExtra != nullptr)
        FreePatternBlock(m_patternExtra);
    m_pattern = nullptr;
    m_patternExtra = nullptr;
    m_prototype = nullptr;
}

// ---------------------------------------------------------------------------
// Object table

int32_t ObjectTable_Add(NBObjectBase* object)
{
    ObjectTableRecord& table = ObjectTable;
    if (table.capacity == 0) {
        // Made on first use with the room the start-up initialisers give it.
        size_t size = sizeof(NBObjectBase*) * kObjectTableInitialCapacity;
        table.entries = static_cast<NBObjectBase**>(MEM_ALLOC_CLEAR(size));
        if (table.entries == nullptr)
            FatalOutOfMemory(size);
        table.capacity = kObjectTableInitialCapacity;
        GC_NoteTableCapacity(table.capacity);
    }
    if (table.count >= table.capacity) {
        int32_t capacity = table.capacity * 3 / 2;
        size_t size = sizeof(NBObjectBase*) * static_cast<size_t>(capacity);
        if (MEM_REALLOC_PTR(table.entries, size) == nullptr)
            FatalOutOfMemory(size);
        memset(table.entries + table.capacity, 0,
               sizeof(NBObjectBase*) * static_cast<size_t>(capacity - table.capacity));
        table.capacity = capacity;
        GC_NoteTableCapacity(table.capacity);
    }
    int32_t index = table.searchStart < table.capacity ? table.searchStart : 0;
    while (table.entries[index] != nullptr)
        index = index + 1 < table.capacity ? index + 1 : 0;
    table.entries[index] = object;
    ++table.count;
    table.searchStart = index;
    if (index >= table.used)
        table.used = index + 1;
    object->m_tableIndex = index;
    return index;
}

void ObjectTable_Remove(NBObjectBase* object)
{
    ObjectTableRecord& table = ObjectTable;
    int32_t index = object->m_tableIndex;
    if (index < 0 || index >= table.capacity || table.entries[index] != object)
        return;
    table.entries[index] = nullptr;
    --table.count;
    if (index < table.searchStart)
        table.searchStart = index;
    if (table.count == 0)
        table.used = 0;
    object->m_tableIndex = -1;
}
