// The collector: the write barrier and remembered sets, what keeps objects
// alive, cycles, a deep chain, dispose methods, promotion and compaction, the
// choice of the next generation, the full mark, the collector thread against
// the single-threaded sweep, the array owner left by a freed member, the
// interpreter's frames as roots, and the work lists' growth past the room
// given them ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "FreshProcess.h"
#include "InterpreterTestSupport.h"
#include "Sanitized.h"
#include "ValueTestHelpers.h"
#include "vm/GC.h"
#include "vm/GCState.h"
#include "vm/GCTesting.h"
#include "vm/GCWorkList.h"
#include "vm/InstanceRecord.h"
#include "vm/VMInterpreter.h"
#include "vm/ObjectBase.h"
#include "vm/Variables.h"

namespace {

NBObjectBase* NewObject()
{
    return NBObjectBase::Alloc(0, KIND_UNSET, false);
}

ScriptValue ObjectValue(NBObjectBase* object, uint32_t kind = KIND_OBJECT)
{
    ScriptValue value = KindValue(kind, 0);
    value.obj = object;
    return value;
}

// Looks the pointer up without reading the object, which may be gone.
bool InTable(const NBObjectBase* object)
{
    for (int32_t i = 0; i < ObjectTable.capacity; ++i) {
        if (ObjectTable.entries[i] == object)
            return true;
    }
    return false;
}

// Stores a value into element `index` of the holder's array member, the way
// the variable code does: the holder named on the root stack.
void StoreElement(NBObjectBase* holder, const char* member, int32_t index, const ScriptValue& value)
{
    GC_PushRoot(holder);
    SetIndexedValue(holder->GetMemberByName(member), &value, index);
    GC_PopRoot();
}

// Makes an object holding an array of `elements` numbers (rows filled in
// turn), stored into it the way a script stores one (a copy of the value,
// the object named as the holder), kept in the global object's array
// `where` at `index`.
void PayloadHolder(const char* where, int32_t index, int32_t elements)
{
    const ScriptValue zero = KindValue(KIND_NUMBER, 0);
    NBObjectBase* object = NewObject();
    StoreElement(GlobalObject, where, index, ObjectValue(object));
    ScriptValue payload = KindValue(KIND_UNSET, 0);
    for (int32_t row = 0; row * ARRAY_ROW_STRIDE < elements; ++row)
        SetIndexedValue(&payload, &zero,
                        row * ARRAY_ROW_STRIDE + std::min(elements - row * ARRAY_ROW_STRIDE, ARRAY_ROW_STRIDE) - 1);
    object->AddMemberReal("payload", 0, 0);
    GC_PushRoot(object);
    *object->GetMemberByName("payload") = payload;
    GC_PopRoot();
    ReleaseValue(&payload);
}

// Fills the table with `count` objects the global object keeps, each made
// beside one of garbage, and ticks with an allowance of 64 units of work
// until a collection of generation 2 has swept them and its promotion walk
// has gone on for 20 more ticks; gives the kept objects, in order.
std::vector<NBObjectBase*> StartPromotionWalk(int32_t count)
{
    std::vector<NBObjectBase*> kept;
    for (int32_t i = 0; i < count; ++i) {
        NBObjectBase* object = NewObject();
        StoreElement(GlobalObject, "kept", i, ObjectValue(object));
        kept.push_back(object);
        NewObject();  // garbage
    }
    GC_SetPace({.budget = 0, .work = 64});
    GC_SetNextGeneration(2);
    const int32_t finished = GC_TickCounter();
    while (GC_TickCounter() == finished)
        GC_Tick();
    for (int i = 0; i < 20 && GC_CollectionInProgress(); ++i)
        GC_Tick();
    return kept;
}

// Collection on, the global object made and placed in the oldest generation
// as the loader does; everything freed at the end. Objects that tests before
// this one left in the table are freed first, as a game run's shutdown frees
// them, and the collector thread a game's load started is stopped: a test
// starts it when it wants it.
class GCTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GC_Shutdown();
        GC_StopThread();
        NBObjectBase::ReleaseFreeList();
        GC_SetEnabled(true);
        // Each tick finishes its collection unless a test asks otherwise;
        // a test of the slices has them as its budget and allowance give
        // them, unpaced (the pace's own tests pace them).
        GC_SetPace({.budget = kWholeCollectionBudget});
        GC_SetPaced(false);
        Variables_CreateGlobal(4);
        GlobalObject->m_generation = 3;
        GC_AddToRememberedSet(3, GlobalObject);
    }

    void TearDown() override
    {
        GC_ResetGenerations();
        GC_Shutdown();
        GC_StopThread();
        NBObjectBase::ReleaseFreeList();
        GC_SetEnabled(false);
        GC_SetPace({.budget = kDefaultBudget});
        GC_SetPaced(true);
    }

    static constexpr int64_t kWholeCollectionBudget = 3600 * 1000000ll;
    static constexpr int64_t kDefaultBudget = 500;

    int32_t m_tick = 0;
    void Collect(int32_t generation) { GC_Collect(generation, m_tick++, true); }

    // A fresh collector for one round of a test run both ways, on its own
    // thread or not.
    void Restart(bool threaded)
    {
        TearDown();
        SetUp();
        if (threaded)
            GC_StartThread();
    }
};

// ---------------------------------------------------------------------------
// Barrier and root stack

TEST_F(GCTest, AYoungObjectStoredInTheGlobalObjectFillsTheRememberedSets)
{
    NBObjectBase* young = NewObject();
    GC_SetEnabled(false);
    GlobalObject->AddMemberObject("whileOff", young, 0);
    EXPECT_FALSE(GC_Generation(0).Holds(young));

    GC_SetEnabled(true);
    GlobalObject->AddMemberObject("young", young, 0);
    EXPECT_TRUE(GC_Generation(0).Holds(young));
    EXPECT_FALSE(GC_Generation(0).Holds(GlobalObject));
    EXPECT_TRUE(GC_Generation(1).Holds(GlobalObject));
    EXPECT_TRUE(GC_Generation(2).Holds(GlobalObject));

    // A copy into a member names the holder through the root stack.
    NBObjectBase* other = NewObject();
    NBObjectBase* middle = NewObject();
    middle->m_generation = 2;
    ScriptValue value = ObjectValue(other);
    middle->AddMemberValue("copied", &value, 0);
    EXPECT_TRUE(GC_Generation(0).Holds(other));
    EXPECT_TRUE(GC_Generation(1).Holds(middle));
    EXPECT_FALSE(GC_Generation(2).Holds(middle));
    EXPECT_EQ(GC_PeekRoot(), nullptr);

    // Freeing or deleting takes an object out of every set.
    NBObjectBase::Free(other, false);
    EXPECT_FALSE(GC_Generation(0).Holds(other));
    auto* function = new CScriptRef(0, KIND_UNSET);
    middle->AddMemberObject("function", function, 0);
    ASSERT_TRUE(GC_Generation(0).Holds(function));
    NBObjectBase::Free(function, false);
    EXPECT_FALSE(GC_Generation(0).Holds(function));
}

TEST(GC, WithCollectionOffNothingRuns)
{
    NBObjectBase* holder = NewObject();
    holder->m_generation = 3;
    NBObjectBase* object = NewObject();
    GC_PushRoot(object);
    EXPECT_EQ(GC_PeekRoot(), nullptr);
    holder->AddMemberObject("member", object, 0);
    EXPECT_FALSE(GC_Generation(0).Holds(object));
    GC_Tick();
    EXPECT_EQ(GC_TickCounter(), 0);
    EXPECT_TRUE(InTable(object));

    GC_SetEnabled(true);
    for (int i = 0; i < 300; ++i)
        GC_PushRoot(object);
    EXPECT_EQ(GC_PeekRoot(), object);
    for (int i = 0; i < 301; ++i)
        GC_PopRoot();
    EXPECT_EQ(GC_PeekRoot(), nullptr);
    GC_SetEnabled(false);
}

TEST(GC, NewObjectsWidenGenerationZerosSlotRange)
{
    GC_SetEnabled(true);
    NBObjectBase* object = NewObject();
    auto* function = new CScriptRef(0, KIND_UNSET);
    EXPECT_LE(GC_Generation(0).lowestSlot, object->m_tableIndex);
    EXPECT_GE(GC_Generation(0).highestSlot, function->m_tableIndex);
    GC_SetEnabled(false);
    NBObjectBase::Free(function, false);
}

// ---------------------------------------------------------------------------
// What keeps an object alive

struct ReachCase {
    const char* name;
    // Makes `target` reachable from the global object.
    void (*link)(NBObjectBase* target);
};

void ThroughMember(NBObjectBase* target)
{
    NBObjectBase* holder = NewObject();
    holder->AddMemberString("label", "kept with its object", 0);
    holder->AddMemberObject("target", target, 0);
    GlobalObject->AddMemberObject("holder", holder, 0);
}

void ThroughSlotArray(NBObjectBase* target)
{
    NBObjectBase* holder = NBObjectBase::Alloc(4, KIND_UNSET, true);
    ScriptValue value = ObjectValue(target);
    GC_PushRoot(holder);
    holder->m_slots[2] = value;
    GC_PopRoot();
    GlobalObject->AddMemberObject("holder", holder, 0);
}

void ThroughArrayElement(NBObjectBase* target)
{
    NBObjectBase* holder = NewObject();
    GlobalObject->AddMemberObject("holder", holder, 0);
    StoreElement(holder, "list", 3 * ARRAY_ROW_STRIDE + 5, ObjectValue(target));
}

void ThroughNestedArray(NBObjectBase* target)
{
    ScriptValue inner;
    ScriptValue one = NumberValue(1);
    SetIndexedValue(&inner, &one, 0);
    ScriptValue element = ObjectValue(target);
    GC_PushRoot(GlobalObject);
    SetIndexedValue(&inner, &element, 4);
    GC_PopRoot();
    StoreElement(GlobalObject, "outer", 2, inner);
    ReleaseValue(&inner);
}

void ThroughArrayHoldingItself(NBObjectBase* target)
{
    StoreElement(GlobalObject, "loop", 0, ObjectValue(target));
    ScriptValue* slot = GlobalObject->GetMemberByName("loop");
    ScriptValue self = *slot;
    StoreElement(GlobalObject, "loop", 1, self);
    ReleaseValue(&self);
    ASSERT_EQ(slot->arr->rows[0].values[1].arr, slot->arr);
}

void ThroughPrototype(NBObjectBase* target)
{
    NBObjectBase* holder = NewObject();
    holder->m_prototype = target;
    GlobalObject->AddMemberObject("holder", holder, 0);
}

void ThroughCapturedScope(NBObjectBase* target)
{
    auto* function = new CScriptRef(0, KIND_UNSET);
    function->m_capturedScope = ObjectValue(target);
    GlobalObject->AddMemberObject("function", function, 0);
}

void ThroughBoundSelf(NBObjectBase* target)
{
    auto* function = new CScriptRef(0, KIND_UNSET);
    function->m_boundSelf = ObjectValue(target);
    GlobalObject->AddMemberObject("method", function, 0);
}

void ThroughAccessor(NBObjectBase* target)
{
    ScriptValue accessor = ObjectValue(target, KIND_ACCESSOR);
    GlobalObject->AddMemberValue("accessor", &accessor, 0);
}

void ThroughScopeLink(NBObjectBase* target)
{
    NBObjectBase* locals = NBObjectBase::Alloc(2, KIND_UNSET, true);
    locals->m_scope = target;
    GlobalObject->AddMemberObject("locals", locals, 0);
}

void ThroughScopeChain(NBObjectBase* target)
{
    // The object runtime puts objects in front of the global object.
    target->m_scope = GlobalObject;
    GlobalScopeChain = target;
}

TEST_F(GCTest, ReachableObjectsSurviveAndOthersGo)
{
    const ReachCase cases[] = {
        {"a member", ThroughMember},
        {"a slot of a slot array", ThroughSlotArray},
        {"an array element", ThroughArrayElement},
        {"an element of an array inside an array", ThroughNestedArray},
        {"an array that holds itself", ThroughArrayHoldingItself},
        {"a prototype", ThroughPrototype},
        {"a function's captured scope", ThroughCapturedScope},
        {"a method's bound self", ThroughBoundSelf},
        {"an accessor value", ThroughAccessor},
        {"a locals object's scope link", ThroughScopeLink},
        {"the global scope chain", ThroughScopeChain},
    };
    for (const ReachCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        NBObjectBase* target = NewObject();
        target->AddMemberString("text", "still here", 0);
        NBObjectBase* grandchild = NewObject();
        target->AddMemberObject("child", grandchild, 0);
        c.link(target);
        NBObjectBase* garbage = NewObject();
        garbage->AddMemberObject("points at", target, 0);

        for (int32_t generation : {0, 1, 3}) {
            SCOPED_TRACE(generation);
            Collect(generation);
            EXPECT_TRUE(InTable(target));
            EXPECT_TRUE(InTable(grandchild));
            EXPECT_FALSE(InTable(garbage));
        }
        EXPECT_STREQ(StringValueText(target->FindMemberByName("text")), "still here");
    }
}

// A subsystem's roots, as a room would hand over its instances and a data
// structure the objects in its cells.
NBObjectBase* g_visitedRoot = nullptr;
ScriptValue g_visitedCell;

void VisitTestRoots(GCGeneration* record)
{
    record->Remember(g_visitedRoot, true);
    GC_PushValueObject(&g_visitedCell, record);
}

