// start_encounter begins a battle against one of the three fixed enemy
// fleets (0 easy, 1 medium, 2 hard; any other difficulty none): the menu is
// closed, the controller made and given its enemies, set up, and recorded
// in the game manager.
#include <iterator>
#include <vector>

#include "game/BattleRoutines.h"
#include "game/FleetRoutines.h"
#include "game/GameCode.h"
#include "game/GameDirect.h"
#include "game/GameObjects.h"
#include "instance/EventFunctions.h"
#include "vm/Results.h"

namespace B = GameBuiltin;
namespace V = GameVar;

namespace {

constexpr double kBattleDepth = -100;

// Ship classes of each difficulty's fleet, in list order.
const std::vector<double> kFleets[] = {
    {0, 1},
    {5, 6, 6},
    {4, 1, 1, 3},
};

}  // namespace

void vtl_Script_start_encounter(CInstance* self, CInstance* other, ScriptValue* result, int argCount,
                                ScriptValue** args)
{
    GameFrame frame("vtl_Script_start_encounter");
    Result_SetReal(result, 0);
    const GameValue difficulty = Game_Arg(argCount, args, 0);
    frame.Line(1);
    Game_With(self, other, GameObjectIndex::Menu,
              [](CInstance* menu, CInstance* caller) { Compiled_InstanceDestroy(menu, caller, 0, nullptr); });
    frame.Line(3);
    const GameValue battle =
        Game_Call(self, other, B::instance_create_depth,
                  {Game_Real(0), Game_Real(0), Game_Real(kBattleDepth), Game_Real(GameObjectIndex::Battle)});
    for (int32_t d = 0; d < static_cast<int32_t>(std::size(kFleets)); ++d) {
        if (!Game_Equal(difficulty, Game_Real(d)))
            continue;
        for (double shipClass : kFleets[d]) {
            frame.Line(5 + d);
            const GameValue ship = Game_RunScript(vtl_Script_create_unit, self, other, {Game_Real(shipClass)});
            Game_Call(self, other, B::ds_list_add, {Game_GetSlotOn(battle, V::enemies), ship});
        }
        break;
    }
    frame.Line(10);
    Game_With(self, other, Game_Int(battle),
              [](CInstance* controller, CInstance* caller) { Direct_event_user(controller, caller, 0); });
    frame.Line(11);
    Game_SetSlotOn(Game_Global(V::gm), V::battle, battle);
    frame.Line(12);
    *result = battle;
}
