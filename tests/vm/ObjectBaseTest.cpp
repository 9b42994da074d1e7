// The object base: the object table, member slots and maps, the setters,
// reuse of freed objects, dispose calls and function references.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "ValueTestHelpers.h"
#include "vm/GC.h"
#include "vm/GCState.h"
#include "vm/GCTesting.h"
#include "vm/ObjectBase.h"
#include "vm/JSRuntime.h"
#include "vm/VarId.h"

namespace {

// Allocates with no slots and no slot array, so members of such an object live in its member map,
// which stays null until a first member is made. The caller frees the object.
NBObjectBase* PlainObject()
{
    return NBObjectBase::Alloc(0, KIND_UNSET, false);
}

// A function reference whose native routine counts its calls.
struct ObjectDisposeLog {
    int calls = 0;
    NBObjectBase* self = nullptr;
};
// One log is shared by the whole test program, so a test that counts calls has to reset it with {}
// before it frees anything.
ObjectDisposeLog g_disposeLog;

// Only the address of self is kept, since the object is being freed while this runs. Tests may
// compare that address but should not rely on what the object held. The result is released before
// it is overwritten so that nothing it held leaks.
void CountingRoutine(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int, ScriptValue*)
{
    ++g_disposeLog.calls;
    g_disposeLog.self = self;
    ReleaseValue(result);
    SetValueUndefined(result);
}

// Although it comes from new, the function enters the object table on construction and is given
// back through NBObjectBase::Free, not with delete.
CScriptRef* CountingFunction()
{
    auto* function = new CScriptRef(0, KIND_UNSET);
    function->m_nativeRoutine = CountingRoutine;
    return function;
}

TEST(ObjectTable, FreedIndexIsReusedFirst)
{
    std::vector<NBObjectBase*> objects;
    for (int i = 0; i < 10; ++i)
        objects.push_back(PlainObject());
    int32_t fifth = objects[5]->m_tableIndex;
    int32_t eighth = objects[8]->m_tableIndex;
    // The higher entry is freed first, so the search start has to come down again with the second
    // free. With entries 0 to 9, freeing 8 and then 5 makes the next object take 5, and the one
    // after it passes 6 and 7, still in use, and takes 8.
    NBObjectBase::Free(objects[8], false);
    NBObjectBase::Free(objects[5], false);
    EXPECT_EQ(ObjectTable.entries[fifth], nullptr);

    NBObjectBase* again = PlainObject();
    EXPECT_EQ(again->m_tableIndex, fifth);
    EXPECT_EQ(ObjectTable.entries[fifth], again);
    // The search goes on from there.
    NBObjectBase* next = PlainObject();
    EXPECT_EQ(next->m_tableIndex, eighth);
}

TEST(ObjectTable, GrowsByHalfWhenFull)
{
    PlainObject();
    // Tests that ran earlier in the same process may have grown the table already, so the exact
    // figure of 192 is checked only when the capacity still has its first value of 128.
    const bool fresh = ObjectTable.capacity == 128;
    while (ObjectTable.count < ObjectTable.capacity)
        PlainObject();
    int32_t capacity = ObjectTable.capacity;
    // The table is full here, so this allocation must grow it: 128 entries become 128 * 3 / 2 =
    // 192, and the object takes index 128, the first of the added ones.
    NBObjectBase* extra = PlainObject();
    EXPECT_EQ(ObjectTable.capacity, capacity * 3 / 2);
    EXPECT_EQ(extra->m_tableIndex, capacity);
    if (fresh) {
        EXPECT_EQ(ObjectTable.capacity, 192);
    }
    // A null entry is what marks an index as free, so the added entries must be cleared and not
    // left with whatever the memory held.
    for (int32_t i = capacity + 1; i < ObjectTable.capacity; ++i)
        EXPECT_EQ(ObjectTable.entries[i], nullptr);
}

// The entry a new object takes as the table's rule has it: the first free
// one at or after the search start, wrapping to 0.
int32_t FirstFreeByTheRule()
{
    // The table needs at least one free entry, or the walk never ends. Call this before the
    // allocation it predicts, because allocating fills the entry. A search start equal to the
    // capacity, say 192 of 192, counts as 0.
    const ObjectTableRecord& table = ObjectTable;
    int32_t index = table.searchStart < table.capacity ? table.searchStart : 0;
    while (table.entries[index] != nullptr)
        index = index + 1 < table.capacity ? index + 1 : 0;
    return index;
}

// Objects made and freed in a scattered order, over thousands of entries and
// the table's growth, with runs of frees far below and far above the search
// start and the compaction's moves among them: every new object takes the
// entry the rule names (which the free-entry bitmap finds without walking
// the entries), and the entries the table reports free are the empty ones.
TEST(ObjectTable, NewObjectsTakeTheFirstFreeEntryFromTheSearchStart)
{
    std::vector<NBObjectBase*> live;
    // A fixed seed gives the same sequence of adds and frees on every run, so the round and add
    // numbers in a failure message can be reproduced.
    uint32_t seed = 7;
    auto next = [&seed](uint32_t bound) {
        // The multiplication wraps at 32 bits by design, and the low 8 bits are dropped because
        // they repeat quickly in this kind of generator. From seed 7 the state becomes 3429651764,
        // shifted 13397077, and modulo 400 that is 277, so the first round adds 377 objects. The
        // bound must not be 0.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    for (int round = 0; round < 40; ++round) {
        const int adds = 100 + static_cast<int>(next(400));
        for (int i = 0; i < adds; ++i) {
            // With a full table the helper would loop for ever, so the object that makes the table
            // grow is added without a prediction.
            if (ObjectTable.count < ObjectTable.capacity) {
                const int32_t expected = FirstFreeByTheRule();
                NBObjectBase* object = PlainObject();
                ASSERT_EQ(object->m_tableIndex, expected) << "round " << round << ", add " << i;
                live.push_back(object);
            } else {
                live.push_back(PlainObject());
            }
        }
        // Some frees scattered, some in a run.
        const int frees = static_cast<int>(next(static_cast<uint32_t>(live.size() / 2)));
        for (int i = 0; i < frees && !live.empty(); ++i) {
            // Every third round frees from the end of the list, and the others pick at random. The
            // freed pointer is then replaced by the last one, which keeps the list dense without
            // shifting it.
            const size_t at = round % 3 == 0 ? live.size() - 1 : next(static_cast<uint32_t>(live.size()));
            NBObjectBase::Free(live[at], false);
            live[at] = live.back();
            live.pop_back();
        }
        // A move down into a free entry, as the compaction makes them.
        const int32_t free = ObjectTable_FindFree(0);
        if (free >= 0 && !live.empty()) {
            NBObjectBase* moved = live[next(static_cast<uint32_t>(live.size()))];
            // Objects move downwards only. The object keeps its address and just its table index
            // changes, so the pointers in the live list stay valid after the move.
            if (moved->m_tableIndex > free) {
                ObjectTable_Move(moved, free);
                EXPECT_EQ(ObjectTable.entries[free], moved);
                EXPECT_EQ(moved->m_tableIndex, free);
            }
        }
        // A full table has no entry to find, which is reported as -1. The walk below would not end
        // in that case, hence the early continue.
        if (ObjectTable.count == ObjectTable.capacity) {
            EXPECT_EQ(ObjectTable_FindFree(0), -1);
            continue;
        }
        // The last start, capacity - 1, covers the wrap: if that entry is in use, the search has
        // to go on at 0.
        for (int32_t start : {0, ObjectTable.searchStart, ObjectTable.capacity / 2, ObjectTable.capacity - 1}) {
            int32_t index = start;
            while (ObjectTable.entries[index] != nullptr)
                index = index + 1 < ObjectTable.capacity ? index + 1 : 0;
            EXPECT_EQ(ObjectTable_FindFree(start), index) << "from " << start;
        }
    }
    for (NBObjectBase* object : live)
        NBObjectBase::Free(object, false);
}

TEST(ObjectBase, NewObjectsStartExtensibleInGenerationZero)
{
    NBObjectBase* object = NBObjectBase::Alloc(4, KIND_UNSET, false);
    EXPECT_TRUE(object->IsExtensible());
    EXPECT_EQ(object->m_objectKind, OBJECT_KIND_PLAIN);
    EXPECT_EQ(object->m_slotCount, 4);
    // The last argument of Alloc decides whether the slot array is made. With false the count of 4
    // is still recorded but the pointer is null, so the count alone does not show that there are
    // slots to index.
    EXPECT_EQ(object->m_slots, nullptr);
    EXPECT_EQ(object->m_memberMap, nullptr);
    EXPECT_EQ(object->m_generation, 0);
    EXPECT_EQ(object->m_creationEpoch, GC_Epoch());
    EXPECT_GE(object->m_tableIndex, 0);
}

TEST(ObjectBase, ReadingAMissingMemberMakesItWithTheDefaultKind)
{
    const uint32_t kinds[] = {KIND_UNSET, KIND_UNDEFINED, KIND_NUMBER};
    for (uint32_t kind : kinds) {
        NBObjectBase* object = NBObjectBase::Alloc(0, kind, false);
        // Asking for a missing id inserts it, so this is not a read without side effects: the map
        // is created and holds one member afterwards. The later lookups must return this same slot
        // and not make another.
        ScriptValue* slot = object->GetMemberSlot(123);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->kind, kind);
        EXPECT_EQ(slot->bits, 0u);
        EXPECT_EQ(slot->flags, 0u);
        ASSERT_NE(object->m_memberMap, nullptr);
        EXPECT_EQ(object->m_memberMap->Count(), 1);
        EXPECT_EQ(object->GetMemberSlot(123), slot);
        EXPECT_EQ(object->GetMemberSlotDirect(123), slot);
        EXPECT_EQ(object->SlotRef(123), slot);
        NBObjectBase::Free(object, false);
    }
}