TEST_F(GCTest, RegisteredVisitorsGiveRootsToCollectionsWithRootsAndToTheFullMark)
{
    ASSERT_TRUE(GC_AddRootVisitor(VisitTestRoots));
    ASSERT_TRUE(GC_AddRootVisitor(VisitTestRoots));
    const struct {
        const char* name;
        bool withRoots;
        bool survive;
    } cases[] = {
        {"a collection with roots asks the visitors", true, true},
        {"a collection without roots does not", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_visitedRoot = NewObject();
        NBObjectBase* inCell = NewObject();
        g_visitedCell = ObjectValue(inCell, KIND_ACCESSOR);
        GC_Collect(0, m_tick++, c.withRoots);
        EXPECT_EQ(InTable(g_visitedRoot), c.survive);
        EXPECT_EQ(InTable(inCell), c.survive);
    }
    // A cell holding an array holds what the array holds, in nested arrays
    // and in an array that holds itself too.
    {
        g_visitedRoot = nullptr;
        NBObjectBase* inArray = NewObject();
        NBObjectBase* inNested = NewObject();
        const ScriptValue nested = ObjectValue(inNested);
        const ScriptValue first = ObjectValue(inArray);
        ScriptValue inner = KindValue(KIND_UNSET, 0);
        SetIndexedValue(&inner, &nested, 1);
        ScriptValue outer = KindValue(KIND_UNSET, 0);
        SetIndexedValue(&outer, &first, 0);
        SetIndexedValue(&outer, &inner, 1);
        SetIndexedValue(&outer, &outer, 2);
        g_visitedCell = outer;
        for (int32_t generation : {0, 3}) {
            SCOPED_TRACE(generation);
            GC_Collect(generation, m_tick++, true);
            EXPECT_TRUE(InTable(inArray));
            EXPECT_TRUE(InTable(inNested));
        }
        EXPECT_FALSE(GC_MarkRoots(nullptr));
        EXPECT_TRUE(InTable(inArray)) << "the full mark";
        EXPECT_TRUE(InTable(inNested)) << "the full mark";
        ScriptValue emptied = NumberValue(0);
        SetIndexedValue(&outer, &emptied, 2);
        ReleaseValue(&inner);
        ReleaseValue(&outer);
    }
    g_visitedRoot = NewObject();
    g_visitedCell = NumberValue(1);
    NBObjectBase* loose = NewObject();
    EXPECT_FALSE(GC_MarkRoots(nullptr));
    EXPECT_TRUE(InTable(g_visitedRoot));
    EXPECT_FALSE(InTable(loose));
    g_visitedRoot = nullptr;
}

// More roots than the root lists' first room, handed over at each tick's
// gathering, while the game makes objects between the ticks (growing the
// table, and with it the collector's bitmaps and lists, in the middle of the
// collection when the test runs in a fresh process): the roots, what they
// hold and what the game keeps survive; the rest goes.
std::vector<NBObjectBase*> g_manyRoots;

void VisitManyRoots(GCGeneration* record)
{
    for (NBObjectBase* root : g_manyRoots)
        record->Remember(root, true);
}

TEST_F(GCTest, ACollectionOverTicksKeepsMoreRootsThanItsFirstRoomAndWhatIsMadeMeanwhile)
{
    ASSERT_TRUE(GC_AddRootVisitor(VisitManyRoots));
    // The visitor stays registered: it must not hand over freed objects to
    // the tests after this one, whatever this one's outcome.
    struct Forget {
        ~Forget() { g_manyRoots.clear(); }
    } forget;
    constexpr int kRoots = 3 * GCGeneration::kFirstRoots;
    std::vector<NBObjectBase*> children;
    for (int i = 0; i < kRoots; ++i) {
        NBObjectBase* root = NewObject();
        NBObjectBase* child = NewObject();
        root->AddMemberObject("child", child, 0);
        g_manyRoots.push_back(root);
        children.push_back(child);
    }
    GC_SetPace({.budget = 0, .work = 4000});
    GC_SetNextGeneration(0);
    std::vector<NBObjectBase*> kept;
    int32_t made = 0;
    do {
        for (int i = 0; i < 200; ++i, ++made) {
            NBObjectBase* object = NewObject();
            if (i % 2 == 0) {
                StoreElement(GlobalObject, "kept", static_cast<int32_t>(kept.size()), ObjectValue(object));
                kept.push_back(object);
            }
        }
        GC_Tick();
        ASSERT_LT(made, 1000000);
    } while (GC_CollectionInProgress());
    GC_SetPace({.budget = kWholeCollectionBudget});
    EXPECT_GT(made, 1000) << "the collection spans ticks";
    Collect(3);
    for (int i = 0; i < kRoots; ++i) {
        ASSERT_TRUE(InTable(g_manyRoots[i]));
        ASSERT_TRUE(InTable(children[i]));
    }
    for (NBObjectBase* object : kept)
        ASSERT_TRUE(InTable(object));
    EXPECT_EQ(ObjectTable.count, 1 + 2 * kRoots + static_cast<int32_t>(kept.size()));
    g_manyRoots.clear();
    GlobalObject->AddMemberReal("kept", 0, 0);
    Collect(3);
    EXPECT_EQ(ObjectTable.count, 1) << "the global object alone";
}

// A work list given chunks ahead keeps what it held before, fills them, and
// grows past them on demand, its chunk directory too. Kept for the process,
// as the collector's own lists are.
TEST(GCWorkList, AListGivenRoomAheadGrowsPastIt)
{
    constexpr int32_t kChunk = GCWorkList<int32_t>::kChunkItems;
    const struct {
        int32_t before;  // items pushed before the reserve
        int32_t reserve;
        int32_t total;  // items at the end
    } cases[] = {
        {0, 1, 3 * kChunk + 5},
        {0, kChunk, kChunk + 1},
        {kChunk + 7, 4 * kChunk, 5 * kChunk},
        {3, 130 * kChunk, 131 * kChunk + 1},
    };
    static GCWorkList<int32_t> lists[std::size(cases)];
    for (size_t c = 0; c < std::size(cases); ++c) {
        SCOPED_TRACE(c);
        GCWorkList<int32_t>& list = lists[c];
        int32_t i = 0;
        for (; i < cases[c].before; ++i)
            list.Push(i);
        list.Reserve(cases[c].reserve);
        EXPECT_GE(list.chunkCount * kChunk, cases[c].reserve);
        EXPECT_EQ(list.count, cases[c].before);
        for (; i < cases[c].total; ++i)
            list.Push(i);
        ASSERT_EQ(list.count, cases[c].total);
        for (i = cases[c].total - 1; i >= 0; --i)
            ASSERT_EQ(list.Pop(), i);
    }
}

TEST_F(GCTest, AYoungCollectionFindsYoungObjectsOfOldHoldersThroughTheRememberedSets)
{
    const struct {
        const char* name;
        bool barrier;
        int32_t generation;
        bool survives;
    } cases[] = {
        {"generation 0, stored through the barrier", true, 0, true},
        {"generation 1, stored through the barrier", true, 1, true},
        {"generation 0 does not look inside an old holder", false, 0, false},
        {"generation 3 traces everything", false, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        NBObjectBase* holder = NewObject();
        holder->m_generation = 2;
        GC_NoteSlot(2, holder->m_tableIndex);
        GlobalObject->AddMemberObject("holder", holder, 0);
        NBObjectBase* young = NewObject();
        GC_SetEnabled(c.barrier);
        holder->AddMemberObject("young", young, 0);
        GC_SetEnabled(true);

        Collect(c.generation);
        EXPECT_EQ(InTable(young), c.survives);
        EXPECT_TRUE(InTable(holder));
        // A young object nobody refers to is freed by any collection.
        NBObjectBase* loose = NewObject();
        Collect(c.generation);
        EXPECT_FALSE(InTable(loose));
    }
}

// A built-in stores into an array with no holder on the root stack, and an
// array filled under a young holder may later be stored into an old one: in
// both, no barrier saw the old holder over the young object, which a young
// collection, tracing no old object, would free while the array holds it.
TEST_F(GCTest, YoungObjectsInAnOldHoldersArrayOutliveYoungCollectionsHoweverTheyGotThere)
{
    enum class Path { Builtin, ArrayStoredLater, NestedByBuiltin };
    const struct {
        const char* name;
        Path path;
    } cases[] = {
        {"a built-in stores the object into the holder's array", Path::Builtin},
        {"an array filled elsewhere is stored into the holder", Path::ArrayStoredLater},
        {"a built-in stores an array holding the object into the holder's array", Path::NestedByBuiltin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        NBObjectBase* holder = NewObject();
        GlobalObject->AddMemberObject("holder", holder, 0);
        StoreElement(holder, "a", 0, KindValue(KIND_NUMBER, 0));
        holder->m_generation = 2;
        GC_NoteSlot(2, holder->m_tableIndex);
        NBObjectBase* young = NewObject();
        ScriptValue object = ObjectValue(young);

        // The built-in's view of the array: a copy of the member, as an
        // argument is, written through with a null holder named.
        auto builtinStore = [&](const ScriptValue& value) {
            GC_PushRoot(nullptr);
            ScriptValue argument = *holder->GetMemberByName("a");
            ArraySetValue(&argument, &value, 1);
            ReleaseValue(&argument);
            GC_PopRoot();
        };
        // Filled the way a script fills its own array: its young locals
        // object named as the holder.
        NBObjectBase* locals = NewObject();
        ScriptValue filled = KindValue(KIND_UNSET, 0);
        GC_PushRoot(locals);
        SetIndexedValue(&filled, &object, 0);
        GC_PopRoot();
        switch (c.path) {
        case Path::Builtin:
            builtinStore(object);
            break;
        case Path::ArrayStoredLater:
            GC_PushRoot(holder);
            SetIndexedValue(holder->GetMemberByName("b"), &filled, ARRAY_NO_INDEX);
            GC_PopRoot();
            break;
        case Path::NestedByBuiltin:
            builtinStore(filled);
            break;
        }
        ReleaseValue(&filled);

        for (int32_t generation : {0, 1, 0, 2, 0}) {
            Collect(generation);
            ASSERT_TRUE(InTable(young)) << "after a collection of generation " << generation;
        }
        // Dropped with its array, it goes at the next young collection.
        GC_PushRoot(holder);
        ScriptValue zero = KindValue(KIND_NUMBER, 0);
        SetIndexedValue(holder->GetMemberByName(c.path == Path::ArrayStoredLater ? "b" : "a"), &zero, ARRAY_NO_INDEX);
        GC_PopRoot();
        Collect(1);
        EXPECT_FALSE(InTable(young));
    }
}

TEST_F(GCTest, UnreachableCyclesAreCollected)
{
    NBObjectBase* a = NewObject();
    NBObjectBase* b = NewObject();
    a->AddMemberObject("next", b, 0);
    b->AddMemberObject("next", a, 0);
    NBObjectBase* c = NewObject();
    StoreElement(c, "ring", 0, ObjectValue(c));
    NBObjectBase* d = NewObject();
    d->m_prototype = d;
    NBObjectBase* kept = NewObject();
    kept->AddMemberObject("self", kept, 0);
    GlobalObject->AddMemberObject("kept", kept, 0);

    Collect(0);
    EXPECT_FALSE(InTable(a));
    EXPECT_FALSE(InTable(b));
    EXPECT_FALSE(InTable(c));
    EXPECT_FALSE(InTable(d));
    EXPECT_TRUE(InTable(kept));
}

// A chain of a million objects, each the only holder of the next: marking
// must not take native stack per link.
TEST_F(GCTest, AMillionNestedObjectsAreMarkedAndFreedWithoutDeepRecursion)
{
    constexpr int kLength = 1000000;
    const int32_t before = ObjectTable.count;
    NBObjectBase* head = NBObjectBase::Alloc(1, KIND_UNSET, true);
    NBObjectBase* link = head;
    for (int i = 1; i < kLength; ++i) {
        NBObjectBase* next = NBObjectBase::Alloc(1, KIND_UNSET, true);
        link->m_slots[0] = ObjectValue(next);
        link = next;
    }
    GlobalObject->AddMemberObject("head", head, 0);

    Collect(0);
    EXPECT_EQ(ObjectTable.count, before + kLength);
    EXPECT_EQ(GC_Generation(0).lastMarked, kLength + 1);
    Collect(3);
    EXPECT_EQ(ObjectTable.count, before + kLength);

    GlobalObject->AddMemberReal("head", 0, 0);
    Collect(3);
    EXPECT_EQ(ObjectTable.count, before);
    EXPECT_EQ(GC_Generation(3).lastFreed, kLength);
}

// ---------------------------------------------------------------------------
// Dispose methods

struct DisposeLog {
    int calls = 0;
    NBObjectBase* self = nullptr;
    bool resurrect = false;
};
DisposeLog g_dispose;

void DisposeRoutine(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int, ScriptValue*)
{
    ++g_dispose.calls;
    g_dispose.self = self;
    if (g_dispose.resurrect) {
        g_dispose.resurrect = false;
        GlobalObject->AddMemberObject("back", self, 0);
    }
    ReleaseValue(result);
    SetValueUndefined(result);
}

NBObjectBase* DisposableObject()
{
    NBObjectBase* object = NewObject();
    auto* method = new CScriptRef(0, KIND_UNSET);
    method->m_nativeRoutine = DisposeRoutine;
    object->AddMemberObject("dispose", method, 6);
    return object;
}

TEST_F(GCTest, ADisposeMethodRunsOnceAndItsObjectSurvivesOneCollection)
{
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "collector thread" : "single thread");
        Restart(threaded);
        ASSERT_EQ(GC_ThreadRunning(), threaded);
        g_dispose = {};
        NBObjectBase* object = DisposableObject();
        NBObjectBase* child = NewObject();
        object->AddMemberObject("child", child, 0);

        Collect(0);
        EXPECT_EQ(g_dispose.calls, 1);
        EXPECT_EQ(g_dispose.self, object);
        EXPECT_TRUE(InTable(object));
        EXPECT_TRUE(InTable(child)) << "what the method can reach stays";
        EXPECT_NE(object->m_flags & OBJECT_FLAG_DISPOSED, 0u);

        Collect(0);
        EXPECT_EQ(g_dispose.calls, 1);
        EXPECT_FALSE(InTable(object));
        EXPECT_FALSE(InTable(child));
        Collect(0);
        EXPECT_EQ(g_dispose.calls, 1);
    }
}

// The sweep skips the look-up by name for an object whose chain holds no
// member of the method's name: a method its prototype holds still runs,
// and an object beside it without one is freed at once.
TEST_F(GCTest, ADisposeMethodItsPrototypeHoldsRunsForItsObject)
{
    g_dispose = {};
    NBObjectBase* prototype = DisposableObject();
    GlobalObject->AddMemberObject("prototype", prototype, 0);
    NBObjectBase* heir = NewObject();
    heir->m_prototype = prototype;
    NBObjectBase* plain = NewObject();
    plain->AddMemberInt("x", 1, 0);
    plain->m_prototype = NewObject();

    Collect(0);
    EXPECT_EQ(g_dispose.calls, 1);
    EXPECT_EQ(g_dispose.self, heir);
    EXPECT_TRUE(InTable(heir));
    EXPECT_FALSE(InTable(plain));
    Collect(0);
    EXPECT_EQ(g_dispose.calls, 1);
    EXPECT_FALSE(InTable(heir));
}

TEST_F(GCTest, AnObjectMadeReachableByItsDisposeMethodCanBeDisposedAgain)
{
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "collector thread" : "single thread");
        Restart(threaded);
        g_dispose = {};
        g_dispose.resurrect = true;
        NBObjectBase* object = DisposableObject();

        // Full collections: a young object once stored in the global object
        // stays in generation 0's remembered set, a root of the young
        // collections, until a collection of generation 2 or 3.
        Collect(3);
        ASSERT_EQ(g_dispose.calls, 1);
        Collect(3);
        EXPECT_TRUE(InTable(object));
        EXPECT_EQ(object->m_flags & OBJECT_FLAG_DISPOSED, 0u) << "marked again";
        EXPECT_EQ(g_dispose.calls, 1);

        GlobalObject->AddMemberReal("back", 0, 0);
        Collect(3);
        EXPECT_EQ(g_dispose.calls, 2);
        EXPECT_TRUE(InTable(object));
        Collect(3);
        EXPECT_FALSE(InTable(object));
        EXPECT_EQ(g_dispose.calls, 2);
    }
}

// An object once stored in the global object stays in the young remembered
// sets after it is dropped, and the young collections take it as a root: that
// does not make it reachable again, so its dispose method does not run a
// second time.
TEST_F(GCTest, ADisposedObjectLeftInARememberedSetIsNotDisposedAgain)
{
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "collector thread" : "single thread");
        Restart(threaded);
        g_dispose = {};
        NBObjectBase* object = DisposableObject();
        GlobalObject->AddMemberObject("held", object, 0);
        GlobalObject->AddMemberReal("held", 0, 0);

        Collect(3);
        ASSERT_EQ(g_dispose.calls, 1);
        ASSERT_TRUE(GC_Generation(1).Holds(object)) << "promoted with its set";
        Collect(1);
        EXPECT_TRUE(InTable(object));
        EXPECT_NE(object->m_flags & OBJECT_FLAG_DISPOSED, 0u);
        Collect(3);
        EXPECT_EQ(g_dispose.calls, 1);
        EXPECT_FALSE(InTable(object));
    }
}

// Dispose methods run a few per tick: one method frees an object whose own
// method has yet to run, and the game makes and stores objects between the
// calls. Every other method runs once, nothing the game or a method reaches
// is freed, and the next collections free the rest.
NBObjectBase* g_freedByDispose = nullptr;

void FreeingDisposeRoutine(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount,
                           ScriptValue* args)
{
    if (g_freedByDispose != nullptr && g_freedByDispose != self) {
        NBObjectBase::FreeWithoutDispose(g_freedByDispose, false);
        g_freedByDispose = nullptr;
    }
    DisposeRoutine(result, self, other, argCount, args);
}

TEST_F(GCTest, DisposeMethodsSpreadOverTicksRunOnceAndKeepWhatTheGameStoresMeanwhile)
{
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "collector thread" : "single thread");
        Restart(threaded);
        g_dispose = {};
        constexpr int kDisposable = 40;
        std::vector<NBObjectBase*> disposable;
        for (int i = 0; i < kDisposable; ++i) {
            NBObjectBase* object = DisposableObject();
            object->AddMemberObject("child", NewObject(), 0);
            disposable.push_back(object);
        }
        // The first method to run frees the last object listed.
        auto* freeing = new CScriptRef(0, KIND_UNSET);
        freeing->m_nativeRoutine = FreeingDisposeRoutine;
        for (NBObjectBase* object : disposable)
            object->AddMemberObject("dispose", freeing, 6);
        g_freedByDispose = disposable.back();

        GC_SetPace({.budget = 0, .work = 1});
        GC_SetNextGeneration(0);
        std::vector<NBObjectBase*> stored;
        int ticks = 0;
        while (g_dispose.calls == 0 || GC_CollectionInProgress()) {
            GC_Tick();
            ASSERT_LT(++ticks, 10000);
            if (g_dispose.calls > 0 && GC_CollectionInProgress()) {
                NBObjectBase* late = NewObject();
                late->AddMemberObject("child", NewObject(), 0);
                StoreElement(GlobalObject, "late", static_cast<int32_t>(stored.size()), ObjectValue(late));
                stored.push_back(late);
            }
        }
        GC_SetPace({.budget = kWholeCollectionBudget});
        EXPECT_EQ(g_freedByDispose, nullptr);
        EXPECT_EQ(g_dispose.calls, kDisposable - 1) << "the freed object's method did not run";
        EXPECT_GT(stored.size(), 4u) << "the methods ran over several ticks";
        for (NBObjectBase* object : stored) {
            ASSERT_TRUE(InTable(object));
            EXPECT_NE(object->FindMemberByName("child"), nullptr);
        }
        for (size_t i = 0; i + 1 < disposable.size(); ++i) {
            ASSERT_TRUE(InTable(disposable[i])) << "survives the collection that disposed it";
            EXPECT_NE(disposable[i]->m_flags & OBJECT_FLAG_DISPOSED, 0u);
        }

        Collect(0);
        Collect(0);
        EXPECT_EQ(g_dispose.calls, kDisposable - 1);
        // (The freed object's memory went to one of the stored objects.)
        for (size_t i = 0; i + 1 < disposable.size(); ++i)
            EXPECT_FALSE(InTable(disposable[i]));
        for (NBObjectBase* object : stored)
            EXPECT_TRUE(InTable(object));
    }
}

