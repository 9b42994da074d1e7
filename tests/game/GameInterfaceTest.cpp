// How the compiled game meets the runtime: its name tables as the loader
// resolves them, code entries bound to routines by position, the result of a
// script that returns nothing, the call-stack frames an error report lists,
// the tolerance of the game's comparisons and its saturating conversions.
#include <gtest/gtest.h>

#include <strings.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "data/GameDataFile.h"
#include "game/GameCode.h"
#include "game/GameFixture.h"
#include "game/GameRoutines.h"
#include "game/GameTables.h"
#include "vm/BuiltinFunction.h"
#include "vm/Code.h"
#include "vm/ErrorTestSupport.h"
#include "vm/ValueConvert.h"
#include "vm/ValueOperators.h"
#include "vm/Variables.h"

namespace {

namespace V = GameVar;

// Checks where the compiled game and the runtime meet. The GameTables tests read the static name
// tables as they stand before a load, when a slot is just a row number or -1. The GameInterface
// tests load the data file first, which rewrites those same tables with the runtime's numbers,
// then call compiled routines directly and look at their results and the call stack. The last
// tests need no game data: they put single values through the comparison and conversion helpers.
TEST(GameTables, VariableNamesAreSortedIgnoringCaseAndCarryTheirSlots)
{
    // The table ends at a row with a null name, so it is counted by walking: 193 numbered rows,
    // then 20 more.
    int32_t count = 0;
    while (GameVariableNames[count].name != nullptr)
        ++count;
    ASSERT_EQ(count, 213);
    // Each of the first 193 rows holds its own index as its slot, so a V:: constant also works as
    // a row index. The strict comparison rules out two names that differ only in case.
    for (int32_t i = 0; i < 193; ++i) {
        EXPECT_EQ(GameVariableNames[i].slot, i) << GameVariableNames[i].name;
        if (i > 0) {
            EXPECT_LT(strcasecmp(GameVariableNames[i - 1].name, GameVariableNames[i].name), 0)
                << GameVariableNames[i - 1].name << " before " << GameVariableNames[i].name;
        }
    }
    // These neighbours show that case is ignored: in plain byte order the capital M would put
    // Main_Camera before "m".
    EXPECT_STREQ(GameVariableNames[V::Main_Camera].name, "Main_Camera");
    EXPECT_STREQ(GameVariableNames[V::Main_Camera - 1].name, "m");
    EXPECT_STREQ(GameVariableNames[V::Main_Camera + 1].name, "max_zoom");
    EXPECT_STREQ(GameVariableNames[193].name, "y");
    EXPECT_STREQ(GameVariableNames[212].name, "image_angle");
    // The last 20 rows stand outside the sorted numbering and hold -1 until a load gives them a
    // slot.
    for (int32_t i = 193; i < 213; ++i)
        EXPECT_EQ(GameVariableNames[i].slot, -1) << GameVariableNames[i].name;
}

TEST(GameTables, BuiltinAndScriptTablesHaveTheirFixedLengths)
{
    int32_t builtins = 0;
    while (GameBuiltinNames[builtins].name != nullptr)
        ++builtins;
    EXPECT_EQ(builtins, 66);
    EXPECT_STREQ(GameBuiltinNames[0].name, "randomize");
    EXPECT_STREQ(GameBuiltinNames[65].name, "sin");
    for (int32_t i = 0; i < GAME_CODE_ENTRY_COUNT; ++i)
        ASSERT_NE(GameScriptTable[i].name, nullptr) << i;
    // The row just past the last entry is the terminator, with its name and event routine null.
    EXPECT_EQ(GameScriptTable[GAME_CODE_ENTRY_COUNT].name, nullptr);
    EXPECT_EQ(GameScriptTable[GAME_CODE_ENTRY_COUNT].routine, nullptr);
    EXPECT_STREQ(GameScriptTable[0].name, "vtl_Script_init_game");
    EXPECT_STREQ(GameScriptTable[28].name, "vtl_Object_oDisplay_Manager_Create_0");
    EXPECT_STREQ(GameScriptTable[169].name, "vtl_Room_r_init_Create");
    // Scripts take the script form, events and room code the event form.
    for (int32_t i = 0; i < GAME_CODE_ENTRY_COUNT; ++i) {
        if (i < 28)
            EXPECT_EQ(GameScriptTable[i].routine, nullptr) << GameScriptTable[i].name;
        else
            EXPECT_EQ(GameScriptTable[i].scriptRoutine, nullptr) << GameScriptTable[i].name;
    }
}

class GameInterface : public GameFixture {};

TEST_F(GameInterface, LoaderResolvesEveryName)
{
    LoadGame();
    // Loading shifts the numbered rows by one constant, so row 5 ends up at VARIABLE_ID_USER_BASE
    // + 5 and the order is kept.
    for (int32_t i = 0; i < 193; ++i)
        EXPECT_EQ(GameVariableNames[i].slot, VARIABLE_ID_USER_BASE + i) << GameVariableNames[i].name;
    for (int32_t i = 193; i < 213; ++i) {
        const char* name = GameVariableNames[i].name;
        // These three names are no built-in variables, so they get user slots beyond the 193
        // numbered ones. Other names in this range must resolve to the runtime's own built-in
        // variable.
        const bool local =
            strcmp(name, "text_block") == 0 || strcmp(name, "text_list_tmp") == 0 || strcmp(name, "tmpmod") == 0;
        const int32_t builtin = FindBuiltinVariable(name);
        if (local) {
            EXPECT_GE(GameVariableNames[i].slot, VARIABLE_ID_USER_BASE + 193) << name;
        } else {
            // Asserted before the comparison: if the lookup failed with -1, a slot still left at
            // -1 would otherwise pass as equal.
            ASSERT_GE(builtin, 0) << name << " is a built-in variable";
            EXPECT_EQ(GameVariableNames[i].slot, builtin) << name;
        }
    }
    for (int32_t i = 0; i < 66; ++i) {
        // The index is checked against both bounds before it is used as a subscript; the name
        // found there must then match the name asked for.
        const int32_t index = GameBuiltinNames[i].index;
        ASSERT_GE(index, 0) << GameBuiltinNames[i].name;
        ASSERT_LT(index, BuiltinFunctionCount);
        EXPECT_STREQ(BuiltinFunctions[index].name, GameBuiltinNames[i].name);
    }
    ASSERT_NE(CompiledInterface, nullptr);
    EXPECT_EQ(CompiledInterface->scriptTable, GameScriptTable);
    EXPECT_EQ(CompiledInterface->codeEntryCount, 170);
    // Both counts equal the size of the one name numbering, because a V:: slot addresses globals
    // and instance variables alike.
    EXPECT_EQ(CompiledInterface->globalCount, 193);
    EXPECT_EQ(CompiledInterface->instanceCount, 193);
}

TEST_F(GameInterface, ScriptWithoutReturnGivesRealZero)
{
    LoadGame();
    GameValue result;
    // Starting from undefined means that the number found afterwards was written by the call
    // itself.
    SetValueUndefined(&result);
    vtl_Script_init_enums(nullptr, nullptr, &result, 0, nullptr);
    EXPECT_EQ(result.Kind(), KIND_NUMBER);
    EXPECT_EQ(ValueToReal(&result), 0);
    EXPECT_EQ(CallStackTop, nullptr);
}

TEST_F(GameInterface, ErrorInAScriptCalledFromAnEventListsBothFrames)
{
    // Calls to these three are recorded instead of carried out while the event runs.
    for (const char* name : {"window_set_size", "surface_resize", "window_center"})
        StandIn(name);
    LoadGame();
    CInstance* manager = NewInstance(0);
    Game_Own(manager, V::ideal_width) = Game_Real(640);
    Game_Own(manager, V::ideal_height) = Game_Real(360);
    Game_Global(V::current_zoom) = Game_Real(2);
    Game_Global(V::max_zoom) = Game_Real(3);
    Game_Global(V::debug) = Game_Real(1);
    // The log line's height is taken from a screen height that is no number.
    Game_Global(V::screen_h) = Game_String("tall");
    ErrorGuard errors;
    // The manager is passed as both self and other. The event calls the log script, which fails on
    // the text height, so two frames are open at the error and the report lists the inner one
    // first.
    vtl_Object_oDisplay_Manager_Other_12(manager, manager);
    ASSERT_TRUE(errors.Occurred());
    const std::string report = errors.Report();
    const std::string frames =
        "called from - vtl_Script_log (line 5)\ncalled from - vtl_Object_oDisplay_Manager_Other_12 (line 7)\n";
    // The subtraction below is unsigned: with a report shorter than the expected tail it would
    // wrap, and substr would throw instead of failing the test. Only the tail is compared, so the
    // message before it may vary.
    ASSERT_GE(report.size(), frames.size()) << report;
    EXPECT_EQ(report.substr(report.size() - frames.size()), frames) << report;
    EXPECT_EQ(CallStackTop, nullptr) << "every frame left the chain";
}

TEST(GameComparisons, NumbersWithinTheEpsilonAreEqual)
{
    struct Case {
        double a, b;
        bool equal, less, greater;
    };
    // The rows bracket the tolerance: a difference of 1e-10 still counts as equal, 2.5e-10 does
    // not. The sum 0.1 + 0.2 misses 0.3 by about 5.6e-17, which plain == would report as unequal.
    const Case kCases[] = {
        {0.1 + 0.2, 0.3, true, false, false},
        {1e-10, 0, true, false, false},
        {2.5e-10, 0, false, false, true},
        {-1 + 5e-11, -1, true, false, false},
        {-0.5, -1, false, false, true},
        // A NaN compares greater than anything, itself included.
        {std::nan(""), std::nan(""), false, false, true},
        {std::nan(""), 1, false, false, true},
        {1, std::nan(""), false, false, true},
    };
    for (const Case& c : kCases) {
        const GameValue a = Game_Real(c.a), b = Game_Real(c.b);
        EXPECT_EQ(Game_Equal(a, b), c.equal) << c.a << " " << c.b;
        EXPECT_EQ(Game_Less(a, b), c.less) << c.a << " " << c.b;
        EXPECT_EQ(Game_Greater(a, b), c.greater) << c.a << " " << c.b;
        // The inclusive forms follow from the strict ones. For NaN against 1, less and equal are
        // both false, so LessEqual is false while GreaterEqual is true.
        EXPECT_EQ(Game_LessEqual(a, b), c.less || c.equal);
        EXPECT_EQ(Game_GreaterEqual(a, b), c.greater || c.equal);
    }
    // Truth asks for more than one half, unlike C++ where any nonzero number is true: 0.6 passes
    // and 0.5 does not.
    EXPECT_TRUE(Game_True(Game_Real(0.6)));
    EXPECT_FALSE(Game_True(Game_Real(0.5)));
    GameValue undefined;
    SetValueUndefined(&undefined);
    EXPECT_FALSE(Game_True(undefined));
}

// Orderings read a text that is no number with reports on, equality
// silently; either way the pair compares greater.
TEST(GameComparisons, ATextThatReadsAsNoNumberComparesGreater)
{
    ErrorGuard errors;
    const GameValue one = Game_Real(1), text = Game_String("abc");
    EXPECT_FALSE(Game_Equal(one, text));
    EXPECT_FALSE(errors.Occurred());
    EXPECT_FALSE(Game_Less(one, text));
    EXPECT_EQ(errors.Take(), "unable to convert string \"abc\" to float");
    EXPECT_TRUE(Game_Greater(text, one));
    EXPECT_EQ(errors.Take(), "unable to convert string \"abc\" to float");
    // A text that does read as a number compares by value, so the results above come from the
    // content "abc" and not from mixing kinds.
    EXPECT_TRUE(Game_Equal(Game_String("10"), Game_Real(10)));
}

TEST(GameConversions, NumbersSaturateToIntegers)
{
    struct Case {
        double number;
        int32_t integer;
    };
    // Fractions are cut toward zero, so -2.9 gives -2 and not -3. NaN gives 0, and values out of
    // range stop at the nearer limit; a plain C++ cast of those would be undefined behaviour.
    const Case kCases[] = {
        {2.9, 2},
        {-2.9, -2},
        {std::nan(""), 0},
        {1e300, INT32_MAX},
        {-1e300, INT32_MIN},
        {HUGE_VAL, INT32_MAX},
        {-HUGE_VAL, INT32_MIN},
        {2147483647.5, INT32_MAX},
        {-2147483648.0, INT32_MIN},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(Game_ToInt32(c.number), c.integer) << c.number;
        EXPECT_EQ(Game_Int(Game_Real(c.number)), c.integer) << c.number;
    }
    EXPECT_EQ(Game_Int(Game_String("12")), 12) << "a text converts as the runtime converts it";
}

}  // namespace