TEST(ObjectBase, HasMemberOnlyForSetMembers)
{
    NBObjectBase* object = PlainObject();
    EXPECT_FALSE(object->HasMember("hasMemberUnknownName"));
    // This makes a slot of the default kind, KIND_UNSET. HasMember goes by the kind and not by the
    // slot's existence, so the member still counts as absent until a setter gives it a value.
    object->GetMemberByName("hasMemberName");
    EXPECT_FALSE(object->HasMember("hasMemberName"));
    object->AddMemberReal("hasMemberName", 1.5, 7);
    EXPECT_TRUE(object->HasMember("hasMemberName"));
    NBObjectBase::Free(object, false);
}

TEST(ObjectBase, FindMemberByNameWithoutAnId)
{
    NBObjectBase* object = PlainObject();
    // A lookup by find neither makes a slot nor registers the name, which the -1 for the id
    // confirms. The name must not be used elsewhere, or it could already have an id.
    EXPECT_EQ(object->FindMemberByName("findMemberNeverNamed"), nullptr);
    EXPECT_EQ(VarId_Find(object, "findMemberNeverNamed"), -1);
    ScriptValue* made = object->GetMemberByName("findMemberNamed");
    EXPECT_EQ(object->FindMemberByName("findMemberNamed"), made);
    NBObjectBase::Free(object, false);
}

