// The locals of script calls, which a call keeps on the value stack until
// a reference to them must outlive that place: every level of a recursion
// keeps its own locals, built-in calls make no locals object, native code
// that asks finds the locals object of the running script and of each
// caller, arrays held by locals on the stack keep naming their slot as
// owner when the stack moves, and a collection sees what those locals hold.
#include <gtest/gtest.h>

#include <vector>

#include "InterpreterTestSupport.h"
#include "vm/VMCalls.h"
#include "vm/GC.h"
#include "vm/GCTesting.h"
#include "vm/ScriptArray.h"

namespace {

// Sums n + (n - 1) + ... + 1 with a local per level that must survive the
// inner call.
TEST_F(VMTest, EachLevelOfARecursionKeepsItsOwnLocals)
{
    Load(R"(
.entry main
    push.i.i 5
    conv.i.v
    call.i sum 1
    ret.v
.entry sum locals=1 args=1
    push.v arg.#0
    pop.v.v local.n
    push.v local.n
    push.i.i 1
    set.i.v le
    bf deeper
    push.v local.n
    ret.v
deeper:
    push.v local.n
    push.i.i 1
    sub.i.v
    call.i sum 1
    push.v local.n
    add.v.v
    ret.v
)");
    ScriptValue result = Run("main");
    EXPECT_EQ(result.Kind(), KIND_NUMBER);
    EXPECT_EQ(result.real, 15);
}

// What a built-in saw of the frame: the running code's locals object and
// each caller's, innermost first.
std::vector<NBObjectBase*> g_seenLocals;

void NoteLocals(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    VM_MakeAllLocalsObjects();
    g_seenLocals.clear();
    g_seenLocals.push_back(VM_CurrentFrame->locals);
    for (const VMCallRecord* record = VM_CurrentFrame->callRecord; record->savedCode != nullptr;
         record = reinterpret_cast<const VMCallRecord*>(VM_CurrentFrame->stackBlock + VM_CurrentFrame->stackSize -
                                                        record->previousRecordOffset))
        g_seenLocals.push_back(record->savedLocals);
}

TEST_F(VMTest, ABuiltinThatAsksSeesTheLocalsOfTheScriptAndOfEveryCaller)
{
    Builtin("note_locals", NoteLocals);
    Load(R"(
.entry main
    call.i outer 0
    ret.v
.entry outer locals=2
    push.i.i 4
    pop.v.i local.kept
    call.i middle 0
    popz.v
    push.v local.kept
    ret.v
.entry middle locals=1
    call.i inner 0
    ret.v
.entry inner
    call.i note_locals 0
    ret.v
)");
    g_seenLocals.clear();
    ScriptValue result = Run("main");
    EXPECT_EQ(result.real, 4) << "the local written before the calls is kept";
    // inner, middle, outer and the run of main.
    ASSERT_EQ(g_seenLocals.size(), 4u);
    for (size_t i = 0; i < g_seenLocals.size(); ++i) {
        EXPECT_NE(g_seenLocals[i], nullptr) << i;
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(g_seenLocals[i], g_seenLocals[j]) << i << " " << j;
    }
}

// The object table's size at each built-in call.
std::vector<int32_t> g_objectCounts;

void CountObjects(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    g_objectCounts.push_back(ObjectTable.count);
}

TEST_F(VMTest, ScriptCallsWithLocalsAndTheirBuiltinCallsMakeNoLocalsObject)
{
    Builtin("count_objects", CountObjects);
    Load(R"(
.entry main
    call.i count_objects 0
    popz.v
    call.i outer 0
    ret.v
.entry outer locals=2
    push.i.i 4
    pop.v.i local.kept
    call.i inner 0
    push.v local.kept
    add.v.v
    ret.v
.entry inner locals=1
    push.i.i 3
    pop.v.i local.kept
    call.i count_objects 0
    popz.v
    push.v local.kept
    ret.v
)");
    g_objectCounts.clear();
    ScriptValue result = Run("main");
    EXPECT_EQ(result.real, 7);
    ASSERT_EQ(g_objectCounts.size(), 2u);
    EXPECT_EQ(g_objectCounts[1], g_objectCounts[0]) << "the calls' locals stay on the stack";
}

// Each level of the recursion checks that the array in its first local
// names that local as its owner, after the deeper levels grew the stack.
int32_t g_ownerChecks = 0;
int32_t g_ownerFailures = 0;
bool g_stackGrew = false;

void CheckOwner(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    ++g_ownerChecks;
    const ScriptValue* slot = VM_CurrentFrame->stackLocals;
    if (VM_CurrentFrame->stackSize > VM_STACK_BLOCK_SIZE)
        g_stackGrew = true;
    if (slot == nullptr || slot->Kind() != KIND_ARRAY || slot->arr->owner.load() != slot)
        ++g_ownerFailures;
}

TEST_F(VMTest, ArraysInLocalsOnTheStackKeepTheirOwnerWhenTheStackMoves)
{
    Builtin("check_owner", CheckOwner);
    Load(R"(
.entry main
    push.i.i 600
    conv.i.v
    call.i deep 1
    ret.v
.entry deep locals=1 args=1
    push.v arg.#0
    push.i.i 0
    pop.v.v local.a[]
    push.v arg.#0
    push.i.i 0
    set.i.v le
    bt bottom
    push.v arg.#0
    push.i.i 1
    sub.i.v
    call.i deep 1
    popz.v
bottom:
    call.i check_owner 0
    popz.v
    push.i.i 0
    push.v local.a[]
    ret.v
)");
    g_ownerChecks = 0;
    g_ownerFailures = 0;
    g_stackGrew = false;
    ScriptValue result = Run("main");
    EXPECT_EQ(result.real, 600);
    EXPECT_EQ(g_ownerChecks, 601);
    EXPECT_TRUE(g_stackGrew) << "the recursion is deep enough to move the stack";
    EXPECT_EQ(g_ownerFailures, 0);
}

// An object whose only holder is an array in a script call's local.
NBObjectBase* g_heldObject = nullptr;

void MakeHeldObject(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    g_heldObject = NewObjectValue(result);
}

void CollectEveryGeneration(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    for (int32_t generation : {0, 1, 3})
        GC_Collect(generation, generation, true);
}

void HeldObjectAlive(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    bool alive = false;
    for (int32_t i = 0; i < ObjectTable.capacity; ++i)
        alive = alive || ObjectTable.entries[i] == g_heldObject;
    result->real = alive ? 1 : 0;
    result->kind = KIND_NUMBER;
}

TEST_F(VMTest, ACollectionKeepsWhatLocalsOnTheStackHoldInTheirArrays)
{
    // A collector of its own, from an empty object table.
    GC_Shutdown();
    NBObjectBase::ReleaseFreeList();
    GC_SetEnabled(true);
    Variables_CreateGlobal(kGlobalSlots);
    Builtin("make_held", MakeHeldObject);
    Builtin("collect", CollectEveryGeneration);
    Builtin("held_alive", HeldObjectAlive);
    Load(R"(
.entry main
    call.i keeper 0
    ret.v
.entry keeper locals=1
    call.i make_held 0
    push.i.i 0
    pop.v.v local.box[]
    call.i collect 0
    popz.v
    call.i held_alive 0
    ret.v
)");
    ScriptValue result = Run("main");
    EXPECT_EQ(result.real, 1);
    GC_ResetGenerations();
    GC_Shutdown();
    NBObjectBase::ReleaseFreeList();
    GC_SetEnabled(false);
    Variables_CreateGlobal(kGlobalSlots);
}

}  // namespace
