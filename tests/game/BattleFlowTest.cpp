// The battle controller's own flow, step by step through the real runtime:
// the line-up, the intro waiting for the game manager, the turn order by
// speed, the player's command menu, the announcement box, the three ways a
// battle ends (victory, defeat, flight) with what its end restores, and the
// state the battle screen keeps (the ships' places, the actor's slide, the
// stars' scroll).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/BattleRoutines.h"
#include "game/EffectRoutines.h"
#include "game/FleetRoutines.h"
#include "game/GameRoom.h"
#include "instance/EventFunctions.h"
#include "instance/Instance.h"
#include "vm/ScriptArray.h"
#include "vm/ValueConvert.h"
#include "vm/ValueText.h"

namespace {

namespace F = ModuleField;
namespace N = GameName;
namespace V = GameVar;

// These four numbers are object indexes. They go to instance_create_depth and to the searches for
// live instances, so they must match the game data's object table. The plain object serves as a
// bare holder of slots, once for the manager and once for the hero.
constexpr int32_t kPlainObject = 7;
constexpr int32_t kAnnouncement = 26;
constexpr int32_t kBattle = 27;
constexpr int32_t kShip = 4;

// Each test starts with a manager, a hero and one player ship, but no controller. Begin creates
// the controller, so Own, Enemies and QueuedActions, which read through battle, work only after
// it.
class BattleFlow : public GameRoom {
protected:
    void SetUp() override
    {
        GameRoom::SetUp();
        manager = Create(kPlainObject);
        // The battle code finds the manager through this global, so the slots set on the manager
        // below are what the controller sees: an empty party, battle_ready 0, which holds the
        // intro back, and battle -1 for no battle.
        Game_Global(V::gm) = manager;
        Game_SetSlotOn(manager, V::party, NewList({}));
        Game_SetSlotOn(manager, V::battle_ready, Game_Real(0));
        Game_SetSlotOn(manager, V::battle, Game_Real(-1));
        hero = Create(kPlainObject);
        Game_SetSlotOn(manager, V::hero, hero);
        // The same ship id goes into the hero's unit and into the party. The first marks it as the
        // player's own ship, which survives a defeat; the second puts it in the line-up at
        // position 0.
        own = NewShip(0);
        Game_SetSlotOn(hero, V::unit, own);
        AddTo(Party(), own);
    }

    static GameValue Create(int32_t object, double depth = 0)
    {
        // The builtin takes x, y, depth and object in that order. It returns an id, not a pointer,
        // so a caller that needs the CInstance looks it up with Find.
        return Game_Call(nullptr, nullptr, GameBuiltin::instance_create_depth,
                         {Game_Real(0), Game_Real(0), Game_Real(depth), Game_Real(object)});
    }
    static GameValue NewShip(double shipClass)
    {
        return Game_RunScript(vtl_Script_create_unit, nullptr, nullptr, {Game_Real(shipClass)});
    }
    static void AddTo(const GameValue& list, const GameValue& ship) { CallBuiltin("ds_list_add", {list, ship}); }
    GameValue Party() { return Game_GetSlotOn(manager, V::party); }
    GameValue Enemies() { return GameValue(Game_Own(battle, V::enemies)); }
    // The controller with the enemies of the classes, lined up, as the
    // encounter script makes it.
    void Begin(std::initializer_list<double> enemyClasses)
    {
        battleId = Create(kBattle, -100);
        battle = Find(battleId);
        // A fatal assertion leaves only this helper, not the test that called it, so a test goes
        // on after a failure here.
        ASSERT_NE(battle, nullptr);
        // The enemies must be in the list before user event 0 runs, because the line-up fills the
        // grid and the list of everyone from what the two side lists hold at that moment.
        for (double shipClass : enemyClasses)
            AddTo(Enemies(), NewShip(shipClass));
        Direct_event_user(battle, battle, 0);
    }
    // The intro over: the panel in place and the backdrop at its first
    // frame, as the intro leaves them.
    void Started()
    {
        // Writes the end state straight into the slots instead of running the 121 steps of the
        // intro. It leaves next_turn alone, so a test that wants a turn at once sets that to 0
        // itself.
        Game_SetSlotOn(manager, V::battle_ready, Game_Real(1));
        Game_Own(battle, V::started) = Game_Real(1);
        Game_Own(battle, V::display_x) = Game_Real(0);
        Game_Own(battle, V::bgframe) = Game_Real(0);
        Game_Own(battle, V::battle_start_duration) = Game_Real(120);
    }
    double Own(int32_t slot) { return ValueToReal(&Game_Own(battle, slot)); }
    static double ShipVar(const ScriptValue& ship, int32_t slot)
    {
        // ValueToReal takes an address, so the returned value is kept in a local for the length of
        // the call.
        GameValue value = Game_GetSlotOn(ship, slot);
        return ValueToReal(&value);
    }
    // The entries of the action list (arrays).
    int QueuedActions()
    {
        GameValue size = CallBuiltin("ds_list_size", {Game_Own(battle, V::action)});
        return Game_Int(size);
    }
    // Steps until the controller is gone (at most limit); the steps run.
    int StepsUntilTheEnd(int limit) { return StepsUntilGone(kBattle, limit); }

