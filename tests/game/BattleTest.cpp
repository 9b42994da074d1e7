// The battle's rules on the real controller, whose line-up (user event 0)
// is counted; the tests put the ships into the lists and on the grid
// themselves. Sides, buffs, damage, ship removal, the three kinds of
// action, encounters, the enemies' plans and the target check are run
// through the real runtime on ships made by create_unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "ds/DsFunctions.h"
#include "game/BattleRoutines.h"
#include "game/EffectRoutines.h"
#include "game/FleetRoutines.h"
#include "game/GameRoom.h"
#include "instance/EventFunctions.h"
#include "instance/Instance.h"
#include "instance/InstanceFunctions.h"
#include "vm/Code.h"
#include "vm/ScriptArray.h"
#include "vm/ValueConvert.h"
#include "vm/ValueText.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace battle_test {

namespace {

namespace F = ModuleField;
namespace N = GameName;
namespace V = GameVar;

constexpr int32_t kPlainObject = 7;
constexpr int32_t kMenu = 24;
constexpr int32_t kBattle = 27;
constexpr int32_t kFloatingText = 30;
constexpr int32_t kExplosion = 31;
constexpr int32_t kWreck = 32;
constexpr int32_t kShieldEffect = 33;
constexpr int32_t kCrewKill = 40;

// The event handler is a plain function without room for state, so the count is kept here. It
// outlives each test, and SetUp has to reset it.
int s_setups = 0;

GameValue Builtin(const char* name, std::initializer_list<GameValue> args)
{
    return GameRoom::CallBuiltin(name, args);
}

// The real line-up, counted.
void CountedLineUp(CInstance* self, CInstance* other)
{
    // Counting adds to the real line-up and does not replace it, so the lists and marks it sets
    // are still there for the tests.
    ++s_setups;
    vtl_Object_oBattle_Other_10(self, other);
}

// The code object keeps a pointer to this entry, so it must have static lifetime.
const CompiledCodeEntry kCountedLineUp = {"counted oBattle user event 0", CountedLineUp, nullptr};

// Binds the controller's line-up to the counting one.
void CountLineUps()
{
    // Walks the runtime's whole code list and swaps the compiled function behind the event. The
    // search is by part of the name, because the code's full name may carry a prefix, and an entry
    // without a name is treated as an empty one.
    for (CCode* code = CodeList; code != nullptr; code = code->next) {
        const char* name = code->name != nullptr ? code->name : "";
        if (strstr(name, "Object_oBattle_Other_10") != nullptr)
            code->compiled = &kCountedLineUp;
    }
}

// A controller exists from the start, but no ship does and no line-up has run. Tests add the ships
// they need with Ship, then set up an action with Action and Aim and call the scripts directly.
class Battle : public GameRoom {
protected:
    void SetUp() override
    {
        GameRoom::SetUp();
        // The binding comes after the base set-up, which provides the runtime, and before the
        // controller is created, so that each line-up in a test is counted.
        CountLineUps();
        s_setups = 0;
        manager = Create(kPlainObject);
        Game_Global(V::gm) = manager;
        Game_SetSlotOn(manager, V::party, NewList({}));
        Game_SetSlotOn(manager, V::battle_ready, Game_Real(0));
        hero = Create(kPlainObject);
        Game_SetSlotOn(manager, V::hero, hero);
        // No ship is the player's own unless a test says so. A party ship that is lost is
        // therefore destroyed like an enemy.
        Game_SetSlotOn(hero, V::unit, Game_Real(-1));
        // The controller is created with an empty enemy list and keeps it. Setting grid_init below
        // makes later line-ups, such as the one kill_unit triggers, leave the cells alone.
        battleId = Create(kBattle, -100);
        battle = Find(battleId);
        ASSERT_NE(battle, nullptr);
        // The tests put the ships on the grid themselves.
        Game_Own(battle, V::grid_init) = Game_Real(1);
    }

    static GameValue Create(int32_t object, double depth = 0)
    {
        return Game_Call(nullptr, nullptr, GameBuiltin::instance_create_depth,
                         {Game_Real(0), Game_Real(0), Game_Real(depth), Game_Real(object)});
    }
    GameValue Run(GameScript script, std::initializer_list<GameValue> args = {})
    {
        // The controller is both self and other, as when its own events call these scripts.
        return Game_RunScript(script, battle, battle, args);
    }
    GameValue Party() { return Game_GetSlotOn(manager, V::party); }
    GameValue Enemies() { return GameValue(Game_Own(battle, V::enemies)); }
    // A ship of the class at (x, y) on a side (party or enemies) and a grid
    // cell.
    CInstance* Ship(double shipClass, const GameValue& side, double x, double y, int column = -1, int row = -1)
    {
        // The ship gets its class's values from create_unit and then the place the test wants.
        // Tests that change stats do so on the returned pointer afterwards.
        const GameValue id = Game_RunScript(vtl_Script_create_unit, nullptr, nullptr, {Game_Real(shipClass)});
        CInstance* ship = Find(id);
        EXPECT_NE(ship, nullptr);
        Game_SetBuiltinVar(ship, N::x, Game_Real(x));
        Game_SetBuiltinVar(ship, N::y, Game_Real(y));
        Builtin("ds_list_add", {side, id});
        // With the default column of -1 the ship is on a side but on no cell, which is enough for
        // all tests that don't look at the grid.
        if (column >= 0)
            Builtin("ds_grid_set", {Game_Own(battle, V::grid), Game_Real(column), Game_Real(row), id});
        // The line-up would normally set this mark. It is set by hand because that event has not
        // run for this ship.
        Game_Own(ship, V::in_battle) = Game_Real(1);
        return ship;
    }
    static GameValue Id(CInstance* instance) { return Game_GetBuiltinVar(instance, N::id); }
    static double X(CInstance* instance)
    {
        return Game_GetBuiltinVar(instance, N::x).real;
    }
    static double Y(CInstance* instance) { return Game_GetBuiltinVar(instance, N::y).real; }
    // The action under way: the module's record with some fields changed.
    void Action(double module, std::initializer_list<std::pair<int32_t, double>> fields = {})
    {
        // Fetches the record anew on each call, so fields changed for one case are gone in the
        // next. While this slot holds an array an action is under way; -1 means none.
        Game_Own(battle, V::current_action) =
            Game_RunScript(vtl_Script_get_module, nullptr, nullptr, {Game_Real(module)});
        for (const auto& [field, value] : fields)
            *GetArrayElementForWrite(&Game_Own(battle, V::current_action), field) = Game_Real(value);
    }
    void Aim(CInstance* actor, CInstance* target)
    {
        // The target's position is copied at this moment. A test that moves the target afterwards
        // has to aim again or live with the old point.
        Game_Own(battle, V::actor) = Id(actor);
        Game_Own(battle, V::current_target) = Id(target);
        Game_Own(battle, V::target_x) = Game_Real(X(target));
        Game_Own(battle, V::target_y) = Game_Real(Y(target));
    }
    bool ActionRunning() const { return Game_Own(battle, V::current_action).Kind() == KIND_ARRAY; }
    static std::vector<std::string> Texts()
    {
        std::vector<std::string> out;
        // The texts come in the order of the instances, and the tests take the last as the newest.
        // Texts of earlier cases stay in the list, so tests with several cases compare counts or
        // look at the end.
        for (CInstance* text : Instances(kFloatingText)) {
            const ScriptValue& value = Game_Own(text, V::text);
            out.push_back(value.Kind() == KIND_STRING ? StringValueText(&value) : "?");
        }
        return out;
    }
    // The queued entries as (module, target) pairs.
    std::vector<std::pair<double, double>> Queue()
    {
        // Reading also empties the controller's list, so the next turn's plan is seen alone. An
        // undefined target is reported as -99, which keeps it apart from the -1 that stands for no
        // ship.
        std::vector<std::pair<double, double>> out;
        const GameValue action = GameValue(Game_Own(battle, V::action));
        const GameValue size = Builtin("ds_list_size", {action});
        for (int i = 0; i < Game_Int(size); ++i) {
            GameValue entry = Builtin("ds_list_find_value", {action, Game_Real(i)});
            const ScriptValue& target = entry[1];
            out.push_back({ValueToReal(&entry[0]), target.Kind() == KIND_UNDEFINED ? -99 : ValueToReal(&target)});
        }
        Builtin("ds_list_clear", {action});
        return out;
    }

