// Debug and variable built-ins: debug messages in pieces that each fit the
// console, the debug commands matched by their prefixes, and variables read,
// written, tested and listed by name on the global object and on instances,
// with built-in variables of the instance run kept apart from the global run.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "console/Console.h"
#include "ds/BuiltinCallSupport.h"
#include "ds/DsTables.h"
#include "ds/MiscFunctions.h"
#include "ds/DateFunctions.h"
#include "vm/GC.h"
#include "vm/GCTesting.h"
#include "vm/InstanceRecord.h"
#include "vm/InterpreterTestSupport.h"
#include "vm/RunnerState.h"
#include "vm/Stack.h"
#include "vm/VmServices.h"

namespace {

// Keeps every output call as one piece.
class RecordingConsole : public tagIConsole {
public:
    // The format attribute counts the implicit this pointer as argument 1, so the format string is
    // 2 and the variadic arguments start at 3.
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        char* text = nullptr;
        // On failure vasprintf returns a negative number and leaves text without a usable value,
        // so both the copy and the free stay inside this branch.
        if (vasprintf(&text, format, args) >= 0) {
            pieces.emplace_back(text);
            free(text);
        }
        va_end(args);
    }
    std::vector<std::string> pieces;
};

// Backing store of the room_speed built-in. SetUp puts it back to 30, so a test that writes it
// does not affect the next one.
double g_speed = 30;

// Answers 12 when it is handed an instance and -1 when it is not, so an expected 12 also proves
// that the lookup passed the instance on.
bool GetX(CInstance* instance, int32_t, ScriptValue* out)
{
    // The result slot may still own an earlier value, which has to be let go before its fields are
    // overwritten.
    ReleaseValue(out);
    out->real = instance != nullptr ? 12 : -1;
    out->flags = 0;
    out->kind = KIND_NUMBER;
    return true;
}

// Accepts the write and drops it, so x goes on reading 12.
bool SetX(CInstance*, int32_t, const ScriptValue*)
{
    return true;
}

bool GetSpeed(CInstance*, int32_t, ScriptValue* out)
{
    ReleaseValue(out);
    out->real = g_speed;
    out->flags = 0;
    out->kind = KIND_NUMBER;
    return true;
}

// Takes the real field without looking at the kind, so tests must write numbers to room_speed.
bool SetSpeed(CInstance*, int32_t, const ScriptValue* value)
{
    g_speed = value->real;
    return true;
}

// Fixture that registers the built-ins under test and swaps ReleaseConsole for a recorder, so
// tests can compare exact output pieces. The tests that change other process-wide state put it
// back themselves.
class MiscBuiltins : public VMTest {
protected:
    void SetUp() override
    {
        VMTest::SetUp();
        MiscFunctions_RegisterDebug();
        MiscFunctions_Register();
        DateFunctions_Register();
        // The instance run, then the global run from argument_relative on.
        RegisterBuiltinVariable("x", GetX, SetX);
        // The order of registration matters: x comes before this name and room_speed after it.
        // GlobalsByName depends on that split when x reads as undefined through the global
        // functions while room_speed reads 30.
        RegisterBuiltinVariable("argument_relative", GetX, nullptr);
        RegisterBuiltinVariable("room_speed", GetSpeed, SetSpeed);
        g_speed = 30;
        m_saved = ReleaseConsole;
        ReleaseConsole = &m_console;
    }
    void TearDown() override
    {
        // ReleaseConsole points at a member of this fixture, so it must be put back before the
        // fixture is destroyed.
        ReleaseConsole = m_saved;
        VMTest::TearDown();
    }

    RecordingConsole m_console;
    tagIConsole* m_saved = nullptr;
};