// Dispose methods wait in a queue that later collections go on beside: a
// backlog run a quarter a tick under a budget of no time, while the game
// drops more garbage and collections end meanwhile. Each method finds the
// child its object holds still in the table (and that child's own child);
// each runs once, and once all have run their objects and children go.
int g_childGone = 0;

void ChildCheckingDisposeRoutine(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount,
                                 ScriptValue* args)
{
    const ScriptValue* child = self->FindMemberByName("child");
    if (child == nullptr || child->Kind() != KIND_OBJECT || !InTable(child->obj) ||
        child->obj->FindMemberByName("inner") == nullptr || !InTable(child->obj->FindMemberByName("inner")->obj))
        ++g_childGone;
    DisposeRoutine(result, self, other, argCount, args);
}

TEST_F(GCTest, ObjectsWaitingForTheirDisposeMethodsKeepWhatTheyReachThroughLaterCollections)
{
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "collector thread" : "single thread");
        Restart(threaded);
        g_dispose = {};
        g_childGone = 0;
        constexpr int kDisposable = 64;
        auto* method = new CScriptRef(0, KIND_UNSET);
        method->m_nativeRoutine = ChildCheckingDisposeRoutine;
        std::vector<NBObjectBase*> disposable;
        for (int i = 0; i < kDisposable; ++i) {
            NBObjectBase* object = NewObject();
            NBObjectBase* child = NewObject();
            child->AddMemberObject("inner", NewObject(), 0);
            object->AddMemberObject("child", child, 0);
            object->AddMemberObject("dispose", method, 6);
            disposable.push_back(object);
        }
        GC_SetPace({.budget = 0});
        GC_SetPaced(true);
        GC_SetNextGeneration(0);
        const int32_t endedBefore = GC_TickCounter();
        int ticks = 0;
        int collectionsWhileWaiting = 0;
        while (g_dispose.calls < kDisposable) {
            for (int i = 0; i < 50; ++i)
                NewObject()->AddMemberObject("garbage", NewObject(), 0);
            const int32_t ended = GC_TickCounter();
            const int callsBefore = g_dispose.calls;
            GC_Tick();
            if (GC_TickCounter() > ended && callsBefore > 0)
                ++collectionsWhileWaiting;
            ASSERT_LT(++ticks, 1000);
        }
        GC_SetPaced(false);
        GC_SetPace({.budget = kWholeCollectionBudget});
        EXPECT_GT(GC_TickCounter(), endedBefore);
        EXPECT_GT(collectionsWhileWaiting, 0) << "collections ended while methods waited";
        EXPECT_EQ(g_childGone, 0) << "a method found what its object holds freed";
        EXPECT_EQ(g_dispose.calls, kDisposable);
        Collect(0);
        Collect(0);
        EXPECT_EQ(g_dispose.calls, kDisposable) << "each method ran once";
        for (NBObjectBase* object : disposable)
            EXPECT_FALSE(InTable(object));
    }
}

// Dispose methods that store their object in the global object for the
// length of their call, one of them keeping it there, while later
// collections' marking is open: the marking sees each store, yet only a
// collection opened after a method returned may find its object reachable
// again. Each object nothing kept runs its method once and is freed; the
// kept one runs it again once the global object lets it go.
struct StoringLog {
    std::vector<NBObjectBase*> calls;
    int duringMarking = 0;
    NBObjectBase* keep = nullptr;
};
StoringLog g_storing;

void StoringDisposeRoutine(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int, ScriptValue*)
{
    if (GC_Facts().incrementalMarking)
        ++g_storing.duringMarking;
    GlobalObject->AddMemberObject("cur", self, 0);
    if (self == g_storing.keep && std::count(g_storing.calls.begin(), g_storing.calls.end(), self) == 0)
        GlobalObject->AddMemberObject("kept", self, 0);
    g_storing.calls.push_back(self);
    GlobalObject->AddMemberReal("cur", 0, 0);
    ReleaseValue(result);
    SetValueUndefined(result);
}

TEST_F(GCTest, ADisposeMethodThatStoresItsObjectWhileACollectionMarksRunsOnceEachTimeItIsDropped)
{
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "collector thread" : "single thread");
        Restart(threaded);
        g_storing = {};
        // A live set that takes many ticks to mark.
        for (int32_t i = 0; i < 4000; ++i)
            StoreElement(GlobalObject, "live", i, ObjectValue(NewObject()));
        auto* method = new CScriptRef(0, KIND_UNSET);
        method->m_nativeRoutine = StoringDisposeRoutine;
        GlobalObject->AddMemberObject("method", method, 0);
        constexpr int kDisposable = 64;
        std::vector<NBObjectBase*> disposable;
        for (int i = 0; i < kDisposable; ++i) {
            NBObjectBase* object = NewObject();
            object->AddMemberObject("dispose", method, 6);
            disposable.push_back(object);
        }
        g_storing.keep = disposable[kDisposable / 2];
        GC_SetPace({.budget = 0, .work = 512});
        GC_SetNextGeneration(0);
        // The collector thread's batch done after each tick, so that the
        // next collection opens while the methods wait.
        int ticks = 0;
        while (static_cast<int>(g_storing.calls.size()) < kDisposable) {
            GC_Tick();
            while (GCThread_BatchInFlight()) {
            }
            ASSERT_LT(++ticks, 100000);
        }
        // Collections of every generation, opened and finished in slices.
        GC_SetNextGeneration(3);
        for (int i = 0; i < 2000; ++i)
            GC_Tick();
        GC_SetPace({.budget = kWholeCollectionBudget});
        EXPECT_GT(g_storing.duringMarking, 0) << "methods ran while a collection marked";
        Collect(3);
        Collect(3);
        EXPECT_EQ(g_storing.calls.size(), static_cast<size_t>(kDisposable)) << "each method ran once";
        for (NBObjectBase* object : disposable)
            EXPECT_EQ(InTable(object), object == g_storing.keep);

        GlobalObject->AddMemberReal("kept", 0, 0);
        Collect(3);
        Collect(3);
        ASSERT_EQ(g_storing.calls.size(), static_cast<size_t>(kDisposable + 1));
        EXPECT_EQ(g_storing.calls.back(), g_storing.keep) << "dropped again, disposed again";
        EXPECT_FALSE(InTable(g_storing.keep));
    }
}

// The method is looked up when the object's turn in the queue comes: an
// object whose prototype's dispose member is no longer callable then is
// left as one without a method, and freed by the next collection even
// though the member is callable again by then.
TEST_F(GCTest, AnObjectWhoseDisposeMemberIsNotCallableAtItsTurnIsFreedAsOneWithoutAMethod)
{
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "collector thread" : "single thread");
        Restart(threaded);
        g_dispose = {};
        NBObjectBase* prototype = DisposableObject();
        GlobalObject->AddMemberObject("prototype", prototype, 0);
        NBObjectBase* method = prototype->FindMemberByName("dispose")->obj;
        GlobalObject->AddMemberObject("method", method, 0);
        constexpr int kHeirs = 16;
        std::vector<NBObjectBase*> heirs;
        for (int i = 0; i < kHeirs; ++i) {
            NBObjectBase* heir = NewObject();
            heir->m_prototype = prototype;
            heir->AddMemberObject("child", NewObject(), 0);
            heirs.push_back(heir);
        }
        GC_SetPace({.budget = 0, .work = 64});
        GC_SetNextGeneration(0);
        int ticks = 0;
        while (GC.disposeQueue.Waiting() == 0) {
            GC_Tick();
            ASSERT_LT(++ticks, 100000);
        }
        prototype->AddMemberReal("dispose", 0, 6);
        while (GC.disposeQueue.Waiting() > 0) {
            GC_Tick();
            ASSERT_LT(++ticks, 100000);
        }
        const int calls = g_dispose.calls;
        EXPECT_LT(calls, kHeirs) << "some turns came after the member became 0";
        prototype->AddMemberObject("dispose", method, 6);
        GC_SetPace({.budget = kWholeCollectionBudget});
        Collect(0);
        Collect(0);
        EXPECT_EQ(g_dispose.calls, calls) << "no object was queued again";
        for (NBObjectBase* heir : heirs)
            EXPECT_FALSE(InTable(heir));
    }
}

// A collection finds an object whose dispose member is not callable then,
// and keeps it only because a dying neighbour's method may reach it: it was
// found as one without a method, and a member made callable since does not
// run once the neighbour lets it go. Found again with a method, it ran
// hundreds of steps after its drop in a game whose prototype switched its
// member each step.
TEST_F(GCTest, AnObjectFoundWithoutACallableDisposeMemberIsNotFoundWithOneLaterForItsNeighbour)
{
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "collector thread" : "single thread");
        Restart(threaded);
        g_dispose = {};
        NBObjectBase* neighbour = DisposableObject();
        NBObjectBase* kept = NewObject();
        kept->AddMemberReal("dispose", 0, 6);
        neighbour->AddMemberObject("next", kept, 0);

        Collect(0);
        EXPECT_EQ(g_dispose.calls, 1);
        EXPECT_EQ(g_dispose.self, neighbour);
        ASSERT_TRUE(InTable(kept)) << "the neighbour's method could reach it";
        kept->AddMemberObject("dispose", neighbour->FindMemberByName("dispose")->obj, 6);

        Collect(0);
        Collect(0);
        EXPECT_EQ(g_dispose.calls, 1);
        EXPECT_FALSE(InTable(kept));
        EXPECT_FALSE(InTable(neighbour));
    }
}

TEST_F(GCTest, TheFullMarkAnswersReachabilityAndFreesTheRestWithTheirDisposeMethods)
{
    NBObjectBase* kept = NewObject();
    kept->m_generation = 3;
    GlobalObject->AddMemberObject("kept", kept, 0);
    NBObjectBase* loose = NewObject();
    loose->m_generation = 3;
    g_dispose = {};
    NBObjectBase* disposable = DisposableObject();
    disposable->m_generation = 2;

    EXPECT_FALSE(GC_MarkRoots(kept));
    EXPECT_TRUE(GC_MarkRoots(loose));
    EXPECT_TRUE(InTable(loose)) << "asking frees nothing";
    EXPECT_EQ(g_dispose.calls, 0);

    EXPECT_FALSE(GC_MarkRoots(nullptr));
    EXPECT_TRUE(InTable(kept));
    EXPECT_FALSE(InTable(loose));
    EXPECT_FALSE(InTable(disposable)) << "at game end a disposed object goes at once";
    EXPECT_EQ(g_dispose.calls, 1);

    g_dispose.resurrect = true;
    disposable = DisposableObject();
    EXPECT_FALSE(GC_MarkRoots(nullptr));
    EXPECT_EQ(g_dispose.calls, 2);
    EXPECT_TRUE(InTable(disposable)) << "its method made it reachable again";
}

// A fatal error's end never returns to the code that met it: here a dispose
// method leaves by an exception the test catches, past the collection that
// called it, at an unwind point that keeps the root stack's depth as the
// program's does, and the game's end (GC_Shutdown, GC_ResetGenerations)
// follows.
struct LeftTheCollection {};

void LeavingDisposeRoutine(ScriptValue*, NBObjectBase*, NBObjectBase*, int, ScriptValue*)
{
    throw LeftTheCollection{};
}

