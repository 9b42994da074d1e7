// Object base: member storage, allocation and reuse, freeing, and the object
// table.
#include "vm/ObjectBase.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

#include "vm/GC.h"
#include "vm/JSRuntime.h"
#include "vm/ScriptString.h"
#include "vm/VarId.h"

// Supplies script objects and their member values and tracks the live objects by index. Alloc
// takes an object from FreeObjectList or makes one, then enters it in ObjectTable; Free runs a
// plain object's dispose method where due, and FreeWithoutDispose clears the members and puts the
// object back on the list, while function references are deleted instead. Member values sit in a
// fixed slot array or in separate pooled slots reached through the member map, and released map
// slots are chained for reuse. The table keeps its entry array, two levels of free bitmap and its
// counters in step, so adding, removing and moving must go through its functions.
CBucket<16, 1048576, 0> MemberSlotPool;
MemberSlotList FreeMemberSlots;
ObjectTableRecord ObjectTable;
NBObjectBase* FreeObjectList = nullptr;

namespace {

constexpr int32_t kObjectTableInitialCapacity = 128;
// A member map made on a first member write has 8 entries; one made for a
// known number of members (a struct literal's) has the fewest that hold
// them, at least 4 (which hold 3): an 8-entry map gave a struct of two 64
// bytes it never used. A map of up to 8 entries is kept, emptied, with its
// freed object for the next one.
constexpr int kMemberMapInitialCapacity = 8;
constexpr int kSmallestMemberMap = 4;
constexpr int kKeptMemberMapCapacity = 8;

// Prefers a recycled slot to a fresh one from the pool. The slot's contents are not prepared: a
// recycled one still has its list link as payload, so the caller must set every field or construct
// a value in place.
ScriptValue* TakeMemberSlot()
{
    ScriptValue* slot = FreeMemberSlots.Pop();
    if (slot == nullptr)
        slot = static_cast<ScriptValue*>(MemberSlotPool.Alloc(false));
    return slot;
}

void ReleaseToUndefined(ScriptValue* slot)
{
    // The release needs the old kind and payload, so it comes before the overwrite.
    ReleaseValue(slot);
    SetValueUndefined(slot);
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
    // The link overwrites the payload, so whatever value the slot held must have been released
    // before it is pushed.
    slot->ptr = head;
    head = slot;
    // The first slot pushed stays the tail, since later ones go in front of it. Append relies on
    // the tail to join chains without a walk.
    if (tail == nullptr)
        tail = slot;
}

void MemberSlotList::Append(MemberSlotList& other)
{
    if (other.head == nullptr)
        return;
    // Appending X, Y to a list A, B gives X, Y, A, B: Y links to A and the head becomes X. With
    // this list empty, Y links to null and the other tail becomes this one's below.
    other.tail->ptr = head;
    head = other.head;
    if (tail == nullptr)
        tail = other.tail;
    // Both ends are cleared, or the two lists would hand out the same slots.
    other.head = nullptr;
    other.tail = nullptr;
}

ScriptValue* MemberSlotList::Pop()
{
    ScriptValue* slot = head;
    if (slot == nullptr)
        return nullptr;
    head = static_cast<ScriptValue*>(slot->ptr);
    // An emptied list must lose its tail too, or the next Push would keep a tail that is no longer
    // in the chain and Append would link through it.
    if (head == nullptr)
        tail = nullptr;
    return slot;
}

// ---------------------------------------------------------------------------
// Class frame

void* CInstanceBase::operator new(size_t size)
{
    return MemAllocObject(size);
}

void CInstanceBase::operator delete(void* block)
{
    MemFree(block);
}

// The capacity is set although no slot array exists yet, so a capacity above 0 does not mean there
// is one; code that indexes m_slots tests the pointer first.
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
    // The kind is set before the object enters the table, so it is never listed there as a plain
    // object.
    m_objectKind = OBJECT_KIND_SCRIPT_REF;
    if (ObjectTable_Add(this) >= 0 && GC_Enabled())
        GC_NoteNewObject(this);
}

// Only the two values this class adds are released here. The base destructor runs afterwards and
// takes the object out of the table and clears its members.
CScriptRef::~CScriptRef()
{
    ReleaseValue(&m_capturedScope);
    ReleaseValue(&m_boundSelf);
}

// ---------------------------------------------------------------------------
// Allocation and freeing

