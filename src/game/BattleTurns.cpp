// The battle controller's step: the end countdown once a side is gone, the
// intro (the panel slides in while the backdrop runs down to frame 0, once
// the game manager's transition is done), the outro (the panel slides out
// and the backdrop runs back up, then the controller destroys itself), the
// turn-order refill, the start of each ship's turn, the choice of actions
// (the player's command menu or the enemy's plan) and their execution one
// by one, each 10 steps after its name is shown.
//
// A turn gauge earns a place in the order at 100. Every class has a
// positive speed; a speed of 0 or less counts as 1 in the refill, so the
// refill ends whatever the ships' data says.
#include "ds/MathFunctions.h"
#include "game/BattleRoutines.h"
#include "game/EffectRoutines.h"
#include "game/FleetRoutines.h"
#include "game/GameCode.h"
#include "game/GameDirect.h"
#include "instance/EventFunctions.h"
#include "vm/ValueConvert.h"
#include "vm/ValueOperators.h"

namespace B = GameBuiltin;
namespace F = ModuleField;
namespace N = GameName;
namespace V = GameVar;

namespace {

constexpr double kGauge = 100;
constexpr double kHoldSteps = 10;

// Action kinds of a module record.
enum : int32_t { NoAction = 0, Status = 1, Projectile = 2, Beam = 3, Flight = 5 };

GameValue Lerp(CInstance* self, CInstance* other, const ScriptValue& a, const ScriptValue& b, double amount)
{
    return Game_Call(self, other, B::lerp, {GameValue(a), GameValue(b), Game_Real(amount)});
}

// Moves a coordinate the fraction of the way to its target, landing on it
// once closer than snap.
void Approach(CInstance* self, CInstance* other, ScriptValue& value, const ScriptValue& target, double amount,
              double snap)
{
    value = Lerp(self, other, value, target, amount);
    if (Game_Less(Game_Real(Direct_abs(ValueToReal(&value) - ValueToReal(&target))), Game_Real(snap)))
        value = target;
}

// The backdrop one bgspd further down (-1) or up (+1), within its frames,
// with the star layers' base alpha following it.
void MoveBackdrop(CInstance* self, double direction)
{
    ScriptValue& bgframe = Game_Own(self, V::bgframe);
    const GameValue last = Game_LastFrame(self);
    bgframe += GameValue(Game_Own(self, V::bgspd) * direction);
    Game_Own(self, V::alpha_base) = GameValue(GameValue(bgframe * 0.5) / last);
    if (direction < 0 && Game_Less(bgframe, Game_Real(0)))
        bgframe = Game_Real(0);
    if (direction > 0 && Game_Greater(bgframe, last))
        bgframe = last;
}

bool Empty(CInstance* self, CInstance* other, const ScriptValue& list)
{
    return Game_True(Game_Call(self, other, B::ds_list_empty, {GameValue(list)}));
}

void Intro(CInstance* self, CInstance* other, GameFrame& frame)
{
    ScriptValue& clock = Game_Own(self, V::battle_start_duration);
    const GameValue clockMax = Game_Own(self, V::battle_start_duration_max);
    const GameValue x = Game_GetBuiltinVar(self, N::x);
    const GameValue y = Game_GetBuiltinVar(self, N::y);
    frame.Line(12);
    if (Game_Greater(clock, GameValue(clockMax / 8.0))) {
        frame.Line(13);
        Approach(self, other, Game_Own(self, V::display_x), x, 0.5, 0.1);
        Approach(self, other, Game_Own(self, V::display_y), y, 0.5, 0.1);
    }
    frame.Line(18);
    if (Game_Less(clock, clockMax)) {
        frame.Line(19);
        if (Game_Greater(Game_Own(self, V::bgframe), Game_Real(0)))
            MoveBackdrop(self, -1);
        frame.Line(24);
        clock += 1;
    } else if (Game_Equal(Game_Own(self, V::display_x), x) && Game_Equal(Game_Own(self, V::display_y), y) &&
               Game_Equal(Game_Own(self, V::bgframe), Game_Real(0))) {
        frame.Line(26);
        Game_Own(self, V::started) = Game_Real(1);
        Game_Own(self, V::next_turn) = Game_Own(self, V::next_turn_max);
    }
}

// True when the controller has destroyed itself.
bool Outro(CInstance* self, CInstance* other, GameFrame& frame)
{
    ScriptValue& clock = Game_Own(self, V::battle_start_duration);
    const GameValue clockMax = Game_Own(self, V::battle_start_duration_max);
    const GameValue x = Game_GetBuiltinVar(self, N::x);
    const GameValue y = Game_GetBuiltinVar(self, N::y);
    frame.Line(32);
    Game_SetSlotOn(Game_Global(V::gm), V::battle, Game_Real(-1));
    frame.Line(33);
    if (Game_Less(clock, GameValue(GameValue(clockMax * 7) / 8.0))) {
        const GameValue away = x + Game_Global(V::screen_w);
        frame.Line(34);
        Approach(self, other, Game_Own(self, V::display_x), away, 0.25, 1);
        Approach(self, other, Game_Own(self, V::display_y), y, 0.25, 1);
        frame.Line(39);
        if (Game_Equal(Game_Own(self, V::display_x), away) && Game_Equal(Game_Own(self, V::display_y), y) &&
            Game_LessEqual(clock, Game_Real(0))) {
            frame.Line(40);
            Compiled_InstanceDestroy(self, other, 0, nullptr);
            return true;
        }
    }
    frame.Line(44);
    if (Game_Greater(clock, Game_Real(0))) {
        frame.Line(45);
        if (Game_Less(Game_Own(self, V::bgframe), Game_LastFrame(self)))
            MoveBackdrop(self, 1);
        frame.Line(50);
        clock -= Game_Real(1);
    }
    return false;
}

// Every ship of everyone gains its speed on its gauge, pass after pass,
// and joins the order each time the gauge reaches 100, until the order
// holds order_max ships. An empty everyone (no ship left to gain) ends it.
void Refill(CInstance* self, CInstance* other, GameFrame& frame)
{
    const GameValue order = Game_Own(self, V::order);
    const GameValue everyone = Game_Own(self, V::everyone);
    frame.Line(56);
    while (Game_Less(Game_Call(self, other, B::ds_list_size, {order}), Game_Own(self, V::order_max))) {
        const int32_t count = Game_Int(Game_Call(self, other, B::ds_list_size, {everyone}));
        if (count == 0)
            break;
        for (int32_t k = 0; k < count; ++k) {
            frame.Line(58);
            const GameValue ship = Game_Call(self, other, B::ds_list_find_value, {everyone, Game_Real(k)});
            GameValue speed = Game_GetSlotOn(ship, V::stat_speed);
            if (Game_LessEqual(speed, Game_Real(0)))
                speed = Game_Real(1);
            GameValue gauge = Game_GetSlotOn(ship, V::stat_speed_current) + speed;
            frame.Line(59);
            if (Game_GreaterEqual(gauge, Game_Real(kGauge))) {
                frame.Line(60);
                Game_Call(self, other, B::ds_list_add, {order, ship});
                gauge -= Game_Real(kGauge);
            }
            Game_SetSlotOn(ship, V::stat_speed_current, gauge);
        }
    }
}

// The next ship of the order starts its turn: its states that last until
// its own next turn end and it regains energy.
void StartTurn(CInstance* self, CInstance* other, GameFrame& frame)
{
    frame.Line(70);
    Game_Own(self, V::new_turn) = Game_Real(0);
    Game_Own(self, V::next_turn) = Game_Own(self, V::next_turn_max);
    Game_Call(self, other, B::ds_list_clear, {Game_Own(self, V::action)});
    Game_Own(self, V::act) = Game_Real(0);
    frame.Line(74);
    const GameValue order = Game_Own(self, V::order);
    Game_Own(self, V::actor) = Game_Call(self, other, B::ds_list_find_value, {order, Game_Real(0)});
    Game_Call(self, other, B::ds_list_delete, {order, Game_Real(0)});
    Game_Own(self, V::next_posx) = Game_Real(1);
    frame.Line(77);
    Game_With(self, other, Game_Int(Game_Own(self, V::actor)), [](CInstance* actor, CInstance* battle) {
        for (int32_t event : {2, 3, 4})
            Direct_event_user(actor, battle, event);
    });
}

// The next queued action, or the end of the turn when none is left.
void TakeAction(CInstance* self, CInstance* other, GameFrame& frame)
{
    const GameValue action = Game_Own(self, V::action);
    frame.Line(86);
    if (!Empty(self, other, action)) {
        frame.Line(87);
        GameValue entry = Game_Call(self, other, B::ds_list_find_value, {action, Game_Real(0)});
        Game_Own(self, V::current_target) = entry[1];
        Game_Own(self, V::current_action) = Game_RunScript(vtl_Script_get_module, self, other, {GameValue(entry[0])});
        Game_Call(self, other, B::ds_list_delete, {action, Game_Real(0)});
        frame.Line(91);
        GameValue record = Game_Own(self, V::current_action);
        Game_RunScript(vtl_Script_textbox_attack, self, other, {GameValue(record[F::name])});
    } else {
        frame.Line(93);
        Game_Own(self, V::new_turn) = Game_Real(1);
        Game_Own(self, V::act) = Game_Real(0);
    }
}

bool ActionRunning(CInstance* self)
{
    return !Game_Equal(Game_Own(self, V::current_action), Game_Real(-1));
}

// One step of the action under way; false when it ended the battle (the
// party fled) and the step must stop.
bool CarryOut(CInstance* self, CInstance* other, GameFrame& frame)
{
    frame.Line(110);
    ScriptValue& hold = Game_Own(self, V::hold_action);
    if (Game_Less(hold, Game_Real(kHoldSteps))) {
        hold += 1;
        return true;
    }
    frame.Line(114);
    if (Battle_CheckTarget(self, other)) {
        frame.Line(115);
        const GameValue target = Game_Own(self, V::current_target);
        Game_Own(self, V::target_x) = Game_Real(-100);
        Game_Own(self, V::target_y) = Game_Real(-100);
        if (Game_True(
                Game_Call(self, other, B::ds_grid_value_exists,
                          {Game_Own(self, V::grid), Game_Real(0), Game_Real(0), Game_Real(7), Game_Real(2), target}))) {
            frame.Line(118);
            Game_Own(self, V::target_x) = Game_GetBuiltinVarOf(Game_Int(target), N::x);
            Game_Own(self, V::target_y) = Game_GetBuiltinVarOf(Game_Int(target), N::y);
        }
        frame.Line(121);
        GameValue record = Game_Own(self, V::current_action);
        const GameValue kind = record[F::action_kind];
        if (Game_Equal(kind, Game_Real(NoAction))) {
            Game_Own(self, V::current_action) = Game_Real(-1);
        } else if (Game_Equal(kind, Game_Real(Status))) {
            frame.Line(124);
            Game_RunScript(vtl_Script_battle_launch_status, self, other, {});
        } else if (Game_Equal(kind, Game_Real(Projectile))) {
            frame.Line(126);
            Game_RunScript(vtl_Script_battle_launch_projectile, self, other, {});
        } else if (Game_Equal(kind, Game_Real(Beam))) {
            frame.Line(128);
            Game_RunScript(vtl_Script_battle_launch_laser, self, other, {});
        } else if (Game_Equal(kind, Game_Real(Flight))) {
            frame.Line(130);
            Game_Own(self, V::ended) = Game_Real(1);
            return false;
        }
    }
    frame.Line(134);
    if (!ActionRunning(self))
        Direct_event_user(self, other, 1);
    return true;
}

}  // namespace

