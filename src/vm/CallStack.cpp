// The script call stack (see CallStack.h).
#include "vm/CallStack.h"

CallStackFrame* CallStackTop = nullptr;

void SetCurrentCallStackTop(CallStackFrame* frame)
{
    CallStackTop = frame;
}