NBObjectBase* NBObjectBase::Alloc(int32_t slotCount, uint32_t defaultSlotKind, bool withSlotArray)
{
    // An object from the free list has no slot array and no table entry, but may still own an
    // emptied member map, which it goes on using.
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
                // Only the bytes past the old array are cleared. For an object without an array
                // the old size is 0, so the whole block is zeroed.
                memset(reinterpret_cast<char*>(object->m_slots) + oldSize, 0, size - oldSize);
            }
            object->m_slotCapacity = slotCount;
        }
        object->m_slotCount = slotCount;
        object->m_defaultSlotKind = defaultSlotKind;
        // The object may have been of another kind in its earlier life, and its flags may include
        // the disposed mark. Resetting both lets its new life start as a plain, extensible object
        // whose dispose method has yet to run.
        object->m_objectKind = OBJECT_KIND_PLAIN;
        object->m_flags = OBJECT_FLAG_EXTENSIBLE;
        if (object->m_slots != nullptr)
            SetSlotKinds(object->m_slots, slotCount, defaultSlotKind);
    } else {
        object = new NBObjectBase(slotCount, defaultSlotKind);
    }
    // Covers a new object, whose constructor records a capacity but makes no array. With a slot
    // count of 0 no array is made, and all members go to the map.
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
        GC_NoteNewObject(object);
    return object;
}

