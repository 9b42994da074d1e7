// Variable access and stack operations: reads that fail and what they
// report, arguments as copies, dup's forms, and the value types pop stores.
#include <gtest/gtest.h>

#include <string>

#include "ErrorTestSupport.h"
#include "InterpreterTestSupport.h"
#include "vm/ScriptArray.h"

namespace {

TEST_F(VMTest, ReadsThatFindNothingReport)
{
    MakeObject(4, "obj_player");
    CInstance* player = MakeInstance(100001, 4);
    const struct {
        const char* name;
        const char* source;
        std::string message;
    } cases[] = {
        {"a local never assigned", ".entry main locals=1\n push.l.v local.count\n ret.v\n",
         "local variable count(100000, -2147483648) not set before reading it."},
        {"a global never assigned", ".entry main\n push.g.v global.score\n ret.v\n",
         "global variable name 'score' index (100000) not set before reading it."},
        {"an instance variable never assigned", ".entry main\n push.v self.hp\n ret.v\n",
         "Variable obj_player.hp(" + std::to_string(InstanceVariable("hp")) +
             ", -2147483648) not set before reading it."},
        {"an argument the call did not pass", ".entry main\n push.v arg.#3\n ret.v\n",
         "argument3 read, but only 1 arguments were passed"},
        // The name lookup knows no scope of an object index.
        {"an object's first instance without the variable", ".entry main\n push.v 4.hp\n ret.v\n",
         "Variable obj_player.<unknown variable>(" + std::to_string(InstanceVariable("hp")) +
             ", -2147483648) not set before reading it."},
        {"an object that does not exist", ".entry main\n push.v 9.hp\n ret.v\n",
         "Unable to find any instance for object index '9' name '<undefined>'"},
        {"noone", ".entry main\n push.v noone.hp\n ret.v\n",
         "Unable to find any instance for object index '-4' name '<undefined>'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.source);
        ErrorGuard errors;
        ScriptValue result = Run("main", {Number(1)}, player);
        EXPECT_EQ(errors.Take(), c.message);
        EXPECT_EQ(result.Kind(), KIND_UNSET);
        Script_FreeAll();
    }
}

TEST_F(VMTest, AnObjectIndexReadsItsFirstActiveInstance)
{
    MakeObject(4, "obj_player");
    CInstance* first = MakeInstance(100001, 4);
    CInstance* second = MakeInstance(100002, 4);
    const int32_t hp = InstanceVariable("hp") - 100000;
    *Instance_Record(first)->SlotRef(hp) = Number(10);
    *Instance_Record(second)->SlotRef(hp) = Number(20);
    Instance_Record(first)->m_instanceFlags = INSTANCE_DEACTIVATED;
    Load(".entry main\n push.v 4.hp\n ret.v\n");
    ScriptValue result = Run("main");
    EXPECT_EQ(result.real, 20);
}

TEST_F(VMTest, AnArgumentIsReadAsACopy)
{
    // The copy in a local changes; the argument keeps its value.
    Load(R"(
.entry main locals=1 args=1
    push.v arg.#0
    pop.v.v local.copy
    push.l.v local.copy
    push.i.i 5
    conv.i.v
    add.v.v
    pop.v.v local.copy
    push.v arg.#0
    ret.v
)");
    ScriptValue result = Run("main", {Number(2)});
    EXPECT_EQ(result.real, 2);
}

TEST_F(VMTest, AnArgumentWrittenByTheScriptReleasesWhatItHeld)
{
    // The script overwrites its argument; the old string goes.
    Load(R"(
.entry main
    push.s "first"
    conv.s.v
    call.i overwrite 1
    ret.v
.entry overwrite args=1
    push.s "second"
    conv.s.v
    pop.v.v arg.#0
    push.v arg.#0
    ret.v
)");
    ScriptValue result = Run("main");
    EXPECT_STREQ(StringValueText(&result), "second");
    ReleaseValue(&result);
}

TEST_F(VMTest, DupCopiesEntriesInTheirOrder)
{
    // 10, 20 and 30 (on top); every entry is added up after the dup.
    const struct {
        const char* dup;
        int adds;
        int sum;
    } cases[] = {
        {"dup.i 0", 3, 90},     // 30 once more
        {"dup.i 1", 4, 110},    // 20 and 30
        {"dup.i at 2", 3, 70},  // word bits 0x8002: the third entry, 10, once
        {"dup.i at 0", 3, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dup);
        std::string source = ".entry main\n push.i.i 10\n push.i.i 20\n push.i.i 30\n " + std::string(c.dup) + "\n";
        for (int i = 0; i < c.adds; ++i)
            source += " add.i.i\n";
        source += " ret.i\n";
        Load(source.c_str());
        ScriptValue result = Run("main");
        EXPECT_EQ(result.real, c.sum);
        Script_FreeAll();
    }
}

TEST_F(VMTest, DupOfValuesAndStringsCountsTheirReferences)
{
    const struct {
        const char* name;
        const char* source;
    } cases[] = {
        {"variable entries", ".entry main\n push.s \"ab\"\n conv.s.v\n dup.v 0\n add.v.v\n ret.v\n"},
        {"string entries", ".entry main\n push.s \"ab\"\n dup.s 0\n add.s.s\n ret.s\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.source);
        ScriptValue result = Run("main");
        EXPECT_STREQ(StringValueText(&result), "abab");
        ReleaseValue(&result);
        Script_FreeAll();
        EXPECT_EQ(StringHandle_LiveCount(), 0);
    }
}

TEST_F(VMTest, DupSwapMovesValuesUnderOthers)
{
    // a, b, c (c on top); "swap 1 2" moves the top value under the next
    // two, leaving b on top, then a, then c.
    Load(R"(
.entry main
    push.s "a"
    conv.s.v
    push.s "b"
    conv.s.v
    push.s "c"
    conv.s.v
    dup.v swap 1 2
    add.v.v
    add.v.v
    ret.v
)");
    ScriptValue result = Run("main");
    // The adds make a + b, then c + ab.
    EXPECT_STREQ(StringValueText(&result), "cab");
    ReleaseValue(&result);
}

TEST_F(VMTest, PopStoresTheTypeItsFormGives)
{
    MakeObject(4, "obj_player");
    CInstance* player = MakeInstance(100001, 4);
    const int32_t slot = InstanceVariable("big") - 100000;
    const struct {
        const char* pop;
        const char* push;
        uint32_t kind;
    } cases[] = {
        {"pop.i.l self.big", "push.l 5000000000", KIND_NUMBER}, {"pop.v.l self.big", "push.l 5000000000", KIND_INT64},
        {"pop.i.i self.big", "push.i 7", KIND_NUMBER},          {"pop.v.b self.big", "push.b true", KIND_BOOL},
        {"pop.i.d self.big", "push.d 1.5", KIND_NUMBER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pop);
        const std::string source = std::string(".entry main\n ") + c.push + "\n " + c.pop + "\n exit.i\n";
        Load(source.c_str());
        Run("main", {}, player);
        const ScriptValue* stored = Instance_Record(player)->SlotRef(slot);
        EXPECT_EQ(stored->Kind(), c.kind);
        if (c.kind == KIND_INT64) {
            EXPECT_EQ(stored->i64, 5000000000);
        }
        Script_FreeAll();
    }
}

TEST_F(VMTest, PopSwapFormMovesTheTopEntryUnderOthers)
{
    // int32 target and index under a value: the value (16 bytes) goes under
    // the two 4-byte entries, so the store finds them on top.
    MakeObject(4, "obj_player");
    CInstance* player = MakeInstance(100001, 4);
    Load(R"(
.entry main
    push.i.i -1
    push.i.i 0
    push.d 4.5
    conv.d.v
    pop.e.v 2 0
    pop.v.v [stack].list[]
    exit.i
)");
    Run("main", {}, player);
    ScriptValue* list = Instance_Record(player)->SlotRef(InstanceVariable("list") - 100000);
    ASSERT_EQ(list->Kind(), KIND_ARRAY);
    EXPECT_EQ(list->arr->rows[0].values[0].real, 4.5);
}

}  // namespace
