// The locals objects of script calls, which a call makes only when its
// code first uses a local or native code is about to see the frame: every
// level of a recursion keeps its own locals, and a built-in finds the
// locals object of the running script and of each caller in place.
#include <gtest/gtest.h>

#include <vector>

#include "InterpreterTestSupport.h"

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
    g_seenLocals.clear();
    g_seenLocals.push_back(VM_CurrentFrame->locals);
    for (const VMCallRecord* record = VM_CurrentFrame->callRecord; record->savedCode != nullptr;
         record = reinterpret_cast<const VMCallRecord*>(VM_CurrentFrame->stackBlock + VM_CurrentFrame->stackSize -
                                                        record->previousRecordOffset))
        g_seenLocals.push_back(record->savedLocals);
}

TEST_F(VMTest, ABuiltinSeesTheLocalsOfTheScriptAndOfEveryCaller)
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

}  // namespace
