// The controller's target check before each step of an action. The target
// stands when it is a living ship that no one covers, or is on the actor's
// own side; an attack on a covered ship goes to the ship covering it. A
// target that is missing or lost (gone, left the battle, no crew) falls back
// to the first living ship of the side the module aims at relative to the
// actor: its opponents for an attack, its own side for support. Falling back
// to the enemies' first ship whatever the actor would turn an enemy's attack
// on its own side and a party support module onto an enemy; with no living
// ship on that side the action is dropped instead.
#include "game/BattleRoutines.h"
#include "game/FleetRoutines.h"
#include "game/GameCode.h"
#include "game/GameDirect.h"

namespace B = GameBuiltin;
namespace F = ModuleField;
namespace V = GameVar;

namespace {

constexpr int32_t kAttack = 1;

bool Exists(CInstance* self, CInstance* other, const ScriptValue& ship)
{
    return ship.Kind() != KIND_UNDEFINED && Game_Greater(ship, Game_Real(-1)) &&
           Compiled_InstanceExists(self, other, Game_Int(ship));
}

bool Living(CInstance* self, CInstance* other, const ScriptValue& ship, const ScriptValue& party,
            const ScriptValue& enemies)
{
    return Exists(self, other, ship) && Game_Greater(Game_GetSlotOn(ship, V::stat_crew), Game_Real(0)) &&
           (Game_ListHas(self, other, party, ship) || Game_ListHas(self, other, enemies, ship));
}

}  // namespace

bool Battle_CheckTarget(CInstance* self, CInstance* other)
{
    GameFrame frame("Battle_CheckTarget");
    const GameValue party = Game_GetSlotOn(Game_Global(V::gm), V::party);
    const GameValue enemies = Game_Own(self, V::enemies);
    const GameValue actor = Game_Own(self, V::actor);
    const GameValue target = Game_Own(self, V::current_target);
    frame.Line(1);
    if (Living(self, other, target, party, enemies)) {
        const GameValue cover = Game_GetSlotOn(target, V::buff_covered);
        if (!Game_Greater(cover, Game_Real(-1)) ||
            Game_True(Game_RunScript(vtl_Script_is_ally, self, other, {target, actor})))
            return true;
        frame.Line(3);
        if (Living(self, other, cover, party, enemies)) {
            Game_Own(self, V::current_target) = cover;
            return true;
        }
    }
    // The side the module aims at, relative to the actor.
    frame.Line(6);
    GameValue record = Game_Own(self, V::current_action);
    const bool attack = record.Kind() == KIND_ARRAY && Game_Equal(record[F::target_side], Game_Real(kAttack));
    const bool actorIsEnemy = Game_ListHas(self, other, enemies, actor);
    const GameValue& side = attack != actorIsEnemy ? enemies : party;
    const GameValue size = Game_Call(self, other, B::ds_list_size, {side});
    for (int32_t k = 0; k < Game_Int(size); ++k) {
        frame.Line(8);
        const GameValue ship = Game_Call(self, other, B::ds_list_find_value, {side, Game_Real(k)});
        if (Living(self, other, ship, party, enemies)) {
            Game_Own(self, V::current_target) = ship;
            return true;
        }
    }
    frame.Line(12);
    Game_Own(self, V::current_action) = Game_Real(-1);
    return false;
}
