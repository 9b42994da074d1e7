// The built-in function registry: registration order and growth, name
// lookup with its shadowing rules, information by index, replacement and the
// release-mode switch.
#include <gtest/gtest.h>

#include <string>

#include "vm/BuiltinFunction.h"
#include "vm/RunnerState.h"
#include "vm/Script.h"

namespace {

// Drives the global table of built-ins through registration, lookup, replacement and release. A
// built-in's id is its position in the table, so the expected ids follow from the order of the
// BuiltinFunction_Register calls on an empty table; scripts and the interpreter's own
// script_execute get ids outside that order. The empty routines serve as addresses to compare.
// Table, scripts and mode switches are global, so the fixture resets them after each test.
void RoutineA(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*) {}
void RoutineB(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*) {}
void RoutineC(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*) {}
void RoutineD(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*) {}

class BuiltinFunctionTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        BuiltinFunction_FreeAll();
        Script_FreeAll();
        BuiltinChecks = true;
        HasCompiledGameCode = false;
    }

    // Looks up a name and checks that the return value and the id agree, false going with -1. The
    // start value 12345 exposes a failed lookup that leaves the id unwritten.
    static int32_t Find(const char* name)
    {
        int32_t id = 12345;
        const bool found = BuiltinFunction_FindByName(name, &id);
        EXPECT_EQ(found, id != -1) << (name != nullptr ? name : "(null)");
        return id;
    }
};

TEST_F(BuiltinFunctionTest, NamesResolveToTheFirstRecordOfThatName)
{
    // One character past the old fixed 64-byte name field.
    const char* longName = "switch_irsensor_moment_config_set_preprocess_intensity_threshold";
    // With its terminating zero the name takes 65 bytes. A name of another length would no longer
    // test that boundary.
    ASSERT_EQ(std::string(longName).size(), 64u);
    BuiltinFunction_Register("abs", RoutineA, 1, 0);
    BuiltinFunction_Register(longName, RoutineB, 2, 0);
    BuiltinFunction_Register("abs", RoutineC, 1, 0);
    BuiltinFunction_Register("Abs", RoutineD, 1, 0);

    // The second abs at index 2 is not reachable by name, since the first match wins. Case counts,
    // so Abs is a separate name at index 3.
    EXPECT_EQ(Find("abs"), 0);
    EXPECT_EQ(Find(longName), 1);
    EXPECT_EQ(Find("Abs"), 3);
    EXPECT_EQ(Find("ab"), -1);
    EXPECT_EQ(Find("abs "), -1);
    EXPECT_EQ(Find(""), -1);
    EXPECT_EQ(Find(nullptr), -1);
    EXPECT_STREQ(BuiltinFunctions[1].name, longName);
}

TEST_F(BuiltinFunctionTest, ScriptsShadowBuiltinsOfTheSameName)
{
    BuiltinFunction_Register("abs", RoutineA, 1, 0);
    BuiltinFunction_Register("move", RoutineB, 2, 0);
    Script_Add(new CScript("move"));
    Script_Add(new CScript("scr_other"));
    Script_Add(new CScript("move"));

    // The scripts have indices 0, 1 and 2, and both 0 and 2 are called move. The later one wins
    // here, the reverse of the rule among built-ins.
    EXPECT_EQ(Find("move"), FUNCTION_ID_SCRIPT_BASE + 2);
    EXPECT_EQ(Find("scr_other"), FUNCTION_ID_SCRIPT_BASE + 1);
    EXPECT_EQ(Find("abs"), 0);
}

TEST_F(BuiltinFunctionTest, ScriptExecuteIsTheInterpretersOwnWithoutCompiledCode)
{
    BuiltinFunction_Register("abs", RoutineA, 1, 0);
    BuiltinFunction_Register("script_execute", RoutineB, -1, 0);

    HasCompiledGameCode = false;
    // The record at index 1 exists, yet the lookup gives the special id until compiled game code
    // is present.
    EXPECT_EQ(Find("script_execute"), FUNCTION_ID_SCRIPT_EXECUTE);
    HasCompiledGameCode = true;
    EXPECT_EQ(Find("script_execute"), 1);
    // A script of that name comes first either way.
    Script_Add(new CScript("script_execute"));
    EXPECT_EQ(Find("script_execute"), FUNCTION_ID_SCRIPT_BASE);
    HasCompiledGameCode = false;
    EXPECT_EQ(Find("script_execute"), FUNCTION_ID_SCRIPT_BASE);
}

