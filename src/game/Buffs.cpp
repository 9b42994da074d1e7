// battle_buff sets or clears a ship's battle state by its code: 1 evasion,
// 2 flanked, 3 cover, 4 covered by the acting ship, 5 shields down,
// 6 projectiles blocked; 7 and 8 end states and run the ship's own user
// event 2 or 3. Any other code does nothing; setting a state twice is the
// same as once.
#include "game/BattleRoutines.h"
#include "game/GameCode.h"
#include "instance/EventFunctions.h"
#include "vm/Results.h"

namespace V = GameVar;

void vtl_Script_battle_buff(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args)
{
    GameFrame frame("vtl_Script_battle_buff");
    Result_SetReal(result, 0);
    const GameValue ship = Game_Arg(argCount, args, 0);
    const GameValue code = Game_Arg(argCount, args, 1);
    auto is = [&code](double value) { return Game_Equal(code, Game_Real(value)); };
    frame.Line(1);
    if (is(1)) {
        Game_SetSlotOn(ship, V::buff_evasion, Game_Real(0.5));
    } else if (is(2)) {
        Game_SetSlotOn(ship, V::buff_flanked, Game_Real(1));
    } else if (is(3)) {
        Game_SetSlotOn(ship, V::buff_cover, Game_Real(1));
    } else if (is(4)) {
        Game_SetSlotOn(ship, V::buff_covered, Game_Own(self, V::actor));
    } else if (is(5)) {
        Game_SetSlotOn(ship, V::buff_noshield, Game_Real(1));
    } else if (is(6)) {
        Game_SetSlotOn(ship, V::buff_noprojectile, Game_Real(1));
    } else if (is(7)) {
        frame.Line(15);
        Game_SetSlotOn(ship, V::buff_covered, Game_Real(-1));
        Game_With(self, other, Game_Int(ship),
                  [](CInstance* target, CInstance* battle) { Direct_event_user(target, battle, 2); });
    } else if (is(8)) {
        frame.Line(19);
        Game_SetSlotOn(ship, V::buff_flanked, Game_Real(0));
        Game_SetSlotOn(ship, V::buff_cover, Game_Real(0));
        Game_SetSlotOn(ship, V::buff_noshield, Game_Real(0));
        Game_With(self, other, Game_Int(ship),
                  [](CInstance* target, CInstance* battle) { Direct_event_user(target, battle, 3); });
    }
}