TEST_F(GCTest, AGameEndedInsideADisposeMethodLeavesTheCollectorWorkingForTheNextGame)
{
    struct Case {
        const char* name;
        void (*collect)();
    };
    const Case cases[] = {
        {"a step's tick", [] { GC_Tick(); }},
        {"the full mark of the game's end", [] { GC_MarkRoots(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart(true);
        auto* leaving = new CScriptRef(0, KIND_UNSET);
        leaving->m_nativeRoutine = LeavingDisposeRoutine;
        NewObject()->AddMemberObject("dispose", leaving, 6);
        GC_SetNextGeneration(0);
        const int32_t rootDepth = GC_RootDepth();
        {
            const GCRootDepth unwindPoint;
            EXPECT_THROW(c.collect(), LeftTheCollection);
        }
        EXPECT_EQ(GC_RootDepth(), rootDepth);
        // The failed game's own end: its full mark runs (no collection is
        // left running by the unwind) and disposes what the game dropped.
        g_dispose = {};
        DisposableObject();
        const uint32_t epoch = GC_Epoch();
        GC_MarkRoots(nullptr);
        EXPECT_GT(GC_Epoch(), epoch) << "the end's full mark ran";
        EXPECT_EQ(g_dispose.calls, 1);
        GC_ResetGenerations();
        GC_Shutdown();

        // The next game in the process: its dropped object's method runs in
        // its steps' ticks and at its end.
        SetUp();
        GC_StartThread();
        g_dispose = {};
        DisposableObject();
        GC_SetNextGeneration(0);
        for (int tick = 0; tick < 4 && g_dispose.calls == 0; ++tick)
            GC_Tick();
        EXPECT_EQ(g_dispose.calls, 1);
        DisposableObject();
        GC_MarkRoots(nullptr);
        EXPECT_EQ(g_dispose.calls, 2);
    }
}

// A game's end or restart takes back what the collector thread freed, before
// the next game makes its objects.
TEST_F(GCTest, TheFullMarkOfAGameEndTakesTheThreadsLastBatchBack)
{
    GC_StartThread();
    for (int i = 0; i < 100; ++i)
        NewObject()->AddMemberString("text", "cleared on the thread", 0);
    Collect(0);
    GC_MarkRoots(nullptr);
    int onFreeList = 0;
    for (NBObjectBase* object = FreeObjectList; object != nullptr; object = object->m_next)
        ++onFreeList;
    EXPECT_EQ(onFreeList, 100);
}

// ---------------------------------------------------------------------------
// Promotion and compaction

TEST_F(GCTest, AGenerationTwoCollectionPromotesAndCompactsTheTable)
{
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "collector thread" : "single thread");
        Restart(threaded);
        std::vector<NBObjectBase*> kept;
        for (int i = 0; i < 40; ++i) {
            NBObjectBase* object = NewObject();
            if (i % 3 == 0) {
                StoreElement(GlobalObject, "kept", static_cast<int32_t>(kept.size()), ObjectValue(object));
                kept.push_back(object);
            }
        }
        auto* function = new CScriptRef(0, KIND_UNSET);
        NBObjectBase* middle = NewObject();
        middle->m_generation = 1;
        GlobalObject->AddMemberObject("middle", middle, 0);
        ASSERT_TRUE(GC_Generation(0).Holds(kept[0]));

        Collect(2);
        const int32_t count = ObjectTable.count;
        EXPECT_EQ(count, static_cast<int32_t>(kept.size()) + 2);
        EXPECT_FALSE(InTable(function));
        for (int32_t i = 0; i < ObjectTable.capacity; ++i) {
            NBObjectBase* entry = ObjectTable.entries[i];
            EXPECT_EQ(entry != nullptr, i < count) << "entry " << i;
            if (entry != nullptr) {
                EXPECT_EQ(entry->m_tableIndex, i);
                const GCGeneration& record = GC_Generation(entry->m_generation);
                EXPECT_LE(record.lowestSlot, i);
                EXPECT_GE(record.highestSlot, i);
            }
        }
        for (NBObjectBase* object : kept)
            EXPECT_EQ(object->m_generation, 1);
        EXPECT_EQ(middle->m_generation, 1) << "generation g - 1 stays";
        EXPECT_EQ(GlobalObject->m_generation, 3);
        EXPECT_FALSE(GC_Generation(0).Holds(kept[0]));
        EXPECT_TRUE(GC_Generation(1).Holds(kept[0])) << "the young sets move up one generation";
        EXPECT_EQ(NewObject()->m_tableIndex, count) << "the next object takes the first free entry";
    }
}

// A collection of generation 3 spread over ticks, stopped while its promotion
// walk has passed the young object but not its older holder: a store between
// them weighs both with their generations after the walk, so a collection of
// generation 1 still finds the young object through the remembered set.
TEST_F(GCTest, AStoreDuringAPromotionSpreadOverTicksKeepsTheYoungObjectRemembered)
{
    for (bool holderFirst : {false, true}) {
        SCOPED_TRACE(holderFirst ? "holder already walked" : "holder not walked yet");
        TearDown();
        SetUp();
        GC_SetPace({.budget = 0});
        // The walk takes the table in order: the first object, a thousand
        // others, then the last.
        NBObjectBase* first = NewObject();
        for (int i = 0; i < 1000; ++i)
            StoreElement(GlobalObject, "filler", i, ObjectValue(NewObject()));
        NBObjectBase* last = NewObject();
        NBObjectBase* holder = holderFirst ? first : last;
        NBObjectBase* young = holderFirst ? last : first;
        young->AddMemberReal("number", 7, 0);
        // Kept by the root stack, so in no remembered set yet.
        GC_PushRoot(young);
        holder->m_generation = 1;
        GC_NoteSlot(1, holder->m_tableIndex);
        StoreElement(GlobalObject, "holder", 0, ObjectValue(holder));

        GC_SetNextGeneration(3);
        const int32_t finished = GC_TickCounter();
        while (GC_TickCounter() == finished)
            GC_Tick();
        GC_Tick();
        ASSERT_TRUE(GC_CollectionInProgress()) << "the walk is under way";
        ASSERT_EQ(young->m_generation, holderFirst ? 0 : 1);
        ASSERT_EQ(holder->m_generation, holderFirst ? 2 : 1);

        holder->AddMemberObject("young", young, 0);
        while (GC_CollectionInProgress())
            GC_Tick();
        GC_PopRoot();
        EXPECT_EQ(young->m_generation, 1);
        EXPECT_EQ(holder->m_generation, 2);

        GC_SetPace({.budget = kWholeCollectionBudget});
        Collect(1);
        ASSERT_TRUE(InTable(young));
        EXPECT_NE(young->FindMemberByName("number"), nullptr);
    }
}

// Garbage is freed by the collection whose marking it was made before or
// during, wherever it lies, while the game makes objects at every tick of a
// collection spread over ticks: garbage made during the marking, which grows
// the table past the slots it had when the marking began, and garbage at the
// top of the table while the game's new objects fill the holes below it
// during the search for unreachable objects. Those new objects live, and
// the search does not count them among the entries it looks for: counted,
// they ended it before the last garbage.
TEST_F(GCTest, GarbageIsFreedWhateverTheGameMakesDuringACollectionSpreadOverTicks)
{
    struct Case {
        const char* name;
        int32_t whileMarking;
        int32_t afterMarking;
        int64_t tickWork;  // the search outpaced by what the game makes, or the grown table's slots
    };
    for (const Case& c : {Case{"made while marking", 40, 0, 4096}, Case{"made after the marking", 0, 40, 64}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::vector<NBObjectBase*> holes;
        for (int i = 0; i < 4000; ++i) {
            StoreElement(GlobalObject, "kept", i, ObjectValue(NewObject()));
            holes.push_back(NewObject());
        }
        for (int i = 0; i < 500; ++i)
            NewObject();  // garbage at the top
        for (NBObjectBase* object : holes)
            NBObjectBase::FreeWithoutDispose(object, false);
        const int32_t before = ObjectTable.count;
        const int32_t capacity = ObjectTable.capacity;
        GC_SetPace({.budget = 0, .work = c.tickWork});
        GC_SetNextGeneration(0);
        int32_t alive = 0;
        GC_Tick();
        ASSERT_TRUE(GC_CollectionInProgress());
        for (int ticks = 0; GC_CollectionInProgress(); ++ticks) {
            // A collection ends, in ticks that grow with the table's slots:
            // earlier tests may have left millions of them to walk.
            ASSERT_LT(ticks, 100000 + ObjectTable.capacity / 16);
            const bool marking = GC.phase == CollectionPhase::Clearing || GC.phase == CollectionPhase::Marking;
            int32_t count = marking ? c.whileMarking : c.afterMarking;
            // The table, as large as earlier tests left it, grows at once.
            if (ticks == 0 && count > 0 && marking)
                count += ObjectTable.capacity - ObjectTable.count;
            for (int i = 0; i < count; ++i)
                NewObject();
            alive += marking ? 0 : count;
            GC_Tick();
        }
        if (c.whileMarking > 0) {
            ASSERT_GT(ObjectTable.capacity, capacity) << "the table grew while the marking went on";
        }
        EXPECT_EQ(ObjectTable.count, before - 500 + alive);
    }
}

// Objects made while a promotion walk is spread over ticks stay young
// wherever their entries fall. One made where the walk has yet to pass,
// holding through an array one made below the walk (a store that no barrier
// sees between the two), is not promoted away from what it holds: a
// collection of generation 0 still finds the held object.
TEST_F(GCTest, ObjectsMadeDuringAPromotionWalkStayYoungBesideWhatTheyHold)
{
    StartPromotionWalk(3000);
    ASSERT_TRUE(GC_CollectionInProgress()) << "the walk is under way";
    NBObjectBase* below = nullptr;
    NBObjectBase* ahead = nullptr;
    for (int i = 0; i < 6000 && (below == nullptr || ahead == nullptr); ++i) {
        NBObjectBase* object = NewObject();
        NBObjectBase*& side = object->m_tableIndex < GC.promotion.next ? below : ahead;
        if (side == nullptr)
            side = object;
    }
    ASSERT_NE(below, nullptr);
    ASSERT_NE(ahead, nullptr);
    below->AddMemberReal("number", 7, 0);
    ScriptValue array = KindValue(KIND_UNSET, 0);
    const ScriptValue element = ObjectValue(below);
    SetIndexedValue(&array, &element, 0);
    *ahead->GetMemberByName("a") = array;
    ReleaseValue(&array);
    StoreElement(GlobalObject, "holder", 0, ObjectValue(ahead));
    while (GC_CollectionInProgress())
        GC_Tick();
    GC_SetPace({.budget = kWholeCollectionBudget});
    EXPECT_EQ(ahead->m_generation, 0);
    EXPECT_EQ(below->m_generation, 0);

    Collect(0);
    ASSERT_TRUE(InTable(below));
    EXPECT_NE(below->FindMemberByName("number"), nullptr);
}

// Objects the game makes while a collection is spread over ticks, held only
// by the root stack, survive it whatever stage it is in, the second marking
// of the roots included; once dropped, the next collection frees them.
TEST_F(GCTest, ObjectsHeldOnlyByTheRootStackDuringACollectionSpreadOverTicksSurvive)
{
    for (int32_t generation : {0, 3}) {
        SCOPED_TRACE(generation);
        TearDown();
        SetUp();
        for (int i = 0; i < 400; ++i) {
            StoreElement(GlobalObject, "kept", i, ObjectValue(NewObject()));
            NewObject();  // garbage
        }
        // Enough work a tick for the collection to keep ahead of the two
        // objects made at each.
        GC_SetPace({.budget = 0, .work = 40});
        GC_SetNextGeneration(generation);
        std::vector<NBObjectBase*> held;
        do {
            NBObjectBase* object = NewObject();
            object->AddMemberObject("child", NewObject(), 0);
            GC_PushRoot(object);
            held.push_back(object);
            GC_Tick();
            ASSERT_LT(held.size(), 10000u);
        } while (GC_CollectionInProgress());
        GC_SetPace({.budget = kWholeCollectionBudget});
        EXPECT_GT(held.size(), 20u);
        for (NBObjectBase* object : held) {
            ASSERT_TRUE(InTable(object));
            NBObjectBase* child = object->FindMemberByName("child")->obj;
            EXPECT_TRUE(InTable(child));
        }
        for (size_t i = 0; i < held.size(); ++i)
            GC_PopRoot();
        const int32_t before = ObjectTable.count;
        Collect(3);
        EXPECT_EQ(ObjectTable.count, before - 2 * static_cast<int32_t>(held.size()));
    }
}

// The end of a promotion walk spread over ticks: the next object takes the
// first free entry, which is one the game freed below the moved objects
// meanwhile when there is one.
TEST_F(GCTest, APromotionWalkSpreadOverTicksLeavesTheFirstFreeEntryToTheNextObject)
{
    for (bool gameFrees : {false, true}) {
        SCOPED_TRACE(gameFrees ? "the game frees a moved object" : "nothing freed");
        TearDown();
        SetUp();
        const std::vector<NBObjectBase*> kept = StartPromotionWalk(3000);
        ASSERT_TRUE(GC_CollectionInProgress()) << "the walk is still under way";
        int32_t freedIndex = -1;
        if (gameFrees) {
            NBObjectBase* object = kept[5];
            freedIndex = object->m_tableIndex;
            ASSERT_LT(freedIndex, 100) << "moved down already";
            StoreElement(GlobalObject, "kept", 5, KindValue(KIND_NUMBER, 0));
            NBObjectBase::FreeWithoutDispose(object, false);
        }
        while (GC_CollectionInProgress())
            GC_Tick();
        GC_SetPace({.budget = kWholeCollectionBudget});
        const int32_t count = ObjectTable.count;
        for (int32_t i = 0; i < count + (gameFrees ? 1 : 0); ++i)
            ASSERT_TRUE(ObjectTable.entries[i] != nullptr || i == freedIndex) << "entry " << i;
        EXPECT_EQ(NewObject()->m_tableIndex, gameFrees ? freedIndex : count);
    }
}

// ---------------------------------------------------------------------------
// The step's choice of the next generation

TEST_F(GCTest, TheTickChoosesTheNextGenerationFromTheLastCollections)
{
    const struct {
        const char* name;
        std::vector<int> reachable;  // objects held by the global before each tick
        std::vector<int> next;       // the generation chosen after each tick
    } cases[] = {
        {"200 marked or fewer collect generation 0 next", {50, 150, 199}, {0, 0, 0}},
        {"marking more than twice the baseline, above 200, goes one generation up", {100, 300}, {0, 1}},
        {"a first busy tick that freed nothing goes one generation up", {300}, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        GC_SetNextGeneration(0);
        const int32_t ticksBefore = GC_TickCounter();
        int32_t held = 0;
        for (size_t step = 0; step < c.reachable.size(); ++step) {
            while (held < c.reachable[step]) {
                StoreElement(GlobalObject, "held", held, ObjectValue(NewObject()));
                ++held;
            }
            GC_Tick();
            EXPECT_EQ(GC_NextGeneration(), c.next[step]) << "tick " << step;
            EXPECT_EQ(GC_TickCounter(), ticksBefore + static_cast<int32_t>(step) + 1);
        }
    }
}

// ---------------------------------------------------------------------------
// The collector thread

// A fixed workload: objects made, linked through members and array elements,
// some with a dispose method and a shared string, roots dropped, one
// collection per step on a fixed schedule. The record of each step is the
// list of live object numbers, and the numbers whose dispose method ran.
struct WorkloadRecord {
    std::vector<std::vector<int>> liveAfterStep;
    std::vector<int> disposed;
    std::vector<int> finalLive;
    std::vector<int> modelReachable;
    int sharedStringCount = 0;
    int liveHoldingString = 0;
};

std::vector<int>* g_disposedNumbers = nullptr;

int NumberOf(NBObjectBase* object)
{
    ScriptValue* slot = object->FindMemberByName("number");
    return slot != nullptr && slot->Kind() == KIND_NUMBER ? static_cast<int>(slot->real) : -1;
}

void RecordingDispose(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int, ScriptValue*)
{
    g_disposedNumbers->push_back(NumberOf(self));
    ReleaseValue(result);
    SetValueUndefined(result);
}

std::vector<int> LiveNumbers()
{
    std::vector<int> live;
    for (int32_t i = 0; i < ObjectTable.capacity; ++i) {
        NBObjectBase* object = ObjectTable.entries[i];
        if (object != nullptr && object->m_objectKind == OBJECT_KIND_PLAIN && object != GlobalObject) {
            int number = NumberOf(object);
            if (number >= 0)
                live.push_back(number);
        }
    }
    std::sort(live.begin(), live.end());
    return live;
}

WorkloadRecord RunWorkload(bool threaded)
{
    WorkloadRecord record;
    g_disposedNumbers = &record.disposed;
    if (threaded)
        GC_StartThread();
    EXPECT_EQ(GC_ThreadRunning(), threaded);

    auto* method = new CScriptRef(0, KIND_UNSET);
    method->m_nativeRoutine = RecordingDispose;
    GlobalObject->AddMemberObject("method", method, 0);
    ScriptValue shared;
    MakeStringValue(&shared, "shared between threads");

    constexpr int kRoots = 8;
    const char* rootNames[kRoots] = {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7"};
    const char* edgeNames[3] = {"e0", "e1", "e2"};
    // The model: edges by number, roots by number (-1 none).
    std::vector<std::vector<int>> edges;
    std::vector<NBObjectBase*> objects;
    int roots[kRoots];
    std::fill(roots, roots + kRoots, -1);
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % bound;
    };
    const int32_t schedule[] = {0, 0, 1, 0, 0, 2, 0, 1, 0, 3};

    for (int step = 0; step < 60; ++step) {
        // New objects, each linked from a root or from an object alive at the
        // start of the step or made in it.
        std::vector<int> live = LiveNumbers();
        for (int k = 0; k < 30; ++k) {
            const int number = static_cast<int>(objects.size());
            NBObjectBase* object = NewObject();
            object->AddMemberReal("number", number, 0);
            if (number % 7 == 3) {
                ScriptValue value = ObjectValue(method);
                object->AddMemberValue("dispose", &value, 6);
            }
            if (number % 5 == 0)
                object->AddMemberValue("text", &shared, 0);
            objects.push_back(object);
            edges.emplace_back();
            const int root = static_cast<int>(next(kRoots));
            if (live.empty() || next(3) == 0) {
                GlobalObject->AddMemberObject(rootNames[root], object, 0);
                roots[root] = number;
            } else {
                const int from = live[next(static_cast<uint32_t>(live.size()))];
                if (next(2) == 0)
                    objects[from]->AddMemberObject(edgeNames[next(3)], object, 0);
                else
                    StoreElement(objects[from], "list", static_cast<int32_t>(next(4)), ObjectValue(object));
                edges[from].push_back(number);
            }
            live.push_back(number);
        }
        // Drop one root.
        const int dropped = static_cast<int>(next(kRoots));
        GlobalObject->AddMemberReal(rootNames[dropped], 0, 0);
        roots[dropped] = -1;

        GC_Collect(schedule[step % 10], step, true);
        record.liveAfterStep.push_back(LiveNumbers());
    }
    // Two full collections: the first disposes what became unreachable, the
    // second frees it.
    GC_Collect(3, 60, true);
    GC_Collect(3, 61, true);
    GC_ReclaimFreed();
    record.finalLive = LiveNumbers();

    // What the model says is reachable. Edges over-approximate (a member or
    // element written twice keeps only its last object), so the live set
    // must be inside it and hold every root.
    std::vector<bool> seen(objects.size(), false);
    std::vector<int> work;
    for (int root : roots) {
        if (root >= 0)
            work.push_back(root);
    }
    for (int root : work)
        record.modelReachable.push_back(root);
    while (!work.empty()) {
        int n = work.back();
        work.pop_back();
        if (seen[n])
            continue;
        seen[n] = true;
        for (int to : edges[n])
            work.push_back(to);
    }
    std::vector<int> overApproximation;
    for (size_t n = 0; n < seen.size(); ++n) {
        if (seen[n])
            overApproximation.push_back(static_cast<int>(n));
    }
    for (int live : record.finalLive)
        EXPECT_TRUE(std::binary_search(overApproximation.begin(), overApproximation.end(), live)) << live;

    record.sharedStringCount = shared.str->RefCount();
    for (int live : record.finalLive) {
        if (live % 5 == 0)
            ++record.liveHoldingString;
    }
    ReleaseValue(&shared);
    return record;
}

TEST_F(GCTest, TheCollectorThreadLeavesTheSameSurvivorsAsTheSingleThreadedSweep)
{
    WorkloadRecord single = RunWorkload(false);
    TearDown();
    SetUp();
    WorkloadRecord threaded = RunWorkload(true);

    ASSERT_EQ(single.liveAfterStep.size(), threaded.liveAfterStep.size());
    for (size_t step = 0; step < single.liveAfterStep.size(); ++step)
        EXPECT_EQ(single.liveAfterStep[step], threaded.liveAfterStep[step]) << "step " << step;
    EXPECT_EQ(single.disposed, threaded.disposed);
    EXPECT_EQ(single.finalLive, threaded.finalLive);
    EXPECT_FALSE(single.disposed.empty());
    EXPECT_LT(single.finalLive.size(), 60u * 30u / 2) << "most objects were dropped and freed";
    for (int root : single.modelReachable)
        EXPECT_TRUE(std::binary_search(single.finalLive.begin(), single.finalLive.end(), root)) << root;
    // Every freed holder gave its string reference back.
    EXPECT_EQ(single.sharedStringCount, 1 + single.liveHoldingString);
    EXPECT_EQ(threaded.sharedStringCount, 1 + threaded.liveHoldingString);
}

// ---------------------------------------------------------------------------
// Collections spread over ticks

// A graph changed between the ticks of collections that each take many ticks
// (a budget of 0 lets a tick move a collection on by one batch): objects
// made during the marking and stored only in objects already marked, and
// references moved from an object not yet marked into one already marked
// before their first holder lets go, must survive; what the game drops must
// go, with its dispose method run once first.
class IncrementalWorkload {
public:
    static constexpr int kRoots = 8;
    static constexpr int kEdges = 4;  // two members, two array elements

    IncrementalWorkload()
    {
        m_method = new CScriptRef(0, KIND_UNSET);
        m_method->m_nativeRoutine = RecordingDispose;
        GlobalObject->AddMemberObject("method", m_method, 0);
        for (int root = 0; root < kRoots; ++root)
            SetRoot(root, Make());
    }

    // Objects made, linked, moved and dropped, by the model's reachable set.
    void Mutate()
    {
        for (int k = 0; k < 12; ++k) {
            if (Reachable().empty())
                SetRoot(0, Make());
            const std::vector<int> live = Reachable();
            const int holder = live[Next(static_cast<uint32_t>(live.size()))];
            switch (Next(5)) {
            case 4: {  // two holders' arrays swapped whole
                const int other = live[Next(static_cast<uint32_t>(live.size()))];
                if (other != holder)
                    SwapArrays(holder, other);
                break;
            }
            case 0:  // a new object, held only by an old one
                SetEdge(holder, static_cast<int>(Next(kEdges)), Make());
                break;
            case 1: {  // a reference moved: the new holder first, then the old one lets go
                const int from = live[Next(static_cast<uint32_t>(live.size()))];
                const int edge = static_cast<int>(Next(kEdges));
                const int moved = m_edges[from][edge];
                if (moved >= 0) {
                    SetEdge(holder, static_cast<int>(Next(kEdges)), moved);
                    SetEdge(from, edge, -1);
                }
                break;
            }
            case 2:  // a link dropped
                SetEdge(holder, static_cast<int>(Next(kEdges)), -1);
                break;
            default: {  // a root replaced by a new object
                const int root = static_cast<int>(Next(kRoots));
                const int fresh = Make();
                SetEdge(fresh, 0, m_roots[root]);
                SetRoot(root, fresh);
                break;
            }
            }
        }
        if (Next(4) == 0)
            SetRoot(static_cast<int>(Next(kRoots)), -1);
    }

    // Numbers the model reaches from the roots, sorted.
    std::vector<int> Reachable() const
    {
        std::vector<bool> seen(m_objects.size(), false);
        std::vector<int> work;
        for (int root : m_roots) {
            if (root >= 0)
                work.push_back(root);
        }
        while (!work.empty()) {
            const int n = work.back();
            work.pop_back();
            if (seen[n])
                continue;
            seen[n] = true;
            for (int to : m_edges[n]) {
                if (to >= 0)
                    work.push_back(to);
            }
        }
        std::vector<int> reachable;
        for (size_t n = 0; n < seen.size(); ++n) {
            if (seen[n])
                reachable.push_back(static_cast<int>(n));
        }
        return reachable;
    }

    // Every object the model reaches is still the object made under its
    // number. (A freed plain object waits on a free list, so its table index,
    // -1 there, can be read.)
    void ExpectReachableAlive(int tick) const
    {
        for (int n : Reachable()) {
            NBObjectBase* object = m_objects[n];
            const int32_t index = object->m_tableIndex;
            const bool inTable = index >= 0 && index < ObjectTable.capacity && ObjectTable.entries[index] == object;
            ASSERT_TRUE(inTable && NumberOf(object) == n) << "object " << n << " freed at tick " << tick;
        }
    }

    std::vector<int> DisposeHolders() const
    {
        std::vector<int> numbers;
        for (size_t n = 0; n < m_objects.size(); ++n) {
            if (n % 7 == 3)
                numbers.push_back(static_cast<int>(n));
        }
        return numbers;
    }

private:
    int Make()
    {
        const int number = static_cast<int>(m_objects.size());
        NBObjectBase* object = NewObject();
        object->AddMemberReal("number", number, 0);
        if (number % 7 == 3) {
            ScriptValue value = ObjectValue(m_method);
            object->AddMemberValue("dispose", &value, 6);
        }
        m_objects.push_back(object);
        m_edges.push_back({-1, -1, -1, -1});
        return number;
    }

    void SetEdge(int from, int edge, int to)
    {
        static const char* const kMembers[2] = {"first", "second"};
        NBObjectBase* holder = m_objects[from];
        const ScriptValue value = to >= 0 ? ObjectValue(m_objects[to]) : KindValue(KIND_UNDEFINED, 0);
        if (edge < 2) {
            ScriptValue copy = value;
            holder->AddMemberValue(kMembers[edge], &copy, 0);
        } else if (Next(2) == 0) {
            StoreElement(holder, "items", edge - 2, value);
        } else {
            // A built-in's store: through its argument's copy of the array,
            // no holder named.
            ScriptValue* items = holder->GetMemberByName("items");
            if (items->Kind() != KIND_ARRAY)
                StoreElement(holder, "items", 1, KindValue(KIND_UNDEFINED, 0));
            GC_PushRoot(nullptr);
            ScriptValue argument = *items;
            ArraySetValue(&argument, &value, edge - 2);
            ReleaseValue(&argument);
            GC_PopRoot();
        }
        m_edges[from][edge] = to;
    }

    // The two holders' item arrays change places, each stored as a member
    // value with its new holder named.
    void SwapArrays(int a, int b)
    {
        ScriptValue first = *m_objects[a]->GetMemberByName("items");
        ScriptValue second = *m_objects[b]->GetMemberByName("items");
        m_objects[a]->AddMemberValue("items", &second, 0);
        m_objects[b]->AddMemberValue("items", &first, 0);
        ReleaseValue(&first);
        ReleaseValue(&second);
        for (int edge = 2; edge < kEdges; ++edge)
            std::swap(m_edges[a][edge], m_edges[b][edge]);
    }

    void SetRoot(int root, int number)
    {
        const ScriptValue value = number >= 0 ? ObjectValue(m_objects[number]) : KindValue(KIND_UNDEFINED, 0);
        StoreElement(GlobalObject, "roots", root, value);
        m_roots[root] = number;
    }

    uint32_t Next(uint32_t bound)
    {
        m_seed = m_seed * 1103515245u + 12345u;
        return (m_seed >> 16) % bound;
    }

    CScriptRef* m_method = nullptr;
    std::vector<NBObjectBase*> m_objects;
    std::vector<std::vector<int>> m_edges;
    int m_roots[kRoots] = {-1, -1, -1, -1, -1, -1, -1, -1};
    uint32_t m_seed = 777;
};

TEST_F(GCTest, CollectionsSpreadOverTicksKeepWhatTheGameReachesAndFreeTheRest)
{
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "collector thread" : "single-threaded");
        Restart(threaded);
        std::vector<int> disposed;
        g_disposedNumbers = &disposed;
        GC_SetPace({.budget = 0});
        IncrementalWorkload workload;
        int spread = 0;  // collections that took more than two ticks
        int ticksInCollection = 0;
        int tick = 0;
        for (; tick < 400; ++tick) {
            if (!GC_CollectionInProgress()) {
                spread += ticksInCollection > 2 ? 1 : 0;
                ticksInCollection = 0;
                // Every generation in turn, so that old objects are swept
                // too.
                GC_SetNextGeneration((tick / 7) % GC_GENERATION_COUNT);
            }
            workload.Mutate();
            GC_Tick();
            ++ticksInCollection;
            workload.ExpectReachableAlive(tick);
            if (HasFatalFailure())
                return;
        }
        // On the collector thread how many ticks a collection spans depends
        // on how the threads are scheduled (a busy machine lets the thread
        // finish within two ticks); only the single-threaded collector's
        // spread is fixed by the budget.
        if (!threaded) {
            EXPECT_GT(spread, 10);
        }

        // No more changes: whole collections until nothing more goes (the
        // first runs the dispose methods of what was dropped, the next frees
        // those objects).
        size_t liveBefore = 0;
        for (int round = 0; round < 2 || LiveNumbers().size() != liveBefore; ++round) {
            liveBefore = LiveNumbers().size();
            while (GC_CollectionInProgress())
                GC_Tick();
            const int32_t finished = GC_TickCounter();
            GC_SetNextGeneration(3);
            while (GC_TickCounter() == finished)
                GC_Tick();
            GC_ReclaimFreed();
        }
        const std::vector<int> reachable = workload.Reachable();
        workload.ExpectReachableAlive(tick);
        EXPECT_EQ(LiveNumbers(), reachable) << "garbage left after the final collections";

        // Dispose methods ran only for dropped objects, and every dropped
        // object with one ran it before it went.
        std::sort(disposed.begin(), disposed.end());
        EXPECT_FALSE(disposed.empty());
        for (int n : workload.DisposeHolders()) {
            const bool ran = std::binary_search(disposed.begin(), disposed.end(), n);
            if (std::binary_search(reachable.begin(), reachable.end(), n))
                EXPECT_FALSE(ran) << n << " disposed while reachable";
            else
                EXPECT_TRUE(ran) << n << " freed without its dispose method";
        }
    }
}

// A whole collection or a full mark asked for while one is spread over ticks
// takes over from it, and the next tick starts afresh.
TEST_F(GCTest, ACollectionAskedForWhileOneIsUnderWayTakesOver)
{
    GC_SetPace({.budget = 0});
    std::vector<NBObjectBase*> kept;
    for (int i = 0; i < 200; ++i) {
        NBObjectBase* object = NewObject();
        object->AddMemberReal("number", i, 0);
        StoreElement(GlobalObject, "kept", i, ObjectValue(object));
        kept.push_back(object);
        NewObject();  // garbage
    }
    for (auto takeOver : {+[] { GC_Collect(3, 0, true); }, +[] { GC_MarkRoots(nullptr); }}) {
        GC_Tick();
        ASSERT_TRUE(GC_CollectionInProgress());
        NBObjectBase* late = NewObject();
        StoreElement(GlobalObject, "late", 0, ObjectValue(late));
        NewObject();  // garbage made while the marking is under way
        takeOver();
        EXPECT_FALSE(GC_CollectionInProgress());
        EXPECT_TRUE(InTable(late));
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(NumberOf(kept[i]), i);
        EXPECT_EQ(ObjectTable.count, 200 + 1 + 1) << "the kept objects, the late one and the global object";
        while (GC_CollectionInProgress())
            GC_Tick();
    }
}

// A collection opens by clearing what the last mark set in its bitmaps, a
// few chunks a tick on a large table; a collection asked for in the middle
// of it, or the next tick, goes on from there. A bit left set would keep its
// slot's object however unreachable.
TEST_F(GCTest, TheMarkBitsOfALargeTableAreClearedOverTicksBeforeTheNextMark)
{
    constexpr int kObjects = 70000;  // marks in three chunks of the bitmap
    for (bool takeOver : {false, true}) {
        SCOPED_TRACE(takeOver ? "a whole collection takes over" : "ticks alone");
        TearDown();
        SetUp();
        for (int i = 0; i < kObjects; ++i)
            StoreElement(GlobalObject, "all", i, ObjectValue(NewObject()));
        NBObjectBase* kept = NewObject();
        kept->AddMemberReal("number", 7, 0);
        StoreElement(GlobalObject, "kept", 0, ObjectValue(kept));
        Collect(3);  // marks every slot
        GlobalObject->AddMemberReal("all", 0, 0);
        GC_SetPace({.budget = 0, .work = 20});  // one chunk cleared a tick
        GC_SetNextGeneration(3);
        GC_Tick();
        GC_Tick();
        ASSERT_TRUE(GC_CollectionInProgress());
        if (takeOver) {
            GC_SetPace({.budget = 0});
            Collect(3);
        } else {
            while (GC_CollectionInProgress())
                GC_Tick();
        }
        ASSERT_TRUE(InTable(kept));
        EXPECT_EQ(NumberOf(kept), 7);
        EXPECT_EQ(ObjectTable.count, 2) << "the kept object and the global object";
    }
}

// While a marking spans ticks, the game moves an array from a holder the
// marking has yet to reach into one it has passed (here the global object,
// marked first): the array's objects must survive, as a moved object does
// through the barrier.
TEST_F(GCTest, AnArrayMovedWhileAMarkingSpansTicksKeepsWhatItHolds)
{
    for (int32_t generation : {0, 3}) {
        SCOPED_TRACE(generation);
        TearDown();
        SetUp();
        // The holder at the end of a long chain, so that the marking reaches
        // it ticks after the global object.
        NBObjectBase* last = NewObject();
        NBObjectBase* head = last;
        for (int i = 0; i < 3000; ++i) {
            NBObjectBase* link = NewObject();
            link->AddMemberObject("next", head, 0);
            head = link;
        }
        GlobalObject->AddMemberObject("chain", head, 0);
        NBObjectBase* kept = NewObject();
        kept->AddMemberReal("number", 7, 0);
        StoreElement(last, "items", 0, ObjectValue(kept));

        GC_SetPace({.budget = 0, .work = 200});
        GC_SetNextGeneration(generation);
        // The first ticks may clear the mark bits a larger table left (a
        // test run before this one) before the marking opens its epoch.
        const uint32_t epochBefore = GC_Facts().epoch;
        for (int tick = 0; tick < 100 && GC_Facts().epoch == epochBefore; ++tick)
            GC_Tick();
        ASSERT_TRUE(GC_CollectionInProgress());
        ASSERT_EQ(GlobalObject->m_markEpoch, GC_Facts().epoch) << "the global object is marked";
        ASSERT_NE(last->m_markEpoch, GC_Facts().epoch) << "the holder is not marked yet";
        ScriptValue moved = *last->GetMemberByName("items");
        GlobalObject->AddMemberValue("moved", &moved, 0);
        ReleaseValue(&moved);
        ScriptValue zero = KindValue(KIND_NUMBER, 0);
        last->AddMemberValue("items", &zero, 0);
        while (GC_CollectionInProgress())
            GC_Tick();
        ASSERT_TRUE(InTable(kept));
        EXPECT_EQ(NumberOf(kept), 7);
    }
}

// A marked object that leaves the table while a marking spans ticks (a
// call's locals object, which the interpreter frees itself) must not count
// in the search that follows, which stops once it has seen as many objects
// as the table held: counted, it stopped the search short of the range's
// last object, garbage alone in the last word of the bitmap, which then
// waited for a later collection, its dispose method with it.
TEST_F(GCTest, AnObjectFreedWhileAMarkingSpansTicksLeavesTheSearchToTheRangesEnd)
{
    for (int32_t generation : {0, 3}) {
        SCOPED_TRACE(generation);
        TearDown();
        SetUp();
        NBObjectBase* freed = NewObject();
        GlobalObject->AddMemberObject("freed", freed, 0);
        // A long chain, so that the marking spans ticks; its last link made
        // leaves the next entry the first of a bitmap word.
        NBObjectBase* head = NewObject();
        NBObjectBase* last = nullptr;
        for (int links = 0; links < 3000 || (last->m_tableIndex + 1) % 32 != 0; ++links) {
            last = NewObject();
            last->AddMemberObject("next", head, 0);
            head = last;
        }
        // Marked first, it holds the chain that the marking then follows.
        freed->AddMemberObject("chain", head, 0);
        NBObjectBase* garbage = NewObject();
        ASSERT_EQ(garbage->m_tableIndex % 32, 0);

        GC_SetPaced(false);
        GC_SetPace({.budget = 0, .work = 200});
        GC_SetNextGeneration(generation);
        const uint32_t epochBefore = GC_Facts().epoch;
        for (int tick = 0; tick < 1000 && (GC_Facts().epoch == epochBefore || freed->m_markEpoch != GC_Facts().epoch);
             ++tick)
            GC_Tick();
        ASSERT_EQ(freed->m_markEpoch, GC_Facts().epoch);
        ASSERT_EQ(GC.phase, CollectionPhase::Marking) << "the chain takes ticks more";
        GlobalObject->AddMemberObject("chain", head, 0);
        GlobalObject->AddMemberReal("freed", 0, 0);
        NBObjectBase::FreeWithoutDispose(freed, false);
        while (GC_CollectionInProgress())
            GC_Tick();
        GC_SetPace({.budget = kDefaultBudget});
        EXPECT_FALSE(InTable(garbage)) << "the search stopped short of it";
    }
}

// An array longer than a chunk is walked over several ticks: what the game
// moves into its walked part meanwhile survives, and the game may drop the
// whole array before its walk ends (the collector holds the record until
// then).
TEST_F(GCTest, ALongArrayWalkedOverTicksKeepsWhatIsMovedIntoItAndMayBeDroppedMeanwhile)
{
    for (bool drop : {false, true}) {
        SCOPED_TRACE(drop ? "array dropped" : "array kept");
        TearDown();
        SetUp();
        constexpr int kLength = 5000;
        std::vector<NBObjectBase*> elements;
        for (int i = 0; i < kLength; ++i) {
            NBObjectBase* object = NewObject();
            object->AddMemberReal("number", i, 0);
            StoreElement(GlobalObject, "long", i, ObjectValue(object));
            elements.push_back(object);
        }
        GC_SetPace({.budget = 0, .work = 300});
        GC_SetNextGeneration(3);
        GC_Tick();
        GC_Tick();
        ASSERT_TRUE(GC_CollectionInProgress());
        // An element near the end moves to the front, which was walked first,
        // and a new object takes another walked element.
        NBObjectBase* moved = elements[kLength - 10];
        StoreElement(GlobalObject, "long", 5, ObjectValue(moved));
        StoreElement(GlobalObject, "long", kLength - 10, KindValue(KIND_NUMBER, 0));
        NBObjectBase* made = NewObject();
        made->AddMemberReal("number", 123456, 0);
        StoreElement(GlobalObject, "long", 7, ObjectValue(made));
        if (drop)
            GlobalObject->AddMemberReal("long", 0, 0);
        while (GC_CollectionInProgress())
            GC_Tick();
        GC_SetPace({.budget = kWholeCollectionBudget});
        if (drop) {
            Collect(3);
            EXPECT_EQ(ObjectTable.count, 1) << "only the global object is left";
        } else {
            ASSERT_TRUE(InTable(moved));
            EXPECT_EQ(NumberOf(moved), kLength - 10);
            ASSERT_TRUE(InTable(made));
            EXPECT_EQ(NumberOf(made), 123456);
            Collect(3);
            EXPECT_EQ(ObjectTable.count, kLength) << "the two overwritten elements go, the new one stays";
        }
    }
}

// Arrays held in an array are walked like a long array, a chunk at a time:
// a tick with a small allowance stops among them, however many are nested,
// and what they hold survives the collection.
TEST_F(GCTest, ArraysNestedInAnArrayAreWalkedOverTicksAndKeepWhatTheyHold)
{
    constexpr int kRows = 64;
    constexpr int kLength = 1000;
    std::vector<NBObjectBase*> held;
    GC_PushRoot(GlobalObject);
    for (int r = 0; r < kRows; ++r) {
        ScriptValue* row = GetArrayElementForWrite(GlobalObject->GetMemberByName("grid"), r);
        for (int i = 0; i < kLength; ++i) {
            ScriptValue element = KindValue(KIND_NUMBER, 0);
            if (i == kLength - 1 - r) {
                NBObjectBase* object = NewObject();
                object->AddMemberReal("number", r, 0);
                held.push_back(object);
                element = ObjectValue(object);
            }
            SetIndexedValue(row, &element, i);
        }
    }
    GC_PopRoot();
    NBObjectBase* dropped = NewObject();
    GC_SetPace({.budget = 0, .work = 300});
    GC_SetNextGeneration(3);
    int ticks = 0;
    do {
        GC_Tick();
        ++ticks;
    } while (GC_CollectionInProgress());
    EXPECT_GT(ticks, kRows / 2) << "a tick walks about one nested array of " << kLength;
    EXPECT_FALSE(InTable(dropped)) << "an unreachable object is freed";
    for (int r = 0; r < kRows; ++r) {
        ASSERT_TRUE(InTable(held[r])) << "row " << r;
        EXPECT_EQ(NumberOf(held[r]), r);
    }
}

// A record owned by a member of a dead object: when that member is released
// the record forgets its owner, so the slot's next user (member slots are
// recycled) cannot write into the survivor's array in place.
TEST_F(GCTest, AnArrayOwnedByAFreedMemberForgetsItsOwner)
{
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "collector thread" : "single thread");
        Restart(threaded);
        NBObjectBase* dead = NewObject();
        ScriptValue* dying = dead->GetMemberByName("array");
        ScriptValue seven = NumberValue(7);
        SetIndexedValue(dying, &seven, 0);
        ScriptArray* record = dying->arr;
        ASSERT_EQ(record->owner.load(), dying);
        ScriptValue* survivor = GlobalObject->GetMemberByName("array");
        *survivor = *dying;
        ASSERT_EQ(record->refCount.load(), 2);

        Collect(0);
        // While the thread clears the dead member, the main thread copies the
        // survivor: both reach the record's owner (a thread sanitizer sees
        // the two at once here).
        for (int i = 0; i < 1000; ++i) {
            ScriptValue copy = *survivor;
            ReleaseValue(&copy);
        }
        GC_ReclaimFreed();
        ASSERT_FALSE(InTable(dead));
        EXPECT_EQ(record->refCount.load(), 1);
        EXPECT_NE(record->owner.load(), dying);

        NBObjectBase* next = NewObject();
        ScriptValue* reused = next->GetMemberByName("copy");
        ASSERT_EQ(reused, dying) << "the freed member slot is handed out again";
        GlobalObject->AddMemberObject("next", next, 0);
        *reused = *survivor;
        ScriptValue ninetyNine = NumberValue(99);
        SetIndexedValue(reused, &ninetyNine, 0);
        EXPECT_EQ(ElementOf(*survivor, 0, 0).real, 7);
        EXPECT_EQ(ElementOf(*reused, 0, 0).real, 99);
    }
}

