// Code preparation: bytecode that would read or jump outside what it holds
// is refused before any of it runs, with a report naming the entry and the
// offset; good code gets its depth and runs.
#include <gtest/gtest.h>

#include <string>

#include "ErrorTestSupport.h"
#include "InterpreterTestSupport.h"

namespace {

// Tests set this to 0 before Run, the bytecode raises it through call.i count, and the checks then
// read how far execution got.
int g_calls = 0;

// Writes no result, yet its call still leaves one value on the stack, which the test code takes
// off with popz.v.
void Count(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    ++g_calls;
}

// Offsets are in bytes: the common prefix takes 8 for call.i with its operand and 4 for popz.v, so
// each body starts at 12. Branch distances count 4-byte words from the branch itself: b 100 gives
// 12 + 400 = 412, b -9 gives 12 - 36 = -24. dup.v N copies the top N + 1 values, so the dups from
// offset 20 on take the stack from 1 value to 256, and the dup.v 255 at 52, which would make it
// 512, is refused.
TEST_F(VMTest, MalformedCodeIsRefusedBeforeItRuns)
{
    Builtin("count", Count);
    // Each entry calls count first: a refused entry never gets that far.
    const struct {
        const char* name;
        const char* body;
        std::string message;
    } cases[] = {
        {"a branch past the end", "b 100\n", "Bad code in main at offset 12: jump to offset 412 outside the code"},
        {"a branch before the start", "b -9\n", "Bad code in main at offset 12: jump to offset -24 outside the code"},
        {"a branch into an operand", "b 2\n push.i 5\n popz.i\n",
         "Bad code in main at offset 12: jump to offset 20 inside an instruction"},
        {"a pop with nothing on the stack", "popz.v\n",
         "Bad code in main at offset 12: stack underflow taking the entry to discard"},
        {"an entry of another kind", "push.i.i 1\n popz.v\n",
         "Bad code in main at offset 16: the entry to discard expected on the stack, found an entry of type 2"},
        {"a call with more arguments than the stack holds", "push.i.i 1\n conv.i.v\n call.i count 2\n popz.v\n",
         "Bad code in main at offset 20: stack underflow taking an argument"},
        {"an operand cut off by the end", ".word 0xC0000000\n",
         "Bad code in main at offset 12: operand runs past the end of the code"},
        {"paths that meet with different stacks", "push.i.i 1\n bt skip\n push.i.i 2\nskip:\n exit.i\n",
         "Bad code in main at offset 20: the stack differs where paths meet at offset 24"},
        {"a local beyond the entry's locals", "push.l.v local.#5\n popz.v\n",
         "Bad code in main at offset 12: local variable id 5 outside the entry's 1 locals"},
        {"a store into a local beyond the entry's locals", "push.i.i 1\n pop.v.i local.#100001\n",
         "Bad code in main at offset 16: local variable id 100001 outside the entry's 1 locals"},
        {"an element read without its index", "push.v self.x[]\n popz.v\n",
         "Bad code in main at offset 12: stack underflow taking an array index"},
        {"a member read without its target value", "push.v member.x\n popz.v\n",
         "Bad code in main at offset 12: stack underflow taking the target value"},
        {"a store through a stack target without the target", "push.i.i 1\n conv.i.v\n pop.i.v [stack].x\n",
         "Bad code in main at offset 20: stack underflow taking an instance target"},
        {"a keyed store whose target and key are not values", "push.i.i 1\n pop.v.i keyed.x\n",
         "Bad code in main at offset 16: the target value and its key expected on the stack, found an entry of type 2"},
        {"popenv without its with record", "popenv leave\n",
         "Bad code in main at offset 12: popenv without its with record on top of the stack"},
        {"a pop form that does not exist", "push.i.i 1\n .word 0x05310000\n",
         "Bad code in main at offset 16: Pop :: Execution Error - Instruction malformed"},
        // Each dup doubles the stack: a few words of code would need far
        // more stack entries than an entry of their size can hold.
        {"a stack that outgrows the entry's size",
         "push.i.i 1\n conv.i.v\n dup.v 0\n dup.v 1\n dup.v 3\n dup.v 7\n dup.v 15\n dup.v 31\n dup.v 63\n"
         " dup.v 127\n dup.v 255\n dup.v 255\n dup.v 255\n dup.v 255\n dup.v 255\n dup.v 255\n dup.v 255\n",
         "Bad code in main at offset 52: the stack grows beyond what an entry of this size can hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = std::string(".entry main locals=1\n call.i count 0\n popz.v\n ") + c.body;
        Load(source.c_str());
        g_calls = 0;
        // Must be in place before Run: a refusal is reported as a fatal error, and the guard swaps
        // the end of the process for one that returns, so the checks below are reached.
        ErrorGuard errors;
        ScriptValue result = Run("main");
        EXPECT_EQ(errors.Take(), c.message);
        EXPECT_EQ(g_calls, 0);
        EXPECT_EQ(result.Kind(), KIND_UNSET);
        Script_FreeAll();
    }
}

TEST_F(VMTest, AnEntryOfRepeatedDuplicatesIsRefusedEarly)
{
    // 400 KB of duplicates of 256 entries once took seconds and most of a
    // gigabyte of stack shapes (2 MB overflowed the depth count).
    std::string source = ".entry main\n push.i.i 1\n conv.i.v\n";
    // dup.v 0, 1, 3 and so on up to 255: nine doublings turn the one value into 512.
    for (int i = 0; i <= 8; ++i)
        source += " dup.v " + std::to_string((1 << i) - 1) + "\n";
    // Each of these would add 256 more values, 25.6 million in all.
    for (int i = 0; i < 100000; ++i)
        source += " dup.v 255\n";
    Load(source.c_str());
    CCode* code = Entry("main");
    // Prepared directly and not run, so the refusal comes back as false with its text in the
    // buffer, and no ErrorGuard is needed.
    EXPECT_FALSE(VMBuffer_Prepare(code->buffer, code->name));
    EXPECT_NE(std::string(code->buffer->refusal).find("the stack grows beyond what an entry of this size can hold"),
              std::string::npos)
        << code->buffer->refusal;
}

// Preparing main does not look into broken: main starts, its first count runs, and the refusal
// comes when the call reaches broken. The offset counts from the start of the loaded code, not of
// the entry: main takes 8 + 4 + 8 + 8 + 4 + 4 = 36 bytes, so broken begins at 36.
TEST_F(VMTest, ACallOfARefusedScriptReportsItAndCallsNothing)
{
    Builtin("count", Count);
    Load(R"(
.entry main
    call.i count 0
    popz.v
    call.i broken 0
    call.i count 0
    popz.v
    ret.v
.entry broken
    popz.v
)");
    g_calls = 0;
    ErrorGuard errors;
    ScriptValue result = Run("main");
    EXPECT_EQ(errors.Take(), "Bad code in broken at offset 36: stack underflow taking the entry to discard");
    // The error ends main too, so the count after the failed call is not reached.
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(result.Kind(), KIND_UNSET);
}

TEST_F(VMTest, PreparationRecordsTheDeepestStack)
{
    const struct {
        const char* name;
        const char* body;
        int32_t depth;
    } cases[] = {
        {"nothing pushed", "exit.i\n", 0},
        {"entries of each size", "push.i.i 1\n push.d 1.5\n push.i.i 2\n conv.i.v\n popz.v\n popz.d\n popz.i\n", 28},
        {"a with record", "push.i.i -1\n pushenv end\nbody:\n push.i.i 1\n popz.i\nend:\n popenv body\n", 44},
        {"the deeper of two branches",
         "push.b true\n bf other\n push.d 1\n popz.d\n b end\nother:\n push.i.i 1\n conv.i.v\n popz.v\nend:\n", 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Load((std::string(".entry main\n ") + c.body).c_str());
        CCode* code = Entry("main");
        ASSERT_TRUE(VMBuffer_Prepare(code->buffer, code->name)) << code->buffer->refusal;
        EXPECT_EQ(code->buffer->maxDepth, c.depth);
        Script_FreeAll();
    }
}

}  // namespace
