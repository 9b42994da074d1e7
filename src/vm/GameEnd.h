// Ending the running game: the request that the main loop carries out after
// the frame, and the end after a fatal error, which leaves the code that
// failed where it stands.
#pragma once

struct ScriptValue;

// With at least one argument, the process exit code becomes argument 0 as an
// int32. Then the services' game-end command runs (VmServices.h: it runs
// the game's end code once and requests the end, unless that code is running
// now); without one, the pending room change becomes the game end. Reads no more than
// argCount arguments (args may be null when argCount is 0).
void EndGame(int argCount, const ScriptValue* args);

// The end after a fatal error, with the exit code: the services' fatal end
// (VmServices.h endProcess), which in the program never returns, so the code
// that failed does not go on with the value that failed. Only a services
// stand-in that returns (a test's) lets it return.
void GameEnd_Fatal(int code);

// Set once the code that met a fatal error has been dropped: no more of the
// game's code runs in this pass (code entries, scripts and functions the
// runtime calls return at once, their results untouched). The fatal end
// clears it when the pass is over.
extern bool GameCodeStopped;

// Drops the running code where it stands, after a fatal error: nothing reads
// its frames again (the call stack, the interpreter's frame chain and the
// arguments of the running call are forgotten, as their code and names are
// about to be freed, and the event context it set goes back to none) and
// GameCodeStopped is set.
void GameEnd_DropRunningCode();