TEST_F(GCTest, TheThreadStopsWithItsLastBatchDoneAndShutdownEmptiesTheTableLeavingItRunning)
{
    GC_StartThread();
    GC_StartThread();
    ASSERT_TRUE(GC_ThreadRunning());
    for (int i = 0; i < 100; ++i)
        NewObject()->AddMemberString("text", "cleared on the thread", 0);
    NBObjectBase* kept = NewObject();
    GlobalObject->AddMemberObject("kept", kept, 0);
    Collect(0);
    EXPECT_EQ(ObjectTable.count, 2);
    GC_StopThread();
    EXPECT_FALSE(GC_ThreadRunning());
    int onFreeList = 0;
    for (NBObjectBase* object = FreeObjectList; object != nullptr; object = object->m_next) {
        EXPECT_EQ(object->m_memberMap == nullptr || object->m_memberMap->Count() == 0, true);
        ++onFreeList;
    }
    EXPECT_EQ(onFreeList, 100);

    GC_StartThread();
    EXPECT_TRUE(GC_ThreadRunning()) << "a stopped thread can start again";
    for (int i = 0; i < 100; ++i)
        NewObject()->AddMemberString("text", "cleared on the thread", 0);
    Collect(0);
    GC_Shutdown();
    EXPECT_EQ(ObjectTable.count, 0);
    EXPECT_EQ(GlobalObject, nullptr);
    EXPECT_TRUE(GC_ThreadRunning()) << "the next game in this process reuses it";
    int taken = 0;
    for (NBObjectBase* object = FreeObjectList; object != nullptr; object = object->m_next)
        ++taken;
    EXPECT_GE(taken, 100 + 2) << "the last batch came back before the table was emptied";
}

