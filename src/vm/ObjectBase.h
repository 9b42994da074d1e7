// The object base: every script-visible object (plain object, instance,
// function reference, accessor pair) is an NBObjectBase. This module holds the
// class frame (CInstanceBase at the root, CScriptRef below), member storage
// (a fixed slot array indexed by member id, else a member map from member id
// to a pooled value slot), object allocation with reuse, freeing with the
// dispose call, and the global object table.
//
// Invariants:
// - Every live object made by Alloc or by a CScriptRef constructor has one
//   entry in ObjectTable and its m_tableIndex names it; objects on
//   FreeObjectList have none (m_tableIndex -1), no members and no slot array.
// - Member-map slots come from MemberSlotPool or FreeMemberSlots and go back
//   to a free list, never to the heap; a slot on a free list reads undefined
//   apart from its payload, which links the list.
// - A member id reaches the slot array only inside the array's capacity;
//   other ids live in the member map.
// - Objects hold no reference counts: the collector or an explicit Free ends
//   them, after which no value may refer to them. Freeing or deleting an
//   object takes it out of the collector's remembered sets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vm/MemoryManager.h"
#include "vm/RobinHoodMap.h"
#include "vm/ScriptValue.h"

class NBObjectBase;
class CScript;
class CCode;

// Object kinds.
enum ObjectKind : int32_t {
    OBJECT_KIND_PLAIN = 0,
    OBJECT_KIND_INSTANCE = 1,
    OBJECT_KIND_ACCESSOR_PAIR = 2,
    OBJECT_KIND_SCRIPT_REF = 3,
};

// Every bit of an object's flags (NBObjectBase::m_flags). A new flag takes a
// bit no family here holds. The game objects' flags (GameObject.h,
// GAME_OBJECT_FLAG_) are another field's. Each family's mask lists its bits.

// The object base's and the object runtime's.
constexpr uint32_t OBJECT_FLAG_EXTENSIBLE = 1;
// Set when the collector runs the object's dispose method (or finds the
// member no longer callable); cleared when the marking of a collection that
// opened after the method returned reaches the object. An unreachable object
// with the flag set is freed without its method being run again.
constexpr uint32_t OBJECT_FLAG_DISPOSED = 2;
// An array of the object runtime (IsArray): its element store's slot array
// holds the elements (slot count = length). The interpreter's fast element
// reads and writes go by it.
constexpr uint32_t OBJECT_FLAG_ARRAY = 4;
// Found unreachable with a dispose method that has yet to run: the
// collector's queue of such objects holds it (GCState.h, DisposeQueue).
constexpr uint32_t OBJECT_FLAG_DISPOSE_QUEUED = 8;
constexpr uint32_t OBJECT_FLAGS_BASE =
    OBJECT_FLAG_EXTENSIBLE | OBJECT_FLAG_DISPOSED | OBJECT_FLAG_ARRAY | OBJECT_FLAG_DISPOSE_QUEUED;

// The collector keeps no bit of its own here: what it must know of an
// object between its ticks (queued, disposed) is the object base's above.

// The numbered slot that holds an array's or arguments object's element
// store (ElementStore).
constexpr int32_t ELEMENT_STORE_SLOT = 1;

// The property routines of the object runtime.
using GetOwnPropertyRoutine = void (*)(NBObjectBase* object, ScriptValue* result, const char* name);
using DeletePropertyRoutine = void (*)(NBObjectBase* object, ScriptValue* result, const char* name, bool strict);
using DefineOwnPropertyRoutine = int (*)(NBObjectBase* object, const char* name, ScriptValue* value, bool throwError);
// A routine of the built-in function shape (result, self, other, argument
// count, arguments) that a function reference may run natively.
using NativeRoutine = void (*)(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount,
                               ScriptValue* args);
// instanceof: 0 no, 1 yes, 2 the function has no prototype object.
using HasInstanceRoutine = int (*)(NBObjectBase* function, const ScriptValue* value);