TEST(ObjectBase, MemberSetters)
{
    NBObjectBase* object = PlainObject();
    NBObjectBase* other = PlainObject();
    int deletions = 0;
    auto* pointee = new CountedPointee(&deletions);
    ScriptValue text;
    MakeStringValue(&text, "shared");

    // The flags differ between the setters, so one that dropped its flags argument or used a fixed
    // value would be noticed.
    object->AddMemberString("setString", "abc", 7);
    object->AddMemberValue("setValue", &text, 6);
    object->AddMemberInt("setInt", -3, 0);
    object->AddMemberReal("setReal", 2.5, 1);
    object->AddMemberObject("setObject", other, 6);
    object->AddMemberPtr("setPtr", pointee, FLAG_OWNS_POINTER);
    object->AddMemberBool("setBool", true, 7);

    const struct {
        const char* name;
        uint32_t kind;
        uint32_t flags;
    } cases[] = {
        {"setString", KIND_STRING, 7}, {"setValue", KIND_STRING, 6},  {"setInt", KIND_NUMBER, 0},
        {"setReal", KIND_NUMBER, 1},   {"setObject", KIND_OBJECT, 6}, {"setPtr", KIND_PTR, FLAG_OWNS_POINTER},
        {"setBool", KIND_BOOL, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptValue* slot = object->FindMemberByName(c.name);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->kind, c.kind);
        EXPECT_EQ(slot->flags, c.flags);
    }
    EXPECT_STREQ(StringValueText(object->FindMemberByName("setString")), "abc");
    EXPECT_EQ(object->FindMemberByName("setValue")->str, text.str);
    // One reference belongs to the local value and one to the slot: setting a string value shares
    // the text and does not copy it.
    EXPECT_EQ(text.str->RefCount(), 2);
    // Integers have no kind of their own. They are stored as KIND_NUMBER in the real field, and a
    // bool keeps its 1.0 or 0.0 there too.
    EXPECT_EQ(object->FindMemberByName("setInt")->real, -3.0);
    EXPECT_EQ(object->FindMemberByName("setReal")->real, 2.5);
    EXPECT_EQ(object->FindMemberByName("setObject")->obj, other);
    EXPECT_EQ(object->FindMemberByName("setBool")->real, 1.0);

    // Setting again releases the old content.
    object->AddMemberReal("setValue", 1.0, 0);
    EXPECT_EQ(text.str->RefCount(), 1);
    // The slot was set with FLAG_OWNS_POINTER, so overwriting it deletes the pointee, which raises
    // the counter to 1.
    object->AddMemberBool("setPtr", false, 0);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(object->FindMemberByName("setPtr")->real, 0.0);

    ReleaseValue(&text);
    NBObjectBase::Free(object, false);
    // A slot that holds an object does not own it, so this one is freed separately.
    NBObjectBase::Free(other, false);
}

