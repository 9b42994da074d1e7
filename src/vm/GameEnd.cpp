// Ending the running game (see GameEnd.h).
#include "vm/GameEnd.h"

#include "vm/CallStack.h"
#include "vm/EventContext.h"
#include "vm/RoomState.h"
#include "vm/RunnerState.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"
#include "vm/VMInterpreter.h"
#include "vm/VmServices.h"

bool GameCodeStopped = false;

void EndGame(int argCount, const ScriptValue* args)
{
    if (argCount >= 1 && args != nullptr)
        ExitCode = ValueToInt32(&args[0]);
    g_VmServices.endGame();
}

void GameEnd_Fatal(int code)
{
    g_VmServices.endProcess(code);
}

void GameEnd_DropRunningCode()
{
    CallStackTop = nullptr;
    VM_CurrentFrame = nullptr;
    VM_CurrentArgs = nullptr;
    VM_CurrentArgCount = 0;
    VM_CurrentBuiltin = nullptr;
    CurrentEventContext = {};
    GameCodeStopped = true;
}
