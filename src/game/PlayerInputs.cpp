// The game's only reader of the keyboard and the gamepad: six flags on the
// calling instance, with an optional repeat that thins a held direction to
// one report every input_delay + 1 steps.
#include "game/GameCode.h"
#include "game/GameDirect.h"
#include "game/GameRoutines.h"
#include "vm/Results.h"

namespace B = GameBuiltin;
namespace V = GameVar;

namespace {

// Samples the keys and pad slot 0 into flags on the calling instance, thins held directions if
// asked, then returns 1 if a flag is still set and 0 otherwise. Directions are read as held state,
// confirm and cancel as releases. The hold counters stay on the instance between calls, so the
// repeat rate is counted in calls: a second call in the same step would advance them twice.
constexpr double kStickThreshold = 0.4;
constexpr int kKeyLeft = 37;
constexpr int kKeyUp = 38;
constexpr int kKeyRight = 39;
constexpr int kKeyDown = 40;
constexpr int kKeyConfirm = 88;  // X
constexpr int kKeyCancel = 67;   // C
constexpr double kAxisHorizontal = 32785;
constexpr double kAxisVertical = 32786;
constexpr double kButtonConfirm = 32769;
constexpr double kButtonCancel = 32770;

// Stores a real 1 or 0, the exact values the equality tests in the thinning and the final scan
// compare against.
GameValue Flag(bool on)
{
    return Game_Real(on ? 1 : 0);
}

GameValue Axis(CInstance* self, CInstance* other, double axis)
{
    return Game_Call(self, other, B::gamepad_axis_value, {Game_Real(0), Game_Real(axis)});
}

// A release is true for one step only, so confirm and cancel need no hold counter.
bool Released(CInstance* self, CInstance* other, int key, double button)
{
    if (Game_True(Game_Call(self, other, B::keyboard_check_released, {Game_Real(key)})))
        return true;
    return Game_True(Game_Call(self, other, B::gamepad_button_check_released, {Game_Real(0), Game_Real(button)}));
}

}  // namespace

void vtl_Script_player_inputs(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args)
{
    GameFrame frame("vtl_Script_player_inputs");
    Result_SetReal(result, 0);
    frame.Line(2);
    for (int32_t slot : {V::input_l, V::input_r, V::input_u, V::input_d, V::input_1, V::input_2})
        Game_Own(self, slot) = Game_Real(0);

    // Both comparisons are strict, so a stick at exactly 0.4 or -0.4 counts as centred, while 0.5
    // on the horizontal axis sets input_r.
    const GameValue low = Game_Real(-kStickThreshold);
    const GameValue high = Game_Real(kStickThreshold);
    // The pad is asked only when the key does not already answer.
    frame.Line(5);
    Game_Own(self, V::input_l) = Flag(Keyboard_Check(kKeyLeft) || Game_Less(Axis(self, other, kAxisHorizontal), low));
    frame.Line(6);
    Game_Own(self, V::input_r) =
        Flag(Keyboard_Check(kKeyRight) || Game_Greater(Axis(self, other, kAxisHorizontal), high));
    frame.Line(7);
    Game_Own(self, V::input_u) = Flag(Keyboard_Check(kKeyUp) || Game_Less(Axis(self, other, kAxisVertical), low));
    frame.Line(8);
    Game_Own(self, V::input_d) = Flag(Keyboard_Check(kKeyDown) || Game_Greater(Axis(self, other, kAxisVertical), high));
    frame.Line(10);
    Game_Own(self, V::input_1) = Flag(Released(self, other, kKeyConfirm, kButtonConfirm));
    frame.Line(11);
    Game_Own(self, V::input_2) = Flag(Released(self, other, kKeyCancel, kButtonCancel));

    // The order of the tests matters: args is looked at only when an argument was passed. Without
    // one, a held direction is reported on every call.
    const bool repeat = argCount > 0 && args != nullptr && args[0] != nullptr && Game_True(*args[0]);
    static const struct {
        int32_t flag;
        int32_t hold;
    } kDirections[] = {
        {V::input_l, V::input_hold_l},
        {V::input_r, V::input_hold_r},
        {V::input_d, V::input_hold_d},
        {V::input_u, V::input_hold_u},
    };
    int32_t line = 14;
    for (const auto& direction : kDirections) {
        frame.Line(line);
        // Both are references into the instance, so the assignments below change its variables
        // directly.
        ScriptValue& flag = Game_Own(self, direction.flag);
        ScriptValue& hold = Game_Own(self, direction.hold);
        if (Game_Equal(flag, Game_Real(0))) {
            frame.Line(line + 1);
            // Resting at -1 makes the next press count up to 0 and report at once.
            hold = Game_Real(-1);
        } else if (repeat) {
            frame.Line(line + 3);
            hold += 1;
            frame.Line(line + 4);
            // Only a count of 0 reports. With input_delay 3 the count runs 0, 1, 2, 3 and is then
            // reset to -1, giving one report in four calls; with 0 it resets each time and every
            // call reports.
            flag = Flag(Game_Equal(hold, Game_Real(0)));
            frame.Line(line + 5);
            if (Game_GreaterEqual(hold, Game_Global(V::input_delay)))
                hold = Game_Real(-1);
        }
        line += 7;
    }

    frame.Line(line);
    // Scanned after the thinning, so a held direction between two reports does not make the result
    // 1.
    bool any = false;
    for (int32_t slot : {V::input_l, V::input_r, V::input_u, V::input_d, V::input_1, V::input_2}) {
        if (Game_Equal(Game_Own(self, slot), Game_Real(1))) {
            any = true;
            break;
        }
    }
    Result_SetReal(result, any ? 1 : 0);
}
