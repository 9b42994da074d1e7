// sleep and the transition built-ins (see SleepFunctions.h).
#include "platform/SleepFunctions.h"

#include "platform/TimingWait.h"
#include "vm/BuiltinApi.h"

namespace {

// Milliseconds; the wait does nothing for 0 or less and lasts at most three
// seconds.
void F_Sleep(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        Timing_Wait(static_cast<int64_t>(GetArgInt32(args, 0)) * 1000);
}

// Both transition built-ins: their arguments are ignored.
void F_Transition(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, -1.0);
}

}  // namespace

void SleepFunctions_Register()
{
    static const BuiltinRow kRows[] = {
        {"transition_define", F_Transition, 2, 1},
        {"transition_exists", F_Transition, 1, 1},
        {"sleep", F_Sleep, 1, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}
