// The module database: every module's record, built into the code, and the
// systems' display names. Nothing is cached: each get_module call fills a
// new array with the defaults and then the entry's own values, so a caller
// may change its record freely.
#include "game/FleetRoutines.h"
#include "game/GameCode.h"
#include "vm/Results.h"
#include "vm/ScriptArray.h"

namespace F = ModuleField;

namespace {

// One row of the table below. The rows are filled in by position, so adding, removing or moving a
// member means changing each row in step; many neighbours share the type double, and the compiler
// would not notice a swap.
struct ModuleEntry {
    // The key that get_module searches for. It is not the row's position: the ids jump from 18 to
    // 23, so the table must not be indexed by it.
    int32_t id;
    const char* name;
    // Index of the system the module fits: 0 Engine, 1 Shield, 2 Weapon, 3 Special, as named in
    // get_name. Fitting uses it to pick the list in a ship's modules or in the inventory, so a
    // wrong number files the module under another system.
    double system;
    double actionKind;
    double actorEffect;
    double targetEffect;
    double shieldDamage;
    // May be negative: the Medic bay, described as healing an ally ship's crew, has -10 here.
    double crewDamage;
    double crewCost;
    // May be negative as well: Drop Shields and the Dark Matter Core, both described as generating
    // energy, have -30. Code that reads it must not assume a cost of zero or more.
    double energyCost;
    double actorBuff;
    double targetBuff;
    double targetSide;
    double carried10;         // Overshields keeps -20 here; no rule reads it
    const char* description;  // null: the default "Empty slot"
};

// The descriptions' wording and spelling are the game's own text.
const ModuleEntry kModules[] = {
    {0, "TEST", 0, 3, 41, -4, 10, 5, 1, 2, 0, 0, 1, 0, nullptr},
    {1, "TEST 2", 0, 1, 39, 34, 0, 0, 0, 0, 3, 4, 2, 0, nullptr},
    {2, "Cover", 0, 1, 38, 34, 0, 0, 0, 15, 3, 4, 2, 0,
     "Covers an ally ship, and divert all attacks toward it to yourself. Increase the damage you take.\nActive until your next turn."},
    {3, "Flanking", 0, 1, 39, 38, 0, 0, 0, 10, 0, 2, 1, 0,
     "Flanks an enemy ship, increasing its damage taken from all source of attacks.\nActive until target's next turn."},
    {4, "Evasive Maneuvers", 0, 1, 39, 34, 0, 0, 0, 20, 0, 1, 0, 0,
     "50% chance of dodging any attack targeted at yourself.\nActive until your next turn."},
    {5, "Warp Drive", 0, 5, 36, -4, 0, 0, 0, 50, 0, 0, 0, 0,
     "Engage the warp drive of all ally's fleet, and flee the encounter.\nActivates instantely."},
    {6, "Ram", 0, 3, 36, 31, 0, 50, 10, 10, 0, 1, 1, 0,
     "Deal massive crew damage.\nCan be intercepted if a ship is between your target and you.\nCost crew to use.\nActivates instantely."},
    {7, "Drop Shields", 1, 1, 36, 35, 0, 0, 0, -30, 0, 5, 0, 0,
     "Disable own shields to generate a lot of energy.\nActive until your next turn."},
    {8, "Overshields", 1, 1, 36, 35, 0, 0, 0, 10, 0, 0, 0, -20,
     "Divert energy to restore your shields.\nActivates instantely."},
    {9, "Defensive Lasers", 1, 1, 36, 34, 0, 0, 0, 15, 0, 6, 0, 0,
     "Activate defense grid. Blocks any upcoming projectile based attack.\nActive until your next turn."},
    {10, "Photon Torpedoes", 2, 2, 29, -4, 5, 20, 0, 10, 0, 0, 1, 0,
     "Shoots a projectile based volley of torpedoes. Deals minor shield damage and major crew damage.\nActivates instantely."},
    {11, "Railgun", 2, 2, 42, -4, 0, 5, 0, 10, 0, 0, 1, 0,
     "Shoots a projectile based super speed ammunition. Ignores shield, and deals minor crew damage.\nActivates instantely."},
    {12, "Lasers", 2, 3, 41, -4, 5, 20, 0, 10, 0, 0, 1, 0,
     "Shoots an energy based laser. Deals minor shield damage and major crew damage.\nActivates instantely."},
    {13, "Disruptor", 2, 1, 37, 37, 0, 0, 0, 20, 5, 5, 1, 0,
     "Disable both your target's and your own shields.\nActivates instantely."},
    {14, "Phase cannon", 2, 3, 41, -4, 20, 0, 0, 10, 0, 0, 1, 0,
     "Shoots an energy based burst of gamma particles. Deals major shield damage.\nActivates instantely."},
    {15, "Phased Polaron", 2, 3, 43, -4, 0, 10, 0, 20, 0, 0, 1, 0,
     "Shoots an energy based concentrated beam. Ignores shield, and deals minor crew damage.\nActivates instantely."},
    {16, "Medic bay", 3, 1, 39, 35, 0, -10, 0, 10, 0, 0, 2, 0,
     "Send all personel to medical bay. Heal ally ship's crew.\nActivates instantely."},
    {17, "Dark Matter Core", 3, 1, 40, 35, 0, 0, 30, -30, 0, 0, 0, 0,
     "Overcharge the reactor core to generate a lot of extra energy.\nCosts crew to use.\nActivates instantely."},
    {18, "Black hole", 3, 1, 39, 34, 0, 0, 0, 50, 6, 1, 0, 0,
     "Opens a miniature black hole in front of the ship. 50% chance of dodging any attack targeted at yourself, and block any upcoming projectile based attack.\nCosts crew to use.\nActivates instantely."},
    {23, "-", 2, 0, 28, -4, 0, 0, 0, 0, 0, 0, 1, 0, nullptr},
    {24, "-", 1, 0, 28, -4, 0, 0, 0, 0, 0, 0, 1, 0, nullptr},
    {25, "-", 0, 0, 28, -4, 0, 0, 0, 0, 0, 0, 1, 0, nullptr},
    {26, "-", 3, 0, 28, -4, 0, 0, 0, 0, 0, 0, 1, 0, nullptr},
};

// An id without an entry of its own: no system, so fitting ignores it.
const ModuleEntry kNoModule = {-1, "-", ModuleSystem::None, 0, 28, -4, 0, 0, 0, 0, 0, 0, 1, 0, nullptr};

// The element is requested for writing from the record itself, so fields can be set in any order
// and a later call for the same field replaces the earlier value.
void SetField(ScriptValue* record, int32_t field, const ScriptValue& value)
{
    *GetArrayElementForWrite(record, field) = value;
}

}  // namespace

