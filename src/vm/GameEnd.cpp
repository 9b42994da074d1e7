// Ending the running game (see GameEnd.h).
#include "vm/GameEnd.h"

#include "console/Console.h"
#include "vm/RunnerState.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"
#include "vm/VmServices.h"

// Ends the game through g_VmServices: a requested end or a fatal one, each with its exit code.
bool GameCodeStopped = false;
volatile sig_atomic_t GameCodeOverdue = 0;

void EndGame(int argCount, const ScriptValue* args)
{
    // Without an argument, ExitCode keeps its earlier value.
    if (argCount >= 1 && args != nullptr)
        ExitCode = ValueToInt32(&args[0]);
    g_VmServices.endGame();
}

void GameEnd_Fatal(int code)
{
    g_VmServices.endProcess(code);
}

void GameEnd_StopOverdueCode()
{
    // One read of the volatile flag, so the message and the exit code name the same signal.
    const int signal = GameCodeOverdue;
    ReleaseConsole->Output("Signal %d: the running code did not return in time and is stopped\n", signal);
    // SIGTERM, 15, gives 143.
    GameEnd_Fatal(128 + signal);
}