void NBObjectBase::Free(NBObjectBase* object, bool keepMap)
{
    if (object == nullptr)
        return;
    // The object leaves the table before its dispose method runs, so it has no index during that
    // call. The second removal in FreeWithoutDispose then finds index -1 and does nothing.
    ObjectTable_Remove(object);
    if (object->m_objectKind != OBJECT_KIND_SCRIPT_REF)
        object->m_generation = 0;
    if (object->m_objectKind == OBJECT_KIND_PLAIN && object->m_slots == nullptr && GC_DisposeEnabled() &&
        (object->m_flags & OBJECT_FLAG_DISPOSED) == 0) {
        ScriptValue dispose;
        JSRuntime_GetProperty(object, &dispose, "dispose");
        if (dispose.Kind() == KIND_OBJECT && JS_IsCallable(&dispose)) {
            // The mark is set ahead of the call, so a check of the flag made while the method runs
            // already sees it.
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
    // A function reference has fields and a destructor of its own, so it cannot be recycled as a
    // plain object by Alloc. Its destructor also does the GC_Forget that the path below must do
    // itself.
    if (object->m_objectKind == OBJECT_KIND_SCRIPT_REF) {
        delete object;
        return;
    }
    GC_Forget(object);
    object->m_generation = 0;
    object->m_className = nullptr;
    object->m_prototype = nullptr;
    // With keepMap a small map stays on the object, emptied, and saves the next user of the object
    // an allocation.
    object->ClearMembers(keepMap, nullptr);
    object->m_scope = nullptr;
    object->m_next = FreeObjectList;
    FreeObjectList = object;
}

void NBObjectBase::ReleaseFreeList()
{
    FreeObjectList = ReleaseObjects(FreeObjectList, INT32_MAX);
}

NBObjectBase* NBObjectBase::ReleaseObjects(NBObjectBase* chain, int32_t most)
{
    for (int32_t i = 0; i < most && chain != nullptr; ++i) {
        NBObjectBase* object = chain;
        // The link is read before the delete, as it lies inside the object.
        chain = object->m_next;
        delete object;
    }
    return chain;
}

void NBObjectBase::ReleaseFreeSlots()
{
    // The slots go back first, since a page can only be given up once none of its slots is in use.
    ReleaseSlots(FreeMemberSlots, INT32_MAX);
    MemberSlotPool.GiveBackEmptyPages();
}

void NBObjectBase::ReleaseSlots(MemberSlotList& slots, int32_t most)
{
    for (int32_t i = 0; i < most; ++i) {
        ScriptValue* slot = slots.Pop();
        if (slot == nullptr)
            return;
        MemberSlotPool.FreeOwn(slot);
    }
}

// ---------------------------------------------------------------------------
// Members

void NBObjectBase::CreateMemberMap()
{
    // The map is built in a block from the memory manager, so it must be ended by an explicit
    // destructor call and MemFree, as ReleaseMemberMap does. An existing map would be overwritten,
    // so callers make sure there is none.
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

// Looks only in the member map, even when the object has a slot array; SlotOfId and SlotRef choose
// between the two. The map stores pointers to slots, so a returned slot keeps its address when the
// map grows.
ScriptValue* NBObjectBase::GetMemberSlotDirect(int32_t memberId)
{
    if (m_memberMap == nullptr)
        CreateMemberMap();
    int index = m_memberMap->FindIndex(memberId);
    if (index >= 0)
        return m_memberMap->Entries()[index].value;
    ScriptValue* slot = TakeMemberSlot();
    // Clears the leftover list link, which would otherwise be read as the new member's payload.
    slot->bits = 0;
    slot->flags = 0;
    slot->kind = m_defaultSlotKind;
    if (!m_memberMap->Insert(memberId, slot))
        FatalOutOfMemory(sizeof(MemberMap::Entry) * static_cast<size_t>(m_memberMap->Capacity()) * 2);
    return slot;
}

ScriptValue* NBObjectBase::SlotOfId(int32_t memberId)
{
    // With a capacity of 4, id 3 is read from the array and id 4 from the map. Negative ids, the
    // keys of numbered slots, also go to the map.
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
    // Slot 1 becomes key -2. Member ids from names are used only when 0 or more, so the two ranges
    // cannot meet.
    const int index = m_memberMap->FindIndex(NumberedSlotKey(slot));
    return index >= 0 ? m_memberMap->Entries()[index].value : nullptr;
}

void NBObjectBase::SetElementStore(NBObjectBase* store)
{
    ScriptValue* slot = NumberedSlot(ELEMENT_STORE_SLOT);
    slot->obj = store;
    slot->flags = 0;
    slot->kind = KIND_OBJECT;
    // Tells the collector of the new reference from this object to the store; a direct write to
    // the slot would not.
    GC_WriteBarrier(this, store);
}

ScriptValue* NBObjectBase::GetMemberByName(const char* name)
{
    int32_t id = VarId_FindOrAdd(this, name);
    return id >= 0 ? SlotOfId(id) : nullptr;
}

ScriptValue* NBObjectBase::FindMemberByName(const char* name)
{
    int32_t id = VarId_Find(this, name);
    // Only a name without an id gives null. When the id exists but this object lacks the member,
    // SlotOfId makes the slot, so use HasMember for a test that adds nothing.
    return id >= 0 ? SlotOfId(id) : nullptr;
}

bool NBObjectBase::HasMember(const char* name)
{
    if (m_memberMap == nullptr)
        return false;
    int32_t id = VarId_Find(this, name);
    if (id < 0)
        return false;
    // Members in the slot array are not considered, and a map slot of kind KIND_UNSET counts as
    // absent.
    int index = m_memberMap->FindIndex(id);
    return index >= 0 && m_memberMap->Entries()[index].value->Kind() != KIND_UNSET;
}

void NBObjectBase::AddMemberString(const char* name, const char* text, uint32_t flags)
{
    // On an object that is not extensible the call does nothing at all, so a member that already
    // exists keeps its value too. The other setters follow the same rule.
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
    // Keeps this object rooted while the slot is made and the value copied. The pop stands outside
    // the inner block so that it also runs when no slot was found.
    GC_PushRoot(this);
    if (ScriptValue* slot = GetMemberByName(name)) {
        *slot = *value;
        slot->flags = flags;
    }
    GC_PopRoot();
}

void NBObjectBase::AddMemberInt(const char* name, int32_t number, uint32_t flags)
{
    // A double holds every 32-bit integer exactly, so nothing is lost.
    AddMemberReal(name, static_cast<double>(number), flags);
}

void NBObjectBase::AddMemberReal(const char* name, double number, uint32_t flags)
{
    if (!IsExtensible())
        return;
    if (ScriptValue* slot = GetMemberByName(name)) {
        // The old value is released while its kind and flags still describe it; the new fields are
        // written only afterwards.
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
        // Must come before the new flags are written, because the old flags say whether the member
        // owns the pointer being replaced.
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
        // A truth value is kept as the number 1 or 0 in the same field that numbers use.
        slot->real = truth ? 1.0 : 0.0;
        slot->flags = flags;
        slot->kind = KIND_BOOL;
    }
}

void NBObjectBase::CopyMembers(NBObjectBase* source)
{
    // Copying from itself would release the very map being read. When the source has no map this
    // object keeps its own members, and members in the source's slot array are not copied.
    if (source == nullptr || source == this || source->m_memberMap == nullptr)
        return;
    // A map this object already has is given back rather than dropped.
    if (m_memberMap != nullptr)
        ReleaseMemberMap(false, FreeMemberSlots);
    CreateMemberMap();
    RobinHoodCursor cursor;
    int32_t id = 0;
    while (ScriptValue** entry = source->m_memberMap->IterateNext(cursor, &id)) {
        // The slot is raw storage with a stale link in it, so the copy is constructed in place
        // rather than assigned over an old value.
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
        // The value is released before the push, because Push replaces the payload with the list
        // link.
        ReleaseToUndefined(slot);
        freedSlots.Push(slot);
    }
    // A map that grew past 8 entries is freed even with keepMap, so objects waiting for reuse do
    // not hold on to large maps.
    if (!keepMap || m_memberMap->Capacity() > kMemberMapInitialCapacity) {
        m_memberMap->~MemberMap();
        MemFree(m_memberMap);
        m_memberMap = nullptr;
    }
}

void NBObjectBase::ClearMembers(bool keepMap, MemberSlotList* freedSlots)
{
    if (m_slots != nullptr) {
        // Goes to the capacity, not the slot count, since SlotOfId hands out array slots up to the
        // capacity.
        for (int32_t i = 0; i < m_slotCapacity; ++i)
            ReleaseToUndefined(&m_slots[i]);
        MemFree(m_slots);
        m_slots = nullptr;
    }
    m_slotCount = 0;
    m_slotCapacity = 0;
    if (m_memberMap != nullptr)
        ReleaseMemberMap(keepMap, freedSlots != nullptr ? *freedSlots : FreeMemberSlots);
    m_prototype = nullptr;
}

// ---------------------------------------------------------------------------
// Object table

namespace {

// Rounds up to whole 64-bit words: 128 bits need 2 words, 129 need 3, and 0 need none.
constexpr int32_t WordsFor(int32_t bits)
{
    return (bits + 63) >> 6;
}

void MarkFree(ObjectTableRecord& table, int32_t index)
{
    // Index 4161 is bit 1 of bitmap word 65, and word 65 is bit 1 of summary word 1.
    const int32_t word = index >> 6;
    table.freeBits[word] |= uint64_t{1} << (index & 63);
    table.freeWords[word >> 6] |= uint64_t{1} << (word & 63);
}

void MarkTaken(ObjectTableRecord& table, int32_t index)
{
    const int32_t word = index >> 6;
    table.freeBits[word] &= ~(uint64_t{1} << (index & 63));
    // The summary bit goes only with the word's last free bit; clearing it earlier would hide the
    // remaining free entries from the search.
    if (table.freeBits[word] == 0)
        table.freeWords[word >> 6] &= ~(uint64_t{1} << (word & 63));
}

// Grows a block of words to `words`, the new words zero.
void GrowWords(uint64_t*& block, int32_t oldWords, int32_t words)
{
    // Growth within the same number of words needs no new block. The summary, for instance, stays
    // at one word until the table passes 4096 entries.
    if (words <= oldWords && block != nullptr)
        return;
    const size_t size = sizeof(uint64_t) * static_cast<size_t>(words);
    if (MEM_REALLOC_PTR(block, size) == nullptr)
        FatalOutOfMemory(size);
    // New words must start at zero, since MarkFree only sets bits and the search would take a
    // stray bit for a free entry.
    memset(block + oldWords, 0, sizeof(uint64_t) * static_cast<size_t>(words - oldWords));
}

// The table grows from `oldCapacity` entries to its capacity: the entries
// and the bitmaps follow, the new entries empty and free.
void GrowTable(ObjectTableRecord& table, int32_t oldCapacity)
{
    // Read before the blocks are reallocated, so that the collector is given the figure from
    // before this growth.
    const uint64_t bigBlocksBefore = MemoryManager_BigBlockBytesInUse();
    const int32_t capacity = table.capacity;
    size_t size = sizeof(NBObjectBase*) * static_cast<size_t>(capacity);
    if (MEM_REALLOC_PTR(table.entries, size) == nullptr)
        FatalOutOfMemory(size);
    memset(table.entries + oldCapacity, 0, sizeof(NBObjectBase*) * static_cast<size_t>(capacity - oldCapacity));
    GrowWords(table.freeBits, WordsFor(oldCapacity), WordsFor(capacity));
    GrowWords(table.freeWords, WordsFor(WordsFor(oldCapacity)), WordsFor(WordsFor(capacity)));
    // Marks entry by entry, as the old capacity may end inside a word: growing from 288 to 432
    // starts at bit 32 of word 4, whose lower bits belong to older entries.
    for (int32_t index = oldCapacity; index < capacity; ++index)
        MarkFree(table, index);
    GC_NoteTableCapacity(capacity, bigBlocksBefore);
}

// The first free entry in [start, end), or -1: the start's word, then the
// summary a word at a time.
int32_t FindFreeIn(const ObjectTableRecord& table, int32_t start, int32_t end)
{
    if (start >= end)
        return -1;
    int32_t word = start >> 6;
    // The mask drops entries below the start. For start 70 this is word 1 with bits 0 to 5
    // cleared.
    uint64_t bits = table.freeBits[word] & (~uint64_t{0} << (start & 63));
    if (bits == 0) {
        const int32_t words = WordsFor(end);
        word = -1;
        for (int32_t next = (start >> 6) + 1; next < words;) {
            const uint64_t summary = table.freeWords[next >> 6] & (~uint64_t{0} << (next & 63));
            if (summary != 0) {
                word = ((next >> 6) << 6) + std::countr_zero(summary);
                break;
            }
            // Jumps to the first bitmap word of the next summary word: from word 70 to word 128,
            // passing over up to 64 full words at once.
            next = ((next >> 6) + 1) << 6;
        }
        if (word < 0 || word >= words)
            return -1;
        bits = table.freeBits[word];
    }
    const int32_t index = (word << 6) + std::countr_zero(bits);
    // The last word may reach past the end of the range, so a free bit found there can still lie
    // outside it.
    return index < end ? index : -1;
}

}  // namespace

int32_t ObjectTable_FindFree(int32_t start)
{
    const ObjectTableRecord& table = ObjectTable;
    if (table.count >= table.capacity)
        return -1;
    // A start outside the table, such as one left at the capacity, is taken as 0. The second
    // search below then covers the entries before the start.
    start = start >= 0 && start < table.capacity ? start : 0;
    const int32_t index = FindFreeIn(table, start, table.capacity);
    return index >= 0 ? index : FindFreeIn(table, 0, start);
}

int32_t ObjectTable_Add(NBObjectBase* object)
{
    ObjectTableRecord& table = ObjectTable;
    if (table.capacity == 0) {
        // Made on first use with the room the start-up initialisers give it.
        table.capacity = kObjectTableInitialCapacity;
        GrowTable(table, 0);
    }
    // Growing before the search guarantees a free entry, so the index below is not -1. The first
    // growth goes from 128 to 192 entries.
    if (table.count >= table.capacity) {
        const int32_t oldCapacity = table.capacity;
        table.capacity = oldCapacity * 3 / 2;
        GrowTable(table, oldCapacity);
    }
    const int32_t index = ObjectTable_FindFree(table.searchStart);
    table.entries[index] = object;
    MarkTaken(table, index);
    ++table.count;
    ++table.added;
    // The entry just taken is no longer free, so the next search passes over it and there is no
    // need to store index + 1.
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
    // The entry must hold this very object. This makes a repeated removal harmless, and an
    // outdated index cannot clear another object's entry.
    if (index < 0 || index >= table.capacity || table.entries[index] != object)
        return;
    table.entries[index] = nullptr;
    MarkFree(table, index);
    --table.count;
    if (GC_Enabled())
        GC_NoteObjectRemoved(index);
    // Lowering the start lets the gap be filled first, which keeps the live objects packed towards
    // the low indexes.
    if (index < table.searchStart)
        table.searchStart = index;
    if (table.count == 0)
        table.used = 0;
    object->m_tableIndex = -1;
}

void ObjectTable_Move(NBObjectBase* object, int32_t index)
{
    ObjectTableRecord& table = ObjectTable;
    const int32_t from = object->m_tableIndex;
    // The target must be free and differ from the present index, since the old entry is cleared
    // after the new one is written. The count stays the same, and `used` is not adjusted here.
    table.entries[index] = object;
    MarkTaken(table, index);
    table.entries[from] = nullptr;
    MarkFree(table, from);
    object->m_tableIndex = index;
}
