// What the fuzz targets share: quiet consoles. A target runs millions of
// inputs, and the diagnostics a malformed input draws are not what it checks.
#pragma once

#include "debug/Console.h"

inline void Fuzz_QuietConsoles()
{
    static DummyConsole quiet;
    DebugConsole = &quiet;
    ReleaseConsole = &quiet;
    TraceConsole = &quiet;
}