TEST_F(MiscBuiltins, DebugMessagesGoOutInPiecesThatFit)
{
    const std::string a1023(1023, 'a');
    struct Case {
        Value value;
        std::vector<std::string> pieces;
    };
    // A text of up to 1024 characters goes out whole, with its line end. A longer one is cut into
    // runs of 1023: 1025 gives 1023 and 2, and 2047 gives 1023, 1023 and 1. So 1024 characters
    // left over after a first cut are cut again, although a whole text of 1024 is not.
    const Case cases[] = {
        {Value("hello"), {"hello\n"}},
        {Value(3), {"3\n"}},
        {Value(0.5), {"0.50\n"}},
        {Value(std::string(1024, 'a')), {std::string(1024, 'a') + "\n"}},
        {Value(std::string(1025, 'a')), {a1023, "aa\n"}},
        {Value(std::string(2046, 'a')), {a1023, a1023 + "\n"}},
        {Value(std::string(2047, 'a')), {a1023, a1023, "a\n"}},
    };
    for (const Case& c : cases) {
        m_console.pieces.clear();
        CallBuiltin("show_debug_message", {c.value});
        EXPECT_EQ(m_console.pieces, c.pieces) << "#" << (&c - cases);
    }
}

TEST_F(MiscBuiltins, DebugCommandsMatchByTheirPrefixes)
{
    m_console.pieces.clear();
    CallBuiltin("debug_event", {"DumpMe"});
    ASSERT_EQ(m_console.pieces.size(), 1u);
    // With a start position of 0, rfind can match only at the beginning, which makes this a test
    // for a prefix.
    EXPECT_EQ(m_console.pieces[0].rfind("Total memory used = ", 0), 0u);

    struct Case {
        const char* text;
        bool ignoreBadRefs;
        bool multithreadGC;
    };
    // The rows run in order and share state: the flags in a row are those expected after its
    // command, on top of what the earlier rows left. SaveGif and the bare VMBadRefs match no
    // switch, so they repeat the flags of the row before.
    const Case cases[] = {
        {"VMBadRefsIgnore", true, true},   {"MultithreadGCOffNow", true, false}, {"SaveGif", true, false},
        {"VMBadRefsCrash!", false, false}, {"MultithreadGCOn", false, true},     {"VMBadRefs", false, true},
    };
    // Both flags start opposite to what the first matching command sets, so a command that did
    // nothing would show.
    VM_IgnoreBadReferences = false;
    GC_SetMultithreaded(true);
    m_console.pieces.clear();
    for (const Case& c : cases) {
        CallBuiltin("debug_event", {c.text});
        EXPECT_EQ(VM_IgnoreBadReferences, c.ignoreBadRefs) << c.text;
        EXPECT_EQ(GC_Multithreaded(), c.multithreadGC) << c.text;
    }
    EXPECT_TRUE(m_console.pieces.empty());
    // These switches are process-wide and the fixture does not restore them.
    VM_IgnoreBadReferences = false;
    GC_SetMultithreaded(true);

    // The code listing of every run follows VMTraceOn and VMTraceOff.
    CallBuiltin("debug_event", {"VMTraceOn"});
    EXPECT_TRUE(VM_TraceCode);
    CallBuiltin("debug_event", {"VMTraceOffForNow"});
    EXPECT_FALSE(VM_TraceCode);
}

TEST_F(MiscBuiltins, TheResourceReportGivesEachKindALineOfItsOwn)
{
    // Lists made elsewhere may still be alive, so the expected count is this baseline plus the one
    // created here.
    const int32_t lists = DsList_LiveCount();
    const int32_t list = DsList_Create();
    RecordingConsole debug;
    // The report goes to DebugConsole and not to the ReleaseConsole the fixture records, so it
    // needs a recorder of its own. That recorder is a local, so the old pointer has to be back
    // before the test returns.
    tagIConsole* const savedDebug = DebugConsole;
    DebugConsole = &debug;
    const VmServices saved = g_VmServices;
    // Fills three counts only. The zeros expected for kinds such as Surfaces and Paths hold only
    // if the struct reaches this callback already cleared.
    g_VmServices.resourceCounts = [](ResourceCounts* counts) {
        counts->sprites = 3;
        counts->rooms = 2;
        counts->particleEmitters = 7;
    };
    CallBuiltin("debug_event", {"ResourceCountsPlease"});
    g_VmServices = saved;
    DebugConsole = savedDebug;
    DsList_Destroy(list);

    auto line = [](const char* label, int32_t count) {
        return std::string(label) + ": " + std::to_string(count) + "\n";
    };
    const std::vector<std::string> expected = {
        "Resource Counts\n",
        line("DS Lists", lists + 1),
        line("DS Maps", DsMap_LiveCount()),
        line("DS Queues", DsQueue_LiveCount()),
        line("DS Grids", DsGrid_LiveCount()),
        line("DS Priority", DsPriority_LiveCount()),
        line("DS Stacks", DsStack_LiveCount()),
        line("MP Grids", 0),
        line("Instances", RoomActiveInstances.count),
        line("Sprites", 3),
        line("Surfaces", 0),
        line("Paths", 0),
        line("Buffers", 0),
        line("Fonts", 0),
        line("Rooms", 2),
        line("Timelines", 0),
        line("Audio Emitters", 0),
        line("Particle Systems", 0),
        line("Particle Types", 0),
        line("Particle Emitters", 7),
    };
    EXPECT_EQ(debug.pieces, expected);
}

