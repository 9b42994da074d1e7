// The controller's user event 1, the end of an action: every party ship and
// then every enemy whose crew is gone leaves the battle (kill_unit), the
// action's effect handles are cleared, and the turn ends when nothing more
// is queued. kill_unit runs this event again when the actor is lost and uses
// the controller's k itself, so the lists are scanned afresh after every
// removal until no lost ship is left in either.
#include "game/BattleRoutines.h"
#include "game/GameCode.h"

namespace B = GameBuiltin;
namespace V = GameVar;

namespace {

// The first ship of the list whose crew is 0 or less, or undefined.
GameValue FirstLost(CInstance* self, CInstance* other, const ScriptValue& list)
{
    const GameValue size = Game_Call(self, other, B::ds_list_size, {GameValue(list)});
    for (int32_t k = 0; k < Game_Int(size); ++k) {
        GameValue ship = Game_Call(self, other, B::ds_list_find_value, {GameValue(list), Game_Real(k)});
        if (Game_LessEqual(Game_GetSlotOn(ship, V::stat_crew), Game_Real(0)))
            return ship;
    }
    GameValue none;
    SetValueUndefined(&none);
    return none;
}

double Entries(CInstance* self, CInstance* other, const ScriptValue& party, const ScriptValue& enemies)
{
    const GameValue a = Game_Call(self, other, B::ds_list_size, {GameValue(party)});
    const GameValue b = Game_Call(self, other, B::ds_list_size, {GameValue(enemies)});
    return a.real + b.real;
}

}  // namespace

void vtl_Object_oBattle_Other_11(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oBattle_Other_11");
    frame.Line(1);
    for (;;) {
        const GameValue party = Game_GetSlotOn(Game_Global(V::gm), V::party);
        const GameValue enemies = Game_Own(self, V::enemies);
        GameValue lost = FirstLost(self, other, party);
        if (lost.Kind() == KIND_UNDEFINED)
            lost = FirstLost(self, other, enemies);
        if (lost.Kind() == KIND_UNDEFINED)
            break;
        frame.Line(2);
        const double before = Entries(self, other, party, enemies);
        Game_RunScript(vtl_Script_kill_unit, self, other, {lost});
        // An entry kill_unit cannot take out (not a ship id) ends the scan.
        if (!(Entries(self, other, party, enemies) < before))
            break;
    }
    frame.Line(5);
    for (int32_t handle : {V::action_vfx, V::action_vfx2, V::action_projectile, V::action_laser})
        Game_Own(self, handle) = Game_Real(-1);
    frame.Line(7);
    if (Game_True(Game_Call(self, other, B::ds_list_empty, {Game_Own(self, V::action)}))) {
        frame.Line(8);
        Game_Own(self, V::actor) = Game_Real(-1);
        Game_Own(self, V::hold_action) = Game_Real(0);
    } else {
        frame.Line(11);
        Game_Own(self, V::hold_action) = Game_Real(-1);
    }
}