// ---------------------------------------------------------------------------
// The pace kept with the game's allocation

// Each tick a game makes `perTick` objects and drops them, half of them with
// a dispose method, under a budget of no time at all (each stage stops after
// its first batch of work), so that what a tick does is counted in units,
// whatever the machine: paced, the object table never holds more than some
// dozens of ticks' worth (garbage that survived a collection because its
// dispose method ran there waits for the collection of the generation it
// was promoted to), and the dispose methods of all but the last 30 ticks'
// objects have run; unpaced, the collector falls behind and the table holds
// more than twice as many. The thread or none alike. A sanitizer build's
// ticks do a fraction of the work in the main thread's CPU they are allowed
// (GCTickPace::timeCap), and on a loaded machine the caps, not the pace,
// decided its table (481,000-485,000 objects once, against 96,000-112,000
// in the optimised build): there the caps are ten times as long.
TEST_F(GCTest, PacedTicksKeepTheTableBoundedWhateverTheGameMakes)
{
    constexpr int kTicks = 80;
    for (bool threaded : {false, true}) {
        for (int perTick : {2000, 8000}) {
            SCOPED_TRACE(std::string(threaded ? "collector thread, " : "single thread, ") + std::to_string(perTick) +
                         " a tick");
            struct Run {
                int32_t late = 0;  // largest count over the last half
                int disposed = 0;
            };
            auto run = [&](bool paced) {
                Restart(threaded);
                GC_SetPace({.budget = 0, .timeCap = kGCPace.tickTimeCap * (kSanitized ? 10 : 1)});
                GC_SetPaced(paced);
                g_dispose = {};
                Run figures;
                for (int tick = 0; tick < kTicks; ++tick) {
                    for (int i = 0; i < perTick; ++i) {
                        if (i % 2 == 0)
                            DisposableObject();
                        else
                            NewObject();
                    }
                    GC_Tick();
                    if (tick >= kTicks / 2)
                        figures.late = std::max(figures.late, ObjectTable.count);
                }
                figures.disposed = g_dispose.calls;
                GC_SetPaced(false);
                GC_SetPace({.budget = kWholeCollectionBudget});
                return figures;
            };
            // Each disposable object brings its method: 1.5 objects made a
            // made object.
            const int32_t made = perTick * 3 / 2;
            const Run paced = run(true);
            EXPECT_LE(paced.late, 40 * made);
            EXPECT_GE(paced.disposed, (kTicks - 30) * perTick / 2);
            const Run unpaced = run(false);
            EXPECT_GT(unpaced.late, 2 * paced.late) << "paced " << paced.late << ", unpaced " << unpaced.late;
        }
    }
}

// A large heap that makes little garbage: 40,000 objects held from the
// global object, 400 of them replaced a tick, under a budget of no time at
// all, so that a tick's work is counted in units. The game makes a whole
// heap's worth long after 16,384 objects, so a backstop at a fixed count
// would finish its collections whole, each tick of that the heaviest by far;
// paced by the allocation debt instead, once its first collection has set
// the rate, no tick of a collection spread over ticks does more than a small
// share of that collection. The replaced objects pile up in the older
// generations until the table reaches its goal; the collection of every
// generation that follows is due whatever the game allocates, and it too is
// done in ticks of a small share of it.
TEST_F(GCTest, PacedTicksMarkALargeHeapThatMakesLittleGarbageInSlices)
{
    constexpr int kLive = 40000;
    constexpr int kReplaced = 400;
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "collector thread" : "single thread");
        Restart(threaded);
        for (int i = 0; i < kLive; ++i)
            StoreElement(GlobalObject, "heap", i, ObjectValue(NewObject()));
        GC_SetPace({.budget = 0});
        GC_SetPaced(true);
        uint32_t seed = 1;
        auto replace = [&seed] {
            for (int k = 0; k < kReplaced; ++k) {
                seed = seed * 1103515245u + 12345u;
                StoreElement(GlobalObject, "heap", static_cast<int32_t>((seed >> 8) % kLive), ObjectValue(NewObject()));
            }
        };
        for (int tick = 0; tick < 2000 && GC_TickCounter() == 0; ++tick) {
            replace();
            GC_Tick();
        }
        ASSERT_EQ(GC_TickCounter(), 1) << "the first collection ends";
        // Each collection's heaviest tick and its ticks so far.
        int64_t heaviestTick = 0;
        int32_t ticks = 0;
        int collections = 0;
        bool sawDue = false;
        for (int tick = 0; tick < 600; ++tick) {
            replace();
            const int32_t ended = GC_TickCounter();
            // A tick that opens a collection starts its count afresh.
            const int32_t opened = GC.window.tick;
            const int64_t before = GC.window.units;
            GC_Tick();
            if (GC.window.tick != opened) {
                heaviestTick = 0;
                ticks = 0;
            }
            heaviestTick = std::max(heaviestTick, GC.window.units - (GC.window.tick == opened ? before : 0));
            ++ticks;
            if (GC_TickCounter() == ended || ticks <= 8)
                continue;
            // A collection spread over more than eight ticks just ended.
            ++collections;
            sawDue = sawDue || GC.window.forGoal;
            EXPECT_LT(heaviestTick * 4, GC.window.units)
                << "a collection of generation " << GC.window.generation << " over " << ticks
                << " ticks: heaviest tick " << heaviestTick << " units of " << GC.window.units;
        }
        EXPECT_GT(collections, 3) << "collections spread over ticks end";
        EXPECT_TRUE(sawDue) << "the table reaches its goal";
        GC_SetPaced(false);
        GC_SetPace({.budget = kWholeCollectionBudget});
    }
}

// A tick pays what it owes for the game's allocation for at most the tick's
// time cap, and the next ticks pay the rest: owed at once, a collection of
// a million objects took a few hundred milliseconds in one tick. The cap
// is 10 ms here: at the default cap the optimised build paid the step's
// million objects within it on a fast machine, and the test held nothing;
// at a millisecond, a tick of the ThreadSanitizer build did half the work
// the next tick must show.
TEST_F(GCTest, ADebtPastATicksTimeCapIsPaidByTheNextTicks)
{
    constexpr int kLive = 400000;
    constexpr int kMade = 1000000;
    Restart(false);
    for (int i = 0; i < kLive; ++i)
        StoreElement(GlobalObject, "heap", i, ObjectValue(NewObject()));
    GC_SetPace({.budget = 0, .timeCap = 10000});
    GC_SetPaced(true);
    GC_SetNextGeneration(GC_GENERATION_COUNT - 1);
    GC_Tick();
    ASSERT_EQ(GC_TickCounter(), 0) << "a collection of the heap opens";
    for (int i = 0; i < kMade; ++i)
        NewObject();
    GC_Tick();
    EXPECT_EQ(GC_TickCounter(), 0) << "the tick that owes for a step's million objects stops at its cap";
    EXPECT_GT(GC.window.carried, 0) << "and carries what it still owes";
    // Neither a budget nor the game's allocation moves the collection now:
    // only what was carried, all of it, or the collection ends. The paying
    // tick gets a cap that a loaded machine cannot reach: under
    // ThreadSanitizer beside busy loops, 10 ms of CPU once paid no more
    // than a batch.
    const int64_t before = GC.window.units;
    const int64_t carried = GC.window.carried;
    GC_SetPace({.budget = 0, .timeCap = 1000000});
    GC_Tick();
    EXPECT_TRUE(GC_TickCounter() == 1 || GC.window.units - before >= carried)
        << "the next tick pays the rest: " << GC.window.units - before << " units of " << carried;
    GC_SetPaced(false);
    GC_SetPace({.budget = kWholeCollectionBudget});
}

// A collection finished whole past its ticks of slices whose marking has
// ended: the stages left (the search for the unreachable objects, the
// queue, the sweep) hold only what the marking found, so every tick of them
// stays capped; finished at once, the sweep of four million dropped objects
// took a tick of 500-700 ms. Here a heap whose last collection of every
// generation traced little drops 200,000 objects, the game makes enough in
// its first ticks that a tick after the fifth finishes the collection
// whole, and a whole finish's cap is some microseconds: about a batch of
// work a tick.
TEST_F(GCTest, AWholeFinishWhoseMarkingHasEndedStaysCappedTickAfterTick)
{
    constexpr int kDropped = 200000;
    Restart(false);
    Collect(GC_GENERATION_COUNT - 1);
    for (int i = 0; i < kDropped; ++i)
        StoreElement(GlobalObject, "old", i, ObjectValue(NewObject()));
    GlobalObject->AddMemberReal("old", 0, 0);
    // Twice the tick's cap less a give-back slice.
    GC_SetPace({.budget = 0, .timeCap = kGCPace.giveBackSlice() / 2 + 5});
    GC_SetPaced(true);
    GC_SetNextGeneration(GC_GENERATION_COUNT - 1);
    const int32_t ended = GC_TickCounter();
    int wholeTicks = 0;
    int64_t most = 0;
    for (int tick = 0; tick < 20000 && GC_TickCounter() == ended; ++tick) {
        if (tick < 6) {
            for (int i = 0; i < 5000; ++i)
                NewObject();
        }
        const bool marked = GC.phase > CollectionPhase::Marking;
        const int64_t before = GC_UnitsDone();
        GC_Tick();
        if (GC.finishingWhole && marked) {
            ++wholeTicks;
            most = std::max(most, GC_UnitsDone() - before);
        }
    }
    EXPECT_GT(GC_TickCounter(), ended) << "the collection ends";
    EXPECT_GT(wholeTicks, kGCPace.ticksBeforeWhole + 1) << "ticks of the whole finish after its marking";
    EXPECT_LT(most, 16 * kGCPace.unitsPerBatch) << "units of work in a tick of the whole finish";
    GC_SetPaced(false);
    GC_SetPace({.budget = kWholeCollectionBudget});
}

