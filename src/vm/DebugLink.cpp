// Debugger state read by the interpreter.
#include "vm/DebugLink.h"

#include "vm/VMInterpreter.h"

CDebugServer* DebugServer = nullptr;
DebugStepStateRecord DebugStepState;
int64_t DebugLastTickTime = 0;
DebugLinkRoutines DebugLink;

void DebugLink_Reset()
{
    DebugStepState = DebugStepStateRecord();
    VM_DebugInstructionCount = 0;
}

bool DebugLink_BreakHolds()
{
    return true;
}
