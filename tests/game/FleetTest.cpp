// Ships in the running game: each class as create_unit makes it, fitting
// modules into slots and keeping spares, and the ship's own events (parking
// outside battles, restore, the end of its states, energy with its floating
// text).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/EffectRoutines.h"
#include "game/FleetRoutines.h"
#include "game/GameRoom.h"
#include "instance/EventFunctions.h"
#include "instance/InstanceFunctions.h"
#include "vm/ScriptArray.h"
#include "vm/ValueConvert.h"
#include "vm/ValueText.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace fleet_test {

namespace {

namespace N = GameName;
namespace V = GameVar;

constexpr int32_t kShip = 4;
constexpr int32_t kFloatingText = 30;
// An object without events of its own, standing in for the game manager.
constexpr int32_t kPlainObject = 7;

using Lists = std::vector<std::vector<double>>;

// Fixture for ships in the running game. SetUp puts in place what the scripts look up, a manager
// with a party list and four lists of spares, and the helpers turn the game's lists into plain
// vectors, so a whole ship or inventory is compared in one EXPECT_EQ. In Lists the outer index is
// the system, 0 to 3, and the inner one the slot.
class Fleet : public GameRoom {
protected:
    // The base SetUp goes first, because it registers the builtins that create the manager. A
    // failed ASSERT here makes gtest skip the test body, so the tests can rely on the manager.
    void SetUp() override
    {
        GameRoom::SetUp();
        manager = Game_Call(nullptr, nullptr, GameBuiltin::instance_create_depth,
                            {Game_Real(0), Game_Real(0), Game_Real(0), Game_Real(kPlainObject)});
        // The global holds the manager's id, not a pointer; Find turns the id into the instance.
        Game_Global(V::gm) = manager;
        CInstance* gm = Find(manager);
        ASSERT_NE(gm, nullptr);
        Game_Own(gm, V::party) = NewList({});
        // One list of spares per system, under the same index as in a ship's module array.
        for (int32_t s = 0; s < 4; ++s)
            *GetArrayElementForWrite(&Game_Own(gm, V::inventory), s) = NewList({});
    }

    // Both instance pointers are null, so what a script works on has to come from its arguments or
    // from globals such as gm.
    static GameValue Run(GameScript script, std::initializer_list<GameValue> args)
    {
        return Game_RunScript(script, nullptr, nullptr, args);
    }
    // Uses EXPECT because gtest's ASSERT macros need a function returning void. A failed creation
    // therefore comes back as null, which the caller has to check before using the ship.
    CInstance* NewShip(double shipClass)
    {
        GameValue id = Run(vtl_Script_create_unit, {Game_Real(shipClass)});
        CInstance* ship = Find(id);
        EXPECT_NE(ship, nullptr) << "class " << shipClass;
        return ship;
    }
    // Copies the contents, so a result kept from before a change still shows the old fitting, and
    // two ships compare by modules rather than by list ids.
    static Lists Modules(CInstance* ship)
    {
        Lists out;
        for (int32_t s = 0; s < 4; ++s)
            out.push_back(ListValues(Game_Own(ship, V::module)[s]));
        return out;
    }
    Lists Inventory()
    {
        Lists out;
        for (int32_t s = 0; s < 4; ++s)
            out.push_back(ListValues(Game_GetSlotOn(manager, V::inventory)[s]));
        return out;
    }
    // Empties and refills the list that is already there; the inventory array goes on holding the
    // same list id.
    void SetInventory(int32_t system, std::initializer_list<double> values)
    {
        GameValue list = GameValue(Game_GetSlotOn(manager, V::inventory)[system]);
        CallBuiltin("ds_list_clear", {list});
        for (double value : values)
            CallBuiltin("ds_list_add", {list, Game_Real(value)});
    }
    static GameValue Id(CInstance* instance) { return Game_GetBuiltinVar(instance, N::id); }
    // A value of another kind yields a marker text, so the comparison fails with a readable
    // message instead of treating a number as a string.
    static std::string Text(const ScriptValue& value)
    {
        return value.Kind() == KIND_STRING ? StringValueText(&value) : "<not a string>";
    }

