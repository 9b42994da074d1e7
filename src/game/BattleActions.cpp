// The three kinds of battle action, each a small state machine the
// controller calls once a step while the action runs, its state in the
// controller's handles: the travelling or casting effect first, then the
// damage (resolved once, in the first step the effect is gone), then the
// impact effect; the action ends (current_action -1) when neither is left.
// A handle is live when it is not -1 and its instance exists (-1 would ask
// about the controller itself).
#include "game/BattleRoutines.h"
#include "game/EffectRoutines.h"
#include "game/FleetRoutines.h"
#include "game/GameCode.h"
#include "game/GameDirect.h"
#include "game/GameObjects.h"
#include "vm/Results.h"
#include "vm/ValueOperators.h"

namespace B = GameBuiltin;
namespace F = ModuleField;
namespace N = GameName;
namespace V = GameVar;

namespace {

// Depths for the travelling projectile and for the beam that leaves the muzzle; the other effects
// started here use GAME_EFFECT_DEPTH.
constexpr double kProjectileDepth = -400;
constexpr double kBeamDepth = -450;

// A handle has three states: -1 means not started, an existing instance means running, and a value
// whose instance is gone means finished. Unset is true only for the first, which is what keeps a
// finished effect from being started again.
bool Unset(const ScriptValue& handle)
{
    return Game_Equal(handle, Game_Real(-1));
}

// False both before the start and after the end of an effect, so callers that must tell these
// apart also ask Unset.
bool Live(CInstance* self, CInstance* other, const ScriptValue& handle)
{
    return !Unset(handle) && Compiled_InstanceExists(self, other, Game_Int(handle));
}

// Reads the variable from the actor's instance at the time of the call, so the actor handle must
// name an existing instance.
GameValue ActorVar(CInstance* self, int32_t name)
{
    return Game_GetBuiltinVarOf(Game_Int(Game_Own(self, V::actor)), name);
}

// Returns what vtl_Script_vfx returns; the callers store it as the handle whose state drives the
// later steps.
GameValue Vfx(CInstance* self, CInstance* other, const GameValue& x, const GameValue& y, double depth,
              const ScriptValue& object)
{
    return Game_RunScript(vtl_Script_vfx, self, other, {x, y, Game_Real(depth), GameValue(object)});
}

// The end of a projectile or beam action: the damage once the effect is
// gone, then the end once the impact effect is gone too.
void ResolveAndEnd(CInstance* self, CInstance* other, GameFrame& frame, int32_t line, int32_t effectSlot)
{
    frame.Line(line);
    // action_vfx serves as the impact handle and as the mark that the damage was dealt: once it
    // holds something other than -1, the damage script is not run again. In the launch step the
    // new effect is still live, so the damage waits.
    if (Unset(Game_Own(self, V::action_vfx)) && !Live(self, other, Game_Own(self, effectSlot)))
        Game_Own(self, V::action_vfx) = Game_RunScript(vtl_Script_battle_damage, self, other, {});
    frame.Line(line + 1);
    // Tested after the damage step, so a fresh impact effect already counts and holds the action
    // open. If the damage script returns -1, neither handle is live and the action ends in this
    // same step.
    if (!Live(self, other, Game_Own(self, V::action_vfx)) && !Live(self, other, Game_Own(self, effectSlot)))
        Game_Own(self, V::current_action) = Game_Real(-1);
}

}  // namespace

