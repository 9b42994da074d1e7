// The module database: every id's record field by field, the no-module
// record for ids without an entry, records that are never shared between
// calls, and the systems' names.
#include <gtest/gtest.h>

#include <string>

#include "game/FleetRoutines.h"
#include "game/GameCode.h"
#include "game/GameFixture.h"
#include "vm/ScriptArray.h"
#include "vm/ValueConvert.h"
#include "vm/ValueText.h"

namespace {

namespace F = ModuleField;

// Checks the module database by running its lookup scripts on the loaded game and comparing what
// they return with expected tables. Module fetches a record as a script array, and Text and Number
// read single fields of it while checking their kind. The tests use these helpers to cover field
// values, descriptions and the independence of records; the system names come from a script of
// their own.
class ModuleDatabase : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        LoadGame();
    }

    static GameValue Module(const GameValue& id)
    {
        // The lookup runs without a self or other instance; the id is its only input.
        return Game_RunScript(vtl_Script_get_module, nullptr, nullptr, {id});
    }
    static std::string Text(GameValue& record, int32_t field)
    {
        const ScriptValue& value = record[field];
        // A field of another kind yields a marker text, so the caller's comparison fails with a
        // readable message.
        return value.Kind() == KIND_STRING ? StringValueText(&value) : "<not a string>";
    }
    static double Number(GameValue& record, int32_t field)
    {
        const ScriptValue& value = record[field];
        // The kind is checked separately because a text such as "12" would also convert to a
        // number and could hide a wrongly typed field.
        EXPECT_EQ(value.Kind(), static_cast<uint32_t>(KIND_NUMBER)) << "field " << field;
        return ValueToReal(&value);
    }
};

// One expected record. The id is a double so that fractional ids can be asked for too.
struct Row {
    double id;
    const char* name;
    // system, action_kind, actor_effect, target_effect, shield_damage,
    // crew_damage, crew_cost, energy_cost, actor_buff, target_buff,
    // target_side
    double values[11];
};

// Entry i names the field that Row::values[i] is compared with, so both orders must change
// together. For id 10, values[4] is 5 and is checked against F::shield_damage.
const int32_t kNumberFields[11] = {F::system,        F::action_kind, F::actor_effect, F::target_effect,
                                   F::shield_damage, F::crew_damage, F::crew_cost,    F::energy_cost,
                                   F::actor_buff,    F::target_buff, F::target_side};

// The empty-slot ids do not follow the order of the systems: 23 belongs to system 2, 24 to 1, 25
// to 0 and 26 to 3. Ids without an entry differ from these only in their system, 7. The fractional
// id 2.5 shows that an id is not rounded to a neighbouring entry.
const Row kRows[] = {
    {0, "TEST", {0, 3, 41, -4, 10, 5, 1, 2, 0, 0, 1}},
    {1, "TEST 2", {0, 1, 39, 34, 0, 0, 0, 0, 3, 4, 2}},
    {2, "Cover", {0, 1, 38, 34, 0, 0, 0, 15, 3, 4, 2}},
    {3, "Flanking", {0, 1, 39, 38, 0, 0, 0, 10, 0, 2, 1}},
    {4, "Evasive Maneuvers", {0, 1, 39, 34, 0, 0, 0, 20, 0, 1, 0}},
    {5, "Warp Drive", {0, 5, 36, -4, 0, 0, 0, 50, 0, 0, 0}},
    {6, "Ram", {0, 3, 36, 31, 0, 50, 10, 10, 0, 1, 1}},
    {7, "Drop Shields", {1, 1, 36, 35, 0, 0, 0, -30, 0, 5, 0}},
    {8, "Overshields", {1, 1, 36, 35, 0, 0, 0, 10, 0, 0, 0}},
    {9, "Defensive Lasers", {1, 1, 36, 34, 0, 0, 0, 15, 0, 6, 0}},
    {10, "Photon Torpedoes", {2, 2, 29, -4, 5, 20, 0, 10, 0, 0, 1}},
    {11, "Railgun", {2, 2, 42, -4, 0, 5, 0, 10, 0, 0, 1}},
    {12, "Lasers", {2, 3, 41, -4, 5, 20, 0, 10, 0, 0, 1}},
    {13, "Disruptor", {2, 1, 37, 37, 0, 0, 0, 20, 5, 5, 1}},
    {14, "Phase cannon", {2, 3, 41, -4, 20, 0, 0, 10, 0, 0, 1}},
    {15, "Phased Polaron", {2, 3, 43, -4, 0, 10, 0, 20, 0, 0, 1}},
    {16, "Medic bay", {3, 1, 39, 35, 0, -10, 0, 10, 0, 0, 2}},
    {17, "Dark Matter Core", {3, 1, 40, 35, 0, 0, 30, -30, 0, 0, 0}},
    {18, "Black hole", {3, 1, 39, 34, 0, 0, 0, 50, 6, 1, 0}},
    // The empty-slot modules, one per system.
    {23, "-", {2, 0, 28, -4, 0, 0, 0, 0, 0, 0, 1}},
    {24, "-", {1, 0, 28, -4, 0, 0, 0, 0, 0, 0, 1}},
    {25, "-", {0, 0, 28, -4, 0, 0, 0, 0, 0, 0, 1}},
    {26, "-", {3, 0, 28, -4, 0, 0, 0, 0, 0, 0, 1}},
    // Ids without an entry: the no-module record.
    {19, "-", {7, 0, 28, -4, 0, 0, 0, 0, 0, 0, 1}},
    {20, "-", {7, 0, 28, -4, 0, 0, 0, 0, 0, 0, 1}},
    {21, "-", {7, 0, 28, -4, 0, 0, 0, 0, 0, 0, 1}},
    {22, "-", {7, 0, 28, -4, 0, 0, 0, 0, 0, 0, 1}},
    {-1, "-", {7, 0, 28, -4, 0, 0, 0, 0, 0, 0, 1}},
    {99, "-", {7, 0, 28, -4, 0, 0, 0, 0, 0, 0, 1}},
    {2.5, "-", {7, 0, 28, -4, 0, 0, 0, 0, 0, 0, 1}},
    // An id within 1e-10 of an entry's is that entry, as a switch matches.
    {12 + 5e-11, "Lasers", {2, 3, 41, -4, 5, 20, 0, 10, 0, 0, 1}},
};

