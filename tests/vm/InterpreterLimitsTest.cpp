// The interpreter's switches and limits: "-trace" names every run and script
// call on the debug console, "-vmtrace" lists the code a run is about to run,
// "-oldexec" makes Code_Execute run nothing, as a fatal error's stop of the
// game's code does (whose unwind leaves no frame of the code it stopped),
// and recursion that would exhaust the value stack or the native stack ends
// the process with exit code 1 and "Stack overflow detected - <code>"
// instead of a crash.
#include "InterpreterTestSupport.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "ConsoleTestSupport.h"
#include "vm/BuiltinFunction.h"
#include "vm/CallStack.h"
#include "vm/GCTesting.h"
#include "vm/GameEnd.h"
#include "vm/MemoryManager.h"
#include "vm/RunnerState.h"
#include "vm/VmServices.h"

namespace {

class InterpreterLimits : public VMTest {
protected:
    void TearDown() override
    {
        VM_TraceScripts = false;
        VM_TraceCode = false;
        Code_OldExecution = false;
        GameCodeStopped = false;
        Headless = false;
        g_VmServices.stackOverflowNotice = VmServices().stackOverflowNotice;
        DebugConsole = m_savedDebug;
        VMTest::TearDown();
    }

    // The debug console's lines from now on.
    void Capture() { DebugConsole = &m_debug; }

    CaptureConsole m_debug;
    tagIConsole* m_savedDebug = DebugConsole;
};

const char* const kCalls = R"(
.entry outer
    call.i inner 0
    ret.v
.entry inner
    push.d 7
    conv.d.v
    ret.v
)";

TEST_F(InterpreterLimits, TraceNamesEachRunAndScriptCall)
{
    Load(kCalls);
    Capture();
    ScriptValue result = Run("outer");
    EXPECT_EQ(result.real, 7.0);
    EXPECT_EQ(m_debug.text, "");

    VM_TraceScripts = true;
    result = Run("outer");
    EXPECT_EQ(result.real, 7.0);
    EXPECT_EQ(m_debug.text, "script = outer\nscript call = inner\n");
}

TEST_F(InterpreterLimits, VMTraceListsTheCodeBeforeItRuns)
{
    Load(kCalls);
    Capture();
    VM_TraceCode = true;
    ScriptValue result = Run("inner");
    EXPECT_EQ(result.real, 7.0);
    EXPECT_NE(m_debug.text.find("push.d    7.000000"), std::string::npos) << m_debug.text;
    EXPECT_NE(m_debug.text.find("ret.v"), std::string::npos) << m_debug.text;
}

TEST_F(InterpreterLimits, OldExecutionRunsNothingAndLeavesTheResult)
{
    Load(kCalls);
    Code_OldExecution = true;
    ScriptValue result = Number(-1);
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, Entry("outer"), &result, 0));
    EXPECT_EQ(result.real, -1.0);
    Code_OldExecution = false;
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, Entry("outer"), &result, 0));
    EXPECT_EQ(result.real, 7.0);
}

TEST_F(InterpreterLimits, CodeAFatalErrorStoppedRunsNoMore)
{
    Load(kCalls);
    GameCodeStopped = true;
    ScriptValue result = Number(-1);
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, Entry("outer"), &result, 0));
    EXPECT_EQ(result.real, -1.0);
    RunCode(Entry("outer"), nullptr, nullptr, &result, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(result.real, -1.0);
    // A script runs nothing either, and its arguments are consumed all the
    // same.
    ScriptValue argument = Text("an argument");
    ScriptArguments arguments{1, &argument};
    EXPECT_TRUE(Script_Execute(m_scriptBase, nullptr, nullptr, &result, &arguments));
    EXPECT_EQ(result.real, -1.0);
    EXPECT_EQ(argument.Kind(), KIND_UNDEFINED);
    GameCodeStopped = false;
    EXPECT_TRUE(Script_Execute(m_scriptBase, nullptr, nullptr, &result, nullptr));
    EXPECT_EQ(result.real, 7.0);
}

// The fatal end's unwind, as the program's end throws it past the frames
// of the code that failed.
struct Unwound {};

// What the interpreter's pointers were inside the failing built-in: the
// call stack's top frame is read there, for the unwind takes it away.
std::string s_stackNameInside;
const BuiltinFunction* s_builtinInside = nullptr;
int32_t s_argCountInside = -1;

void F_FailsFatally(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    s_stackNameInside = CallStackTop != nullptr && CallStackTop->name != nullptr ? CallStackTop->name : "";
    s_builtinInside = VM_CurrentBuiltin;
    s_argCountInside = VM_CurrentArgCount;
    GameEnd_Fatal(1);
}

