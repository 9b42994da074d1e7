// The game-speed built-ins and room_speed on the game timer.
#include "platform/GameSpeedFunctions.h"

#include <cmath>

#include "console/Console.h"
#include "data/RoomTable.h"
#include "instance/CurrentRoom.h"
#include "instance/VariableConversions.h"
#include "platform/RunLoop.h"
#include "platform/TimingWait.h"
#include "vm/BuiltinApi.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"
#include "vm/Variables.h"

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

namespace {

// room_speed: the game timer's rate in the version-2 runtime; the running
// room's speed in the legacy one.
bool VarGet_RoomSpeed(CInstance*, int32_t, ScriptValue* out)
{
    if (g_IsVersion2Runtime)
        Var_ReturnNumber(out, GameTimer.GetFPS());
    else
        Var_ReturnNumber(out, Run_Room != nullptr ? Room_Settings(Run_Room)->speed : 0);
    return true;
}
// A speed that rounds below 1 is refused with a report; the legacy runtime
// stores the truncated number.
bool VarSet_RoomSpeed(CInstance*, int32_t, const ScriptValue* value)
{
    const double number = Var_Number(value);
    if (Var_Round(number) < 1) {
        ReportRuntimeError("Trying to set the room speed to a value <= 0.", false);
        return false;
    }
    if (g_IsVersion2Runtime)
        GameTimer.SetFPS(number);
    else if (Run_Room != nullptr)
        Room_Settings(Run_Room)->speed = Var_Truncate(number);
    return true;
}

}  // namespace

void GameSpeedFunctions_RegisterRoomSpeed()
{
    static const BuiltinVariableRow kRows[] = {
        {"room_speed", VarGet_RoomSpeed, VarSet_RoomSpeed},
    };
    BuiltinVariable_RegisterRows(kRows);
}