    GameValue manager;
    GameValue hero;
    GameValue battleId;
    CInstance* battle = nullptr;
};

// The rule is a negative one: two ships are allies unless one is in the party and the other among
// the enemies. A ship that is in neither list therefore counts as an ally of both sides.
TEST_F(Battle, AlliesAreShipsNotOnOppositeSides)
{
    CInstance* p1 = Ship(0, Party(), 0, 0);
    CInstance* p2 = Ship(0, Party(), 0, 0);
    CInstance* e1 = Ship(0, Enemies(), 0, 0);
    CInstance* e2 = Ship(0, Enemies(), 0, 0);
    // It goes into a list that no battle code knows, so it exists without a side.
    CInstance* loose = Ship(0, NewList({}), 0, 0);
    struct Case {
        CInstance* a;
        CInstance* b;
        double ally;
    };
    const Case kCases[] = {{p1, e1, 0}, {e1, p1, 0}, {p2, e2, 0},    {p1, p2, 1},   {e1, e2, 1},
                           {p1, p1, 1}, {e1, e1, 1}, {loose, e1, 1}, {p1, loose, 1}};
    for (const Case& c : kCases) {
        const GameValue ally = Run(vtl_Script_is_ally, {Id(c.a), Id(c.b)});
        EXPECT_EQ(ValueToReal(&ally), c.ally) << c.a->m_id << " " << c.b->m_id;
    }
}

// Crew loss is the crew damage times 1 - 2 * shield / maximum, rounded down and not below zero.
// With 25 of 100, 20 * 0.5 gives 10; from half the shield upwards nothing gets through.
TEST_F(Battle, DamageFollowsTheShieldRule)
{
    // With a shield of 40, 1 - 0.8 falls a trace below 0.2 in floating point, so 20 times it is
    // just under 4 and rounds down to 3. Keep the order of these operations, or this case changes.
    struct Case {
        const char* name;
        double shield, shieldDamage, crewDamage, effect;
        bool flanked, cover, noShield;
        double shieldAfter, crewAfter;
        const char* text;
    };
    // Crew 50 before each hit; shield maximum 100.
    const Case kCases[] = {
        {"40 of 100 gives just under a fifth", 40, 0, 20, 41, false, false, false, 40, 47, "-3 CREW\n"},
        {"25 of 100 gives half", 25, 0, 20, 41, false, false, false, 25, 40, "-10 CREW\n"},
        {"half the shield stops the crew loss", 50, 0, 20, 41, false, false, false, 50, 50, ""},
        {"above half stops it even when flanked", 60, 0, 20, 41, true, false, false, 60, 50, ""},
        {"an empty shield lets it all through", 0, 0, 20, 41, false, false, false, 0, 30, "-20 CREW\n"},
        {"flanked and covering: the shield hit grows half", 100, 10, 0, 41, true, true, false, 85, 50, "-15 SHIELD\n"},
        {"flanked and covering: so does the crew hit", 0, 0, 20, 41, true, true, false, 0, 20, "-30 CREW\n"},
        {"the shield hit is capped at what is left", 5, 20, 20, 41, false, false, false, 0, 30,
         "-5 SHIELD\n-20 CREW\n"},
        {"a piercing weapon ignores the shield", 100, 0, 5, 42, false, false, false, 100, 45, "-5 CREW\n"},
        {"so does the other piercing beam", 100, 0, 5, 43, false, false, false, 100, 45, "-5 CREW\n"},
        {"and shields that are down", 100, 0, 20, 41, false, false, true, 100, 30, "-20 CREW\n"},
        {"a negative crew amount heals", 100, 0, -10, 39, false, false, false, 100, 60, "+10 CREW\n"},
        {"nothing changed", 100, 0, 0, 41, false, false, false, 100, 50, ""},
    };
    // The actor is on the other side from the targets, since evasion and blocking are tested
    // against opponents only. New ships have an evasion factor of 1, so no hit here is lost.
    CInstance* actor = Ship(0, Enemies(), 500, 100);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new target for each case keeps buffs and losses from carrying over. The maximum is
        // fixed at 100 so that the shield column reads as a percentage.
        CInstance* target = Ship(4, Party(), 100, 100);
        Game_Own(target, V::stat_shield) = Game_Real(c.shield);
        Game_Own(target, V::stat_shieldmax) = Game_Real(100);
        Game_Own(target, V::stat_crew) = Game_Real(50);
        Game_Own(target, V::buff_flanked) = Game_Real(c.flanked);
        Game_Own(target, V::buff_cover) = Game_Real(c.cover);
        Game_Own(target, V::buff_noshield) = Game_Real(c.noShield);
        // The effect number decides on piercing: 42 and 43 ignore the shield, 41 does not. The
        // shield hit comes first and the crew's share follows from what is left: 5 - 20 is capped
        // to 0, and then all 20 crew damage passes.
        Action(12, {{F::shield_damage, c.shieldDamage}, {F::crew_damage, c.crewDamage}, {F::actor_effect, c.effect}});
        Aim(actor, target);
        const size_t texts = Texts().size();
        Run(vtl_Script_battle_damage);
        EXPECT_EQ(OwnReal(target, V::stat_shield), c.shieldAfter);
        EXPECT_EQ(OwnReal(target, V::stat_crew), c.crewAfter);
        EXPECT_EQ(OwnReal(target, V::stat_hull), 100) << "the hull is never touched";
        // The text object is created even when nothing was lost, with an empty string. That is why
        // one more text is expected in every row.
        ASSERT_EQ(Texts().size(), texts + 1) << "one floating text, even an empty one";
        EXPECT_EQ(Texts().back(), c.text);
    }
}