// A heap that grows from nothing to three times the object table's size
// (at least 120,000 objects, so that the table grows twice), a chain the global
// object holds, beside as much garbage, under a budget of no time at all.
// The game makes no big block, but the object table does as it grows, and
// so do the collector's lists and bitmaps that follow it: counted as the
// game's allocation at the byte rate of a heap whose big blocks are few,
// a tick that found the table grown owed several whole collections. The
// ticks after a growth of the table do no more than the others.
TEST_F(GCTest, PacedTicksOweNothingForTheObjectTablesGrowth)
{
    // The game grows the table from its first size: a test before this one in
    // the program may have left it at millions of slots, which the objects
    // made here follow (11 minutes under ThreadSanitizer).
    const auto game = [this] {
        constexpr int kTicks = 60;
        for (bool threaded : {false, true}) {
            SCOPED_TRACE(threaded ? "collector thread" : "single thread");
            Restart(threaded);
            const int keptPerTick = std::max(1000, 3 * ObjectTable.capacity / (2 * kTicks));
            GC_SetPace({.budget = 0});
            GC_SetPaced(true);
            GC_Tick();
            NBObjectBase* head = NewObject();
            GlobalObject->AddMemberObject("head", head, 0);
            // The heaviest tick after a growth of the table, and of the others.
            int64_t heaviest[2] = {0, 0};
            int growths = 0;
            for (int tick = 0; tick < kTicks; ++tick) {
                const int32_t capacity = ObjectTable.capacity;
                for (int i = 0; i < keptPerTick; ++i) {
                    NBObjectBase* object = NewObject();
                    object->AddMemberObject("next", head, 0);
                    GlobalObject->AddMemberObject("head", object, 0);
                    head = object;
                    NewObject();  // garbage
                }
                const bool grown = ObjectTable.capacity != capacity;
                growths += grown ? 1 : 0;
                const int64_t before = GC_UnitsDone();
                GC_Tick();
                heaviest[grown] = std::max(heaviest[grown], GC_UnitsDone() - before);
            }
            EXPECT_GE(growths, 2) << "the table grows";
            EXPECT_LE(heaviest[1], heaviest[0]) << "the heaviest tick after the table grew, and of the others";
            GC_SetPaced(false);
            GC_SetPace({.budget = kWholeCollectionBudget});
        }
    };
    EXPECT_IN_FRESH_PROCESS(game());
}

// Objects that hold far more than their own size: a few a tick, each with a
// dispose method and a 320 KB array, dropped as soon as made, under a budget
// of no time at all. Paced by the objects alone, a tick would owe a few
// objects' worth while each disposed object's array takes thousands of
// units to mark, and the arrays would pile up; the heap's growth counts
// towards the debt, so the big blocks in use stay within a few ticks' worth.
TEST_F(GCTest, PacedTicksOweForTheBigBlocksTheGameAllocates)
{
    constexpr int kTicks = 120;
    constexpr int kPerTick = 4;
    constexpr int32_t kElements = 20000;
    constexpr int64_t kPerTickBytes = int64_t{kPerTick} * kElements * sizeof(ScriptValue);
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "collector thread" : "single thread");
        Restart(threaded);
        GC_SetPace({.budget = 0});
        GC_SetPaced(true);
        g_dispose = {};
        const int64_t before = static_cast<int64_t>(MemoryManager_HeapBytesInUse());
        int64_t late = 0;
        for (int tick = 0; tick < kTicks; ++tick) {
            for (int i = 0; i < kPerTick; ++i) {
                NBObjectBase* object = DisposableObject();
                StoreElement(object, "big", kElements - 1, KindValue(KIND_NUMBER, 0));
            }
            GC_Tick();
            // A game's step leaves the collector thread its batch's time;
            // ticks back to back on a loaded machine would measure how far
            // the thread fell behind instead of what the pace owes.
            while (GCThread_BatchInFlight()) {
            }
            if (tick >= kTicks / 2)
                late = std::max(late, static_cast<int64_t>(MemoryManager_HeapBytesInUse()) - before);
        }
        // Some ticks' worth wait in the dispose queue (a quarter of it runs
        // a tick), and as many again for the collection that frees them.
        EXPECT_LE(late, 14 * kPerTickBytes) << "big blocks in use over the last half: " << late;
        EXPECT_GE(g_dispose.calls, (kTicks - 8) * kPerTick);
        GC_SetPaced(false);
        GC_SetPace({.budget = kWholeCollectionBudget});
    }
}

// Arrays the game stores while a marking is open are walked by it, work the
// rates do not foresee when the heap is mostly old: a young collection's
// rate, measured against the whole heap, owed a few hundred units for a
// step that stored a hundred thousand values into its marking, which then
// fell further behind each step (the suite's payload rings: the heap 250 MB
// past its goal while a young collection stayed open). Here 16 MB of
// payloads are old, young collections have measured their rates, and the
// game stores an array of 100,000 values while one marks, under a budget
// of no time at all: the next tick owes them.
TEST_F(GCTest, PacedTicksOweTheArraysStoredWhileAMarkingIsOpen)
{
    constexpr int32_t kStored = 100000;
    for (int32_t i = 0; i < 32; ++i)
        PayloadHolder("old", i, ARRAY_ROW_STRIDE);
    Collect(3);
    Collect(3);
    GC_SetPace({.budget = 0});
    GC_SetPaced(true);
    GC_Tick();
    // Young objects a tick, kept: each young collection marks some ticks.
    int32_t made = 0;
    const auto makeYoung = [&made] {
        for (int i = 0; i < 500; ++i)
            StoreElement(GlobalObject, "young", made++, ObjectValue(NewObject()));
    };
    const int32_t first = GC_TickCounter();
    while (GC_TickCounter() < first + 3) {
        makeYoung();
        GC_Tick();
    }
    for (int tick = 0; tick < 100 && (GC.phase != CollectionPhase::Marking || GC.window.generation != 0); ++tick) {
        makeYoung();
        GC_Tick();
    }
    ASSERT_EQ(GC.phase, CollectionPhase::Marking);
    ASSERT_EQ(GC.window.generation, 0);
    PayloadHolder("stored", 0, kStored);
    const int64_t before = GC_UnitsDone();
    GC_Tick();
    EXPECT_GE(GC_UnitsDone() - before, kStored);
    GC_SetPaced(false);
    GC_SetPace({.budget = kWholeCollectionBudget});
}

// A collection for the goal is finished whole once the big blocks are far
// past the goal, and past what they held when it opened, and only while the
// game goes on growing them: the tick that first finds them so far owes all
// that is left, paid in slices. Past the goal alone, a step that made a
// large live set (4 million objects, 170 MB, the goal at its floor) had the
// collection it brought finished in its first tick, 280 ms, though all it
// had to find was live; a game whose dispose methods' payloads held the heap
// past its goal had every collection for the goal finished whole, each
// freeing nothing; and a step that made 4 million objects while a
// collection was open had it finished whole at once, 440 ms. Here the game
// keeps 96 MB of arrays made in one step, under an allowance of a few
// thousand units a tick: the collection that opens marks in slices, goes on
// in slices after a step that grows the heap by 20 MB, and is finished
// whole after one more: all that is left, within the whole finish's time
// cap a tick (under the sanitizers, some ticks).
TEST_F(GCTest, ACollectionForTheGoalIsFinishedWholeOnlyWhileTheGameGrowsTheHeapFarPastIt)
{
    constexpr int32_t kElements = 2 * ARRAY_ROW_STRIDE;  // 1 MB
    GC_SetPace({.budget = 0, .work = 4096});
    GC_SetPaced(true);
    for (int tick = 0; tick < 100 && (tick == 0 || GC_CollectionInProgress()); ++tick)
        GC_Tick();
    ASSERT_FALSE(GC_CollectionInProgress());
    int32_t kept = 0;
    const auto keep = [&kept](int32_t megabytes) {
        for (int32_t i = 0; i < megabytes; ++i)
            PayloadHolder("kept", kept++, kElements);
    };
    keep(96);
    const int32_t ended = GC_TickCounter();
    GC_Tick();
    ASSERT_TRUE(GC_CollectionInProgress());
    EXPECT_EQ(GC.window.generation, GC_GENERATION_COUNT - 1);
    EXPECT_TRUE(GC.window.forGoal);
    for (int step = 0; step < 5; ++step) {
        SCOPED_TRACE(step);
        // Steps 3 and 4 grow the heap by 20 MB each.
        if (step >= 3)
            keep(20);
        const int64_t before = GC_UnitsDone();
        GC_Tick();
        if (step < 4) {
            EXPECT_LT(GC_UnitsDone() - before, kElements);
            EXPECT_EQ(GC_TickCounter(), ended);
        } else {
            EXPECT_GT(GC_UnitsDone() - before, 16 * kElements) << "past the allowance";
        }
    }
    for (int tick = 0; tick < 20 && GC_TickCounter() == ended; ++tick)
        GC_Tick();
    EXPECT_GT(GC_TickCounter(), ended) << "finished whole";
    GC_SetPaced(false);
    GC_SetPace({.budget = kWholeCollectionBudget});
}

// The goal leaves out what its collection of every generation freed in the
// tick that ended it: a small table's sweep is that one tick, and counted
// only at each tick's end, a ring of dropped payloads' goal was one and a
// half times the heap at the collection's opening, garbage and all.
TEST_F(GCTest, TheGoalLeavesOutWhatTheTickThatEndedItsCollectionFreed)
{
    constexpr int32_t kElements = 2 * ARRAY_ROW_STRIDE;  // 1 MB
    constexpr int64_t kMegabyte = int64_t{1} << 20;
    const auto before = static_cast<int64_t>(MemoryManager_BigBlockBytesInUse());
    for (int32_t i = 0; i < 80; ++i)
        PayloadHolder("kept", i, kElements);
    for (int32_t i = 0; i < 160; ++i)
        PayloadHolder("dropped", i, kElements);
    GlobalObject->AddMemberReal("dropped", 0, 0);
    GC_SetPace({.budget = kWholeCollectionBudget});
    GC_SetPaced(true);
    GC_SetNextGeneration(GC_GENERATION_COUNT - 1);
    const int32_t ended = GC_TickCounter();
    GC_Tick();
    ASSERT_GT(GC_TickCounter(), ended) << "the collection ends in its first tick";
    const auto left = static_cast<int64_t>(MemoryManager_BigBlockBytesInUse());
    ASSERT_LT(left - before, 100 * kMegabyte) << "the dropped payloads were freed";
    GC_Tick();  // the next collection's opening sets the goal
    EXPECT_LE(GC.goal.heapBytes, static_cast<int64_t>(kGCPace.goalMultiple * static_cast<double>(left)) + kMegabyte)
        << "the goal is " << (GC.goal.heapBytes >> 20) << " MB for " << (left >> 20) << " MB left";
    GC_SetPaced(false);
    GC_SetPace({.budget = kWholeCollectionBudget});
}

// A collection opened just below the heap's goal becomes due once the heap
// reaches the goal while it is open: the big blocks past the goal by
// kGCPace.wholePastGoal(), it is finished whole. Moved by its debt alone, a
// young collection of a game that kept 16 MB of payloads a step stayed open
// while the heap grew to nearly twice its goal. Here the heap is grown to
// 8 MB below its goal, a young collection opens, and the next eight steps
// keep 4 MB each: less than the backstop's growth, which alone would leave
// the collection to crawl at 4,096 units a tick.
TEST_F(GCTest, ACollectionOpenWhenTheHeapReachesItsGoalIsDueFromThen)
{
    constexpr int32_t kElements = 2 * ARRAY_ROW_STRIDE;  // 1 MB
    constexpr int64_t kMegabyte = int64_t{1} << 20;
    GC_SetPace({.budget = 0, .work = 4096});
    GC_SetPaced(true);
    for (int tick = 0; tick < 100 && (tick == 0 || GC_CollectionInProgress()); ++tick)
        GC_Tick();
    ASSERT_FALSE(GC_CollectionInProgress());
    const int64_t goal = std::max(GC.goal.heapBytes, kGCPace.heapGoalFloor);
    int32_t kept = 0;
    while (static_cast<int64_t>(MemoryManager_BigBlockBytesInUse()) < goal - 8 * kMegabyte)
        PayloadHolder("kept", kept++, kElements);
    GC_SetNextGeneration(0);
    GC_Tick();
    ASSERT_TRUE(GC_CollectionInProgress());
    ASSERT_EQ(GC.window.generation, 0);
    EXPECT_FALSE(GC.window.forGoal);
    const int32_t ended = GC_TickCounter();
    // 4 MB a step: no step is a burst to be rushed.
    for (int step = 0; step < 8; ++step) {
        for (int32_t i = 0; i < 4; ++i)
            PayloadHolder("kept", kept++, kElements);
        GC_Tick();
        if (static_cast<int64_t>(MemoryManager_BigBlockBytesInUse()) >= goal)
            EXPECT_TRUE(GC.window.forGoal || GC_TickCounter() > ended) << "due from the tick the heap is past its goal";
    }
    // Finished, or being finished whole: under ThreadSanitizer the marking
    // of the payloads takes more than a whole finish's capped ticks.
    EXPECT_TRUE(GC_TickCounter() > ended || GC.finishingWhole) << "finished whole";
    GC_SetPaced(false);
    GC_SetPace({.budget = kWholeCollectionBudget});
}

// A collection open when the quiet stretch passes is due from then, over
// kGCPace.dueTicks() ticks, and the collection of every generation that the
// stretch asks for opens after it. A young collection at a budget of 0 had
// spread over 60 ticks, moved by its share alone, and a backlog dropped from
// an old live set ran its last methods past 300 steps after its drop.
TEST_F(GCTest, ACollectionOpenWhenTheQuietStretchPassesIsDueFromThen)
{
    constexpr int32_t kYoung = 500000;
    Restart(false);
    // No time cap: the ticks count the shares alone, however slow the build.
    GC_SetPace({.budget = 0, .timeCap = kWholeCollectionBudget});
    GC_SetPaced(true);
    for (int32_t i = 0; i < kYoung; ++i)
        StoreElement(GlobalObject, "young", i, ObjectValue(NewObject()));
    // A young collection first, which measures its rate.
    for (int32_t g : {0, 0}) {
        GC_SetNextGeneration(g);
        const int32_t ended = GC_TickCounter();
        for (int tick = 0; tick < 1000 && GC_TickCounter() == ended; ++tick)
            GC_Tick();
    }
    GC_SetNextGeneration(0);
    GC.goal.ticksSinceWhole = kGCPace.wholeAfterQuietTicks - 2;
    GC_Tick();
    ASSERT_EQ(GC.window.generation, 0);
    ASSERT_FALSE(GC.window.quiet);
    int ticks = 0;
    for (; ticks < 200 && GC.window.generation == 0; ++ticks)
        GC_Tick();
    EXPECT_LE(ticks, kGCPace.dueTicks() + 2) << "the young collection's ticks after the quiet stretch";
    EXPECT_EQ(GC.window.generation, GC_GENERATION_COUNT - 1);
    EXPECT_TRUE(GC.window.quiet);
    GlobalObject->AddMemberReal("young", 0, 0);
    GC_SetPaced(false);
    GC_SetPace({.budget = kWholeCollectionBudget});
}

// Garbage that reached an older generation waits for a collection of that
// generation, which a game whose young collections find little to keep may
// never be given by the generations' statistics. Here a game that started
// small (its first tick saw the global object alone) grows 70,000
// disposable objects, which are promoted to generation 2, and then drops
// them while it makes a few objects a tick: the table is past its goal, so
// the next collection is of every generation; it queues their dispose
// methods, which run within some ticks while a young collection goes on (a
// quarter of them a tick, within 45 ms of CPU: some fifteen ticks under the
// sanitizers), and the follow-up that opens once that one has ended frees
// them (some 50 to 90 ticks in all, as the order of the tests and the
// machine's load leave the rates).
TEST_F(GCTest, GarbageOfAnOlderGenerationIsDisposedAndFreedOnceTheTableReachesItsGoal)
{
    constexpr int kDropped = 70000;
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "collector thread" : "single thread");
        Restart(threaded);
        GC_SetPace({.budget = 0});
        GC_SetPaced(true);
        GC_Tick();
        g_dispose = {};
        for (int i = 0; i < kDropped; ++i)
            StoreElement(GlobalObject, "old", i, ObjectValue(DisposableObject()));
        Collect(3);
        Collect(3);
        ASSERT_EQ(GC_NextGeneration(), 0);
        GlobalObject->AddMemberReal("old", 0, 0);
        int ticks = 0;
        for (; ticks < 150 && (g_dispose.calls < kDropped || ObjectTable.count > 1000); ++ticks) {
            for (int i = 0; i < 20; ++i)
                NewObject();
            GC_Tick();
        }
        EXPECT_EQ(g_dispose.calls, kDropped);
        EXPECT_LE(ObjectTable.count, 1000) << "after " << ticks << " ticks";
        GC_SetPaced(false);
        GC_SetPace({.budget = kWholeCollectionBudget});
    }
}

