// Ending the running game (see GameEnd.h).
#include "vm/GameEnd.h"

#include "vm/RoomState.h"
#include "vm/RunnerState.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

namespace {
void (*s_command)() = nullptr;
}

void EndGame(int argCount, const ScriptValue* args)
{
    if (argCount >= 1 && args != nullptr)
        ExitCode = ValueToInt32(&args[0]);
    if (s_command != nullptr)
        s_command();
    else
        NewRoom = ROOM_END_GAME;
}

void EndGame_SetCommand(void (*command)())
{
    s_command = command;
}