// Which effects appear depends on what was really lost, not on the module's numbers. Each case
// lists its effects in the order they are created, because the last one's handle is what the
// script returns.
TEST_F(Battle, DamageCreatesTheImpactEffectsOfTheOutcome)
{
    struct Case {
        double shield, shieldDamage, crew, crewDamage;
        std::vector<int32_t> effects;
    };
    const Case kCases[] = {
        {0, 0, 5, 20, {kCrewKill, kExplosion}},        // the crew is lost
        {10, 5, 50, 20, {kShieldEffect, kExplosion}},  // shield and crew hit
        {0, 0, 50, 20, {kCrewKill, kExplosion}},       // crew hit only
        {100, 5, 50, 0, {kShieldEffect}},              // shield hit only
        {100, 0, 50, 0, {}},                           // nothing
    };
    // The actor stands at 100 and the target at 500, so effects are mirrored towards the actor.
    // With the two swapped, the flip would be expected the other way round.
    CInstance* actor = Ship(0, Enemies(), 100, 100);
    for (const Case& c : kCases) {
        CInstance* target = Ship(4, Party(), 500, 120);
        Game_Own(target, V::stat_shield) = Game_Real(c.shield);
        Game_Own(target, V::stat_crew) = Game_Real(c.crew);
        Action(12, {{F::shield_damage, c.shieldDamage}, {F::crew_damage, c.crewDamage}});
        Aim(actor, target);
        // Effects from earlier cases are still alive, so a kind counts as made only if its number
        // has grown since this point.
        std::vector<size_t> before;
        for (int32_t object : {kCrewKill, kExplosion, kShieldEffect})
            before.push_back(Instances(object).size());
        const GameValue handle = Run(vtl_Script_battle_damage);
        std::vector<int32_t> made;
        int32_t k = 0;
        for (int32_t object : {kCrewKill, kExplosion, kShieldEffect}) {
            const std::vector<CInstance*> now = Instances(object);
            if (now.size() > before[k])
                made.push_back(object);
            if (now.size() > before[k]) {
                // The instance vfx returned (a burst's last explosion) is
                // drawn mirrored: the target stands right of the actor.
                EXPECT_EQ(OwnReal(now.back(), V::flip), -1) << object;
                EXPECT_EQ(Game_GetBuiltinVar(now.back(), N::depth).real, -500);
            }
            ++k;
        }
        std::vector<int32_t> expected = c.effects;
        // The search above goes by kind, not by time of creation, so both lists are sorted before
        // comparison. The unsorted list in the case is still needed for its last entry.
        std::sort(expected.begin(), expected.end());
        std::sort(made.begin(), made.end());
        EXPECT_EQ(made, expected) << "shield " << c.shield << " crew " << c.crew;
        if (c.effects.empty()) {
            // A hit with no visible result has no effect to wait for, which the script reports as
            // -1.
            EXPECT_EQ(ValueToReal(&handle), -1);
        } else {
            // The last one created: the burst's last explosion, or the shield effect.
            CInstance* last = Find(handle);
            ASSERT_NE(last, nullptr);
            EXPECT_EQ(last->m_id, Instances(c.effects.back()).back()->m_id);
        }
    }
}

// Evading and blocking are two separate checks, and both look at the sides first. The two ships in
// the party serve to show a hit between allies going through.
TEST_F(Battle, AnOpponentsHitMayBeEvadedOrBlocked)
{
    CInstance* enemy = Ship(0, Enemies(), 500, 100);
    CInstance* party = Ship(4, Party(), 100, 100);
    CInstance* ally = Ship(4, Party(), 150, 100);
    // A factor of 0 evades every hit but one of r = 0.
    Game_Own(party, V::buff_evasion) = Game_Real(0);
    // The default record is used unchanged. An evaded hit must leave the shield at 100 and produce
    // no effect, just the text.
    Action(12);
    Aim(enemy, party);
    GameValue handle = Run(vtl_Script_battle_damage);
    EXPECT_EQ(ValueToReal(&handle), -1);
    EXPECT_EQ(Texts().back(), "Evaded!");
    EXPECT_EQ(OwnReal(party, V::stat_shield), 100);
    // A ship of the actor's own side neither evades nor blocks.
    Game_Own(ally, V::buff_evasion) = Game_Real(0);
    Game_Own(ally, V::buff_noprojectile) = Game_Real(1);
    // Module 10 is a projectile with a shield damage of 5. The ally has both protections switched
    // on, and the full 5 still arrives because the actor is of its own side.
    Action(10);
    Aim(party, ally);
    Run(vtl_Script_battle_damage);
    EXPECT_EQ(Texts().back(), "-5 SHIELD\n");
    // Only projectiles are blocked.
    Game_Own(party, V::buff_evasion) = Game_Real(1);
    // An evasion factor of 1 rules out a lucky miss, so the outcome depends on the projectile
    // block alone.
    Game_Own(party, V::buff_noprojectile) = Game_Real(1);
    Action(10);
    Aim(enemy, party);
    handle = Run(vtl_Script_battle_damage);
    EXPECT_EQ(ValueToReal(&handle), -1);
    EXPECT_EQ(Texts().back(), "Blocked!");
    // Actor and target stay as aimed above. Module 14 is not a projectile, so its 20 shield damage
    // arrives although the block is still on.
    Action(14);
    Run(vtl_Script_battle_damage);
    EXPECT_EQ(Texts().back(), "-20 SHIELD\n");
}