TEST_F(MiscBuiltins, TheDebugOverlaySwitchLeavesTheOtherFlags)
{
    // Another flag is set beforehand, so that both switching on and switching off must leave it
    // alone.
    DebugOverlayFlags = DEBUG_OVERLAY_AUDIO;
    CallBuiltin("show_debug_overlay", {1});
    EXPECT_EQ(DebugOverlayFlags, DEBUG_OVERLAY_AUDIO | DEBUG_OVERLAY_SHOWN);
    CallBuiltin("show_debug_overlay", {0});
    EXPECT_EQ(DebugOverlayFlags, DEBUG_OVERLAY_AUDIO);
    DebugOverlayFlags = 0;
}

TEST_F(MiscBuiltins, TheCallStackInnermostFirstThenZero)
{
    // The frames are linked by hand through their first field, from the built-in out to the event,
    // whose link is the old top of the stack. That link is what restores CallStackTop after the
    // call.
    CallStackFrame event = {CallStackTop, "Object_o_ship_Create_0", 3};
    CallStackFrame script = {&event, "scr_fire", 12};
    CallStackFrame builtin = {&script, "debug_get_callstack", -1};
    CallStackTop = &builtin;
    const Value stack = CallBuiltin("debug_get_callstack", {});
    CallStackTop = event.previous;
    ASSERT_EQ(stack.Kind(), KIND_ARRAY);
    // Three frames and the closing zero make four, which also requires that no frame was on the
    // stack before the test. The built-in's line of -1 is left out of its text, while the other
    // frames get a colon and their line.
    ASSERT_EQ(stack.Length(), 4);
    EXPECT_STREQ(StringValueText(&stack.At(0)), "debug_get_callstack");
    EXPECT_STREQ(StringValueText(&stack.At(1)), "scr_fire:12");
    EXPECT_STREQ(StringValueText(&stack.At(2)), "Object_o_ship_Create_0:3");
    EXPECT_EQ(stack.At(3).Kind(), KIND_NUMBER);
    EXPECT_EQ(stack.At(3).real, 0.0);
}

TEST_F(MiscBuiltins, GlobalsByName)
{
    EXPECT_EQ(CallBuiltin("variable_global_exists", {"score"}).Real(), 0);
    EXPECT_EQ(CallBuiltin("variable_global_get", {"score"}).Kind(), KIND_UNDEFINED);
    CallBuiltin("variable_global_set", {"score", "high"});
    EXPECT_EQ(CallBuiltin("variable_global_get", {"score"}).Text(), "high");
    const Value exists = CallBuiltin("variable_global_exists", {"score"});
    EXPECT_EQ(exists.Kind(), KIND_BOOL);
    EXPECT_EQ(exists.Real(), 1);

    // Built-ins: every name exists; only the global run reads and writes.
    EXPECT_EQ(CallBuiltin("variable_global_exists", {"x"}).Real(), 1);
    EXPECT_EQ(CallBuiltin("variable_global_get", {"x"}).Kind(), KIND_UNDEFINED);
    EXPECT_EQ(CallBuiltin("variable_global_get", {"room_speed"}).Real(), 30);
    CallBuiltin("variable_global_set", {"room_speed", 60});
    // The write went through the registered setter and did not create a global of the same name.
    EXPECT_EQ(g_speed, 60);

    const Value names = CallBuiltin("variable_instance_get_names", {-5});
    ASSERT_EQ(names.Kind(), KIND_ARRAY);
    // Here -5 addresses the global object. The list holds score alone, so built-in variables are
    // not listed, not even room_speed after it was written.
    ASSERT_EQ(names.Length(), 1);
    EXPECT_STREQ(StringValueText(&names.At(0)), "score");
}