// A give-back under way takes a slice of each tick whose own work left it
// time, and none of a tick whose own work took its time cap: one call of
// the give-back may take tens of milliseconds, and after a collection
// finished whole such ticks passed the collector's 100 ms. A cap of no
// time at all stands for those ticks here; then, at the default cap, the
// give-back ends.
TEST_F(GCTest, AGiveBackTakesNoSliceOfATickWhoseOwnWorkTookItsTimeCap)
{
    constexpr int kDropped = 200000;
    Restart(false);
    GC_SetPaced(true);
    for (int i = 0; i < kDropped; ++i)
        StoreElement(GlobalObject, "old", i, ObjectValue(NewObject()));
    GC_Tick();
    GlobalObject->AddMemberReal("old", 0, 0);
    Collect(3);
    GC_SetPace({.budget = 0, .timeCap = 0});
    for (int ticks = 0; ticks < 2 * kGCPace.giveBackTicks() && !GC.giveBack.underWay; ++ticks)
        GC_Tick();
    ASSERT_TRUE(GC.giveBack.underWay) << "the table shrank from " << kDropped << " to " << ObjectTable.count;
    const NBObjectBase* objects = GC.giveBack.objects;
    ASSERT_NE(objects, nullptr);
    for (int i = 0; i < 10; ++i)
        GC_Tick();
    EXPECT_EQ(GC.giveBack.objects, objects);
    EXPECT_EQ(GC.giveBack.part, -1);
    GC_SetPace({.budget = 0});
    int ticks = 0;
    for (; ticks < 1000 && GC.giveBack.underWay; ++ticks)
        GC_Tick();
    EXPECT_FALSE(GC.giveBack.underWay) << "after " << ticks << " ticks";
    GC_SetPaced(false);
    GC_SetPace({.budget = kWholeCollectionBudget});
}

// A collection that queued dispose methods has a follow-up once they have
// run, however many collections end meanwhile and queue more: the follow-up
// is what measures the heap for its goal. Here each tick drops 40 objects
// whose methods take 50 us each, and a collection ends nearly every tick; a
// tick runs a quarter of the queue, so the methods of the latest collection
// are always some ticks behind. Counted from each collection's end, the
// follow-up never came.
void SlowDisposeRoutine(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args)
{
    const int64_t until = GCTick_Now() + 50;
    while (GCTick_Now() < until) {
    }
    DisposeRoutine(result, self, other, argCount, args);
}

TEST_F(GCTest, AFollowUpComesOnceItsMethodsHaveRunThoughLaterCollectionsQueueMore)
{
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "collector thread" : "single thread");
        Restart(threaded);
        GC_SetPace({.budget = 2000});
        GC_SetPaced(true);
        GC_Tick();
        g_dispose = {};
        auto* method = new CScriptRef(0, KIND_UNSET);
        method->m_nativeRoutine = SlowDisposeRoutine;
        GlobalObject->AddMemberObject("method", method, 0);
        int ticks = 0;
        for (; ticks < 300 && !GC.window.followUp; ++ticks) {
            for (int i = 0; i < 40; ++i) {
                NBObjectBase* object = NewObject();
                object->AddMemberObject("dispose", method, 6);
                // What the methods keep is most of what a collection traces:
                // worth a follow-up.
                for (int k = 0; k < 120; ++k)
                    StoreElement(object, "kids", k, ObjectValue(NewObject()));
            }
            GC_Tick();
        }
        EXPECT_TRUE(GC.window.followUp) << "no follow-up in " << ticks << " ticks, " << g_dispose.calls
                                        << " methods run";
        GC_SetPaced(false);
        GC_SetPace({.budget = kWholeCollectionBudget});
    }
}

// A collection of every generation that opens while dispose methods wait
// keeps what their objects reach. Garbage among it, the older part of a
// dropped chain whose newer part waits, is found by a follow-up once the
// methods have run; without one it waited for the quiet stretch's next
// collection, and its methods ran 350 steps after its drop.
int g_olderRuns = 0;

void OlderDisposeRoutine(ScriptValue* result, NBObjectBase*, NBObjectBase*, int, ScriptValue*)
{
    ++g_olderRuns;
    ReleaseValue(result);
    SetValueUndefined(result);
}

TEST_F(GCTest, GarbageKeptThroughTheWaitingMethodsIsFoundByAFollowUp)
{
    constexpr int kChains = 400;
    Restart(false);
    g_olderRuns = 0;
    auto* slow = new CScriptRef(0, KIND_UNSET);
    slow->m_nativeRoutine = SlowDisposeRoutine;
    GlobalObject->AddMemberObject("slow", slow, 0);
    auto* older = new CScriptRef(0, KIND_UNSET);
    older->m_nativeRoutine = OlderDisposeRoutine;
    GlobalObject->AddMemberObject("older", older, 0);
    std::vector<NBObjectBase*> olderParts;
    for (int i = 0; i < kChains; ++i) {
        olderParts.push_back(NewObject());
        olderParts.back()->AddMemberObject("dispose", older, 6);
        StoreElement(GlobalObject, "olderParts", i, ObjectValue(olderParts.back()));
    }
    Collect(3);
    Collect(3);
    ASSERT_TRUE(GC_Generation(2).Holds(olderParts[0]));
    // The newer parts, young, each holding its older part and the newer
    // part made before it, dropped as made (no collection runs meanwhile).
    NBObjectBase* newer = nullptr;
    for (int i = 0; i < kChains; ++i) {
        NBObjectBase* made = NewObject();
        made->AddMemberObject("dispose", slow, 6);
        made->AddMemberObject("next", olderParts[i], 0);
        if (newer != nullptr)
            made->AddMemberObject("before", newer, 0);
        newer = made;
    }
    GlobalObject->AddMemberReal("olderParts", 0, 0);
    GC_SetPace({.budget = 2000});
    GC_SetPaced(true);
    GC_SetNextGeneration(0);
    const int32_t ended = GC_TickCounter();
    for (int tick = 0; tick < 100 && GC_TickCounter() == ended; ++tick)
        GC_Tick();
    ASSERT_GT(GC.disposeQueue.Waiting(), 0) << "the newer parts' methods wait";
    GC_SetNextGeneration(GC_GENERATION_COUNT - 1);
    int ticks = 0;
    for (; ticks < 1000 && g_olderRuns < kChains; ++ticks) {
        // The statistics choose the young generations after it, as they do
        // for a game whose young garbage pays.
        if (ticks > 0 && !GC_CollectionInProgress())
            GC_SetNextGeneration(0);
        GC_Tick();
    }
    EXPECT_EQ(g_olderRuns, kChains);
    EXPECT_LT(ticks, kGCPace.wholeAfterQuietTicks) << "found before the quiet stretch's collection";
    GC_SetPaced(false);
    GC_SetPace({.budget = kWholeCollectionBudget});
}

// A collection whose methods keep little beside what it traced asks for no
// follow-up: beside a 200,000-node graph, a few hundred objects dropped a
// step had a collection of every generation each, marking the graph again
// for them. A later collection of their generation frees them, at the
// latest the one that the quiet stretch opens.
TEST_F(GCTest, AFewMethodsBesideALargeLiveSetAskForNoFollowUp)
{
    constexpr int kLive = 100000;
    constexpr int kDropped = 20;
    Restart(false);
    GC_SetPace({.budget = 2000});
    GC_SetPaced(true);
    for (int i = 0; i < kLive; ++i)
        StoreElement(GlobalObject, "live", i, ObjectValue(NewObject()));
    Collect(3);
    g_dispose = {};
    std::vector<NBObjectBase*> dropped;
    for (int i = 0; i < kDropped; ++i)
        dropped.push_back(DisposableObject());
    GC_SetNextGeneration(3);
    int followUps = 0;
    for (int ticks = 0; ticks < 2 * kGCPace.wholeAfterQuietTicks; ++ticks) {
        GC_Tick();
        followUps += GC.window.followUp ? 1 : 0;
    }
    EXPECT_EQ(g_dispose.calls, kDropped);
    EXPECT_EQ(followUps, 0);
    for (const NBObjectBase* object : dropped)
        EXPECT_FALSE(InTable(object));
    GlobalObject->AddMemberReal("live", 0, 0);
    GC_SetPaced(false);
    GC_SetPace({.budget = kWholeCollectionBudget});
}

// A backlog of dispose methods that each make objects with methods of their
// own: those run beside the backlog, not behind all of it. Oldest first, a
// backlog of 18,000 methods that made 550 objects each held a million of
// them queued (1 GB), none run until the last of the backlog had.
struct BacklogLog {
    int parentCount = 0;
    int parents = 0;
    int kids = 0;
    int kidsWhenParentsDone = -1;
    CScriptRef* kidMethod = nullptr;  // held by the global object
};
BacklogLog g_backlog;

void KidDisposeRoutine(ScriptValue* result, NBObjectBase*, NBObjectBase*, int, ScriptValue*)
{
    ++g_backlog.kids;
    ReleaseValue(result);
    SetValueUndefined(result);
}

void ParentDisposeRoutine(ScriptValue* result, NBObjectBase*, NBObjectBase*, int, ScriptValue*)
{
    const int64_t until = GCTick_Now() + 200;
    while (GCTick_Now() < until) {
    }
    for (int i = 0; i < 5; ++i)
        NewObject()->AddMemberObject("dispose", g_backlog.kidMethod, 6);
    if (++g_backlog.parents == g_backlog.parentCount)
        g_backlog.kidsWhenParentsDone = g_backlog.kids;
    ReleaseValue(result);
    SetValueUndefined(result);
}

TEST_F(GCTest, TheMethodsABacklogsMethodsLeaveRunBesideTheBacklog)
{
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "collector thread" : "single thread");
        Restart(threaded);
        GC_SetPace({.budget = kDefaultBudget});
        GC_SetPaced(true);
        GC_Tick();
        g_backlog = {.parentCount = 2000};
        auto* parent = new CScriptRef(0, KIND_UNSET);
        parent->m_nativeRoutine = ParentDisposeRoutine;
        GlobalObject->AddMemberObject("parent", parent, 0);
        g_backlog.kidMethod = new CScriptRef(0, KIND_UNSET);
        g_backlog.kidMethod->m_nativeRoutine = KidDisposeRoutine;
        GlobalObject->AddMemberObject("kid", g_backlog.kidMethod, 0);
        for (int i = 0; i < g_backlog.parentCount; ++i)
            NewObject()->AddMemberObject("dispose", parent, 6);
        const int kidCount = 5 * g_backlog.parentCount;
        for (int ticks = 0; ticks < 3000 && g_backlog.kids < kidCount; ++ticks)
            GC_Tick();
        EXPECT_EQ(g_backlog.parents, g_backlog.parentCount);
        EXPECT_EQ(g_backlog.kids, kidCount);
        // 400 ms of the backlog's methods take some ticks at their time
        // cap; the kids' take a few microseconds each.
        EXPECT_GE(g_backlog.kidsWhenParentsDone, kidCount / 4);
        GC_SetPaced(false);
        GC_SetPace({.budget = kWholeCollectionBudget});
    }
}

// A dispose method that takes a millisecond of the thread's CPU.
void MillisecondDisposeRoutine(ScriptValue* result, NBObjectBase*, NBObjectBase*, int, ScriptValue*)
{
    const int64_t until = GCTick_ThreadCpu() + 1000;
    while (GCTick_ThreadCpu() < until) {
    }
    ++g_dispose.calls;
    ReleaseValue(result);
    SetValueUndefined(result);
}

// The methods are the allocation the collector can put off: while the
// collection under way carries what its tick could not pay and more than
// the goal's floor of objects wait, a tick's methods have a quarter of the
// time cap; with the collection keeping up, or with few waiting, the whole
// cap. The objects are queued as a collection's queuing stage leaves them
// (a share of a quarter of the line each tick), so that only the cap stops
// the methods: 40 of 1 ms each in the whole cap, 10 in a quarter (under
// ThreadSanitizer each call's look-up takes a fraction of a millisecond
// more: 28 in the whole cap).
TEST_F(GCTest, TheMethodsTakeAQuarterOfTheirCapWhileACollectionBehindItsPaceHasManyWaiting)
{
    constexpr int64_t kCap = 40000;
    struct Case {
        const char* name;
        bool carried;
        int32_t waiting;
        int32_t fewest;
        int32_t most;
    };
    const int32_t many = kGCPace.objectGoalFloor + 1000;
    for (const Case& c :
         {Case{"behind, many waiting", true, many, 3, 15}, Case{"keeping up, many waiting", false, many, 20, 45},
          Case{"behind, few waiting", true, 1000, 20, 45}}) {
        SCOPED_TRACE(c.name);
        Restart(false);
        g_dispose = {};
        auto* method = new CScriptRef(0, KIND_UNSET);
        method->m_nativeRoutine = MillisecondDisposeRoutine;
        GlobalObject->AddMemberObject("slow", method, 0);
        DisposeQueue& queue = GC.disposeQueue;
        for (int32_t i = 0; i < c.waiting; ++i) {
            NBObjectBase* object = NewObject();
            object->AddMemberObject("dispose", method, 6);
            StoreElement(GlobalObject, "waiting", i, ObjectValue(object));
            object->m_flags |= OBJECT_FLAG_DISPOSE_QUEUED;
            queue.newer.objects.Push(object);
            ++queue.queued;
        }
        queue.newer.perTick = c.waiting / kGCPace.ticksBeforeWhole;
        GC_SetPace({.budget = 0, .timeCap = kCap});
        // What a tick's collection work leaves for its methods: no whole
        // finish (an earlier test's may be left over), and the debt carried.
        GC.finishingWhole = false;
        GC.window.carried = c.carried ? 1 : 0;
        GC_RunDisposeMethods(GCTick_Now());
        EXPECT_GE(g_dispose.calls, c.fewest);
        EXPECT_LE(g_dispose.calls, c.most);
        GC.window.carried = 0;
        GC_DropDisposeQueue();
        GC_SetPace({.budget = kWholeCollectionBudget});
    }
}

// ---------------------------------------------------------------------------
// The interpreter's frames

struct FrameRoots {
    NBObjectBase* self = nullptr;
    NBObjectBase* argument = nullptr;
    NBObjectBase* garbage = nullptr;
    NBObjectBase* calleeLocals = nullptr;
    NBObjectBase* callerLocals = nullptr;
    bool selfAlive = false;
    bool argumentAlive = false;
    bool garbageAlive = true;
    bool calleeLocalsAlive = false;
    bool callerLocalsAlive = false;
};
FrameRoots g_frame;

// A built-in that collects everything while a script called by a run is
// inside it, the call's locals made into an object first.
void CollectInsideRun(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    VM_MakeAllLocalsObjects();
    g_frame.calleeLocals = VM_CurrentFrame->locals;
    g_frame.callerLocals = VM_CurrentFrame->callRecord->savedLocals;
    GC_Collect(3, 0, true);
    g_frame.selfAlive = InTable(g_frame.self);
    g_frame.argumentAlive = InTable(g_frame.argument);
    g_frame.garbageAlive = InTable(g_frame.garbage);
    g_frame.calleeLocalsAlive = InTable(g_frame.calleeLocals);
    g_frame.callerLocalsAlive = InTable(g_frame.callerLocals);
    ReleaseValue(result);
    result->real = 0;
    result->kind = KIND_NUMBER;
}

class GCFrameTest : public VMTest {
protected:
    void SetUp() override
    {
        VMTest::SetUp();
        GC_SetEnabled(true);
    }
    void TearDown() override
    {
        GC_SetEnabled(false);
        VMTest::TearDown();
    }
};

TEST_F(GCFrameTest, ARunsLocalsSelfArgumentsAndItsCallersLocalsAreRoots)
{
    Builtin("collect_now", CollectInsideRun);
    Load(".entry main\n call.i inner 0\n ret.v\n.entry inner\n call.i collect_now 0\n ret.v\n");
    g_frame = {};
    g_frame.self = NewObject();
    g_frame.argument = NewObject();
    g_frame.garbage = NewObject();
    ScriptValue result = Run("main", {ObjectValue(g_frame.argument)}, Object_AsSelf(g_frame.self));
    ASSERT_NE(g_frame.calleeLocals, nullptr);
    ASSERT_NE(g_frame.callerLocals, nullptr);
    EXPECT_TRUE(g_frame.selfAlive);
    EXPECT_TRUE(g_frame.argumentAlive);
    EXPECT_TRUE(g_frame.calleeLocalsAlive);
    EXPECT_TRUE(g_frame.callerLocalsAlive);
    EXPECT_FALSE(g_frame.garbageAlive);
    EXPECT_EQ(result.Kind(), KIND_NUMBER);
}

}  // namespace