TEST_F(Battle, BuffCodesSetAndEndStates)
{
    CInstance* actor = Ship(0, Party(), 100, 100);
    // Code 4 stores the actor's id as the cover, so an actor has to be set before the codes are
    // applied.
    Game_Own(battle, V::actor) = Id(actor);
    struct Case {
        double code;
        int32_t slot;
        double value;
    };
    const Case kCases[] = {
        {1, V::buff_evasion, 0.5}, {2, V::buff_flanked, 1},
        {3, V::buff_cover, 1},     {4, V::buff_covered, Id(actor).real},
        {5, V::buff_noshield, 1},  {6, V::buff_noprojectile, 1},
    };
    const int32_t kStates[] = {V::buff_evasion, V::buff_flanked,  V::buff_cover,
                               V::buff_covered, V::buff_noshield, V::buff_noprojectile};
    for (const Case& c : kCases) {
        CInstance* ship = Ship(1, Party(), 0, 0);
        std::vector<double> before;
        for (int32_t state : kStates)
            before.push_back(OwnReal(ship, state));
        // The code is applied twice to show that it sets a value and does not build up: evasion
        // stays 0.5 and does not become 0.25.
        Run(vtl_Script_battle_buff, {Id(ship), Game_Real(c.code)});
        Run(vtl_Script_battle_buff, {Id(ship), Game_Real(c.code)});
        // All six states are compared, so a code that touched a second state would fail here as
        // well.
        for (size_t i = 0; i < std::size(kStates); ++i)
            EXPECT_EQ(OwnReal(ship, kStates[i]), kStates[i] == c.slot ? c.value : before[i]) << "code " << c.code;
    }
    // Codes outside the table change none of the checked states. 2.5 is among them because
    // rounding it down to 2 would set buff_flanked.
    for (double code : {0.0, 9.0, -1.0, 2.5}) {
        CInstance* ship = Ship(1, Party(), 0, 0);
        Run(vtl_Script_battle_buff, {Id(ship), Game_Real(code)});
        EXPECT_EQ(OwnReal(ship, V::buff_evasion), 1) << code;
        EXPECT_EQ(OwnReal(ship, V::buff_covered), -1) << code;
        EXPECT_EQ(OwnReal(ship, V::buff_flanked), 0) << code;
    }
    // 7: uncovered, and its own turn's states end; 8: the other three end.
    CInstance* ship = Ship(1, Party(), 0, 0);
    // The link is stored on the covered ship and names its cover. When code 7 ends the cover's own
    // turn states, the other ships must be searched for links to it.
    CInstance* covered = Ship(1, Party(), 0, 0);
    Game_Own(covered, V::buff_covered) = Id(ship);
    Game_Own(ship, V::buff_covered) = Id(actor);
    Game_Own(ship, V::buff_evasion) = Game_Real(0.5);
    Game_Own(ship, V::buff_flanked) = Game_Real(1);
    Run(vtl_Script_battle_buff, {Id(ship), Game_Real(7)});
    EXPECT_EQ(OwnReal(ship, V::buff_covered), -1);
    EXPECT_EQ(OwnReal(ship, V::buff_evasion), 1);
    EXPECT_EQ(OwnReal(covered, V::buff_covered), -1);
    // Flanked belongs to the second group, so code 7 leaves it and code 8 below ends it together
    // with cover and noshield.
    EXPECT_EQ(OwnReal(ship, V::buff_flanked), 1);
    Game_Own(ship, V::buff_cover) = Game_Real(1);
    Game_Own(ship, V::buff_noshield) = Game_Real(1);
    Run(vtl_Script_battle_buff, {Id(ship), Game_Real(8)});
    EXPECT_EQ(OwnReal(ship, V::buff_flanked), 0);
    EXPECT_EQ(OwnReal(ship, V::buff_cover), 0);
    EXPECT_EQ(OwnReal(ship, V::buff_noshield), 0);
}

TEST_F(Battle, ALostShipLeavesEverythingAndLeavesItsWreck)
{
    CInstance* own = Ship(0, Party(), 100, 100, 1, 1);
    // This makes the first ship the player's own, which the second half of the test relies on: it
    // is taken out of the battle but not destroyed.
    Game_SetSlotOn(hero, V::unit, Id(own));
    CInstance* e1 = Ship(2, Enemies(), 500, 120, 6, 0);
    CInstance* e2 = Ship(1, Enemies(), 520, 150, 7, 2);
    Game_Own(e1, V::flip) = Game_Real(-1);
    CInstance* covered = Ship(1, Enemies(), 540, 160);
    Game_Own(covered, V::buff_covered) = Id(e1);
    const GameValue order = GameValue(Game_Own(battle, V::order));
    // The lost ship has two turns waiting with another ship between them. A removal that stopped
    // at the first match would leave a turn for a ship that no longer exists.
    for (CInstance* ship : {e1, own, e1, e2})
        Builtin("ds_list_add", {order, Id(ship)});
    // The id and the sprite are read now because the instance is gone after the call, and its
    // pointer with it.
    const GameValue e1Id = Id(e1);
    const double sprite = OwnReal(e1, V::sprite_battle);
    Game_Own(battle, V::current_target) = e1Id;

    Run(vtl_Script_kill_unit, {e1Id});
    EXPECT_EQ(ListValues(Enemies()), (std::vector<double>{Id(e2).real, Id(covered).real}));
    EXPECT_EQ(ListValues(order), (std::vector<double>{Id(own).real, Id(e2).real})) << "both entries go";
    // The script walks the order with the controller's own variable k, so a caller that loops with
    // the same variable finds it changed.
    EXPECT_EQ(OwnReal(battle, V::k), 2) << "k ends at the length of the order";
    EXPECT_EQ(OwnReal(battle, V::current_target), -1);
    EXPECT_EQ(Find(e1Id), nullptr) << "destroyed";
    GameValue cell = Builtin("ds_grid_get", {Game_Own(battle, V::grid), Game_Real(6), Game_Real(0)});
    EXPECT_EQ(ValueToReal(&cell), -1);
    cell = Builtin("ds_grid_get", {Game_Own(battle, V::grid), Game_Real(7), Game_Real(2)});
    EXPECT_EQ(ValueToReal(&cell), Id(e2).real) << "other cells stay";
    EXPECT_EQ(OwnReal(covered, V::buff_covered), -1) << "its cover ends with it";
    ASSERT_EQ(Instances(kWreck).size(), 1u);
    CInstance* wreck = Instances(kWreck)[0];
    EXPECT_EQ(X(wreck), 500);
    // The wreck is drawn ten pixels above the ship's position, 120 - 10 = 110, and takes over its
    // sprite and facing.
    EXPECT_EQ(Y(wreck), 110);
    EXPECT_EQ(Game_GetBuiltinVar(wreck, N::depth).real, -550);
    EXPECT_EQ(OwnReal(wreck, V::sprite_battle), sprite);
    EXPECT_EQ(OwnReal(wreck, V::flip), -1);
    // The line-up runs again to rebuild the list of everyone without the lost ship; the grid keeps
    // its places.
    EXPECT_EQ(s_setups, 1) << "the battle is set up again";

    // The player's own ship only leaves the battle.
    Run(vtl_Script_kill_unit, {Id(own)});
    EXPECT_TRUE(ListValues(Party()).empty());
    EXPECT_EQ(ListValues(order), (std::vector<double>{Id(e2).real}));
    EXPECT_NE(Find(Id(own)), nullptr);
    // The instance stays because the controller puts it back into the party when the battle ends.
    // The cleared mark shows that it no longer takes part.
    EXPECT_EQ(OwnReal(own, V::in_battle), 0);
    cell = Builtin("ds_grid_get", {Game_Own(battle, V::grid), Game_Real(1), Game_Real(1)});
    EXPECT_EQ(ValueToReal(&cell), -1);
    EXPECT_EQ(Instances(kWreck).size(), 2u) << "its wreck too";

    // No ship: nothing at all.
    for (double none : {-1.0, -4.0}) {
        // Both values stand for no instance. The counts stay at two from the earlier calls, so
        // neither a wreck nor a line-up was added.
        Run(vtl_Script_kill_unit, {Game_Real(none)});
        EXPECT_EQ(Instances(kWreck).size(), 2u);
        EXPECT_EQ(s_setups, 2);
    }
}