TEST_F(ModuleDatabase, EveryIdGivesItsRecord)
{
    for (const Row& row : kRows) {
        // Names the id in each failure message, since the same checks run for every row.
        SCOPED_TRACE(testing::Message() << "id " << row.id);
        GameValue record = Module(Game_Real(row.id));
        // Stops here if the result is no array, because the checks below subscript it.
        ASSERT_EQ(record.Kind(), static_cast<uint32_t>(KIND_ARRAY));
        EXPECT_EQ(Text(record, F::name), row.name);
        for (int i = 0; i < 11; ++i)
            EXPECT_EQ(Number(record, kNumberFields[i]), row.values[i]) << "field " << kNumberFields[i];
        // The carried fields: only Overshields' field 10 is not 0.
        for (int32_t carried : {7, 9, 10, 11})
            EXPECT_EQ(Number(record, carried), row.id == 8 && carried == 10 ? -20 : 0) << "field " << carried;
        // Reading the final field shows that the record reaches its full length of F::Count.
        const ScriptValue& last = record[F::Count - 1];
        EXPECT_EQ(last.Kind(), static_cast<uint32_t>(KIND_NUMBER));
    }
}

TEST_F(ModuleDatabase, DescriptionsAreTheGamesOwnText)
{
    struct Case {
        double id;
        const char* description;
    };
    // Ids 0 and 1 have names and actions of their own yet share the "Empty slot" description with
    // the empty-slot and no-module records. The spelling is the game's, so it must be matched
    // exactly.
    const Case kCases[] = {
        {0, "Empty slot"},
        {1, "Empty slot"},
        {25, "Empty slot"},
        {99, "Empty slot"},
        {5, "Engage the warp drive of all ally's fleet, and flee the encounter.\nActivates instantely."},
        {8, "Divert energy to restore your shields.\nActivates instantely."},
        {18, "Opens a miniature black hole in front of the ship. 50% chance of dodging any attack targeted at "
             "yourself, and block any upcoming projectile based attack.\nCosts crew to use.\nActivates instantely."},
    };
    for (const Case& c : kCases) {
        GameValue record = Module(Game_Real(c.id));
        EXPECT_EQ(Text(record, F::description), c.description) << "id " << c.id;
    }
    // Starts at 2 because ids 0 and 1 do carry the placeholder text. Counting in a double is exact
    // for whole numbers this small.
    for (double id = 2; id <= 18; ++id) {
        GameValue record = Module(Game_Real(id));
        EXPECT_NE(Text(record, F::description), "Empty slot") << "id " << id;
    }
}

TEST_F(ModuleDatabase, ARecordIsNeverShared)
{
    // Both records are fetched before the first is changed, so a shared array would show the
    // change in the second.
    GameValue first = Module(Game_Real(12));
    GameValue second = Module(Game_Real(12));
    *GetArrayElementForWrite(&first, F::crew_damage) = Game_Real(999);
    *GetArrayElementForWrite(&first, F::name) = Game_String("changed");
    EXPECT_EQ(Number(second, F::crew_damage), 20);
    // Fetched after the change, this one shows that writing to a returned record does not alter
    // what later calls give.
    GameValue third = Module(Game_Real(12));
    EXPECT_EQ(Number(third, F::crew_damage), 20);
    EXPECT_EQ(Text(third, F::name), "Lasers");
}

TEST_F(ModuleDatabase, SystemNames)
{
    struct Case {
        double system;
        const char* name;
    };
    // The last case shows the same tolerance as the module ids: 2 + 5e-11 still selects system 2.
    const Case kCases[] = {{0, "Engine"}, {1, "Shield"}, {2, "Weapon"}, {3, "Special"},
                           {4, ""},       {7, ""},       {-1, ""},      {2 + 5e-11, "Weapon"}};
    for (const Case& c : kCases) {
        GameValue name = Game_RunScript(vtl_Script_get_name, nullptr, nullptr, {Game_Real(c.system)});
        // Numbers that name no system must still give a string, so the kind is asserted for every
        // case before the text is read.
        ASSERT_EQ(name.Kind(), static_cast<uint32_t>(KIND_STRING)) << c.system;
        EXPECT_STREQ(StringValueText(&name), c.name) << c.system;
    }
}

}  // namespace