TEST_F(MiscBuiltins, InstanceVariablesByName)
{
    MakeObject(3, "obj_enemy");
    // Both instances belong to object 3, but only the second is given variables. A lookup by
    // object must therefore go on past an instance that lacks the name.
    CInstance* first = MakeInstance(100010, 3);
    CInstance* second = MakeInstance(100011, 3);

    EXPECT_EQ(CallBuiltin("variable_instance_exists", {3, "hp"}).Real(), 0);
    CallBuiltin("variable_instance_set", {100011, "hp", 7});
    CallBuiltin("variable_instance_set", {100011, "name", "bat"});
    // No instance has this id; the write must be ignored without disturbing the checks below.
    CallBuiltin("variable_instance_set", {100099, "hp", 1});

    struct Case {
        const char* name;
        std::vector<Value> args;
        double expected;
    };
    // 3 is an object index that finds hp on the second instance, -3 searches all instances, and 7
    // matches nothing. The built-in x exists on the first instance although nothing was set there.
    const Case cases[] = {
        {"variable_instance_get", {100011, "hp"}, 7},   {"variable_instance_get", {100011, "x"}, 12},
        {"variable_instance_exists", {3, "hp"}, 1},     {"variable_instance_exists", {100010, "hp"}, 0},
        {"variable_instance_exists", {100010, "x"}, 1}, {"variable_instance_exists", {-3, "name"}, 1},
        {"variable_instance_exists", {7, "hp"}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CallBuiltin(c.name, c.args).Real(), c.expected) << c.name << " #" << (&c - cases);

    // Only instance ids are looked up by the getter.
    EXPECT_EQ(CallBuiltin("variable_instance_get", {3, "hp"}).Kind(), KIND_UNDEFINED);
    EXPECT_EQ(CallBuiltin("variable_instance_get", {100010, "hp"}).Kind(), KIND_UNDEFINED);
    EXPECT_EQ(CallBuiltin("variable_instance_get", {-1, "hp"}).Kind(), KIND_UNDEFINED);
    // Self names the calling instance.
    EXPECT_EQ(CallBuiltin("variable_instance_exists", {-1, "hp"}, second).Real(), 1);
    EXPECT_EQ(CallBuiltin("variable_instance_exists", {-1, "hp"}, first).Real(), 0);

    // A deactivated instance is not searched.
    Instance_Record(second)->m_instanceFlags |= INSTANCE_DEACTIVATED;
    // The second instance is the only holder of hp, so skipping it leaves object 3 without a
    // match.
    EXPECT_EQ(CallBuiltin("variable_instance_exists", {3, "hp"}).Real(), 0);
    Instance_Record(second)->m_instanceFlags = 0;

    const Value names = CallBuiltin("variable_instance_get_names", {100011});
    // In the member map's order, which follows the names' variable ids: those
    // depend on which test named a variable first, so the order is not pinned.
    ASSERT_EQ(names.Length(), 2);
    std::set<std::string> listed = {StringValueText(&names.At(0)), StringValueText(&names.At(1))};
    EXPECT_EQ(listed, (std::set<std::string>{"hp", "name"}));
    // An instance without variables gives an empty array, and an unknown id still gives an array,
    // so a script can take the length without checking the kind.
    const Value none = CallBuiltin("variable_instance_get_names", {100010});
    ASSERT_EQ(none.Kind(), KIND_ARRAY);
    EXPECT_EQ(none.Length(), 0);
    EXPECT_EQ(CallBuiltin("variable_instance_get_names", {123}).Kind(), KIND_ARRAY);
}

}  // namespace