using MemberMap = RobinHoodMap<int32_t, ScriptValue*>;

// A chain of free member slots, linked through their payloads.
struct MemberSlotList {
    ScriptValue* head = nullptr;
    ScriptValue* tail = nullptr;

    void Push(ScriptValue* slot);
    ScriptValue* Pop();
    // Moves every slot of `other` to the front of this list in one step;
    // `other` ends empty.
    void Append(MemberSlotList& other);
};

// The 16-byte member slots: a private pool of 1 MB pages, and the slots given
// back.
extern CBucket<16, 1048576, 0> MemberSlotPool;
extern MemberSlotList FreeMemberSlots;

// The root interface: the slot array and the member lookup by id.
class CInstanceBase {
public:
    virtual ~CInstanceBase() = default;
    virtual ScriptValue* GetMemberSlot(int32_t memberId) = 0;

    // Objects come from the memory manager.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Fixed member slots indexed by member id, or null.
    ScriptValue* m_slots = nullptr;
};

class NBObjectBase : public CInstanceBase {
public:
    NBObjectBase(int32_t slotCount, uint32_t defaultSlotKind);
    ~NBObjectBase() override;
    NBObjectBase(const NBObjectBase&) = delete;
    NBObjectBase& operator=(const NBObjectBase&) = delete;

    // A plain object with n slots whose new member slots start as kind k:
    // the head of FreeObjectList when there is one, else a new object; with
    // the flag it has a zero-filled slot array of n slots (kinds k unless k is
    // undefined). The object enters ObjectTable in generation 0.
    static NBObjectBase* Alloc(int32_t slotCount, uint32_t defaultSlotKind, bool withSlotArray);
    // Ends an object. A function reference leaves the table and is deleted.
    // Any other object leaves the table; a plain object without slot array
    // has its "dispose" method called first (while dispose calls are on and
    // the object is not marked disposed: the method runs once); then its
    // members are cleared and it goes on FreeObjectList.
    static void Free(NBObjectBase* object, bool keepMap);
    // Free without the dispose call (the collector runs dispose methods
    // itself, a collection ahead). Either way the object leaves the
    // collector's remembered sets.
    static void FreeWithoutDispose(NBObjectBase* object, bool keepMap);
    // Deletes every object on FreeObjectList.
    static void ReleaseFreeList();
    // Deletes up to `most` objects of a chain taken off FreeObjectList;
    // gives the rest of the chain.
    static NBObjectBase* ReleaseObjects(NBObjectBase* chain, int32_t most);
    // Gives every slot of FreeMemberSlots back to MemberSlotPool, and the
    // pool's pages that then hold no slot in use back to the system.
    static void ReleaseFreeSlots();
    // Gives up to `most` slots of a list taken off FreeMemberSlots back to
    // MemberSlotPool.
    static void ReleaseSlots(MemberSlotList& slots, int32_t most);

    // The member-map slot of the id, made with the default slot kind when
    // missing.
    ScriptValue* GetMemberSlot(int32_t memberId) override;
    ScriptValue* GetMemberSlotDirect(int32_t memberId);
    // The slot array entry of the member index, else the member-map slot.
    ScriptValue* SlotRef(int32_t memberIndex);
    // The object runtime's numbered slots of an object without slot array
    // (an array's or arguments object's element store slot 1, an accessor
    // pair's getter and setter): member-map entries
    // under keys apart from every name's member id, so that no property can
    // overwrite them. Made with the default slot kind when missing, or null.
    ScriptValue* NumberedSlot(int32_t slot) { return GetMemberSlotDirect(NumberedSlotKey(slot)); }
    ScriptValue* FindNumberedSlot(int32_t slot);
    static constexpr int32_t NumberedSlotKey(int32_t slot) { return -1 - slot; }
    // The element store of an array or arguments object of the object
    // runtime: the object its numbered slot ELEMENT_STORE_SLOT holds, or null
    // when that slot holds no object.
    NBObjectBase* ElementStore() const
    {
        const int entry = m_memberMap != nullptr ? m_memberMap->FindIndex(NumberedSlotKey(ELEMENT_STORE_SLOT)) : -1;
        const ScriptValue* slot = entry >= 0 ? m_memberMap->Entries()[entry].value : nullptr;
        return slot != nullptr && slot->Kind() == KIND_OBJECT ? slot->obj : nullptr;
    }
    // Makes the store this object's element store.
    void SetElementStore(NBObjectBase* store);
    // An Array object of the object runtime.
    bool IsArray() const { return (m_flags & OBJECT_FLAG_ARRAY) != 0; }
    // The slot of the name's member, entering the name when it has no id.
    ScriptValue* GetMemberByName(const char* name);
    // The same, or null when the name has no id.
    ScriptValue* FindMemberByName(const char* name);
    // True when the member map holds the name's member and it is set.
    bool HasMember(const char* name);
    bool IsExtensible() const { return (m_flags & OBJECT_FLAG_EXTENSIBLE) != 0; }