void vtl_Script_battle_launch_projectile(CInstance* self, CInstance* other, ScriptValue* result, int argCount,
                                         ScriptValue** args)
{
    (void)argCount;
    (void)args;
    GameFrame frame("vtl_Script_battle_launch_projectile");
    Result_SetReal(result, 0);
    frame.Line(1);
    // Launches once per action. Nothing in this routine sets the handle back to -1, so it must be
    // -1 when a new action begins, or the launch is skipped.
    if (Unset(Game_Own(self, V::action_projectile))) {
        // A ship on the right half fires leftwards.
        frame.Line(2);
        // The projectile starts one and a half tiles to the right of the actor, or to the left
        // when the actor stands beyond the middle of the screen. With a tile of 32 the offset is
        // 48 or -48; an actor exactly in the middle keeps the positive one.
        GameValue offset = Game_Global(V::tile) * 1.5;
        if (Game_Greater(ActorVar(self, N::x), GameValue(Game_Global(V::screen_w) / 2.0)))
            offset = GameValue(Game_Real(0) - offset);
        frame.Line(4);
        // Start and aim are both raised by half a tile, so the flight runs parallel to the line
        // between the two stored positions.
        const GameValue halfTile = Game_Global(V::tile) / 2.0;
        GameValue action = Game_Own(self, V::current_action);
        Game_Own(self, V::action_projectile) =
            Vfx(self, other, GameValue(ActorVar(self, N::x) + offset), GameValue(ActorVar(self, N::y) - halfTile),
                kProjectileDepth, action[F::actor_effect]);
        frame.Line(5);
        // The aim is written onto the effect after its creation, as the script call takes only
        // position, depth and object.
        Game_SetSlotOn(Game_Own(self, V::action_projectile), V::target_x, Game_Own(self, V::target_x));
        Game_SetSlotOn(Game_Own(self, V::action_projectile), V::target_y,
                       GameValue(Game_Own(self, V::target_y) - halfTile));
    }
    // Runs in every step of the action, the launch step included.
    ResolveAndEnd(self, other, frame, 8, V::action_projectile);
}

void vtl_Script_battle_launch_laser(CInstance* self, CInstance* other, ScriptValue* result, int argCount,
                                    ScriptValue** args)
{
    (void)argCount;
    (void)args;
    GameFrame frame("vtl_Script_battle_launch_laser");
    Result_SetReal(result, 0);
    frame.Line(1);
    if (Unset(Game_Own(self, V::action_laser))) {
        // The nearest ship on the line from the actor's muzzle to the aim
        // point takes the shot, whichever side it is on.
        frame.Line(2);
        // The block run on the actor below captures only the frame, so the list and the aim point
        // reach it through these globals.
        Game_Global(V::gl_tmp) = Game_Call(self, other, B::ds_list_create, {});
        Game_Global(V::gl_counter) = Game_Own(self, V::target_x);
        Game_Global(V::gl_counter2) = Game_Own(self, V::target_y);
        frame.Line(5);
        // The line test has to run as the actor, because its "not me" argument excludes the
        // instance that makes the call. Run from the controller, it could report the firing ship
        // as the first hit.
        Game_With(self, other, Game_Int(Game_Own(self, V::actor)), [&frame](CInstance* ship, CInstance* battle) {
            frame.Line(6);
            const GameValue muzzle = Game_Own(ship, V::muzzle) * Game_Own(ship, V::flip);
            // Both ends are lifted by 10 pixels, the same height the muzzle beam uses below. The
            // last argument asks for the hits sorted by distance from the start of the line, which
            // puts the nearest ship at index 0.
            Game_Call(ship, battle, B::collision_line_list,
                      {GameValue(Game_GetBuiltinVar(ship, N::x) - muzzle),
                       GameValue(Game_GetBuiltinVar(ship, N::y) - 10), Game_Global(V::gl_counter),
                       GameValue(Game_Global(V::gl_counter2) - 10), Game_Real(GameObjectIndex::Spaceship), Game_Real(0),
                       Game_Real(1), Game_Global(V::gl_tmp), Game_Real(1)});
        });
        frame.Line(8);
        // The entry is read before the list is destroyed. An empty list yields undefined, which
        // the test below takes as nothing in the way.
        const GameValue hit = Game_Call(self, other, B::ds_list_find_value, {Game_Global(V::gl_tmp), Game_Real(0)});
        Game_Call(self, other, B::ds_list_destroy, {Game_Global(V::gl_tmp)});
        frame.Line(10);
        if (hit.Kind() != KIND_UNDEFINED && !Game_Equal(hit, Game_Own(self, V::current_target))) {
            frame.Line(11);
            // Target and aim change together, before the effect is created, so that the beam ends
            // at the ship that was hit. When the nearest ship is already the target, all three
            // stay as they are.
            Game_Own(self, V::current_target) = hit;
            Game_Own(self, V::target_x) = Game_GetBuiltinVarOf(Game_Int(hit), N::x);
            Game_Own(self, V::target_y) = Game_GetBuiltinVarOf(Game_Int(hit), N::y);
            frame.Line(14);
            Game_RunScript(vtl_Script_vfx_text, self, other, {hit, Game_String("Intercepted!\n")});
        }
        frame.Line(16);
        GameValue action = Game_Own(self, V::current_action);
        const GameValue effect = GameValue(action[F::actor_effect]);
        // These two effects start at the muzzle and are given an end point; any other is placed on
        // the actor's own position and gets no target.
        if (Game_Equal(effect, Game_Real(41)) || Game_Equal(effect, Game_Real(43))) {
            frame.Line(17);
            const GameValue muzzle =
                Game_GetSlotOn(Game_Own(self, V::actor), V::muzzle) * Game_GetSlotOn(Game_Own(self, V::actor), V::flip);
            // Same start as the line test. An actor at x 200, y 100 with muzzle 30 and flip -1
            // fires from 230, 90.
            Game_Own(self, V::action_laser) = Vfx(self, other, GameValue(ActorVar(self, N::x) - muzzle),
                                                  GameValue(ActorVar(self, N::y) - 10), kBeamDepth, effect);
            frame.Line(18);
            Game_SetSlotOn(Game_Own(self, V::action_laser), V::target_x, Game_Own(self, V::target_x));
            Game_SetSlotOn(Game_Own(self, V::action_laser), V::target_y, GameValue(Game_Own(self, V::target_y) - 10));
        } else {
            frame.Line(21);
            Game_Own(self, V::action_laser) =
                Vfx(self, other, ActorVar(self, N::x), ActorVar(self, N::y), GAME_EFFECT_DEPTH, effect);
        }
    }
    ResolveAndEnd(self, other, frame, 24, V::action_laser);
}