    GameValue manager;
    GameValue hero;
    GameValue own;
    GameValue battleId;
    // A raw pointer, valid from Begin until the controller is destroyed. Once a battle has run to
    // its end, the checks read the manager and the ships instead, and the next Begin sets it
    // again.
    CInstance* battle = nullptr;
};

// Own ship plus three more make a full party of four, against five enemies, one more than a side
// has cells.
TEST_F(BattleFlow, TheLineUpPlacesFourOfEachSideAndEveryoneIsPartyFirst)
{
    for (int k = 0; k < 3; ++k)
        AddTo(Party(), NewShip(1));
    Begin({0, 1, 2, 3, 4});
    const GameValue grid = Game_Own(battle, V::grid);
    auto cell = [&](int column, int row) {
        GameValue value = CallBuiltin("ds_grid_get", {grid, Game_Real(column), Game_Real(row)});
        return ValueToReal(&value);
    };
    const std::vector<double> party = ListValues(Party());
    const std::vector<double> enemies = ListValues(Enemies());
    // The two sides mirror each other: an enemy in column c has its counterpart in column 7 - c of
    // the same row, so the first ships stand at (2, 1) and (5, 1). Columns 3 and 4 stay empty.
    const struct {
        int column, row;
        double ship;
    } kCells[] = {
        {2, 1, enemies[0]}, {1, 2, enemies[1]}, {1, 0, enemies[2]}, {0, 1, enemies[3]},
        {5, 1, party[0]},   {6, 2, party[1]},   {6, 0, party[2]},   {7, 1, party[3]},
    };
    int occupied = 0;
    for (const auto& c : kCells)
        EXPECT_EQ(cell(c.column, c.row), c.ship) << c.column << "," << c.row;
    // All 24 cells are scanned, with -1 for an empty one. The table above proves eight places, and
    // the count proves that the fifth enemy was not put into some other cell.
    for (int column = 0; column < 8; ++column)
        for (int row = 0; row < 3; ++row)
            occupied += cell(column, row) != -1;
    EXPECT_EQ(occupied, 8) << "the fifth enemy has no cell";
    // The list of everyone takes the whole side lists, so it has 4 + 5 = 9 entries here. The enemy
    // without a cell still belongs to the battle and is marked in_battle too.
    std::vector<double> everyone = party;
    everyone.insert(everyone.end(), enemies.begin(), enemies.end());
    EXPECT_EQ(ListValues(Game_Own(battle, V::everyone)), everyone);
    for (double ship : everyone)
        EXPECT_EQ(ShipVar(Game_Real(ship), V::in_battle), 1);
    EXPECT_EQ(ValueToReal(&Game_Global(V::world_paused)), 1);

    // A second line-up moves nobody: a lost ship's cell stays empty.
    CallBuiltin("ds_list_delete", {Enemies(), Game_Real(0)});
    // Clears list entry and cell by hand, as the loss of a ship does. If the line-up placed ships
    // again, the fifth enemy would now move up into a cell.
    CallBuiltin("ds_grid_set", {grid, Game_Real(2), Game_Real(1), Game_Real(-1)});
    Direct_event_user(battle, battle, 0);
    EXPECT_EQ(cell(2, 1), -1);
    EXPECT_EQ(cell(1, 2), enemies[1]);
    // The list of everyone is rebuilt even though the grid is not: four party ships and the four
    // enemies that remain.
    EXPECT_EQ(ListValues(Game_Own(battle, V::everyone)).size(), 8u);
}

// The backdrop plays backwards, from its last frame to 0, while the panel slides from 640 to 0.
// Both stand still as long as battle_ready is 0, and the duration counter with them.
TEST_F(BattleFlow, TheIntroWaitsForTheManagerThenTakes121Steps)
{
    Begin({0});
    const double lastFrame = Own(V::bgframe);
    EXPECT_GT(lastFrame, 0);
    EXPECT_EQ(Own(V::display_x), 640);
    for (int k = 0; k < 50; ++k)
        Step();
    EXPECT_EQ(Own(V::display_x), 640) << "waiting for the transition";
    EXPECT_EQ(Own(V::bgframe), lastFrame);
    EXPECT_EQ(Own(V::battle_start_duration), 0);
    Game_SetSlotOn(manager, V::battle_ready, Game_Real(1));
    // After 120 steps the picture is in its final place but started is still 0. It takes one
    // further step to see that the count is complete and start the battle.
    for (int k = 0; k < 120; ++k)
        Step();
    EXPECT_EQ(Own(V::started), 0);
    EXPECT_EQ(Own(V::display_x), 0);
    EXPECT_EQ(Own(V::bgframe), 0);
    EXPECT_EQ(Own(V::alpha_base), 0);
    Step();
    EXPECT_EQ(Own(V::started), 1);
    EXPECT_EQ(Own(V::next_turn), 59) << "set to 60, and the pause between turns counts in the same step";
}

// In each pass a ship adds its speed to stat_speed_current, and at 100 or more it gets one turn
// and pays 100. Passes go on until the order holds at least six entries.
TEST_F(BattleFlow, TheTurnOrderFollowsSpeed)
{
    struct Case {
        const char* name;
        double partySpeed, enemySpeed;
        const char* order;  // p for the party ship, e for the enemy
    };
    // With speeds 30 and 40, pass 3 gives the enemy a turn (120, 20 kept) and pass 4 the party
    // (120, 20 kept). After pass 9 there are five entries, and in pass 10 both reach exactly 100,
    // so the order ends with seven.
    const Case kCases[] = {
        {"equal speeds: the party first", 100, 100, "pepepe"},
        {"a pass completes before the length is tested", 30, 40, "epepepe"},
        {"above 100: once a pass, the surplus kept", 250, 50, "ppeppe"},
        {"no positive speed counts as 1", 0, -5, "pepepe"},
    };
    // Started is not called, so the step fills the order without taking a turn from it, and the
    // full string can be compared.
    Begin({0});
    const GameValue enemy = CallBuiltin("ds_list_find_value", {Enemies(), Game_Real(0)});
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Entries left from the previous case would count towards the length and hide the new
        // speeds. The two accumulators are zeroed below for the same reason, since a kept surplus
        // would shift the first turn.
        CallBuiltin("ds_list_clear", {Game_Own(battle, V::order)});
        Game_SetSlotOn(own, V::stat_speed, Game_Real(c.partySpeed));
        Game_SetSlotOn(enemy, V::stat_speed, Game_Real(c.enemySpeed));
        Game_SetSlotOn(own, V::stat_speed_current, Game_Real(0));
        Game_SetSlotOn(enemy, V::stat_speed_current, Game_Real(0));
        // Runs the controller's step event by itself, so no other instance moves between the
        // cases.
        vtl_Object_oBattle_Step_0(battle, battle);
        std::string order;
        for (double ship : ListValues(Game_Own(battle, V::order)))
            order += ship == own.real ? 'p' : ship == enemy.real ? 'e' : '?';
        EXPECT_EQ(order, c.order);
    }
}