void vtl_Object_oBattle_Step_0(CInstance* self, CInstance* other)
{
    GameFrame frame("vtl_Object_oBattle_Step_0");
    const GameValue party = Game_GetSlotOn(Game_Global(V::gm), V::party);
    frame.Line(1);
    if ((Empty(self, other, Game_Own(self, V::enemies)) || Empty(self, other, party)) &&
        Game_Equal(Game_Own(self, V::gameover), Game_Real(-1)))
        Game_Own(self, V::gameover) = Game_Own(self, V::gameover_max);
    frame.Line(4);
    if (Game_Greater(Game_Own(self, V::gameover), Game_Real(0))) {
        Game_Own(self, V::gameover) -= Game_Real(1);
        if (Game_LessEqual(Game_Own(self, V::gameover), Game_Real(0)))
            Game_Own(self, V::ended) = Game_Real(1);
    }
    frame.Line(10);
    if (!Game_True(Game_Own(self, V::started)) && Game_True(Game_GetSlotOn(Game_Global(V::gm), V::battle_ready)))
        Intro(self, other, frame);
    frame.Line(30);
    if (Game_True(Game_Own(self, V::started)) && Game_True(Game_Own(self, V::ended))) {
        if (Outro(self, other, frame))
            return;
    }
    frame.Line(53);
    if (Game_True(Game_Own(self, V::ended)) || !Game_Equal(Game_Own(self, V::gameover), Game_Real(-1)))
        return;
    Refill(self, other, frame);
    frame.Line(64);
    ScriptValue& slide = Game_Own(self, V::next_posx);
    if (Game_Greater(slide, Game_Real(0))) {
        slide = Lerp(self, other, slide, Game_Real(0), 0.1);
        if (Game_Less(Game_Real(Direct_abs(ValueToReal(&slide))), Game_Real(0.05)))
            slide = Game_Real(0);
    }
    frame.Line(68);
    if (!Game_True(Game_Own(self, V::started)))
        return;
    if (Game_Equal(Game_Own(self, V::new_turn), Game_Real(1)) &&
        Game_LessEqual(Game_Own(self, V::next_turn), Game_Real(0))) {
        StartTurn(self, other, frame);
    } else if (Game_Equal(Game_Own(self, V::new_turn), Game_Real(1))) {
        frame.Line(80);
        Game_Own(self, V::next_turn) -= Game_Real(1);
    }
    frame.Line(83);
    if (Game_Equal(Game_Own(self, V::new_turn), Game_Real(0))) {
        if (Game_Equal(Game_Own(self, V::act), Game_Real(1)) || ActionRunning(self)) {
            frame.Line(85);
            if (!ActionRunning(self))
                TakeAction(self, other, frame);
        } else {
            frame.Line(97);
            const GameValue actor = Game_Own(self, V::actor);
            if (Game_Equal(Game_Call(self, other, B::ds_list_find_index, {Game_Own(self, V::enemies), actor}),
                           Game_Real(-1))) {
                Battle_CommandMenu(self, other);
            } else {
                frame.Line(100);
                Game_With(self, other, Game_Int(actor),
                          [](CInstance* ship, CInstance* battle) { Direct_event_user(ship, battle, 1); });
                Game_Own(self, V::act) = Game_Real(1);
            }
        }
    }
    frame.Line(106);
    if (ActionRunning(self))
        CarryOut(self, other, frame);
}
