// Ending the running game: the request that the main loop carries out after
// the frame. Fatal errors of a game that another game started end the game
// here instead of ending the process.
#pragma once

struct ScriptValue;

// With at least one argument, the process exit code becomes argument 0 as an
// int32. Unless the game is already ending, the pending room change becomes
// the game end. Reads no more than argCount arguments (args may be null when
// argCount is 0).
void EndGame(int argCount, const ScriptValue* args);
