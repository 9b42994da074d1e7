// The runner's process-wide state (see RunnerState.h).
#include "vm/RunnerState.h"

bool ChainedGame = false;
int ExitCode = 0;
bool Headless = false;
bool HasCompiledGameCode = false;
int DebugOverlayFlags = 0;