// Removing the acting ship must first drop its remaining actions and run the end of the current
// one. Otherwise the controller would go on with an actor that is gone.
TEST_F(Battle, LosingTheActorEndsItsTurnFirst)
{
    CInstance* party = Ship(0, Party(), 100, 100);
    CInstance* actor = Ship(1, Enemies(), 500, 100);
    Ship(1, Enemies(), 520, 100);
    Game_Own(battle, V::actor) = Id(actor);
    Action(12);
    // A second action of the same ship is waiting. It has to be discarded, since its actor will
    // not be there to carry it out.
    Builtin("ds_list_add", {Game_Own(battle, V::action), Game_Real(12)});
    // An arbitrary handle that is not -1, so that its reset shows the end-of-action event has run.
    Game_Own(battle, V::action_vfx) = Game_Real(123);
    Game_Own(battle, V::hold_action) = Game_Real(5);
    // Lost in the same action: the party ship too.
    Game_Own(party, V::stat_crew) = Game_Real(0);
    // The script clears the queue before it ends the action. The hold is therefore 0 and not -1,
    // the value it gets when another action waits.
    Run(vtl_Script_kill_unit, {Id(actor)});
    EXPECT_TRUE(ListValues(Game_Own(battle, V::action)).empty());
    EXPECT_EQ(OwnReal(battle, V::current_action), -1);
    EXPECT_EQ(OwnReal(battle, V::actor), -1);
    EXPECT_EQ(OwnReal(battle, V::action_vfx), -1) << "the end of the action ran";
    EXPECT_EQ(OwnReal(battle, V::hold_action), 0);
    // The end of the action looks for ships with no crew on both sides, so one call removes two
    // ships.
    EXPECT_TRUE(ListValues(Party()).empty()) << "and removed the other lost ship";
}

// User event 1 ends an action and then calls kill_unit for each ship without crew. As that
// shortens the lists being searched, the search must not trust a position after a removal.
TEST_F(Battle, TheEndOfAnActionRemovesEveryLostShip)
{
    // Three lost ships on both sides, among living ones: each removal runs
    // kill_unit, which moves the controller's k, yet none is skipped.
    CInstance* p0 = Ship(0, Party(), 100, 100);
    CInstance* p1 = Ship(0, Party(), 100, 130);
    CInstance* p2 = Ship(0, Party(), 100, 160);
    CInstance* e0 = Ship(0, Enemies(), 500, 100);
    CInstance* e1 = Ship(0, Enemies(), 500, 130);
    for (CInstance* ship : {p0, p1, e0, e1})
        Game_Own(ship, V::stat_crew) = Game_Real(0);
    // Damage can take the crew below zero, so a negative count has to be treated like 0.
    Game_Own(p2, V::stat_crew) = Game_Real(-3);
    CInstance* alive = Ship(0, Enemies(), 500, 160);
    // The living ship sits among the lost ones in the order, so the check finds both entries left
    // over and entries removed by mistake.
    for (CInstance* ship : {p0, e0, p1, alive, e1, p2})
        Builtin("ds_list_add", {Game_Own(battle, V::order), Id(ship)});
    Builtin("ds_list_add", {Game_Own(battle, V::action), Game_Real(1)});
    Direct_event_user(battle, battle, 1);
    EXPECT_TRUE(ListValues(Party()).empty());
    EXPECT_EQ(ListValues(Enemies()), (std::vector<double>{Id(alive).real}));
    EXPECT_EQ(ListValues(Game_Own(battle, V::order)), (std::vector<double>{Id(alive).real}));
    // Three from the party and two enemies were lost, and each left one wreck.
    EXPECT_EQ(Instances(kWreck).size(), 5u);
    EXPECT_EQ(OwnReal(battle, V::hold_action), -1) << "another action is queued";
}

TEST_F(Battle, AProjectileIsResolvedOnceInTheFirstStepAfterItIsGone)
{
    CInstance* actor = Ship(0, Enemies(), 500, 100);
    CInstance* target = Ship(4, Party(), 100, 100);
    Action(10);
    Aim(actor, target);
    // The script is called in each step of the action. The first call creates the projectile, and
    // later calls wait for it to disappear before they resolve the hit.
    Run(vtl_Script_battle_launch_projectile);
    CInstance* shot = Find(Game_Own(battle, V::action_projectile));
    ASSERT_NE(shot, nullptr);
    // The tile is 16 pixels wide, so 1.5 tiles are 24. Start and target are both raised by 8,
    // which keeps the flight level between ships of equal height.
    EXPECT_EQ(X(shot), 500 - 24) << "from the right half, 1.5 tiles to the left";
    EXPECT_EQ(Y(shot), 100 - 8);
    EXPECT_EQ(OwnReal(shot, V::target_x), 100);
    EXPECT_EQ(OwnReal(shot, V::target_y), 92);
    int steps = 0;
    int resolved = -1;
    while (ActionRunning() && steps < 200) {
        // Both values are taken before the step, so the test can tell the change made by this step
        // from the state it started with.
        const bool flying = Find(Game_Own(battle, V::action_projectile)) != nullptr;
        const double handle = OwnReal(battle, V::action_vfx);
        // The room moves first and the script runs after it. A projectile that ends in this step
        // is thus noticed in the same round.
        Step();
        Run(vtl_Script_battle_launch_projectile);
        ++steps;
        // The handle leaves -1 at the moment the damage is applied and an effect exists. The
        // action still runs until that effect has finished.
        if (handle == -1 && OwnReal(battle, V::action_vfx) != -1) {
            EXPECT_EQ(resolved, -1) << "resolved once";
            resolved = steps;
            EXPECT_TRUE(flying) << "the projectile was still there the step before";
            EXPECT_EQ(Find(Game_Own(battle, V::action_projectile)), nullptr);
        }
    }
    EXPECT_GT(resolved, 1);
    // A single text proves that the damage was applied once, although the script kept running
    // while the effect played.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"-5 SHIELD\n"}));
    EXPECT_EQ(OwnReal(target, V::stat_shield), 95);
    EXPECT_EQ(OwnReal(battle, V::current_action), -1);
}