TEST(ObjectBase, SettersOnANonExtensibleObjectDoNothing)
{
    NBObjectBase* object = PlainObject();
    object->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
    ScriptValue value = NumberValue(1);
    object->AddMemberString("frozenString", "abc", 7);
    object->AddMemberValue("frozenValue", &value, 7);
    object->AddMemberInt("frozenInt", 1, 7);
    object->AddMemberReal("frozenReal", 1.0, 7);
    object->AddMemberObject("frozenObject", object, 7);
    object->AddMemberPtr("frozenPtr", nullptr, 7);
    object->AddMemberBool("frozenBool", true, 7);
    // The setters give up before they create the map and before they register the name, so a
    // refused set leaves no trace in either place.
    EXPECT_EQ(object->m_memberMap, nullptr);
    EXPECT_EQ(VarId_Find(object, "frozenString"), -1);
    NBObjectBase::Free(object, false);
}

TEST(ObjectBase, SlotArrayMembers)
{
    NBObjectBase* object = NBObjectBase::Alloc(3, KIND_UNSET, true);
    ASSERT_NE(object->m_slots, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(object->SlotRef(i), &object->m_slots[i]);
        EXPECT_EQ(object->m_slots[i].kind, KIND_UNSET);
    }
    EXPECT_EQ(object->m_memberMap, nullptr);
    // An id past the array lives in the member map.
    ScriptValue* beyond = object->SlotRef(3);
    // The slot for id 3 must come from the map and not be the memory directly behind the three
    // array slots.
    EXPECT_NE(beyond, &object->m_slots[3 - 1] + 1);
    ASSERT_NE(object->m_memberMap, nullptr);
    EXPECT_EQ(object->m_memberMap->Count(), 1);
    NBObjectBase::Free(object, false);
}