TEST_F(BattleFlow, TheCommandMenuQueuesATargetedModuleAndCommitsTheTurn)
{
    // Two enemies are needed for the target cursor to have somewhere to wrap.
    Begin({0, 0});
    Started();
    // Input comes from the controller's variables while it is paused.
    Game_Own(battle, V::paused) = Game_Real(1);
    // With no pause left between turns, the first press already takes the next ship from the order
    // and opens its menu.
    Game_Own(battle, V::next_turn) = Game_Real(0);
    CallBuiltin("ds_list_add", {Game_Own(battle, V::order), own});
    const std::vector<double> enemies = ListValues(Enemies());
    // One press is exactly one controller step. All six inputs are cleared first, so a key lasts a
    // single step and two equal presses in a row count as two.
    auto press = [&](std::initializer_list<int32_t> inputs) {
        for (int32_t slot : {V::input_l, V::input_r, V::input_u, V::input_d, V::input_1, V::input_2})
            Game_Own(battle, slot) = Game_Real(0);
        for (int32_t slot : inputs)
            Game_Own(battle, slot) = Game_Real(1);
        vtl_Object_oBattle_Step_0(battle, battle);
    };
    press({});
    EXPECT_EQ(Own(V::actor), own.real);
    EXPECT_EQ(Own(V::menu), 1);
    EXPECT_EQ(Own(V::menu_user), own.real);
    const double energy = ShipVar(own, V::stat_energy);
    press({V::input_d});
    press({V::input_d});
    EXPECT_EQ(Own(V::menu_system), 2);
    press({V::input_1});
    EXPECT_EQ(Own(V::submenu), 1);
    EXPECT_EQ(Own(V::submenu2), 0) << "opening the list picks nothing";
    // Module 0 of the weapons: its cost shows while the cursor is on it.
    GameValue weapons = Game_GetSlotOn(own, V::module);
    // The ship's module slot is an array of lists, one for each system, and index 2 is the one the
    // cursor has just opened. The list holds module numbers, which get_module turns into records.
    const GameValue list = weapons[2];
    GameValue record = Game_RunScript(vtl_Script_get_module, nullptr, nullptr,
                                      {CallBuiltin("ds_list_find_value", {list, Game_Real(0)})});
    const double cost = ValueToReal(&record[F::energy_cost]);
    // A step without input lets the menu work out the cost for the module under the cursor. The
    // same is done below before the target cursor is read.
    press({});
    EXPECT_EQ(Own(V::menu_energycost2), cost);
    press({V::input_1});
    EXPECT_EQ(Own(V::submenu2), 1) << "affordable: its target next";
    press({});
    EXPECT_EQ(Own(V::menu_current_target), enemies[0]);
    press({V::input_u});
    EXPECT_EQ(Own(V::menu_current_target), enemies[1]) << "up from the first wraps to the last";
    press({V::input_1});
    // The menu queue holds positions in the module list, not module numbers, and menu_target holds
    // the target id at the same index. The two are turned into real actions only when the turn is
    // committed.
    EXPECT_EQ(ListValues(Game_Own(battle, V::menu_queue)), (std::vector<double>{0}));
    EXPECT_EQ(ListValues(Game_Own(battle, V::menu_target)), (std::vector<double>{enemies[1]}));
    EXPECT_EQ(Own(V::submenu2), 0);
    // Confirm on a queued module takes it out again; once more queues it,
    // the target cursor starting from the first enemy again.
    press({V::input_1});
    EXPECT_TRUE(ListValues(Game_Own(battle, V::menu_queue)).empty());
    press({V::input_1});
    // With two enemies, down from the first lands on the second, the same ship that up reached by
    // wrapping.
    press({V::input_d});
    press({V::input_1});
    EXPECT_EQ(ListValues(Game_Own(battle, V::menu_queue)), (std::vector<double>{0}));
    EXPECT_EQ(ListValues(Game_Own(battle, V::menu_target)), (std::vector<double>{enemies[1]}));
    // To "End turn": right a column, then down past the last module.
    const int size = static_cast<int>(ListValues(list).size());
    // The list is shown in columns of four, so right moves the cursor from 0 to 4. The position
    // equal to the list's size, one past the last module, is End turn.
    press({V::input_r});
    EXPECT_EQ(Own(V::menu_module), 4);
    while (Own(V::menu_module) < size)
        press({V::input_d});
    press({V::input_d});
    EXPECT_EQ(Own(V::menu_module), size) << "the cursor stops on End turn";
    EXPECT_EQ(Own(V::menu_energycost2), 0);
    press({V::input_1});
    EXPECT_EQ(Own(V::act), 1);
    EXPECT_EQ(Own(V::menu), 0);
    EXPECT_EQ(Own(V::submenu), 0);
    EXPECT_EQ(Own(V::menu_system), 0);
    // Queuing a module leaves the ship's energy as it was; the commit subtracts the whole cost at
    // once.
    EXPECT_EQ(ShipVar(own, V::stat_energy), energy - cost) << "paid on commit";
    ASSERT_EQ(QueuedActions(), 1);
    GameValue entry = CallBuiltin("ds_list_find_value", {Game_Own(battle, V::action), Game_Real(0)});
    GameValue module = CallBuiltin("ds_list_find_value", {list, Game_Real(0)});
    // A committed entry is an array of module number and target id. Position 0 of the menu queue
    // has become the number stored there in the list.
    EXPECT_EQ(ValueToReal(&entry[0]), module.real);
    EXPECT_EQ(ValueToReal(&entry[1]), enemies[1]);

    // The next step takes the action and announces it.
    vtl_Object_oBattle_Step_0(battle, battle);
    EXPECT_EQ(Game_Own(battle, V::current_action).Kind(), KIND_ARRAY);
    EXPECT_EQ(Own(V::current_target), enemies[1]);
    // The box carries the module's name, taken from the same record that gave the cost.
    ASSERT_EQ(Instances(kAnnouncement).size(), 1u);
    EXPECT_STREQ(StringValueText(&Game_Own(Instances(kAnnouncement)[0], V::text)), StringValueText(&record[F::name]));
}