    GameValue manager;
};

TEST_F(Fleet, EachClassHasItsStatsAndStartingModules)
{
    // The energy column is the capacity; a ship from create_unit starts with half of it, so the
    // Fighter's 80 means 40 at the start. Shields start full. The two sprites are alternatives,
    // and a ship has one of them.
    struct Class {
        const char* name;
        double sprites[2];
        double crew, shield, energy, speed;
        Lists modules;
    };
    // The row number is the class number given to create_unit, so the rows must keep their order.
    // Ids 25, 24, 23 and 26 stand for an empty slot in systems 0 to 3: the Fighter's system 2,
    // {10, 12, 12, 11, 23, 23}, has four modules and two free slots.
    const Class kClasses[] = {
        {"Fighter", {16, 17}, 25, 50, 80, 40, {{3, 25}, {24}, {10, 12, 12, 11, 23, 23}, {26}}},
        {"Corvette", {18, 19}, 25, 50, 70, 50, {{4, 25}, {24}, {10, 12, 14, 23}, {26}}},
        {"Freighter", {20, 21}, 50, 75, 50, 25, {{25}, {8, 8, 7, 24, 24}, {13, 23}, {26, 26}}},
        {"Medi-station", {22, 23}, 75, 25, 50, 30, {{25, 25}, {8, 8, 7, 24}, {23, 23}, {16, 16, 26}}},
        {"Carrier", {26, 27}, 75, 100, 40, 20, {{2, 6}, {8, 8, 7, 9}, {15, 15}, {17}}},
        {"Explorer", {24, 25}, 50, 75, 60, 40, {{2, 5, 25}, {8, 8, 24}, {10, 12, 14}, {18, 26}}},
        {"Assault Pod", {28, 29}, 50, 75, 60, 40, {{4, 3, 25}, {9, 8, 24}, {11, 11, 14, 14}, {26}}},
    };
    for (int c = 0; c < 7; ++c) {
        const Class& expect = kClasses[c];
        SCOPED_TRACE(expect.name);
        CInstance* ship = NewShip(c);
        ASSERT_NE(ship, nullptr);
        EXPECT_EQ(Text(Game_Own(ship, V::name)), expect.name);
        EXPECT_EQ(OwnReal(ship, V::unit_type), c);
        const double sprite = OwnReal(ship, V::sprite_battle);
        // Either sprite passes, as the choice differs from ship to ship; the next test checks that
        // both occur.
        EXPECT_TRUE(sprite == expect.sprites[0] || sprite == expect.sprites[1]) << sprite;
        EXPECT_EQ(OwnReal(ship, V::stat_crew), expect.crew);
        EXPECT_EQ(OwnReal(ship, V::stat_hull), 100);
        EXPECT_EQ(OwnReal(ship, V::stat_hullmax), 100);
        EXPECT_EQ(OwnReal(ship, V::stat_shield), expect.shield);
        EXPECT_EQ(OwnReal(ship, V::stat_shieldmax), expect.shield);
        EXPECT_EQ(OwnReal(ship, V::stat_energy), expect.energy / 2);
        EXPECT_EQ(OwnReal(ship, V::stat_energymax), expect.energy);
        EXPECT_EQ(OwnReal(ship, V::stat_speed), expect.speed);
        EXPECT_EQ(OwnReal(ship, V::sprite_world), 30);
        EXPECT_EQ(Modules(ship), expect.modules);
        EXPECT_EQ(Game_GetBuiltinVar(ship, N::depth).real, -300);
    }
}

TEST_F(Fleet, BothBattleSpritesOfAClassTurnUp)
{
    bool seen[2] = {false, false};
    // Stops as soon as both sprites have been seen. With even odds, 64 ships in a row with the
    // same sprite would happen once in 2^63 runs, so a failure points to the choice and not to bad
    // luck.
    for (int k = 0; k < 64 && !(seen[0] && seen[1]); ++k)
        seen[OwnReal(NewShip(0), V::sprite_battle) == 17 ? 1 : 0] = true;
    EXPECT_TRUE(seen[0] && seen[1]);
}

// Class 7 is the first number after the seven known classes. create_unit still stores it as
// unit_type, fills hull and shield, and sets energy to half the default capacity, 100 / 2 = 50,
// where the bare object starts with 25.
TEST_F(Fleet, AnotherClassKeepsTheShipDefaultsAndHasNoSlots)
{
    // This ship exists just to be counted: the default name takes the number of ships including
    // the new one, so the second becomes Mk.2, while a lone ship is Mk.1.
    NewShip(0);
    CInstance* ship = NewShip(7);
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(Text(Game_Own(ship, V::name)), "S.S Debug Mk.2") << "named for the ships there are";
    EXPECT_EQ(OwnReal(ship, V::unit_type), 7);
    EXPECT_EQ(OwnReal(ship, V::stat_hull), 100);
    EXPECT_EQ(OwnReal(ship, V::stat_shield), 100);
    EXPECT_EQ(OwnReal(ship, V::stat_shieldmax), 100);
    EXPECT_EQ(OwnReal(ship, V::stat_energy), 50);
    EXPECT_EQ(OwnReal(ship, V::stat_energymax), 100);
    EXPECT_EQ(OwnReal(ship, V::stat_crew), 10);
    EXPECT_EQ(OwnReal(ship, V::stat_speed), 5);
    EXPECT_EQ(OwnReal(ship, V::sprite_battle), 4);
    // The four lists exist but are empty, so there is not even an empty-slot id to replace.
    EXPECT_EQ(Modules(ship), (Lists{{}, {}, {}, {}}));
}

TEST_F(Fleet, ANewShipStartsFromTheObjectDefaults)
{
    // Creates the object directly, without create_unit, so the values below are those the object
    // sets for itself.
    GameValue id = Game_Call(nullptr, nullptr, GameBuiltin::instance_create_depth,
                             {Game_Real(0), Game_Real(0), Game_Real(-300), Game_Real(kShip)});
    CInstance* ship = Find(id);
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(Text(Game_Own(ship, V::name)), "S.S Debug Mk.1");
    EXPECT_EQ(OwnReal(ship, V::unit_type), -1);
    // Hull and shield are held to a range here, unlike after create_unit, which makes them full.
    EXPECT_GE(OwnReal(ship, V::stat_hull), 0);
    EXPECT_LE(OwnReal(ship, V::stat_hull), 100);
    EXPECT_GE(OwnReal(ship, V::stat_shield), 0);
    EXPECT_LE(OwnReal(ship, V::stat_shield), 100);
    EXPECT_EQ(OwnReal(ship, V::stat_energy), 25);
    EXPECT_EQ(OwnReal(ship, V::stat_speed_current), 0);
    EXPECT_EQ(OwnReal(ship, V::in_battle), 0);
    EXPECT_EQ(OwnReal(ship, V::flip), 1);
    EXPECT_EQ(OwnReal(ship, V::muzzle), 24);
    EXPECT_EQ(OwnReal(ship, V::buff_flanked), 0);
    EXPECT_EQ(OwnReal(ship, V::buff_evasion), 1);
    // This field holds the id of the covering ship, so -1 stands for none, while the plain flags
    // around it rest at 0 and buff_evasion rests at 1.
    EXPECT_EQ(OwnReal(ship, V::buff_covered), -1);
    EXPECT_EQ(OwnReal(ship, V::buff_cover), 0);
    EXPECT_EQ(OwnReal(ship, V::buff_noshield), 0);
    EXPECT_EQ(OwnReal(ship, V::buff_noprojectile), 0);
    EXPECT_EQ(OwnReal(ship, V::turn), -1);
    EXPECT_EQ(Modules(ship), (Lists{{}, {}, {}, {}}));
}

TEST_F(Fleet, FittingIgnoresWhatDoesNotFit)
{
    CInstance* ship = NewShip(0);
    ASSERT_NE(ship, nullptr);
    const Lists fighter = Modules(ship);
    // Ids 19 to 22 lie between the highest module fitted in these tests, 18, and the empty-slot
    // ids that begin at 23.
    for (double id : {19.0, 20.0, 21.0, 22.0, 99.0, -1.0})
        Run(vtl_Script_add_module, {Id(ship), Game_Real(id)});
    EXPECT_EQ(Modules(ship), fighter) << "ids without a record";

    struct Replace {
        double system, slot, id;
        Lists after;
    };
    // The rows run on one ship and each starts from the result of the row before, so they can't be
    // reordered. Id -1 writes the empty id of the system concerned: row four puts 4 in slot 1 of
    // system 0, giving {3, 4}, and row five then turns the 3 into 25. The last row writes 24 over
    // 24 and changes nothing.
    const Replace kReplaces[] = {
        {2, 0, -1, {{3, 25}, {24}, {23, 12, 12, 11, 23, 23}, {26}}},  // "Remove" writes the empty slot
        {5, 0, -1, {{3, 25}, {24}, {23, 12, 12, 11, 23, 23}, {26}}},  // no such system
        {1, 9, 8, {{3, 25}, {24}, {23, 12, 12, 11, 23, 23}, {26}}},   // no such slot
        {0, 1, 4, {{3, 4}, {24}, {23, 12, 12, 11, 23, 23}, {26}}},
        {0, 0, -1, {{25, 4}, {24}, {23, 12, 12, 11, 23, 23}, {26}}},
        {3, 0, 18, {{25, 4}, {24}, {23, 12, 12, 11, 23, 23}, {18}}},
        {3, 0, -1, {{25, 4}, {24}, {23, 12, 12, 11, 23, 23}, {26}}},
        {1, 0, -1, {{25, 4}, {24}, {23, 12, 12, 11, 23, 23}, {26}}},
    };
    for (const Replace& r : kReplaces) {
        Run(vtl_Script_replace_module, {Id(ship), Game_Real(r.system), Game_Real(r.slot), Game_Real(r.id)});
        EXPECT_EQ(Modules(ship), r.after) << "system " << r.system << " slot " << r.slot << " id " << r.id;
    }
}

TEST_F(Fleet, InventoryKeepsSparesBySystem)
{
    // The first four are the empty-slot ids, one for each system; storing them would fill the
    // spares with entries that are no modules.
    for (double id : {23.0, 24.0, 25.0, 26.0, 19.0, 99.0})
        Run(vtl_Script_add_inventory, {Game_Real(id)});
    EXPECT_EQ(Inventory(), (Lists{{}, {}, {}, {}})) << "empty slots and ids without a record";
    // The caller passes just an id; the list follows from the module itself, here 0 to system 0, 8
    // to system 1 and 16 to system 3. Two equal spares stay two entries, as each is a separate
    // module.
    Run(vtl_Script_add_inventory, {Game_Real(8)});
    Run(vtl_Script_add_inventory, {Game_Real(8)});
    Run(vtl_Script_add_inventory, {Game_Real(0)});
    Run(vtl_Script_add_inventory, {Game_Real(16)});
    EXPECT_EQ(Inventory(), (Lists{{0}, {8, 8}, {}, {16}}));

    SetInventory(1, {8, 9, 8});
    Run(vtl_Script_remove_inventory, {Game_Real(8)});
    EXPECT_EQ(Inventory()[1], (std::vector<double>{9, 8})) << "the first 8 goes";
    // With a single 9 in the list, a removal that finds no match must delete nothing: 8 is not
    // there, 24 is an empty slot and 99 has no record.
    SetInventory(1, {9});
    Run(vtl_Script_remove_inventory, {Game_Real(8)});
    Run(vtl_Script_remove_inventory, {Game_Real(24)});
    Run(vtl_Script_remove_inventory, {Game_Real(99)});
    EXPECT_EQ(Inventory()[1], (std::vector<double>{9}));
}

TEST_F(Fleet, AnExchangeNeitherLosesNorDuplicatesAModule)
{
    CInstance* ship = NewShip(0);
    ASSERT_NE(ship, nullptr);
    SetInventory(2, {14});
    // Every real module, fitted or spare, counted by id.
    auto census = [&]() {
        std::vector<double> all;
        for (const Lists& lists : {Modules(ship), Inventory()})
            for (const std::vector<double>& list : lists)
                for (double id : list)
                    if (id < 23)
                        all.push_back(id);
        // Sorting makes the result independent of where a module sits, so a move leaves it equal
        // while a loss or a copy changes it. Empty slots are left out because their number does
        // change: "Remove" below turns two 23s in system 2 into three.
        std::sort(all.begin(), all.end());
        return all;
    };
    // Taken after the spare is added, so it holds 3, 10, 11, 12, 12 and 14.
    const std::vector<double> before = census();
    // The menu's exchange: the old module to the spares, the slot's new
    // content, and the chosen spare out of the spares (-1: "Remove").
    auto exchange = [&](double system, double slot, double spare) {
        // The slot must be read before replace_module overwrites it, or the old module would be
        // lost.
        GameValue old = GameValue(Game_Own(ship, V::module)[static_cast<int>(system)]);
        GameValue current = CallBuiltin("ds_list_find_value", {old, Game_Real(slot)});
        // For an empty slot this passes an id such as 23, which add_inventory ignores, so the slot
        // needs no check here.
        Run(vtl_Script_add_inventory, {current});
        Run(vtl_Script_replace_module, {Id(ship), Game_Real(system), Game_Real(slot), Game_Real(spare)});
        if (spare != -1)
            Run(vtl_Script_remove_inventory, {Game_Real(spare)});
    };
    // The spares go from {14} to {14, 10} when the old module is put away, then to {10} when the
    // chosen one is taken out.
    exchange(2, 0, 14);
    EXPECT_EQ(Modules(ship)[2], (std::vector<double>{14, 12, 12, 11, 23, 23}));
    EXPECT_EQ(Inventory()[2], (std::vector<double>{10}));
    EXPECT_EQ(census(), before);
    exchange(2, 1, -1);
    EXPECT_EQ(Modules(ship)[2], (std::vector<double>{14, 23, 12, 11, 23, 23}));
    EXPECT_EQ(Inventory()[2], (std::vector<double>{10, 12}));
    EXPECT_EQ(census(), before);
    // Slot 4 is empty, so nothing joins the spares and the 12 put away by the previous exchange
    // leaves them.
    exchange(2, 4, 12);
    EXPECT_EQ(Modules(ship)[2], (std::vector<double>{14, 23, 12, 11, 12, 23}));
    EXPECT_EQ(Inventory()[2], (std::vector<double>{10}));
    EXPECT_EQ(census(), before);
}

TEST_F(Fleet, StepParksTheShipOutsideBattlesAndTurnsItInThem)
{
    CInstance* ship = NewShip(0);
    ASSERT_NE(ship, nullptr);
    Game_SetBuiltinVar(ship, N::x, Game_Real(100));
    Game_SetBuiltinVar(ship, N::y, Game_Real(50));
    // A new ship is not in battle, so one step is enough to move it off to -1000, -1000.
    vtl_Object_oUnit_Spaceship_Step_0(ship, ship);
    EXPECT_EQ(Game_GetBuiltinVar(ship, N::x).real, -1000);
    EXPECT_EQ(Game_GetBuiltinVar(ship, N::y).real, -1000);

    struct Case {
        double x, flipBefore, flipAfter;
    };
    // The limit is x = 320: at 319 flip becomes -1, at 320 it stays. The pair at 500 shows that a
    // ship on the right keeps the flip it has, be it 1 or -1, rather than being set to 1.
    const Case kCases[] = {{100, 1, -1}, {500, 1, 1}, {500, -1, -1}, {319, 1, -1}, {320, 1, 1}};
    // Must be set before the loop; otherwise the step would park the ship again and x would not
    // stay at the case's value.
    Game_Own(ship, V::in_battle) = Game_Real(1);
    for (const Case& c : kCases) {
        Game_SetBuiltinVar(ship, N::x, Game_Real(c.x));
        Game_Own(ship, V::flip) = Game_Real(c.flipBefore);
        vtl_Object_oUnit_Spaceship_Step_0(ship, ship);
        EXPECT_EQ(OwnReal(ship, V::flip), c.flipAfter) << "x " << c.x;
        EXPECT_EQ(Game_GetBuiltinVar(ship, N::x).real, c.x) << "stays where the battle put it";
    }
}

TEST_F(Fleet, RestoreFillsHullAndShieldsAndHalvesEnergy)
{
    CInstance* ship = NewShip(5);
    ASSERT_NE(ship, nullptr);
    Game_Own(ship, V::stat_hull) = Game_Real(3);
    Game_Own(ship, V::stat_shield) = Game_Real(0);
    Game_Own(ship, V::stat_energy) = Game_Real(1);
    // Replaces the Explorer's capacity of 60 with an odd number, so half of it, 37.5, shows that
    // the energy is not rounded. The shield returns to the class's own 75.
    Game_Own(ship, V::stat_energymax) = Game_Real(75);
    Game_Own(ship, V::stat_crew) = Game_Real(7);
    Direct_event_user(ship, ship, 0);
    EXPECT_EQ(OwnReal(ship, V::stat_hull), 100);
    EXPECT_EQ(OwnReal(ship, V::stat_shield), 75);
    EXPECT_EQ(OwnReal(ship, V::stat_energy), 37.5);
    EXPECT_EQ(OwnReal(ship, V::stat_crew), 7) << "crew is not restored";
}

TEST_F(Fleet, TheShipsOwnTurnEndsItsStatesAndReleasesWhatItCovers)
{
    CInstance* cover = NewShip(4);
    CInstance* first = NewShip(0);
    CInstance* second = NewShip(0);
    CInstance* otherCover = NewShip(4);
    CInstance* third = NewShip(0);
    ASSERT_NE(third, nullptr);
    // Two ships share one cover and the third has another, so the release must find all ships
    // naming this cover and compare ids, not clear the field everywhere.
    Game_Own(first, V::buff_covered) = Id(cover);
    Game_Own(second, V::buff_covered) = Id(cover);
    Game_Own(third, V::buff_covered) = Id(otherCover);
    // Values away from their resting state, so that a reset can be seen; buff_evasion rests at 1,
    // not 0.
    Game_Own(cover, V::buff_evasion) = Game_Real(0.5);
    Game_Own(cover, V::buff_noprojectile) = Game_Real(1);
    Game_Own(cover, V::buff_flanked) = Game_Real(1);
    Direct_event_user(cover, cover, 2);
    EXPECT_EQ(OwnReal(first, V::buff_covered), -1);
    EXPECT_EQ(OwnReal(second, V::buff_covered), -1);
    EXPECT_EQ(OwnReal(third, V::buff_covered), Id(otherCover).real) << "covered by another ship";
    EXPECT_EQ(OwnReal(cover, V::buff_evasion), 1);
    EXPECT_EQ(OwnReal(cover, V::buff_noprojectile), 0);
    EXPECT_EQ(OwnReal(cover, V::buff_flanked), 1) << "user event 3 ends that";
    EXPECT_EQ(GlobalReal(V::gl_counter), 0);

    // Set after user event 2 has run, so that clearing them can be credited to user event 3.
    // buff_flanked is still 1 from above.
    Game_Own(cover, V::buff_cover) = Game_Real(1);
    Game_Own(cover, V::buff_noshield) = Game_Real(1);
    Direct_event_user(cover, cover, 3);
    EXPECT_EQ(OwnReal(cover, V::buff_flanked), 0);
    EXPECT_EQ(OwnReal(cover, V::buff_cover), 0);
    EXPECT_EQ(OwnReal(cover, V::buff_noshield), 0);
}

TEST_F(Fleet, EnergyRegainsAFifthUpToTheCapacityAndShowsOverPartyShips)
{
    struct Case {
        double shipClass;
        double energy;
        bool inParty;
        double after;
        const char* text;  // null: no floating text
    };
    // The gain is a fifth of the capacity, cut off at the capacity, and the text shows the real
    // change. A Fighter has 80, so it gains 16: 50 becomes 66, but 70 stops at 80 with "+10".
    // Starting above the limit, 85 drops to 80, and the fixed plus sign gives "+-5". A Corvette
    // gains 70 / 5 = 14, so 7.5 becomes 21.5.
    const Case kCases[] = {
        {0, 70, true, 80, "+10ENERGY"}, {0, 80, true, 80, "+0ENERGY"},     {0, 50, true, 66, "+16ENERGY"},
        {0, 85, true, 80, "+-5ENERGY"}, {0, 70, false, 80, nullptr},       {3, 10, true, 20, "+10ENERGY"},
        {4, 0, true, 8, "+8ENERGY"},    {1, 7.5, true, 21.5, "+14ENERGY"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "class " << c.shipClass << " energy " << c.energy);
        CInstance* ship = NewShip(c.shipClass);
        ASSERT_NE(ship, nullptr);
        Game_SetBuiltinVar(ship, N::x, Game_Real(200));
        Game_SetBuiltinVar(ship, N::y, Game_Real(100));
        GameValue party = Game_GetSlotOn(manager, V::party);
        // The manager's list outlives a case, so the ship of the case before has to be taken out.
        CallBuiltin("ds_list_clear", {party});
        if (c.inParty)
            CallBuiltin("ds_list_add", {party, Id(ship)});
        Game_Own(ship, V::stat_energy) = Game_Real(c.energy);
        // Texts from earlier cases still exist, so the test compares counts instead of expecting
        // exactly one.
        const size_t textsBefore = Instances(kFloatingText).size();
        Direct_event_user(ship, ship, 4);
        EXPECT_EQ(OwnReal(ship, V::stat_energy), c.after);
        const std::vector<CInstance*> texts = Instances(kFloatingText);
        // Outside the party the energy still rises, as checked above; just the text is missing.
        if (c.text == nullptr) {
            EXPECT_EQ(texts.size(), textsBefore);
            continue;
        }
        ASSERT_EQ(texts.size(), textsBefore + 1);
        // Takes the last instance listed as the one just made.
        CInstance* text = texts.back();
        EXPECT_EQ(Text(Game_Own(text, V::text)), c.text);
        EXPECT_EQ(Game_GetBuiltinVar(text, N::x).real, 200);
        EXPECT_EQ(Game_GetBuiltinVar(text, N::y).real, 100 - 32) << "two tiles above the ship";
        EXPECT_EQ(Game_GetBuiltinVar(text, N::depth).real, -550);
        EXPECT_EQ(OwnReal(text, V::duration), 60);
    }
}

TEST_F(Fleet, DestroyingAShipFreesItsModuleLists)
{
    CInstance* ship = NewShip(2);
    ASSERT_NE(ship, nullptr);
    // The list ids are copied now because the ship that holds them is about to be destroyed.
    std::vector<GameValue> lists;
    for (int32_t s = 0; s < 4; ++s)
        lists.push_back(GameValue(Game_Own(ship, V::module)[s]));
    // Checking that the lists exist first gives the later check its meaning: an id that was never
    // valid would pass it too. The 2 is the list type in ds_exists.
    for (const GameValue& list : lists)
        EXPECT_TRUE(Game_True(CallBuiltin("ds_exists", {list, Game_Real(2)})));
    GameValue id = Id(ship);
    Compiled_InstanceDestroy(nullptr, nullptr, 1, &id);
    for (const GameValue& list : lists)
        EXPECT_FALSE(Game_True(CallBuiltin("ds_exists", {list, Game_Real(2)})));
}

}  // namespace

}  // namespace fleet_test
