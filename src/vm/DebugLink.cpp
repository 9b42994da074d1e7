// Debugger state read by the interpreter.
#include "vm/DebugLink.h"

CDebugServer* DebugServer = nullptr;
DebugStepStateRecord DebugStepState;
int64_t DebugLastTickTime = 0;
DebugLinkRoutines DebugLink;