TEST_F(Battle, ABeamHitsTheNearestShipOnItsLine)
{
    // The actor faces right: its muzzle is 24 pixels to its right.
    CInstance* actor = Ship(0, Party(), 100, 100);
    // Facing decides on which side the muzzle lies: 100 + 24 = 124 with a flip of -1. The beam
    // starts ten pixels above the ship's position.
    Game_Own(actor, V::flip) = Game_Real(-1);
    CInstance* target = Ship(0, Enemies(), 500, 100);
    CInstance* nearer = Ship(0, Enemies(), 400, 100);
    CInstance* nearest = Ship(0, Party(), 300, 100);
    // Closer than the others but 100 pixels lower, so it is off the line at first. The test moves
    // it onto the line later.
    CInstance* aside = Ship(0, Enemies(), 200, 200);
    Action(12);
    Aim(actor, target);
    Run(vtl_Script_battle_launch_laser);
    // Of the ships at 300, 400 and 500 the first in the beam's way becomes the target. Sides play
    // no part, so a party ship can catch a shot from its own side.
    EXPECT_EQ(OwnReal(battle, V::current_target), Id(nearest).real) << "an ally on the line takes it too";
    EXPECT_EQ(OwnReal(battle, V::target_x), 300);
    // Only the interception is announced in this call; the damage comes later in the action.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Intercepted!\n"}));
    CInstance* beam = Find(Game_Own(battle, V::action_laser));
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(X(beam), 124);
    EXPECT_EQ(Y(beam), 90);
    EXPECT_EQ(OwnReal(beam, V::target_x), 300);
    EXPECT_EQ(OwnReal(beam, V::target_y), 90);
    EXPECT_EQ(Game_GetBuiltinVar(beam, N::depth).real, -450);
    // Interception is tested once: later calls leave the target alone.
    Game_SetBuiltinVar(aside, N::y, Game_Real(100));
    // It now stands at 150 on the line, closer than the ship that was hit. If the test were
    // repeated in each step, a beam under way would jump to it.
    Game_SetBuiltinVar(aside, N::x, Game_Real(150));
    Run(vtl_Script_battle_launch_laser);
    EXPECT_EQ(OwnReal(battle, V::current_target), Id(nearest).real);
    (void)nearer;
}

// A ship counts as in the way only if it lies between muzzle and target. The one at 50 is on the
// same line but further off than the target at 100.
TEST_F(Battle, ABeamWithAClearLineOrOnTheTargetFirstIsNotIntercepted)
{
    CInstance* actor = Ship(0, Enemies(), 500, 100);
    CInstance* target = Ship(0, Party(), 100, 100);
    Ship(0, Party(), 50, 100);  // behind the target
    Action(14);
    Aim(actor, target);
    Run(vtl_Script_battle_launch_laser);
    EXPECT_EQ(OwnReal(battle, V::current_target), Id(target).real);
    EXPECT_TRUE(Texts().empty());
}

// The module's damage part may be evaded, but its buffs do not depend on that roll. An evasion
// factor of 0 makes the two results visible side by side.
TEST_F(Battle, AStatusActionAppliesItsBuffsEvenWhenEvaded)
{
    CInstance* actor = Ship(0, Enemies(), 500, 100);
    CInstance* target = Ship(0, Party(), 100, 100);
    Game_Own(target, V::buff_evasion) = Game_Real(0);
    Action(13);  // Disruptor: shields down on both
    Aim(actor, target);
    int steps = 0;
    // The script carries the action forward a little in each call and ends it by itself when the
    // effects are over. The cap of 200 covers the case that it does not.
    while (ActionRunning() && steps < 200) {
        Run(vtl_Script_battle_launch_status);
        Step();
        ++steps;
    }
    EXPECT_EQ(Texts().front(), "Evaded!");
    EXPECT_EQ(OwnReal(actor, V::buff_noshield), 1);
    EXPECT_EQ(OwnReal(target, V::buff_noshield), 1);
    EXPECT_NE(OwnReal(battle, V::action_vfx2), -1) << "the target's effect played";
}

TEST_F(Battle, EncountersListTheirFleets)
{
    struct Case {
        double difficulty;
        std::vector<double> classes;
    };
    // Difficulties without a fleet still start a battle, with an empty enemy list.
    const Case kCases[] = {{0, {0, 1}}, {1, {5, 6, 6}}, {2, {4, 1, 1, 3}}, {3, {}}, {-1, {}}};
    for (const Case& c : kCases) {
        // Each round needs its own menu, because starting the encounter destroys it. The count is
        // reset after it for the same reason.
        Create(kMenu);
        s_setups = 0;
        const GameValue started =
            Game_RunScript(vtl_Script_start_encounter, nullptr, nullptr, {Game_Real(c.difficulty)});
        EXPECT_TRUE(Instances(kMenu).empty()) << "the menu is closed";
        // The script makes its own controller and returns the id. The fixture's controller is
        // still there, so the checks use this one and not battle.
        CInstance* controller = Find(started);
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(Game_GetBuiltinVar(controller, N::depth).real, -100);
        std::vector<double> classes;
        // The list holds ship ids, and the class is read back from each ship. This checks the
        // fleet's order as well, which decides who gets which cell.
        for (double ship : ListValues(Game_Own(controller, V::enemies)))
            classes.push_back(Game_GetSlotOn(Game_Real(ship), V::unit_type).real);
        EXPECT_EQ(classes, c.classes) << "difficulty " << c.difficulty;
        EXPECT_EQ(s_setups, 1);
        EXPECT_EQ(Game_GetSlotOn(manager, V::battle).real, started.real);
    }
}

