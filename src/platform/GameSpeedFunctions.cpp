// The game-speed built-ins on the game timer.
#include "platform/GameSpeedFunctions.h"

#include <cmath>

#include "vm/Results.h"
#include "platform/RunLoop.h"
#include "platform/Timing.h"
#include "vm/BuiltinFunction.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

namespace {

constexpr int32_t SPEED_FPS = 0;
constexpr int32_t SPEED_MICROSECONDS = 1;

void F_GameSetSpeed(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const double value = GetArgReal(args, 0);
    const int32_t type = GetArgInt32(args, 1);
    if (value < 0.0) {
        ShowErrorMessage("game_set_speed() - game time can't run backwards", false);
        return;
    }
    // Not a number gives no rate at all; the timer keeps the one it has.
    if (std::isnan(value))
        return;
    double fps;
    if (value == 0.0)
        fps = 0.0;
    else if (type == SPEED_FPS)
        fps = value;
    else if (type == SPEED_MICROSECONDS)
        fps = 1000000.0 / value;
    else
        return;
    GameTimer.SetFPS(fps > GAME_SPEED_MAX_FPS ? GAME_SPEED_MAX_FPS : fps);
}

void F_GameGetSpeed(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int32_t type = GetArgInt32(args, 0);
    if (!(GameTimer.TargetFPS() > 0.0)) {
        Result_SetReal(result, 0.0);
        return;
    }
    const double fps = GameTimer.GetFPS();
    Result_SetReal(result, type == SPEED_FPS ? fps : 1000000.0 / fps);
}

}  // namespace

void GameSpeedFunctions_Register()
{
    static const BuiltinRow kRows[] = {
        {"game_set_speed", F_GameSetSpeed, 2, 1},
        {"game_get_speed", F_GameGetSpeed, 1, 1},
    };
    BuiltinFunction_RegisterRows(kRows);
}