TEST_F(InterpreterLimits, AFatalErrorsUnwindLeavesNoFrameToRead)
{
    BuiltinFunction_Register("fails_fatally", F_FailsFatally, 0, 0);
    Load(R"(
.entry outer
    push.d 5
    conv.d.v
    call.i inner 1
    ret.v
.entry inner
    call.i fails_fatally 0
    ret.v
)");
    g_VmServices.endProcess = [](int) { throw Unwound(); };
    // The built-in's call pushes a root; a root the test pushed before the
    // run stays below it.
    GC_SetEnabled(true);
    GC_PushRoot(nullptr);
    const int32_t rootDepth = GC_RootDepth();
    ScriptValue arguments[1] = {Number(1)};
    bool unwound = false;
    try {
        RunCode(Entry("outer"), nullptr, nullptr, nullptr, nullptr, 1, arguments, nullptr);
    } catch (const Unwound&) {
        unwound = true;
    }
    g_VmServices.endProcess = VmServices().endProcess;
    EXPECT_EQ(GC_RootDepth(), rootDepth) << "the unwind left the run's roots pushed";
    GC_PopRoot();
    GC_SetEnabled(false);
    ASSERT_TRUE(unwound);
    // Inside, the built-in, the script and the run were on the call stack
    // with their arguments; after the unwind nothing points into their
    // frames.
    EXPECT_EQ(s_stackNameInside, "fails_fatally");
    EXPECT_NE(s_builtinInside, nullptr);
    EXPECT_EQ(s_argCountInside, 1);
    EXPECT_EQ(CallStackTop, nullptr);
    EXPECT_EQ(VM_CurrentFrame, nullptr);
    EXPECT_EQ(VM_CurrentArgs, nullptr);
    EXPECT_EQ(VM_CurrentArgCount, 0);
    EXPECT_EQ(VM_CurrentBuiltin, nullptr);
    // The interpreter runs the next code as on a fresh start.
    Load(kCalls);
    EXPECT_EQ(Run("outer").real, 7.0);
}

// A compiled script's routine that fails fatally.
void FailingScriptRoutine(CInstance*, CInstance*, ScriptValue*, int, ScriptValue**)
{
    GameEnd_Fatal(1);
}

TEST_F(InterpreterLimits, AFatalErrorInACompiledScriptLeavesNoBlockOfItsArgumentPointers)
{
    static const CompiledCodeEntry kFailing{"failing", nullptr, FailingScriptRoutine};
    auto* script = new CScript("failing");
    script->compiled = &kFailing;
    const int32_t index = Script_Add(script);
    g_VmServices.endProcess = [](int) { throw Unwound(); };
    // 16 pointers fit in the call's own room; more take a heap block.
    for (const int32_t count : {16, 17, 200}) {
        SCOPED_TRACE(count);
        std::vector<ScriptValue> values(static_cast<size_t>(count), Number(1));
        ScriptArguments arguments{count, values.data()};
        ScriptValue result = Number(0);
        const uint64_t heapBefore = MemoryManager_HeapBytesInUse();
        EXPECT_THROW(Script_Execute(index, nullptr, nullptr, &result, &arguments), Unwound);
        EXPECT_EQ(MemoryManager_HeapBytesInUse(), heapBefore);
    }
    g_VmServices.endProcess = VmServices().endProcess;
}

// A script that calls itself for ever: its calls stay inside one run and
// grow the value stack.
const char* const kScriptRecursion = R"(
.entry recurse
    call.i recurse 0
    ret.v
)";

// A built-in that runs code, called by that code: each call is a nested run
// one level deeper on the native stack.
CCode* s_nested = nullptr;

void RunNested(ScriptValue* result, CInstance* self, CInstance* other, int, ScriptValue*)
{
    RunCode(s_nested, self, other, result, nullptr, 0, nullptr, nullptr);
}

const char* const kNestedRuns = R"(
.entry nest
    call.i run_nested 0
    ret.v
)";

void StackOverflowNotice(const char* name)
{
    fprintf(stderr, "notice: %s\n", name);
}

TEST_F(InterpreterLimits, StackOverflowEndsTheProcessWithItsReport)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    Load(kScriptRecursion);
    // The report goes to the release console (standard output): the death
    // test reads standard error.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            Headless = true;
            Run("recurse");
        },
        testing::ExitedWithCode(1), "Stack overflow detected - recurse");
    EXPECT_EXIT(
        {
            g_VmServices.stackOverflowNotice = StackOverflowNotice;
            Run("recurse");
        },
        testing::ExitedWithCode(1), "notice: recurse");
}

TEST_F(InterpreterLimits, NestedRunsStopBeforeTheNativeStackRunsOut)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    Builtin("run_nested", RunNested);
    Load(kNestedRuns);
    s_nested = Entry("nest");
    EXPECT_EXIT(
        {
            dup2(2, 1);
            Headless = true;
            Run("nest");
        },
        testing::ExitedWithCode(1), "Stack overflow detected - nest");
}

}  // namespace