void vtl_Script_battle_launch_status(CInstance* self, CInstance* other, ScriptValue* result, int argCount,
                                     ScriptValue** args)
{
    (void)argCount;
    (void)args;
    GameFrame frame("vtl_Script_battle_launch_status");
    Result_SetReal(result, 0);
    GameValue action = Game_Own(self, V::current_action);
    const GameValue halfScreen = Game_Global(V::screen_w) / 2.0;
    frame.Line(1);
    // Here action_vfx holds the casting effect, not the result of the damage, and action_vfx2 the
    // impact. ResolveAndEnd reads action_vfx the other way, so this routine has its own ending.
    if (Unset(Game_Own(self, V::action_vfx))) {
        frame.Line(2);
        Game_Own(self, V::action_vfx) = Vfx(self, other, ActorVar(self, N::x), GameValue(ActorVar(self, N::y) - 10),
                                            GAME_EFFECT_DEPTH, action[F::actor_effect]);
        frame.Line(3);
        // Effects of an actor right of the middle are mirrored; one exactly in the middle is not.
        // The impact effect below follows the same rule with the target's position.
        if (Game_Greater(ActorVar(self, N::x), halfScreen))
            Game_SetSlotOn(Game_Own(self, V::action_vfx), V::flip, Game_Real(-1));
    }
    frame.Line(5);
    // Entered once, when the casting effect is gone and no impact has been started. Storing the
    // impact handle below closes the block for the following steps.
    if (Unset(Game_Own(self, V::action_vfx2)) && !Live(self, other, Game_Own(self, V::action_vfx))) {
        // The damage's own effects are not waited for; the buffs apply even
        // when the hit is evaded.
        frame.Line(6);
        Game_RunScript(vtl_Script_battle_damage, self, other, {});
        frame.Line(7);
        Game_RunScript(vtl_Script_battle_buff, self, other,
                       {Game_Own(self, V::actor), GameValue(action[F::actor_buff])});
        frame.Line(8);
        Game_RunScript(vtl_Script_battle_buff, self, other,
                       {Game_Own(self, V::current_target), GameValue(action[F::target_buff])});
        frame.Line(9);
        Game_Own(self, V::action_vfx2) =
            Vfx(self, other, Game_Own(self, V::target_x), GameValue(Game_Own(self, V::target_y) - 10),
                GAME_EFFECT_DEPTH, action[F::target_effect]);
        frame.Line(10);
        if (Game_Greater(Game_Own(self, V::target_x), halfScreen))
            Game_SetSlotOn(Game_Own(self, V::action_vfx2), V::flip, Game_Real(-1));
    }
    frame.Line(12);
    // Must stay after the block above: in the step the casting effect vanishes, an earlier test
    // would find neither effect live and end the action before damage and buffs were applied.
    if (!Live(self, other, Game_Own(self, V::action_vfx)) && !Live(self, other, Game_Own(self, V::action_vfx2)))
        Game_Own(self, V::current_action) = Game_Real(-1);
}