    // Member setters: on an extensible object, the named member (made when
    // missing) is released and set, and its flags word becomes `flags`.
    void AddMemberString(const char* name, const char* text, uint32_t flags);
    void AddMemberValue(const char* name, const ScriptValue* value, uint32_t flags);
    void AddMemberInt(const char* name, int32_t number, uint32_t flags);
    void AddMemberReal(const char* name, double number, uint32_t flags);
    void AddMemberObject(const char* name, NBObjectBase* object, uint32_t flags);
    // FLAG_OWNS_POINTER in `flags` makes the member own the pointer, which
    // must then be an IScriptPointee. The pointee is deleted when the member
    // is released: when the collector frees the object with multi-threaded
    // clearing on, that is on "GC Thread" (GCThread.cpp), so its destructor
    // must not touch state of the main thread's, and takes the locks of
    // what it frees itself.
    void AddMemberPtr(const char* name, void* pointer, uint32_t flags);
    void AddMemberBool(const char* name, bool truth, uint32_t flags);

    // Gives this object a member map holding copies of the source's members
    // (none when the source has no map).
    void CopyMembers(NBObjectBase* source);
    // Releases every member: the slot array is freed; member-map slots go to
    // `freedSlots`, or FreeMemberSlots when it is null; the map is kept (and
    // emptied) only with keepMap when it has at most 8 entries. The
    // prototype is cleared.
    void ClearMembers(bool keepMap, MemberSlotList* freedSlots);
    // Makes the member map of 8 entries.
    void CreateMemberMap();

    NBObjectBase* m_next = nullptr;       // FreeObjectList and the collector's freed chain
    NBObjectBase* m_scope = nullptr;      // enclosing scope of a locals object, global scope chain
    NBObjectBase* m_prototype = nullptr;  // next object of the prototype chain
    const char* m_className = nullptr;
    GetOwnPropertyRoutine m_getOwnProperty = nullptr;
    DeletePropertyRoutine m_deleteProperty = nullptr;
    DefineOwnPropertyRoutine m_defineOwnProperty = nullptr;
    MemberMap* m_memberMap = nullptr;
    int32_t m_slotCount;
    uint32_t m_flags = OBJECT_FLAG_EXTENSIBLE;
    int32_t m_slotCapacity;
    uint32_t m_visitMark = 0;
    uint32_t m_markEpoch;
    int32_t m_generation = 0;
    uint32_t m_creationEpoch;
    int32_t m_tableIndex = -1;
    int32_t m_objectKind = OBJECT_KIND_PLAIN;
    uint32_t m_defaultSlotKind;
    uint32_t m_memberMapState = 0;
    // The collector's remembered sets holding the object: bit g for
    // generation g's (GC.h), and a bit the collector keeps while the object
    // is promoted ahead of its compaction walk.
    uint32_t m_rememberedIn = 0;

private:
    // The slot of a member id: the slot array inside its capacity, else the
    // member map.
    ScriptValue* SlotOfId(int32_t memberId);
    // Releases every member-map slot onto `freedSlots`, leaving the map empty;
    // frees the map unless keepMap is set and it has at most 8 entries.
    void ReleaseMemberMap(bool keepMap, MemberSlotList& freedSlots);
};

