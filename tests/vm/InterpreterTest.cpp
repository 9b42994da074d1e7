// The interpreter core: what a run and a script call return, the stack
// blocks of nested runs, stack growth at script calls, the message pump of
// long loops, and script_execute by id.
#include <gtest/gtest.h>

#include <vector>

#include "ErrorTestSupport.h"
#include "InterpreterTestSupport.h"
#include "vm/BuiltinFunction.h"
#include "vm/DebugLink.h"
#include "vm/EventContext.h"
#include "vm/VMInterpreter.h"
#include "vm/RuntimeError.h"
#include "vm/VmServices.h"

namespace {

// Loads small assembly programs, runs them and checks both the returned value and what the
// interpreter leaves behind. Built-ins and service callbacks registered by the tests act as
// probes: they run in the middle of a program and copy frame, stack or argument state into
// globals, which the test reads once the run has ended. Because those globals, the branch counter
// and the service hooks outlive a run, tests set them before running. The error tests also attach
// line tables and an event context, so that the whole report can be compared.
struct ResultCase {
    const char* name;
    const char* source;
    uint32_t kind;
    double real;       // number, bool
    const char* text;  // string
};

TEST_F(VMTest, WhatARunAndAScriptCallReturn)
{
    const ResultCase cases[] = {
        {"a script running off its end returns the number 0",
         ".entry main\n call.i quiet 0\n ret.v\n.entry quiet\n push.i.i 5\n", KIND_NUMBER, 0, nullptr},
        {"a script that exits returns the number 0",
         ".entry main\n call.i leave 0\n ret.v\n.entry leave\n push.s \"kept\"\n exit.i\n", KIND_NUMBER, 0, nullptr},
        {"ret.i from a script gives a whole number",
         ".entry main\n call.i seven 0\n ret.v\n.entry seven\n push.i.i 7\n ret.i\n", KIND_NUMBER, 7, nullptr},
        {"ret.d from a script", ".entry main\n call.i half 0\n ret.v\n.entry half\n push.d 2.5\n ret.d\n", KIND_NUMBER,
         2.5, nullptr},
        {"ret.l from a script", ".entry main\n call.i big 0\n ret.v\n.entry big\n push.l 5000000000\n ret.l\n",
         KIND_NUMBER, 5000000000.0, nullptr},
        {"ret.b from a script", ".entry main\n call.i yes 0\n ret.v\n.entry yes\n push.b true\n ret.b\n", KIND_BOOL, 1,
         nullptr},
        {"ret.s from a script hands its string over",
         ".entry main\n call.i word 0\n ret.v\n.entry word\n push.i.i 1\n push.s \"abc\"\n ret.s\n", KIND_STRING, 0,
         "abc"},
        {"ret.e returns undefined", ".entry main\n call.i nothing 0\n ret.v\n.entry nothing\n ret.e\n", KIND_UNDEFINED,
         0, nullptr},
        {"a run falling off its end leaves its top entry as the result", ".entry main\n push.i.i 9\n push.i.i 5\n",
         KIND_NUMBER, 5, nullptr},
        {"a run ending with a typed ret converts the entry", ".entry main\n push.s \"top\"\n ret.s\n", KIND_STRING, 0,
         "top"},
        {"an exit with an empty stack leaves the result untouched", ".entry main\n exit.i\n", KIND_UNSET, 0, nullptr},
    };
    // Each case loads its own program and frees it again, so a string left behind by one case is
    // not blamed on the next.
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.source);
        ScriptValue result = Run("main");
        EXPECT_EQ(result.Kind(), c.kind);
        if (c.text != nullptr) {
            EXPECT_STREQ(StringValueText(&result), c.text);
        } else if (c.kind == KIND_NUMBER || c.kind == KIND_BOOL) {
            EXPECT_EQ(result.real, c.real);
        }
        ReleaseValue(&result);
        Script_FreeAll();
        // The result was released above, so a live string here would be one the run failed to
        // drop, such as the "kept" that the exiting script leaves on its stack.
        EXPECT_EQ(StringHandle_LiveCount(), 0);
    }
}