TEST(ObjectBase, NamesPastTheSlotArrayGoToTheMemberMap)
{
    NBObjectBase* object = NBObjectBase::Alloc(1, KIND_UNSET, true);
    // Enough names that some ids lie past the single slot.
    for (int i = 0; i < 4; ++i) {
        char name[32];
        snprintf(name, sizeof(name), "pastSlotArray%d", i);
        object->AddMemberInt(name, i, 0);
    }
    for (int i = 0; i < 4; ++i) {
        char name[32];
        snprintf(name, sizeof(name), "pastSlotArray%d", i);
        EXPECT_EQ(object->FindMemberByName(name)->real, i);
    }
    NBObjectBase::Free(object, false);
}

TEST(ObjectBase, AFreedObjectIsReusedWithALargerSlotArray)
{
    // Starting from an empty free list makes the checks below exact: the freed object is its only
    // entry, and taking it back leaves the list empty.
    NBObjectBase::ReleaseFreeList();
    NBObjectBase* object = NBObjectBase::Alloc(2, KIND_UNSET, true);
    object->m_slots[1] = NumberValue(5);
    // Id 5000 lies far beyond the two slots, so the object has both a slot array and a member map
    // when it is freed.
    SetStringValue(object->GetMemberSlot(5000), "text");
    object->m_className = "Thing";
    // Passing true lets a small member map stay with the freed object. The slot array goes either
    // way, which is why the next use can ask for six slots where there were two.
    NBObjectBase::Free(object, true);
    EXPECT_EQ(FreeObjectList, object);
    EXPECT_EQ(object->m_tableIndex, -1);
    EXPECT_EQ(object->m_slots, nullptr);
    EXPECT_EQ(object->m_className, nullptr);
    // A small map is kept, emptied.
    ASSERT_NE(object->m_memberMap, nullptr);
    EXPECT_EQ(object->m_memberMap->Count(), 0);

    NBObjectBase* again = NBObjectBase::Alloc(6, KIND_NUMBER, true);
    ASSERT_EQ(again, object);
    EXPECT_EQ(FreeObjectList, nullptr);
    EXPECT_EQ(again->m_slotCount, 6);
    EXPECT_EQ(again->m_slotCapacity, 6);
    EXPECT_EQ(again->m_defaultSlotKind, KIND_NUMBER);
    ASSERT_NE(again->m_slots, nullptr);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(again->m_slots[i].kind, KIND_NUMBER);
        EXPECT_EQ(again->m_slots[i].bits, 0u);
    }
    EXPECT_GE(again->m_tableIndex, 0);
    EXPECT_EQ(again->m_memberMap->Count(), 0);
    NBObjectBase::Free(again, false);
    NBObjectBase::ReleaseFreeList();
    EXPECT_EQ(FreeObjectList, nullptr);
}

TEST(ObjectBase, UndefinedDefaultKindLeavesZeroedSlotsAsNumbers)
{
    // Array slots differ here from map slots: a map slot made on demand takes KIND_UNDEFINED as
    // its default kind, while array slots with that default stay zeroed and read as numbers.
    NBObjectBase* object = NBObjectBase::Alloc(2, KIND_UNDEFINED, true);
    EXPECT_EQ(object->m_slots[0].kind, KIND_NUMBER);
    EXPECT_EQ(object->m_slots[1].kind, KIND_NUMBER);
    NBObjectBase::Free(object, false);
}

TEST(ObjectBase, FreeingCallsDisposeOnceWithTheObjectAsSelf)
{
    g_disposeLog = {};
    NBObjectBase* object = PlainObject();
    CScriptRef* dispose = CountingFunction();
    object->AddMemberObject("dispose", dispose, 6);

    NBObjectBase::Free(object, false);
    EXPECT_EQ(g_disposeLog.calls, 1);
    EXPECT_EQ(g_disposeLog.self, object);
    // A freed plain object goes to the free list and is not deleted, so its fields can still be
    // read until the list is released. The map is gone because Free was called with false.
    EXPECT_EQ(object->m_memberMap, nullptr);
    NBObjectBase::Free(dispose, false);
}

