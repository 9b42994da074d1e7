// The two sides of a battle and the removal of a lost ship. The party is the
// game manager's `party`, the enemies the controller's `enemies`; a ship in
// neither list is everyone's ally. A removed ship leaves both lists, the turn
// order and the grid, leaves its wreck in its place and is destroyed, except
// the player's own ship, which only leaves the battle.
#include "game/BattleRoutines.h"
#include "game/GameCode.h"
#include "game/GameDirect.h"
#include "ds/DsFunctions.h"
#include "instance/EventFunctions.h"
#include "vm/Results.h"
#include "vm/ValueOperators.h"

namespace B = GameBuiltin;
namespace N = GameName;
namespace V = GameVar;

namespace {

constexpr int32_t kWreckObject = 32;
constexpr double kWreckDepth = -550;

// Deletes the ship's first entry from the list, when it has one.
void RemoveFrom(CInstance* self, CInstance* other, const ScriptValue& list, const ScriptValue& ship)
{
    if (!Game_ListHas(self, other, list, ship))
        return;
    const GameValue position = Game_Call(self, other, B::ds_list_find_index, {GameValue(list), GameValue(ship)});
    Game_Call(self, other, B::ds_list_delete, {GameValue(list), position});
}

}  // namespace

void vtl_Script_is_ally(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args)
{
    GameFrame frame("vtl_Script_is_ally");
    Result_SetReal(result, 0);
    const GameValue a = Game_Arg(argCount, args, 0);
    const GameValue b = Game_Arg(argCount, args, 1);
    const GameValue party = Game_Party();
    const ScriptValue& enemies = Game_Own(self, V::enemies);
    frame.Line(1);
    if (Game_ListHas(self, other, party, a) && Game_ListHas(self, other, enemies, b))
        return;
    frame.Line(3);
    if (Game_ListHas(self, other, enemies, a) && Game_ListHas(self, other, party, b))
        return;
    frame.Line(5);
    Result_SetReal(result, 1);
}

void vtl_Script_kill_unit(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args)
{
    GameFrame frame("vtl_Script_kill_unit");
    Result_SetReal(result, 0);
    const GameValue unit = Game_Arg(argCount, args, 0);
    frame.Line(1);
    if (!Game_Greater(unit, Game_Real(-1)))
        return;
    frame.Line(2);
    RemoveFrom(self, other, Game_Own(self, V::enemies), unit);
    frame.Line(3);
    RemoveFrom(self, other, Game_Party(), unit);
    frame.Line(4);
    if (Game_Equal(Game_Own(self, V::current_target), unit))
        Game_Own(self, V::current_target) = Game_Real(-1);
    frame.Line(5);
    if (Game_Equal(Game_Own(self, V::actor), unit)) {
        frame.Line(6);
        Game_Call(self, other, B::ds_list_clear, {Game_Own(self, V::action)});
        Game_Own(self, V::current_action) = Game_Real(-1);
        Game_Own(self, V::actor) = Game_Real(-1);
        frame.Line(9);
        Direct_event_user(self, other, 1);
    }
    // Every entry of the ship leaves the turn order; the controller's k ends
    // at the length of the order.
    frame.Line(11);
    Game_Own(self, V::k) = Game_Real(0);
    while (Game_Less(Game_Own(self, V::k), Game_Call(self, other, B::ds_list_size, {Game_Own(self, V::order)}))) {
        frame.Line(12);
        const GameValue entry =
            Game_Call(self, other, B::ds_list_find_value, {Game_Own(self, V::order), Game_Own(self, V::k)});
        if (Game_Equal(entry, unit)) {
            frame.Line(13);
            Game_Call(self, other, B::ds_list_delete, {Game_Own(self, V::order), Game_Own(self, V::k)});
            Game_Own(self, V::k) -= Game_Real(1);
        }
        frame.Line(15);
        Game_Own(self, V::k) += 1;
    }
    // A ship on no cell finds -1, -1, which the grid refuses.
    frame.Line(17);
    const GameValue grid = Game_Own(self, V::grid);
    const GameValue column = Game_Call(self, other, B::ds_grid_value_x,
                                       {grid, Game_Real(0), Game_Real(0), Game_Real(7), Game_Real(2), unit});
    const GameValue row = Game_Call(self, other, B::ds_grid_value_y,
                                    {grid, Game_Real(0), Game_Real(0), Game_Real(7), Game_Real(2), unit});
    const GameValue empty = Game_Real(-1);
    Direct_ds_grid_set(Game_Int(grid), Game_Int(column), Game_Int(row), &empty);
    frame.Line(19);
    const int32_t ship = Game_Int(unit);
    const GameValue shipY = Game_GetBuiltinVarOf(ship, N::y);
    const GameValue wreck = Game_Call(
        self, other, B::instance_create_depth,
        {Game_GetBuiltinVarOf(ship, N::x), GameValue(shipY - 10), Game_Real(kWreckDepth), Game_Real(kWreckObject)});
    frame.Line(20);
    Game_SetSlotOn(wreck, V::sprite_battle, Game_GetSlotOn(unit, V::sprite_battle));
    frame.Line(21);
    Game_SetSlotOn(wreck, V::flip, Game_GetSlotOn(unit, V::flip));
    frame.Line(22);
    Game_With(self, other, ship, [](CInstance* lost, CInstance* battle) { Direct_event_user(lost, battle, 2); });
    frame.Line(23);
    const GameValue hero = Game_GetSlotOn(Game_Global(V::gm), V::hero);
    if (!Game_Equal(unit, Game_GetSlotOn(hero, V::unit))) {
        frame.Line(24);
        Game_With(self, other, ship,
                  [](CInstance* lost, CInstance* battle) { Compiled_InstanceDestroy(lost, battle, 0, nullptr); });
    } else {
        frame.Line(26);
        Game_SetSlotOn(unit, V::in_battle, Game_Real(0));
    }
    frame.Line(28);
    Direct_event_user(self, other, 0);
}