// A function or method reference (object kind 3): a script or a native
// routine, with the values and routines the object runtime calls it with.
class CScriptRef : public NBObjectBase {
public:
    // Enters the object table (and generation 0's slot range when collection
    // is on).
    CScriptRef(int32_t slotCount, uint32_t defaultSlotKind);
    ~CScriptRef() override;

    CScript* m_script = nullptr;
    NativeRoutine m_nativeRoutine = nullptr;
    ScriptValue m_capturedScope;
    ScriptValue m_boundSelf;
    CCode* m_code = nullptr;
    HasInstanceRoutine m_hasInstance = nullptr;
    NativeRoutine m_construct = nullptr;
};

// The table of live objects: room for 128 at first, growing by half when
// full; a new object takes the first free entry at or after the search
// start (the last taken or lowest freed index), wrapping to 0. No entry at
// `used` or above holds an object (the collector's compaction lowers it; an
// empty table has 0). `added` counts the objects ever entered, so that the
// collector can weigh its work against the game's allocation.
//
// The free entries are kept in a bitmap (one bit per entry, set while the
// entry is free) with a summary (one bit per bitmap word, set while the word
// has a free bit), so that the search reads a word or two of each wherever
// the free entries are, rather than every entry between the search start
// and the next free one. Every write of an entry goes through the functions
// below, which keep both.
struct ObjectTableRecord {
    NBObjectBase** entries = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;
    int32_t searchStart = 0;
    int32_t used = 0;
    uint64_t added = 0;
    uint64_t* freeBits = nullptr;
    uint64_t* freeWords = nullptr;
};
extern ObjectTableRecord ObjectTable;

// Enters the object and returns its index (also kept in the object).
int32_t ObjectTable_Add(NBObjectBase* object);
// Takes the object out of the table (when it is in it).
void ObjectTable_Remove(NBObjectBase* object);
// Moves an object of the table to the free entry `index` (the collector's
// compaction); the search start is the caller's to set.
void ObjectTable_Move(NBObjectBase* object, int32_t index);
// The first free entry at or after `start` (wrapping to 0), or -1 when the
// table is full.
int32_t ObjectTable_FindFree(int32_t start);

// The member slot of an id that exists on the object (in its slot array or
// its member map), without making one; null for a null object, a negative
// id or a member the object lacks.
inline ScriptValue* Object_ExistingSlot(NBObjectBase* object, int32_t slot)
{
    if (object == nullptr || slot < 0)
        return nullptr;
    if (object->m_slots != nullptr && slot < object->m_slotCapacity)
        return &object->m_slots[slot];
    if (object->m_memberMap == nullptr)
        return nullptr;
    const int index = object->m_memberMap->FindIndex(slot);
    return index >= 0 ? object->m_memberMap->Entries()[index].value : nullptr;
}

// The member slot holding a set value on the object or on the nearest
// object of its prototype chain that has one, or null; *owner (when given)
// the object holding it.
inline ScriptValue* Object_FindSetMember(NBObjectBase* object, int32_t slot, NBObjectBase** owner = nullptr)
{
    int32_t steps = ObjectTable.count;  // a longer chain can only be a loop
    for (NBObjectBase* holder = object; holder != nullptr && steps-- >= 0; holder = holder->m_prototype) {
        ScriptValue* member = Object_ExistingSlot(holder, slot);
        if (member != nullptr && member->Kind() != KIND_UNSET) {
            if (owner != nullptr)
                *owner = holder;
            return member;
        }
    }
    return nullptr;
}

// Objects freed for reuse, linked through m_next.
extern NBObjectBase* FreeObjectList;
