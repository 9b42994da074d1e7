// Ending the running game: the request that the main loop carries out after
// the frame. Fatal errors of a game that another game started end the game
// here instead of ending the process.
#pragma once

struct ScriptValue;

// With at least one argument, the process exit code becomes argument 0 as an
// int32. Then the services' game-end command runs (VmServices.h: it runs
// the game's end code once and requests the end, unless that code is running
// now); without one, the pending room change becomes the game end. Reads no more than
// argCount arguments (args may be null when argCount is 0).
void EndGame(int argCount, const ScriptValue* args);

// Ends the process after a fatal error with the exit code: the services'
// end (what the game has open written, the shutdown run), then the exit.
[[noreturn]] void GameEnd_Fatal(int code);