// Finds the entry first, then writes the record into result in two passes. An unknown id still
// yields a complete record, so callers can read a field without testing for failure; they
// recognise the case by the system being ModuleSystem::None.
void vtl_Script_get_module(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args)
{
    (void)self;
    (void)other;
    GameFrame frame("vtl_Script_get_module");
    Result_SetReal(result, 0);
    frame.Line(1);
    const GameValue id = Game_Arg(argCount, args, 0);
    // Matched as a switch matches its cases: within the game's epsilon.
    const ModuleEntry* entry = &kNoModule;
    // A plain search that stops at the first match, so a second row with the same id would never
    // be reached. Id 12 ends at "Lasers"; id 20 matches no row and keeps kNoModule.
    for (const ModuleEntry& module : kModules) {
        if (Game_Equal(id, Game_Real(module.id))) {
            entry = &module;
            break;
        }
    }
    // The defaults first, every field of them; then the entry's values.
    frame.Line(2);
    SetField(result, F::name, Game_String("name"));
    SetField(result, F::system, Game_Real(ModuleSystem::None));
    SetField(result, F::description, Game_String("Empty slot"));
    SetField(result, F::action_kind, Game_Real(1));
    SetField(result, F::actor_effect, Game_Real(28));
    SetField(result, F::target_effect, Game_Real(-4));
    // Depends on the field numbers from shield_damage to target_buff being consecutive. A field
    // inserted between them is zeroed too, while one placed outside the range needs a default line
    // of its own.
    for (int32_t field = F::shield_damage; field <= F::target_buff; ++field)
        SetField(result, field, Game_Real(0));
    SetField(result, F::target_side, Game_Real(1));
    frame.Line(3);
    SetField(result, F::name, Game_String(entry->name));
    SetField(result, F::system, Game_Real(entry->system));
    // The one default that can survive the second pass. Id 23, for example, has no description, so
    // its record ends up with name "-", system 2 and the text "Empty slot".
    if (entry->description != nullptr)
        SetField(result, F::description, Game_String(entry->description));
    SetField(result, F::action_kind, Game_Real(entry->actionKind));
    SetField(result, F::actor_effect, Game_Real(entry->actorEffect));
    SetField(result, F::target_effect, Game_Real(entry->targetEffect));
    SetField(result, F::shield_damage, Game_Real(entry->shieldDamage));
    SetField(result, F::crew_damage, Game_Real(entry->crewDamage));
    // Written by index because carried10 has no named field. Rows other than Overshields put 0
    // here.
    SetField(result, 10, Game_Real(entry->carried10));
    SetField(result, F::crew_cost, Game_Real(entry->crewCost));
    SetField(result, F::energy_cost, Game_Real(entry->energyCost));
    SetField(result, F::actor_buff, Game_Real(entry->actorBuff));
    SetField(result, F::target_buff, Game_Real(entry->targetBuff));
    SetField(result, F::target_side, Game_Real(entry->targetSide));
}

// Maps a system number to the word shown in the menu's module headers, where DrawModules passes
// the index of the list it is drawing and appends " modules".
void vtl_Script_get_name(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args)
{
    (void)self;
    (void)other;
    GameFrame frame("vtl_Script_get_name");
    Result_SetReal(result, 0);
    frame.Line(1);
    // The order must follow the system numbers used in kModules, because the position in this
    // array is the number: system 2 gives "Weapon".
    static const char* const kNames[ModuleSystem::Count] = {"Engine", "Shield", "Weapon", "Special"};
    const GameValue system = Game_Arg(argCount, args, 0);
    const char* name = "";
    // Compared with Game_Equal rather than converted to an index, so a number outside 0 to 3
    // matches nothing and cannot read past the end of the array.
    for (int32_t s = 0; s < ModuleSystem::Count; ++s) {
        if (Game_Equal(system, Game_Real(s))) {
            name = kNames[s];
            break;
        }
    }
    frame.Line(2);
    SetStringValue(result, name);
}