TEST_F(BuiltinFunctionTest, InfoByIndex)
{
    BuiltinFunction_Register("first", RoutineA, -1, 0);
    BuiltinFunction_Register("second", RoutineB, 3, 200);

    const char* name = nullptr;
    BuiltinRoutine routine = nullptr;
    int32_t argCount = 0;
    int32_t flag = 0;
    BuiltinFunction_GetInfo(1, &name, &routine, &argCount, &flag);
    EXPECT_STREQ(name, "second");
    EXPECT_EQ(routine, RoutineB);
    EXPECT_EQ(argCount, 3);
    EXPECT_EQ(flag, 200);

    // The count itself is the first index past the records. An index out of range must leave the
    // four outputs as they were, which the preset values show.
    for (int32_t index : {BuiltinFunctionCount, -1, 1000}) {
        const char* keptName = "kept";
        BuiltinRoutine keptRoutine = RoutineD;
        int32_t keptCount = 77;
        int32_t keptFlag = 5;
        BuiltinFunction_GetInfo(index, &keptName, &keptRoutine, &keptCount, &keptFlag);
        EXPECT_STREQ(keptName, "kept") << index;
        EXPECT_EQ(keptRoutine, RoutineD);
        EXPECT_EQ(keptCount, 77);
        EXPECT_EQ(keptFlag, 5);
    }
}

TEST_F(BuiltinFunctionTest, ReplaceChangesOnlyTheFirstRecordOfAName)
{
    BuiltinFunction_Register("twice", RoutineA, 0, 0);
    BuiltinFunction_Register("twice", RoutineB, 0, 0);
    BuiltinFunction_Replace("twice", RoutineC);
    // An unknown or null name changes nothing and adds no record, so RoutineD must not turn up in
    // the two records below.
    BuiltinFunction_Replace("unknown", RoutineD);
    BuiltinFunction_Replace(nullptr, RoutineD);
    EXPECT_EQ(BuiltinFunctions[0].routine, RoutineC);
    EXPECT_EQ(BuiltinFunctions[1].routine, RoutineB);
}

TEST_F(BuiltinFunctionTest, TheTableGrowsBy500AndKeepsItsRecords)
{
    // Fills the first 500 places exactly, so the next registration has to grow the table. The
    // alternating routines and the argument count i make a misplaced record visible afterwards.
    for (int i = 0; i < 500; ++i)
        BuiltinFunction_Register(("f" + std::to_string(i)).c_str(), i % 2 ? RoutineA : RoutineB, i, 0);
    EXPECT_EQ(BuiltinFunctionCapacity, 500);
    BuiltinFunction* table = BuiltinFunction_Register("f500", RoutineC, 500, 0);
    // The return value is the start of the table, not the new record, which is at index 500.
    EXPECT_EQ(table, BuiltinFunctions);
    EXPECT_EQ(BuiltinFunctionCount, 501);
    EXPECT_EQ(BuiltinFunctionCapacity, 1000);
    for (int i = 0; i < 500; ++i) {
        EXPECT_EQ(BuiltinFunctions[i].name, "f" + std::to_string(i));
        EXPECT_EQ(BuiltinFunctions[i].routine, i % 2 ? RoutineA : RoutineB);
        EXPECT_EQ(BuiltinFunctions[i].argCount, i);
    }
    EXPECT_EQ(Find("f500"), 500);
    // The new room reads zero.
    EXPECT_EQ(BuiltinFunctions[501].name, nullptr);
    EXPECT_EQ(BuiltinFunctions[999].routine, nullptr);

    BuiltinFunction_FreeAll();
    EXPECT_EQ(BuiltinFunctions, nullptr);
    EXPECT_EQ(BuiltinFunctionCount, 0);
    EXPECT_EQ(BuiltinFunctionCapacity, 0);
    EXPECT_EQ(Find("f0"), -1);
}

TEST_F(BuiltinFunctionTest, ReleaseModeSwitchesTheAnnouncedBuiltins)
{
    BuiltinFunction_Register("grid_set", RoutineA, 4, 0);
    BuiltinFunction_Register("grid_get", RoutineC, 3, 0);
    BuiltinFunction_Register("other", RoutineA, 0, 0);
    // The second argument is the routine used with checks on, the third the one used with checks
    // off.
    ASSERT_TRUE(BuiltinFunction_AddCheckedPair("grid_set", RoutineA, RoutineB));
    ASSERT_TRUE(BuiltinFunction_AddCheckedPair("grid_get", RoutineC, RoutineD));
    ASSERT_TRUE(BuiltinChecks);

    // Passing false turns the checks off, and true turns them on again.
    SetReleaseMode(false);
    EXPECT_FALSE(BuiltinChecks);
    EXPECT_EQ(BuiltinFunctions[0].routine, RoutineB);
    EXPECT_EQ(BuiltinFunctions[1].routine, RoutineD);
    // This record shares RoutineA with grid_set but has no pair under its own name, so it must
    // keep its routine.
    EXPECT_EQ(BuiltinFunctions[2].routine, RoutineA);

    SetReleaseMode(true);
    EXPECT_TRUE(BuiltinChecks);
    EXPECT_EQ(BuiltinFunctions[0].routine, RoutineA);
    EXPECT_EQ(BuiltinFunctions[1].routine, RoutineC);
    EXPECT_EQ(BuiltinFunctions[2].routine, RoutineA);
}

}  // namespace