// Thirty-two runs, each started by a built-in of the run before.
CCode* g_nestCode = nullptr;
int g_nestDepth = 0;
int g_deepestInUse = 0;
int g_deepestPooled = 0;

// Calls 1 to 31 each start another run and return without measuring. Call 32 starts none and takes
// the counts while all 32 runs are still active, the test's own run being the first.
void NestBuiltin(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    if (++g_nestDepth < 32) {
        RunCode(g_nestCode, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
        return;
    }
    g_deepestInUse = VM_StackPool.InUseCount();
    // Blocks in use plus free blocks give all the pool has carved out: 32 + 30 = 62 at the deepest
    // point.
    g_deepestPooled = VM_StackPool.InUseCount() + VM_StackPool.FreeCount();
}

TEST_F(VMTest, ThirtyTwoNestedRunsTakeASecondStackPage)
{
    Builtin("nest", NestBuiltin);
    Load(".entry main\n call.i nest 0\n popz.v\n");
    g_nestCode = Entry("main");
    RunCode(g_nestCode, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(g_nestDepth, 32);
    EXPECT_EQ(g_deepestInUse, 32);
    // A page yields 31 blocks: the 32nd came from a second page.
    EXPECT_EQ(g_deepestPooled, 62);
    // Every nested run has to hand its block back as it unwinds, and the outermost one must also
    // clear the current frame.
    EXPECT_EQ(VM_StackPool.InUseCount(), 0);
    EXPECT_EQ(VM_CurrentFrame, nullptr);
}

int32_t g_deepestStackSize = 0;
// The names on the script call stack when note_stack ran, newest first.
std::vector<std::string> g_callStackNames;

// Runs at the bottom of the recursion, where the stack is largest. It copies the names into
// strings because the call-stack entries are gone by the time the test looks at them.
// VM_CurrentFrame is read unchecked, so this may only be called from running code.
void NoteStack(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    g_deepestStackSize = VM_CurrentFrame->stackSize;
    g_callStackNames.clear();
    for (const CallStackFrame* entry = CallStackTop; entry != nullptr; entry = entry->previous)
        g_callStackNames.push_back(entry->name);
}

TEST_F(VMTest, DeepScriptCallsGrowTheStackAndKeepTheCallersArguments)
{
    Builtin("note_stack", NoteStack);
    // deep(n) = n + deep(n - 1), reading its argument again after the call
    // returned from a stack that has moved meanwhile.
    Load(R"(
.entry main
    push.i 600
    conv.i.v
    call.i deep 1
    ret.v
.entry deep args=1
    push.v arg.#0
    push.i.i 0
    conv.i.v
    set.v.v gt
    bf bottom
    push.v arg.#0
    push.i.i -1
    conv.i.v
    add.v.v
    call.i deep 1
    push.v arg.#0
    add.v.v
    ret.v
bottom:
    call.i note_stack 0
    popz.v
    push.i.i 0
    conv.i.v
    ret.v
)");
    ScriptValue result = Run("main");
    EXPECT_EQ(result.Kind(), KIND_NUMBER);
    // deep(600) adds 600, 599 and so on down to 0, which makes 180300. Each level adds its
    // argument after the inner call returns, so an argument pointer left aimed at the old stack
    // block could spoil the sum.
    EXPECT_EQ(result.real, 600.0 * 601.0 / 2.0);
    EXPECT_GT(g_deepestStackSize, VM_STACK_BLOCK_SIZE);
    // The stack grows in whole steps of VM_STACK_GROWTH on top of the first block, so the excess
    // must divide evenly.
    EXPECT_EQ((g_deepestStackSize - VM_STACK_BLOCK_SIZE) % VM_STACK_GROWTH, 0);
    // The script calls' call-stack entries moved with the stack: the chain
    // read after the growth holds the built-in, 601 calls of deep and main.
    ASSERT_EQ(g_callStackNames.size(), 603u);
    EXPECT_EQ(g_callStackNames.front(), "note_stack");
    EXPECT_EQ(g_callStackNames[1], "deep");
    EXPECT_EQ(g_callStackNames[601], "deep");
    // Index 0 is the built-in, 1 to 601 are deep(0) up to deep(600), and 602 is main.
    EXPECT_EQ(g_callStackNames.back(), "main");
    // The grown block was a plain block, freed at the end; the pool has its
    // first block back.
    EXPECT_EQ(VM_StackPool.InUseCount(), 0);
}

int g_pumps = 0;

void CountPump()
{
    ++g_pumps;
}

TEST_F(VMTest, TheMessagePumpRunsAtEvery4096thBranch)
{
    // One bt per iteration; the last one falls through.
    Load(R"(
.entry spin locals=1
    push.i.i 0
    pop.v.i local.i
loop:
    push.v local.i
    push.i.i 1
    conv.i.v
    add.v.v
    pop.v.v local.i
    push.v local.i
    push.v arg.#0
    set.v.v lt
    bt loop
)");
    g_VmServices.processMessages = CountPump;
    // The loop runs once per requested branch, and its final bt counts although it falls through.
    // So 4095 stays just short of the first pump, 4096 reaches it, and 8191 and 8192 do the same
    // for the second.
    const struct {
        int branches;
        int pumps;
    } cases[] = {{4095, 0}, {4096, 1}, {8191, 1}, {8192, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.branches);
        // The counter carries on from run to run, so without this reset the second case would
        // start at 4095 and pump at the wrong branch.
        VM_BranchCount = 0;
        g_pumps = 0;
        ScriptValue result = Run("spin", {Number(c.branches)});
        ReleaseValue(&result);
        EXPECT_EQ(g_pumps, c.pumps);
        EXPECT_EQ(VM_BranchCount, static_cast<uint32_t>(c.branches));
    }
}

// The running code's name as the frame gives it to each pump.
std::vector<std::string> g_pumpFrameNames;

// Copies the name at the moment of the pump, since the frame changes again when the script
// returns.
void NotePumpFrame()
{
    g_pumpFrameNames.push_back(VM_CurrentFrame->name);
}

TEST_F(VMTest, ThePumpSeesTheFrameOfTheScriptThatBranched)
{
    // main calls spin twice; spin's loop takes 4096 branches, so the pump
    // runs once inside each call, after main's first call has returned too.
    Load(R"(
.entry main
    push.i 4096
    conv.i.v
    call.i spin 1
    popz.v
    push.i 4096
    conv.i.v
    call.i spin 1
    ret.v
.entry spin locals=1
    push.i.i 0
    pop.v.i local.i
loop:
    push.v local.i
    push.i.i 1
    conv.i.v
    add.v.v
    pop.v.v local.i
    push.v local.i
    push.v arg.#0
    set.v.v lt
    bt loop
    push.v local.i
    ret.v
)");
    g_VmServices.processMessages = NotePumpFrame;
    g_pumpFrameNames.clear();
    // Starting from 0 puts the pumps at branches 4096 and 8192, the last branch of each call to
    // spin.
    VM_BranchCount = 0;
    ScriptValue result = Run("main");
    EXPECT_EQ(result.real, 4096);
    // A frame still naming main, either on entry to a script or after the first call returned,
    // would show up here as a different name.
    EXPECT_EQ(g_pumpFrameNames, (std::vector<std::string>{"spin", "spin"}));
    EXPECT_EQ(VM_BranchCount, 2u * 4096u);
    // A default-constructed VmServices supplies the standard callback, so later tests do not call
    // the probe.
    g_VmServices.processMessages = VmServices().processMessages;
}

int32_t g_seenArgCount = -1;

// Called with no arguments of its own, yet it sees the count of the script that called it, which
// is the number the test wants.
void NoteArgs(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    g_seenArgCount = VM_CurrentArgCount;
}

// Arguments are pushed last first, so the 3 on top is the first argument and picks the script,
// while "x" is passed on. Scripts are numbered from 0 in load order: main, one, two, three. The
// two decoys return another text, so an index that is off by one or two is noticed.
TEST_F(VMTest, ScriptExecuteByIdCallsTheScriptOfItsFirstArgument)
{
    Builtin("note_args", NoteArgs);
    Load(R"(
.entry main
    push.s "x"
    conv.s.v
    push.i.i 3
    conv.i.v
    call.i 499999 2
    ret.v
.entry one
    push.s "wrong script"
    ret.s
.entry two
    push.s "wrong script"
    ret.s
.entry three args=1
    call.i note_args 0
    popz.v
    push.v arg.#0
    ret.v
)");
    ScriptValue result = Run("main");
    EXPECT_STREQ(StringValueText(&result), "x");
    // Two arguments went into the call, but the id is taken off, so the script sees one.
    EXPECT_EQ(g_seenArgCount, 1);
    ReleaseValue(&result);
}

TEST_F(VMTest, ACallOfANonExistentScriptReports)
{
    Load(".entry main\n call.i 100050 0\n ret.v\n");
    ErrorGuard errors;
    ScriptValue result = Run("main");
    EXPECT_EQ(errors.Take(), "call to non-existent script\n");
    // The failed call supplies no value, so the result must remain unset and not turn into a
    // number 0.
    EXPECT_EQ(result.Kind(), KIND_UNSET);
}

}  // namespace

namespace {

// Fails on every call whatever it is given, so the tests control where the error arises only by
// where they place the call.
void FailingBuiltin(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    ReportError("%s argument %d incorrect type", "ds_list_add", 1);
}

const char* EventName(int kind, int subtype)
{
    return kind == 0 && subtype == 0 ? "Create Event" : "Other Event";
}

TEST_F(VMTest, AnErrorInABuiltinCalledFromAScriptCalledFromAnEvent)
{
    Builtin("ds_list_add", FailingBuiltin);
    Load(R"(
.entry vtl_Object_obj_player_Create_0
    push.i.i 1
    popz.i
    call.i vtl_Script_scr_hurt 0
    popz.v
.entry vtl_Script_scr_hurt
    push.i.i 2
    popz.i
    call.i ds_list_add 0
    popz.v
)");
    // Each entry's second statement (the call) is on its source's second
    // line.
    const char* eventSource = "var a = 1;\nscr_hurt();\n";
    const char* scriptSource = "var b = 2;\nds_list_add();\n";
    CCode* event = Entry("vtl_Object_obj_player_Create_0");
    CCode* script = Entry("vtl_Script_scr_hurt");
    const LineTableEntry eventLines[] = {{0, 0}, {8, 11}};
    // The script is loaded behind the event, so its offsets begin at startOffset and not at 0 as
    // the event's do.
    const LineTableEntry scriptLines[] = {{static_cast<uint32_t>(script->startOffset), 0},
                                          {static_cast<uint32_t>(script->startOffset) + 8, 11}};
    event->SetDebugInfo(eventLines, sizeof eventLines, eventSource);
    script->SetDebugInfo(scriptLines, sizeof scriptLines, scriptSource);
    g_VmServices.eventName = EventName;
    MakeObject(3, "obj_player");
    // The 3 is the index of the object made just above, from which the report gets the name
    // obj_player.
    CurrentEventContext = {0, 3, 0, nullptr, false};

    ErrorGuard errors;
    ScriptValue result;
    Code_Execute(nullptr, nullptr, event, &result, 0);
    const std::string hashes(92, '#');
    const std::string dashes(92, '-');
    // The upper part names the innermost code with a source line, here the script, and not the
    // built-in that failed. The list below the dashes runs from the newest call to the oldest, and
    // the built-in has no line number there.
    EXPECT_EQ(errors.Report(), hashes +
                                   "\n"
                                   "FATAL ERROR in\n"
                                   "action number 1\n"
                                   "of Create Event\n"
                                   "for object obj_player:\n"
                                   "\n"
                                   "\n"
                                   "ds_list_add argument 1 incorrect type\n"
                                   " at vtl_Script_scr_hurt (line 2) - ds_list_add();\n" +
                                   hashes + "\n" + dashes + "\n" +
                                   "called from - ds_list_add\n"
                                   "called from - vtl_Script_scr_hurt (line 2)\n"
                                   "called from - vtl_Object_obj_player_Create_0 (line 2)\n");
    EXPECT_EQ(CallStackTop, nullptr) << "the run takes its entries off the call stack";
    // The event callback and context are globals, so both go back to their defaults before another
    // test reports an error.
    g_VmServices.eventName = VmServices().eventName;
    CurrentEventContext = {};
}

// Once scr_seven has returned, the caller must be the current code again. Were its entry still on
// the call stack, the report would list it and look up the line in the wrong code.
TEST_F(VMTest, AnErrorAfterAScriptCallReturnedNamesTheCaller)
{
    Builtin("ds_list_add", FailingBuiltin);
    Load(R"(
.entry vtl_Object_obj_player_Create_0
    call.i vtl_Script_scr_seven 0
    popz.v
    call.i ds_list_add 0
    popz.v
.entry vtl_Script_scr_seven
    push.i.i 7
    conv.i.v
    ret.v
)");
    // The second call (offset 12) is on the source's second line; an
    // event's code names its action by the number its name ends with.
    const char* eventSource = "scr_seven();\nds_list_add();\n";
    CCode* event = Entry("vtl_Object_obj_player_Create_0");
    // The call and the popz before the second call take 12 bytes, and "scr_seven();" with its
    // newline takes 13 characters.
    const LineTableEntry eventLines[] = {{0, 0}, {12, 13}};
    event->SetDebugInfo(eventLines, sizeof eventLines, eventSource);
    g_VmServices.eventName = EventName;
    MakeObject(3, "obj_player");
    CurrentEventContext = {0, 3, 0, nullptr, false};

    ErrorGuard errors;
    ScriptValue result;
    Code_Execute(nullptr, nullptr, event, &result, 0);
    const std::string hashes(92, '#');
    const std::string dashes(92, '-');
    EXPECT_EQ(errors.Report(), hashes +
                                   "\n"
                                   "FATAL ERROR in\n"
                                   "action number 0\n"
                                   "of Create Event\n"
                                   "for object obj_player:\n"
                                   "\n"
                                   "\n"
                                   "ds_list_add argument 1 incorrect type\n"
                                   " at vtl_Object_obj_player_Create_0 (line 2) - ds_list_add();\n" +
                                   hashes + "\n" + dashes + "\n" +
                                   "called from - ds_list_add\n"
                                   "called from - vtl_Object_obj_player_Create_0 (line 2)\n");
    EXPECT_EQ(CallStackTop, nullptr);
    g_VmServices.eventName = VmServices().eventName;
    CurrentEventContext = {};
}

}  // namespace

namespace {

int g_waits = 0;

// Returns at once where a real wait would block, so a paused run carries on and the test can count
// the breaks.
void CountWait()
{
    ++g_waits;
}

TEST_F(VMTest, WithADebuggerServerTheCheckedLoopRunsTheSameCode)
{
    Load(R"(
.entry main
    push.i 40
    conv.i.v
    call.i twice 1
    ret.v
.entry twice args=1
    push.v arg.#0
    push.v arg.#0
    add.v.v
    ret.v
)");
    int server = 0;
    // The address of an int only makes the pointer non-null, which selects the checked loop. There
    // is no server object behind it, so the run must not reach through it.
    DebugServer = reinterpret_cast<CDebugServer*>(&server);
    DebugLink.waitWhilePaused = CountWait;
    const struct {
        const char* name;
        bool pause;
        int waits;
    } cases[] = {
        {"running freely", false, 0},
        {"a pause request breaks once and the instruction still runs", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_waits = 0;
        DebugStepState.pauseRequested = c.pause;
        ScriptValue result = Run("main");
        // 40 + 40 is 80 in both cases; an instruction lost or run twice at the pause would disturb
        // the sum.
        EXPECT_EQ(result.real, 80);
        EXPECT_EQ(g_waits, c.waits);
        // The run has to clear the request itself when it breaks, or it would wait again at the
        // next instruction.
        EXPECT_FALSE(DebugStepState.pauseRequested);
    }
    // The pointer refers to a local variable, so it must be cleared before the test returns.
    DebugServer = nullptr;
    DebugLink = DebugLinkRoutines();
}

}  // namespace