// The plans, turn by turn, as (module, target) entries.
class Plans : public Battle {
protected:
    // Three party ships are enough to tell the first, a middle and the last position apart when a
    // plan draws its target. The vector holds them in the order of the party list.
    void SetUp() override
    {
        Battle::SetUp();
        for (int k = 0; k < 3; ++k)
            party.push_back(Ship(0, Party(), 100, 100 + 30 * k));
    }
    std::vector<std::pair<double, double>> TurnOf(CInstance* ship)
    {
        // A plan queues its modules in user event 1 of the ship, with the controller as other. The
        // ship keeps its turn counter between calls, so repeated calls walk through the plan.
        Game_Own(battle, V::actor) = Id(ship);
        Direct_event_user(ship, battle, 1);
        return Queue();
    }
    static double P(CInstance* ship) { return Id(ship).real; }

    std::vector<CInstance*> party;
};

using Entries = std::vector<std::pair<double, double>>;

// The plan has two turns. The counter starts at -1 and goes up before it is used, so the third
// call wraps it back to 0.
TEST_F(Plans, FighterAlternatesTwoLasersAndFlanking)
{
    CInstance* fighter = Ship(0, Enemies(), 500, 100);
    const Entries lasers = {{12, P(party[0])}, {12, P(party[0])}};
    EXPECT_EQ(TurnOf(fighter), lasers);
    EXPECT_EQ(TurnOf(fighter), (Entries{{3, P(party[0])}}));
    EXPECT_EQ(TurnOf(fighter), lasers);
    EXPECT_EQ(OwnReal(fighter, V::turn), 0);
}

// The first turn draws a target and stores its position in the controller's last_target. The
// second turn fires at the same position, and the third defends the ship itself.
TEST_F(Plans, CorvetteKeepsFiringAtTheShipItDrew)
{
    CInstance* corvette = Ship(1, Enemies(), 500, 100);
    // The draw is random, so it is repeated to give both positions a chance to appear.
    for (int round = 0; round < 12; ++round) {
        const Entries first = TurnOf(corvette);
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0].first, 14);
        const double drawn = OwnReal(battle, V::last_target);
        // The upper end of the draw is the size less one and is itself not reached: with three
        // ships, 0 or 1.
        EXPECT_TRUE(drawn == 0 || drawn == 1) << "never the last of three";
        EXPECT_EQ(first[0].second, P(party[static_cast<size_t>(drawn)]));
        EXPECT_EQ(TurnOf(corvette), (Entries{{12, first[0].second}, {12, first[0].second}}));
        EXPECT_EQ(TurnOf(corvette), (Entries{{4, P(corvette)}}));
    }
    // The party shrank below the remembered position: a new one is drawn.
    Builtin("ds_list_delete", {Party(), Game_Real(2)});
    // The counter is 0, so the next call is the second turn, which uses the remembered position.
    // Position 2 no longer exists among two ships, and a new draw from two can only give 0.
    Game_Own(corvette, V::turn) = Game_Real(0);
    Game_Own(battle, V::last_target) = Game_Real(2);
    EXPECT_EQ(TurnOf(corvette), (Entries{{12, P(party[0])}, {12, P(party[0])}}));
    EXPECT_EQ(OwnReal(battle, V::last_target), 0);
}

TEST_F(Plans, FreighterQueuesNothingAndCountsOn)
{
    CInstance* freighter = Ship(2, Enemies(), 500, 100);
    // Class 9 has no plan of its own and behaves like the freighter: the counter goes up, and
    // nothing is queued.
    CInstance* odd = Ship(9, Enemies(), 500, 100);
    for (int turn = 0; turn < 5; ++turn) {
        EXPECT_TRUE(TurnOf(freighter).empty());
        EXPECT_TRUE(TurnOf(odd).empty());
        EXPECT_EQ(OwnReal(freighter, V::turn), turn) << "never wraps";
        EXPECT_EQ(OwnReal(odd, V::turn), turn);
    }
}

// The same draw is used on the medic's own side. With two ships it can only give position 0, which
// is the medic itself because it was added first.
TEST_F(Plans, MediStationHealsItsSideAndShieldsItself)
{
    CInstance* medic = Ship(3, Enemies(), 500, 100);
    CInstance* other = Ship(0, Enemies(), 500, 130);
    for (int round = 0; round < 6; ++round) {
        EXPECT_EQ(TurnOf(medic), (Entries{{16, P(medic)}})) << "two on its side: always position 0";
        EXPECT_EQ(TurnOf(medic), (Entries{{8, P(medic)}}));
    }
    (void)other;
}

// The carrier's draw starts at 1 and again leaves out the last position, so of four ships only the
// second and third can be chosen.
TEST_F(Plans, CarrierDrawsFromPositionOne)
{
    CInstance* carrier = Ship(4, Enemies(), 500, 100);
    Ship(0, Party(), 100, 200);  // four in the party
    for (int round = 0; round < 9; ++round) {
        const Entries first = TurnOf(carrier);
        const double drawn = OwnReal(battle, V::last_target);
        EXPECT_TRUE(drawn == 1 || drawn == 2) << drawn;
        EXPECT_EQ(first, (Entries{{15, P(party[static_cast<size_t>(drawn)])}}));
        EXPECT_EQ(TurnOf(carrier), (Entries{{9, P(carrier)}}));
        EXPECT_EQ(TurnOf(carrier), (Entries{{8, P(carrier)}}));
    }
    // Alone in the party, position 1 holds no ship: no target.
    Builtin("ds_list_clear", {Party()});
    // Each round above was a complete plan of three turns, so the next call draws again. Position
    // 1 is past the end of the list, and the entry is queued with an undefined target.
    Builtin("ds_list_add", {Party(), Id(party[0])});
    EXPECT_EQ(TurnOf(carrier), (Entries{{15, -99}}));
}

// The plan's second turn depends on company. Alone, the explorer fires twice and shields itself;
// with another ship on its side it queues module 2 for that ship.
TEST_F(Plans, ExplorerCoversAnAllyOrFiresAlone)
{
    CInstance* explorer = Ship(5, Enemies(), 500, 100);
    EXPECT_EQ(TurnOf(explorer), (Entries{{14, P(party[0])}}));
    EXPECT_EQ(TurnOf(explorer), (Entries{{14, P(party[0])}, {10, P(party[0])}, {8, P(explorer)}})) << "alone";
    EXPECT_EQ(TurnOf(explorer), (Entries{{18, P(explorer)}}));
    // The ally joins after a full plan of three turns, so the next call is the first turn again
    // and the one after it shows the difference.
    CInstance* ally = Ship(6, Enemies(), 500, 130);
    EXPECT_EQ(TurnOf(explorer), (Entries{{14, P(party[0])}}));
    EXPECT_EQ(TurnOf(explorer), (Entries{{2, P(ally)}}));
}

