// Ending the running game (see GameEnd.h).
#include "vm/GameEnd.h"

#include "vm/RunnerState.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"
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
