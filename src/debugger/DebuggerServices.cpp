// The debugger's services record (see DebuggerServices.h).
#include "debugger/DebuggerServices.h"

DebuggerServices g_DebuggerServices;