// Both turns pair an attack with a module aimed at the pod itself. The attack's target is drawn,
// so its module is checked exactly, but the ship only as far as the draw allows.
TEST_F(Plans, AssaultPodFiresAndDefends)
{
    CInstance* pod = Ship(6, Enemies(), 500, 100);
    for (int round = 0; round < 4; ++round) {
        Entries first = TurnOf(pod);
        ASSERT_EQ(first.size(), 2u);
        EXPECT_EQ(first[0].first, 11);
        EXPECT_NE(first[0].second, P(party[2]));
        EXPECT_EQ(first[1], (std::pair<double, double>{4, P(pod)}));
        Entries second = TurnOf(pod);
        ASSERT_EQ(second.size(), 2u);
        EXPECT_EQ(second[0].first, 14);
        EXPECT_EQ(second[1], (std::pair<double, double>{9, P(pod)}));
    }
}

TEST_F(Plans, WithoutABattleNothingHappens)
{
    // A ship of no side (the battle's end destroys its enemies), and the
    // player's own ship in the party (the battle's end puts it back there).
    CInstance* fighter = Ship(0, NewList({}), 500, 100);
    Game_SetSlotOn(hero, V::unit, Id(party[0]));
    // The controller is destroyed before the ship's event runs. The plan must notice that and
    // return before it touches the counter, which keeps its first value of -1.
    Compiled_InstanceDestroy(nullptr, nullptr, 1, &battleId);
    Direct_event_user(fighter, fighter, 1);
    EXPECT_EQ(OwnReal(fighter, V::turn), -1);
}

// The target check: a missing or lost target falls back to the first
// living ship of the side the module aims at, relative to the actor.
TEST_F(Battle, ALostTargetFallsBackToTheSideTheModuleAimsAt)
{
    // The first ship of each side has no crew, so a fallback that took position 0 without looking
    // would choose a lost ship.
    CInstance* p0 = Ship(0, Party(), 100, 100);
    CInstance* p1 = Ship(0, Party(), 100, 130);
    CInstance* e0 = Ship(0, Enemies(), 500, 100);
    CInstance* e1 = Ship(0, Enemies(), 500, 130);
    Game_Own(p0, V::stat_crew) = Game_Real(0);
    Game_Own(e0, V::stat_crew) = Game_Real(0);
    struct Case {
        const char* name;
        CInstance* actor;
        double module;  // 12 Lasers attack an opponent, 16 Medic bay an ally
        double target;  // -1 or undefined (-99)
        CInstance* expect;
    };
    // The side is found from two things together: whether the module attacks or supports, and
    // which side the actor is on. Each of the four combinations has one case.
    const Case kCases[] = {
        {"an enemy's attack goes to the party", e1, 12, -1, p1},
        {"an enemy's support stays on its side", e1, 16, -1, e1},
        {"a party attack goes to the enemies", p1, 12, -99, e1},
        {"a party support stays in the party", p1, 16, -1, p1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Action(c.module);
        Game_Own(battle, V::actor) = Id(c.actor);
        // A missing target can arrive as undefined, from a plan that drew an empty position, or as
        // -1, from a ship that was removed. Both must lead to the same fallback.
        if (c.target == -99)
            SetValueUndefined(&Game_Own(battle, V::current_target));
        else
            Game_Own(battle, V::current_target) = Game_Real(c.target);
        EXPECT_TRUE(Battle_CheckTarget(battle, battle));
        EXPECT_EQ(OwnReal(battle, V::current_target), Id(c.expect).real);
    }
    // A destroyed target counts as missing.
    CInstance* gone = Ship(0, Party(), 100, 160);
    // The id is saved before the instance is destroyed, and it still looks like a normal target
    // value. The check has to ask whether the instance exists.
    const GameValue goneId = Id(gone);
    Compiled_InstanceDestroy(nullptr, nullptr, 1, &goneId);
    Action(12);
    Game_Own(battle, V::actor) = Id(e1);
    Game_Own(battle, V::current_target) = goneId;
    EXPECT_TRUE(Battle_CheckTarget(battle, battle));
    EXPECT_EQ(OwnReal(battle, V::current_target), Id(p1).real);
    // No living ship on that side: the action is dropped.
    Game_Own(p1, V::stat_crew) = Game_Real(0);
    // The actor and module from above still apply, so the search goes through the party and finds
    // nobody. The false result tells the caller not to launch anything.
    Game_Own(battle, V::current_target) = Game_Real(-1);
    EXPECT_FALSE(Battle_CheckTarget(battle, battle));
    EXPECT_EQ(OwnReal(battle, V::current_action), -1);
}

// The cover is followed only when the module is an attack by an opponent. Support from the ship's
// own side is meant for the covered ship and stays on it.
TEST_F(Battle, AnAttackOnACoveredShipGoesToItsCover)
{
    CInstance* covered = Ship(0, Party(), 100, 100);
    CInstance* cover = Ship(4, Party(), 100, 130);
    CInstance* other = Ship(0, Party(), 100, 160);
    CInstance* enemy = Ship(0, Enemies(), 500, 100);
    // The link names the ship that takes the hit, here the one standing second in the party.
    Game_Own(covered, V::buff_covered) = Id(cover);
    Action(12);
    Game_Own(battle, V::actor) = Id(enemy);
    Game_Own(battle, V::current_target) = Id(covered);
    EXPECT_TRUE(Battle_CheckTarget(battle, battle));
    EXPECT_EQ(OwnReal(battle, V::current_target), Id(cover).real);
    // The covered ship's own side reaches it.
    Action(16);
    Game_Own(battle, V::actor) = Id(other);
    Game_Own(battle, V::current_target) = Id(covered);
    EXPECT_TRUE(Battle_CheckTarget(battle, battle));
    EXPECT_EQ(OwnReal(battle, V::current_target), Id(covered).real);
    // A cover that is gone: the first living ship of the attacked side.
    const GameValue coverId = Id(cover);
    // The link still holds the destroyed ship's id. The redirected target is therefore missing,
    // and the fallback takes the first living party ship, which happens to be the covered one.
    Compiled_InstanceDestroy(nullptr, nullptr, 1, &coverId);
    Action(12);
    Game_Own(battle, V::actor) = Id(enemy);
    Game_Own(battle, V::current_target) = Id(covered);
    EXPECT_TRUE(Battle_CheckTarget(battle, battle));
    EXPECT_EQ(OwnReal(battle, V::current_target), Id(covered).real);
}

}  // namespace

}  // namespace battle_test