TEST_F(BattleFlow, ModulesWithoutActionOrBeyondTheBudgetAreNotQueued)
{
    Begin({0});
    Started();
    Game_Own(battle, V::paused) = Game_Real(1);
    // With new_turn 0 and an actor in place, the controller is in the middle of a turn, so the
    // steps below go straight to the menu without drawing from the order.
    Game_Own(battle, V::new_turn) = Game_Real(0);
    Game_Own(battle, V::actor) = own;
    struct Case {
        const char* name;
        double system;  // 1 holds only an empty slot; 2 the weapons
        double energy;
    };
    const Case kCases[] = {{"an empty slot", 1, 100}, {"too little energy", 2, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The empty slot is tried with plenty of energy and the weapon with none, so each case can
        // be refused for one reason alone.
        Game_SetSlotOn(own, V::stat_energy, Game_Real(c.energy));
        Game_Own(battle, V::submenu) = Game_Real(1);
        Game_Own(battle, V::menu_system) = Game_Real(c.system);
        Game_Own(battle, V::menu_module) = Game_Real(0);
        Game_Own(battle, V::input_1) = Game_Real(1);
        vtl_Object_oBattle_Step_0(battle, battle);
        EXPECT_EQ(Own(V::submenu2), 0);
        EXPECT_TRUE(ListValues(Game_Own(battle, V::menu_queue)).empty());
        // Cancel with nothing queued goes back to the systems.
        Game_Own(battle, V::input_1) = Game_Real(0);
        Game_Own(battle, V::input_2) = Game_Real(1);
        vtl_Object_oBattle_Step_0(battle, battle);
        EXPECT_EQ(Own(V::submenu), 0);
        // Cancel must be released here, or the next case's first step would see confirm and cancel
        // together.
        Game_Own(battle, V::input_2) = Game_Real(0);
    }
}

// The box goes through three phases: it opens, is shown for a count of 120 steps, then closes and
// destroys itself.
TEST_F(BattleFlow, TheAnnouncementBoxOpensShowsAndCloses)
{
    Begin({0});
    Game_RunScript(vtl_Script_textbox_attack, battle, battle, {Game_String("Lasers")});
    ASSERT_EQ(Instances(kAnnouncement).size(), 1u);
    CInstance* box = Instances(kAnnouncement)[0];
    EXPECT_EQ(Game_GetBuiltinVar(box, N::x).real, 320);
    EXPECT_EQ(Game_GetBuiltinVar(box, N::y).real, 56);
    const double frames = Game_GetBuiltinVar(box, N::image_number).real;
    // Opening: 0.5 a step up to the last frame, then 120 steps shown.
    int steps = 0;
    // Only this box is stepped, not the room. From frame 0 to the last at half a frame a step
    // takes 2 * (frames - 1) steps, and one more notices the end: with 5 frames that is 8 + 1 = 9.
    while (ValueToReal(&Game_Own(box, V::appear)) == 1) {
        vtl_Object_oTextbox_attack_Step_0(box, box);
        ++steps;
    }
    EXPECT_EQ(steps, 2 * (frames - 1) + 1);
    EXPECT_EQ(ValueToReal(&Game_Own(box, V::duration)), 119) << "counted from the step opening ends";
    // A second box pushes this one up.
    Game_RunScript(vtl_Script_textbox_attack, battle, battle, {Game_String("Railgun")});
    // The older box moves from 56 to 38, which leaves the usual place to the new one.
    EXPECT_EQ(Game_GetBuiltinVar(box, N::y).real, 56 - 18);
    const int total = StepsUntilGone(kAnnouncement, 1000);
    // The bound is the 119 steps still to be shown plus the closing animation, with a margin of
    // two. With 5 frames the total must be above 125, and a total of 1000 would mean a box that
    // does not close.
    EXPECT_GT(total, 119 + 2 * (frames - 1) - 2);
    EXPECT_LT(total, 1000);
}

// The three ends of a battle and what the controller's end restores.
TEST_F(BattleFlow, ABattleEndsInVictoryDefeatOrFlight)
{
    // The three ends share one loop because what follows them is the same controller clean-up. The
    // expectations differ by end in the party's size, the crew and the value of gameover.
    enum End { Victory, Defeat, Flight };
    struct Case {
        const char* name;
        End end;
        int steps;  // from the end to ended: a wiped-out side counts down 180
    };
    const Case kCases[] = {{"victory", Victory, 180}, {"defeat", Defeat, 180}, {"flight", Flight, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const GameValue ally = NewShip(3);
        AddTo(Party(), ally);
        Begin({0, 1});
        Started();
        // Begin does not go through the encounter script, so the manager's reference is set here.
        // Without it, finding -1 there afterwards would prove nothing about the end of the battle.
        Game_SetSlotOn(manager, V::battle, battleId);
        const std::vector<double> enemies = ListValues(Enemies());
        // The ship is left damaged so that the repair shows. Crew is not part of the repair: 25
        // stays 25, and after a defeat it is 1.
        Game_SetSlotOn(own, V::stat_crew, Game_Real(25));
        Game_SetSlotOn(own, V::stat_shield, Game_Real(1));
        Game_SetSlotOn(own, V::stat_hull, Game_Real(1));
        if (c.end == Victory) {
            // The ids were copied into a vector first. kill_unit removes entries from the live
            // list, and walking that list directly would skip ships.
            for (double ship : enemies)
                Game_RunScript(vtl_Script_kill_unit, battle, battle, {Game_Real(ship)});
        } else if (c.end == Defeat) {
            for (double ship : ListValues(Party()))
                Game_RunScript(vtl_Script_kill_unit, battle, battle, {Game_Real(ship)});
        } else {
            // Puts the controller in the middle of an action whose record is module 5, the flight.
            // No side is wiped out, so there is no countdown and the battle ends in the first
            // step.
            Game_Own(battle, V::new_turn) = Game_Real(0);
            Game_Own(battle, V::act) = Game_Real(1);
            Game_Own(battle, V::actor) = own;
            Game_Own(battle, V::current_action) =
                Game_RunScript(vtl_Script_get_module, nullptr, nullptr, {Game_Real(5)});
            Game_Own(battle, V::hold_action) = Game_Real(10);
            CallBuiltin("ds_list_add", {Game_Own(battle, V::action), Game_Real(12)});
        }
        int steps = 0;
        // The cap turns a battle that does not end into a failed comparison below instead of an
        // endless loop.
        while (Own(V::ended) == 0 && steps < 500) {
            Step();
            ++steps;
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(Own(V::gameover), c.end == Flight ? -1 : 0);
        EXPECT_EQ(QueuedActions(), c.end == Flight ? 1 : 0) << "fleeing drops what is still queued";
        const int outro = StepsUntilTheEnd(500);
        EXPECT_GT(outro, 100);
        EXPECT_LT(outro, 500);
        EXPECT_EQ(ShipVar(manager, V::battle), -1);
        EXPECT_EQ(ValueToReal(&Game_Global(V::world_paused)), 0);
        // In defeat and in flight these enemies were still alive when the battle ended, so here
        // the controller's own end must have destroyed them.
        for (double ship : enemies)
            EXPECT_EQ(Find(Game_Real(ship)), nullptr) << "the enemies never outlive the battle";
        // The player's own ship is back at the head of the party, repaired.
        const std::vector<double> party = ListValues(Party());
        ASSERT_FALSE(party.empty());
        EXPECT_EQ(party[0], own.real);
        // In defeat both party ships were removed, and only the player's own was kept and put
        // back. In the other two ends the ally is still there, which makes two.
        EXPECT_EQ(party.size(), c.end == Defeat ? 1u : 2u) << "a lost ally stays lost";
        EXPECT_EQ(ShipVar(own, V::stat_crew), c.end == Defeat ? 1 : 25);
        EXPECT_EQ(ShipVar(own, V::in_battle), 0);
        EXPECT_EQ(ShipVar(own, V::stat_hull), ShipVar(own, V::stat_hullmax));
        EXPECT_EQ(ShipVar(own, V::stat_shield), ShipVar(own, V::stat_shieldmax));
        EXPECT_EQ(ShipVar(own, V::stat_energy), ShipVar(own, V::stat_energymax) / 2);
        // The next case starts again from the player's ship alone.
        CallBuiltin("ds_list_clear", {Party()});
        // Clearing the list does not destroy the ally in it. The instance lives on outside the
        // party, which is why the count after the loop includes it.
        AddTo(Party(), own);
    }
    // Three allies were created, one for each case, and the defeat destroyed one of them. The
    // enemies add nothing.
    EXPECT_EQ(Instances(kShip).size(), 3u) << "the player's ship and the two allies that survived";
}

// The battle screen's own state: the acting ship's slide, the ships'
// places and facing, and the star layers' scroll.
TEST_F(BattleFlow, TheScreenPlacesTheShipsAndSlidesTheActor)
{
    Begin({0});
    const GameValue enemy = CallBuiltin("ds_list_find_value", {Enemies(), Game_Real(0)});
    CInstance* ownShip = Find(own);
    CInstance* enemyShip = Find(enemy);
    ASSERT_NE(ownShip, nullptr);
    ASSERT_NE(enemyShip, nullptr);
    // Takes the panel to its final place, so the coordinates below contain no shift from the
    // intro.
    Game_Own(battle, V::display_x) = Game_Real(0);
    Game_Own(battle, V::actor) = own;
    Game_Own(battle, V::menu_user) = own;
    // The player's ship stands in column 5, row 1: centre (424, 136).
    const double kSlide[] = {2.5, 4.375, 5.78125};
    // Each frame covers a quarter of the way left to 10: 2.5, then 2.5 + 7.5 / 4 = 4.375, then
    // 5.78125. After 16 frames about 0.1 is still missing, and the 17th sets exactly 10.
    for (int frame = 1; frame <= 17; ++frame) {
        vtl_Object_oBattle_Draw_0(battle, battle);
        const double slide = ValueToReal(&Game_Own(battle, V::actor_display_x)[0]);
        if (frame <= 3) {
            EXPECT_EQ(slide, kSlide[frame - 1]) << frame;
        }
        if (frame < 17) {
            EXPECT_LT(slide, 10) << frame;
        } else {
            EXPECT_EQ(slide, 10);
        }
    }
    // The slide is subtracted from the cell's centre for a party ship, 424 - 10 = 414. Drawing
    // also writes the position into the instance, where other scripts read it.
    EXPECT_EQ(Game_GetBuiltinVar(ownShip, N::x).real, 414) << "10 pixels towards the middle";
    EXPECT_EQ(Game_GetBuiltinVar(ownShip, N::y).real, 136);
    EXPECT_EQ(ShipVar(own, V::flip), 1);
    // The enemy in column 2, row 1, faces the other way and does not slide.
    EXPECT_EQ(Game_GetBuiltinVar(enemyShip, N::x).real, 208);
    EXPECT_EQ(Game_GetBuiltinVar(enemyShip, N::y).real, 136);
    EXPECT_EQ(ShipVar(enemy, V::flip), -1);
    // Its turn over, the ship slides back in as many frames.
    Game_Own(battle, V::actor) = Game_Real(-1);
    // Without an actor the target of the slide is 0. The same quarter rule applies, so it again
    // takes 17 frames to arrive exactly.
    Game_Own(battle, V::menu_user) = Game_Real(-1);
    for (int frame = 1; frame <= 17; ++frame)
        vtl_Object_oBattle_Draw_0(battle, battle);
    EXPECT_EQ(ValueToReal(&Game_Own(battle, V::actor_display_x)[0]), 0);
    EXPECT_EQ(Game_GetBuiltinVar(ownShip, N::x).real, 424);
}

// Scrolling happens in the draw event, so these frames are counted in draws, not in steps.
TEST_F(BattleFlow, TheStarLayersScrollAtTheirSpeedsAndWrap)
{
    Begin({0});
    Game_SetSlotOn(manager, V::battle_ready, Game_Real(1));
    auto layer = [&](int k) { return ValueToReal(&Game_Own(battle, V::starfield_x)[k]); };
    vtl_Object_oBattle_Draw_0(battle, battle);
    EXPECT_EQ(layer(0), 0.25);
    EXPECT_EQ(layer(3), 1);
    // One frame is already drawn, so 127 more make 128. The layer moving 1 a frame reaches 128 and
    // returns to 0, while the one moving 0.25 stands at 128 * 0.25 = 32.
    for (int frame = 1; frame < 128; ++frame)
        vtl_Object_oBattle_Draw_0(battle, battle);
    EXPECT_EQ(layer(3), 0) << "the fastest layer wraps every 128 frames";
    EXPECT_EQ(layer(0), 32);
    Game_Own(battle, V::ended) = Game_Real(1);
    vtl_Object_oBattle_Draw_0(battle, battle);
    EXPECT_EQ(layer(0), 32) << "frozen once the battle has ended";
    // Before the manager is ready there is no backdrop, and no scroll.
    Game_Own(battle, V::ended) = Game_Real(0);
    // The ended flag is cleared first, so that battle_ready alone is what holds the layers still.
    Game_SetSlotOn(manager, V::battle_ready, Game_Real(0));
    vtl_Object_oBattle_Draw_0(battle, battle);
    EXPECT_EQ(layer(0), 32);
}

}  // namespace