TEST(ObjectBase, DisposeIsFoundOnThePrototype)
{
    g_disposeLog = {};
    NBObjectBase* prototype = PlainObject();
    CScriptRef* dispose = CountingFunction();
    prototype->AddMemberObject("dispose", dispose, 6);
    NBObjectBase* object = PlainObject();
    object->m_prototype = prototype;

    // The object goes first, since its Free looks up and calls dispose through the prototype. Both
    // the prototype and the function must still be alive at that point.
    NBObjectBase::Free(object, false);
    EXPECT_EQ(g_disposeLog.calls, 1);
    EXPECT_EQ(g_disposeLog.self, object);
    EXPECT_EQ(object->m_prototype, nullptr);
    NBObjectBase::Free(prototype, false);
    NBObjectBase::Free(dispose, false);
}

TEST(ObjectBase, NoDisposeCallWhenItCannotRun)
{
    const struct {
        const char* name;
        bool slotArray;
        bool disposeEnabled;
        bool callable;
    } cases[] = {
        {"slot array", true, true, true},
        {"disposing off", false, false, true},
        {"not callable", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_disposeLog = {};
        // This switch is global, so it is turned on again at the end of each case to keep later
        // tests from losing their dispose calls.
        GC_SetDisposeEnabled(c.disposeEnabled);
        NBObjectBase* object = NBObjectBase::Alloc(1, KIND_UNSET, c.slotArray);
        CScriptRef* dispose = CountingFunction();
        if (c.callable) {
            object->GetMemberSlotDirect(VarId_FindOrAdd(object, "dispose"))->obj = dispose;
            object->GetMemberSlotDirect(VarId_FindOrAdd(object, "dispose"))->kind = KIND_OBJECT;
        } else {
            ScriptValue* slot = object->GetMemberSlotDirect(VarId_FindOrAdd(object, "dispose"));
            // A plain object has the right kind, KIND_OBJECT, but cannot be called, so the lookup
            // must check more than the kind.
            slot->obj = PlainObject();
            slot->kind = KIND_OBJECT;
        }
        NBObjectBase::Free(object, false);
        EXPECT_EQ(g_disposeLog.calls, 0);
        NBObjectBase::Free(dispose, false);
        GC_SetDisposeEnabled(true);
    }
}

TEST(ObjectBase, AFunctionReferenceIsDeletedWithoutDispose)
{
    NBObjectBase::ReleaseFreeList();
    g_disposeLog = {};
    CScriptRef* function = CountingFunction();
    EXPECT_EQ(function->m_objectKind, OBJECT_KIND_SCRIPT_REF);
    EXPECT_EQ(function->m_capturedScope.kind, KIND_UNSET);
    EXPECT_EQ(function->m_boundSelf.kind, KIND_UNSET);
    // The index is saved now because the function is really deleted by Free, unlike a plain
    // object, and must not be read afterwards.
    int32_t index = function->m_tableIndex;
    ASSERT_GE(index, 0);
    EXPECT_EQ(ObjectTable.entries[index], function);
    function->AddMemberObject("dispose", function, 6);
    MakeStringValue(&function->m_capturedScope, "released with the function");

    NBObjectBase::Free(function, false);
    EXPECT_EQ(g_disposeLog.calls, 0);
    EXPECT_EQ(ObjectTable.entries[index], nullptr);
    // The list was emptied at the start, so null here shows that the function was not queued for
    // reuse.
    EXPECT_EQ(FreeObjectList, nullptr);
}

TEST(ObjectBase, FindDisposeMethod)
{
    NBObjectBase* object = PlainObject();
    // The result starts as a number so that KIND_UNSET below must have been written by the call
    // and cannot be a leftover.
    ScriptValue result = NumberValue(3);
    GC_FindDisposeMethod(&result, object);
    EXPECT_EQ(result.kind, KIND_UNSET);

    CScriptRef* dispose = CountingFunction();
    object->AddMemberObject("dispose", dispose, 6);
    GC_FindDisposeMethod(&result, object);
    EXPECT_EQ(result.kind, KIND_OBJECT);
    EXPECT_EQ(result.obj, dispose);

    // The flag hides a method that is still there, which keeps dispose from being found a second
    // time for the same object.
    object->m_flags |= OBJECT_FLAG_DISPOSED;
    GC_FindDisposeMethod(&result, object);
    EXPECT_EQ(result.kind, KIND_UNSET);

    // The flag has to be cleared first, or the next lookup would come back unset because of it and
    // not because the member is now a number.
    object->m_flags &= ~OBJECT_FLAG_DISPOSED;
    object->AddMemberReal("dispose", 1.0, 0);
    GC_FindDisposeMethod(&result, object);
    EXPECT_EQ(result.kind, KIND_UNSET);

    NBObjectBase::Free(object, false);
    NBObjectBase::Free(dispose, false);
}

// A prototype chain that loops back on itself ends the lookup, with the
// name known to the tables (a collection looks up "dispose" on every dead
// plain object, a prototype loop among them).
TEST(ObjectBase, ALoopOfPrototypesEndsTheLookup)
{
    NBObjectBase* holder = PlainObject();
    // This gives the name "dispose" an id. Without one the lookup could stop at the unknown name
    // and never walk the looping chain.
    holder->AddMemberReal("dispose", 1.0, 0);
    NBObjectBase* a = PlainObject();
    NBObjectBase* b = PlainObject();
    a->m_prototype = b;
    b->m_prototype = a;
    ScriptValue result = NumberValue(3);
    GC_FindDisposeMethod(&result, a);
    EXPECT_EQ(result.kind, KIND_UNSET);
    // The shortest loop is an object that is its own prototype, and this time it is tried through
    // the general property lookup.
    a->m_prototype = a;
    JSRuntime_GetProperty(a, &result, "dispose");
    EXPECT_EQ(result.kind, KIND_UNSET);
    for (NBObjectBase* object : {holder, a, b})
        NBObjectBase::Free(object, false);
}

TEST(ObjectBase, MethodKindName)
{
    CScriptRef* function = CountingFunction();
    ScriptValue value = KindValue(KIND_OBJECT, 0);
    value.obj = function;
    EXPECT_STREQ(ValueKindName(&value), "method");
    EXPECT_TRUE(JS_IsCallable(&value));
    value.obj = nullptr;
    EXPECT_STREQ(ValueKindName(&value), "object");
    EXPECT_FALSE(JS_IsCallable(&value));
    NBObjectBase::Free(function, false);
}

TEST(ObjectBase, CopyMembersSharesStringsAndArrays)
{
    NBObjectBase* source = PlainObject();
    NBObjectBase* target = PlainObject();
    target->CopyMembers(source);
    EXPECT_EQ(target->m_memberMap, nullptr);

    source->AddMemberString("copiedString", "text", 7);
    ScriptValue array;
    ScriptValue one = NumberValue(1);
    SetIndexedValue(&array, &one, 0);
    source->AddMemberValue("copiedArray", &array, 7);
    // Dropping the local reference leaves the source slot as the array's only holder, so the count
    // of 2 after the copy stands for source and target alone.
    ReleaseValue(&array);
    ScriptValue* sourceArraySlot = source->FindMemberByName("copiedArray");
    ASSERT_EQ(sourceArraySlot->arr->owner, nullptr);
    // CopyMembers replaces the target's members and does not merge them, so this one must be gone
    // and the count must be 2, not 3.
    target->AddMemberReal("replacedMember", 1.0, 0);

    target->CopyMembers(source);
    EXPECT_EQ(target->m_memberMap->Count(), 2);
    EXPECT_FALSE(target->HasMember("replacedMember"));
    ScriptValue* copiedString = target->FindMemberByName("copiedString");
    EXPECT_EQ(copiedString->str, source->FindMemberByName("copiedString")->str);
    EXPECT_EQ(copiedString->str->RefCount(), 2);
    EXPECT_EQ(copiedString->flags, 7u);
    ScriptValue* copiedArray = target->FindMemberByName("copiedArray");
    EXPECT_EQ(copiedArray->arr, sourceArraySlot->arr);
    // Copying sets the owner, null until then, to the source's slot, although both slots now point
    // at the same array.
    EXPECT_EQ(sourceArraySlot->arr->owner, sourceArraySlot);
    EXPECT_EQ(sourceArraySlot->arr->refCount.load(), 2);

    NBObjectBase::Free(source, false);
    EXPECT_EQ(copiedString->str->RefCount(), 1);
    NBObjectBase::Free(target, false);
}

TEST(ObjectBase, ClearedSlotsReturnToTheGivenList)
{
    NBObjectBase* object = PlainObject();
    object->AddMemberInt("listedA", 1, 0);
    object->AddMemberInt("listedB", 2, 0);
    MemberSlotList list;
    object->ClearMembers(false, &list);
    EXPECT_EQ(object->m_memberMap, nullptr);
    int count = 0;
    while (ScriptValue* slot = list.Pop()) {
        EXPECT_EQ(slot->Kind(), KIND_UNDEFINED);
        // Slots cleared into a caller's list are the caller's to hand on, so each one is passed to
        // the shared free list here. They arrive already emptied, with kind KIND_UNDEFINED.
        FreeMemberSlots.Push(slot);
        ++count;
    }
    EXPECT_EQ(count, 2);
    NBObjectBase::Free(object, false);
}

TEST(ObjectBase, MemberMapsStartAtEightEntriesAndDouble)
{
    // A map of 8 holds 5 members, 16 hold 10.
    struct Case {
        // The pairs sit on both sides of the limit: the fifth member still fits in 8 entries, the
        // sixth doubles the map to 16, and the tenth still fits there.
        int members;
        int capacity;
    } cases[] = {{1, 8}, {5, 8}, {6, 16}, {10, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        NBObjectBase* object = PlainObject();
        for (int i = 0; i < c.members; ++i) {
            char name[32];
            snprintf(name, sizeof(name), "sized%d", i);
            object->AddMemberInt(name, i, 0);
        }
        EXPECT_EQ(object->m_memberMap->Capacity(), c.capacity);
        EXPECT_EQ(object->m_memberMap->Count(), c.members);
        NBObjectBase::Free(object, false);
    }
}

TEST(ObjectBase, AMapOfUpToEightEntriesIsKeptEmptyForTheNextObject)
{
    for (int members : {2, 5}) {
        SCOPED_TRACE(members);
        NBObjectBase* object = PlainObject();
        for (int i = 0; i < members; ++i) {
            char name[32];
            snprintf(name, sizeof(name), "keptMap%d", i);
            object->AddMemberInt(name, i, 0);
        }
        // The address is saved to show that the very same map stays with the object, emptied, and
        // not a new one.
        MemberMap* map = object->m_memberMap;
        NBObjectBase::Free(object, true);
        EXPECT_EQ(object->m_memberMap, map);
        EXPECT_EQ(map->Count(), 0);
        NBObjectBase* again = PlainObject();
        EXPECT_EQ(again, object);
        EXPECT_FALSE(again->HasMember("keptMap0"));
        // Freeing with false drops the kept map, so the second case starts with a new one.
        NBObjectBase::Free(again, false);
    }
}

TEST(ObjectBase, ALargeMapIsNotKept)
{
    NBObjectBase* object = PlainObject();
    // Six members is the smallest number that takes the map past 8 entries, so it is dropped on
    // Free even though true was passed.
    for (int i = 0; i < 6; ++i) {
        char name[32];
        snprintf(name, sizeof(name), "largeMap%d", i);
        object->AddMemberInt(name, i, 0);
    }
    ASSERT_GT(object->m_memberMap->Capacity(), 8);
    NBObjectBase::Free(object, true);
    EXPECT_EQ(object->m_memberMap, nullptr);
}

}  // namespace
