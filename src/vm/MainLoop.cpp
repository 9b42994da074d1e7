// Main-loop flag and message pump.
#include "vm/MainLoop.h"

bool MainLoopRunning = false;

namespace {
void (*g_pump)() = nullptr;
}

void ProcessMessages()
{
    if (g_pump != nullptr)
        g_pump();
}

void ProcessMessages_SetHandler(void (*pump)())
{
    g_pump = pump;
}
