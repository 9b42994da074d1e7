// battle_damage applies the action under way to its target: an attack by
// the other side may be evaded (by the target's evasion factor) or, for a
// projectile, blocked; then shield damage (flanking and cover each add a
// quarter), then crew damage, which a shield at half its maximum or more
// stops entirely and an empty shield lets through in full, unless the
// target's shields are down or the weapon pierces them. The outcome shows as
// one floating text over the target, and the impact effects are created.
// Hull is never touched.
#include <cmath>
#include <vector>

#include "ds/MathFunctions.h"
#include "game/BattleRoutines.h"
#include "game/EffectRoutines.h"
#include "game/FleetRoutines.h"
#include "game/GameCode.h"
#include "game/GameObjects.h"
#include "vm/Results.h"
#include "vm/ValueConvert.h"
#include "vm/ValueOperators.h"
#include "vm/VMOperators.h"

namespace B = GameBuiltin;
namespace F = ModuleField;
namespace N = GameName;
namespace V = GameVar;

namespace {

constexpr double kShieldEffect = 33;
constexpr double kCrewKill = 40;

bool Greater(double a, double b)
{
    return Game_Greater(Game_Real(a), Game_Real(b));
}

bool Equal(double a, double b)
{
    return Game_Equal(Game_Real(a), Game_Real(b));
}

// "-" for a loss, "+" for a gain, then the amount and its name, or nothing.
void AppendAmount(CInstance* self, CInstance* other, GameValue& text, double amount, const char* name)
{
    if (Greater(amount, 0))
        text += "-";
    if (Greater(0, amount))
        text += "+";
    if (!Equal(amount, 0)) {
        const GameValue number = Game_Call(self, other, B::string, {Game_Real(Direct_abs(amount))});
        text += number;
        text += name;
    }
}

}  // namespace

void vtl_Script_battle_damage(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args)
{
    (void)argCount;
    (void)args;
    GameFrame frame("vtl_Script_battle_damage");
    Result_SetReal(result, 0);
    const GameValue actor = Game_Own(self, V::actor);
    const GameValue target = Game_Own(self, V::current_target);
    GameValue action = Game_Own(self, V::current_action);
    const GameValue ally = Game_RunScript(vtl_Script_is_ally, self, other, {target, actor});
    auto flag = [&target](int32_t slot) { return Game_True(Game_GetSlotOn(target, slot)); };
    frame.Line(1);
    double multiplier = 1;
    GameValue text = Game_String("");

    // Drawn on every call, before any other test.
    frame.Line(3);
    const double r = Direct_random(100);
    if (Greater(r - 100 * Game_Number(Game_GetSlotOn(target, V::buff_evasion)), Math_Epsilon) && !Game_True(ally)) {
        frame.Line(4);
        Game_RunScript(vtl_Script_vfx_text, self, other, {target, Game_String("Evaded!")});
        Result_SetReal(result, -1);
        return;
    }
    frame.Line(7);
    if (Game_Equal(action[F::action_kind], Game_Real(2)) && flag(V::buff_noprojectile) && !Game_True(ally)) {
        frame.Line(8);
        Game_RunScript(vtl_Script_vfx_text, self, other, {target, Game_String("Blocked!")});
        Result_SetReal(result, -1);
        return;
    }

    frame.Line(11);
    double shield = Game_Number(action[F::shield_damage]);
    multiplier = 1;
    if (flag(V::buff_flanked) && Greater(shield, 0))
        multiplier += 0.25;
    if (flag(V::buff_cover) && Greater(shield, 0))
        multiplier += 0.25;
    shield = std::floor(shield * multiplier);
    const double shieldLeft = Game_Number(Game_GetSlotOn(target, V::stat_shield));
    if (Greater(shield, shieldLeft))
        shield = shieldLeft;
    frame.Line(17);
    Game_SetSlotOn(target, V::stat_shield, Game_Real(std::fmax(0.0, shieldLeft - shield)));
    AppendAmount(self, other, text, shield, " SHIELD\n");

    // The crew part sees the shield as the shield part left it; the factor
    // is worked out in this order, so 40 of 100 gives just under 0.2.
    frame.Line(21);
    double crew = Game_Number(action[F::crew_damage]);
    multiplier = 1;
    const double effect = Game_Number(action[F::actor_effect]);
    if (!(flag(V::buff_noshield) || Equal(effect, 42) || Equal(effect, 43))) {
        const double now = Game_Number(Game_GetSlotOn(target, V::stat_shield));
        const double half = Game_Number(Game_GetSlotOn(target, V::stat_shieldmax)) / 2;
        if (Greater(now, half) && Greater(crew, 0))
            multiplier = 0;
        else if (Greater(crew, 0))
            multiplier = 1 - now / half;
    }
    if (flag(V::buff_flanked) && Greater(crew, 0) && Greater(multiplier, 0))
        multiplier += 0.25;
    if (flag(V::buff_cover) && Greater(crew, 0) && Greater(multiplier, 0))
        multiplier += 0.25;
    crew = std::floor(crew * multiplier);
    const double crewLeft = Game_Number(Game_GetSlotOn(target, V::stat_crew));
    if (Greater(crew, crewLeft))
        crew = crewLeft;
    frame.Line(33);
    Game_SetSlotOn(target, V::stat_crew, Game_Real(std::fmax(0.0, crewLeft - crew)));
    AppendAmount(self, other, text, crew, " CREW\n");

    frame.Line(37);
    Game_RunScript(vtl_Script_vfx_text, self, other, {target, text});

    frame.Line(39);
    GameValue handle = Game_Real(-1);
    std::vector<double> effects;
    if (Greater(crew, 0) && Equal(Game_Number(Game_GetSlotOn(target, V::stat_crew)), 0))
        effects = {kCrewKill, GameObjectIndex::Explosion};
    else if (Greater(crew, 0) && Greater(shield, 0))
        effects = {kShieldEffect, GameObjectIndex::Explosion};
    else if (Greater(crew, 0))
        effects = {kCrewKill, GameObjectIndex::Explosion};
    else if (Greater(shield, 0))
        effects = {kShieldEffect};
    const int32_t targetId = Game_Int(target);
    const int32_t actorId = Game_Int(actor);
    for (double object : effects) {
        frame.Line(40);
        const GameValue aimY = Game_Own(self, V::target_y) - 10;
        handle = Game_RunScript(vtl_Script_vfx, self, other,
                                {Game_Own(self, V::target_x), aimY, Game_Real(GAME_EFFECT_DEPTH), Game_Real(object)});
        if (Game_Greater(Game_GetBuiltinVarOf(targetId, N::x), Game_GetBuiltinVarOf(actorId, N::x)))
            Game_SetSlotOn(handle, V::flip, Game_Real(-1));
    }
    frame.Line(50);
    *result = handle;
}
