// A small game run in the fuzz target's process, for targets that need the
// running program: the game is written once, the process started once, and
// each input gets a pass of its own (the game loaded again and its first
// room started), so that nothing one input does reaches the next. The clock
// is stepped, as in the end-to-end tests, so frame waits take no time; the
// window lives off screen and the save area is a folder of its own.
#pragma once

#include <cstdint>

struct ScriptValue;

// Starts a pass and runs its first frame. False when the game did not start.
bool FuzzGame_Begin();
// Runs up to n frames while the game runs; the number run.
int FuzzGame_Frames(int n);
// Calls a registered built-in by id on the first instance of the room (self
// and other), with the arguments given; false for an id that names nothing
// or a built-in left out for ending, pausing or leaving the process (the
// result is then left as it was).
bool FuzzGame_Call(int32_t id, int argCount, ScriptValue* args, ScriptValue* result);
// The same by name, for any built-in (a target that ends or loads the game
// on purpose calls it so).
bool FuzzGame_CallByName(const char* name, int argCount, ScriptValue* args, ScriptValue* result);
// Ends the pass.
void FuzzGame_End();
// The save area's folder ("" before the first pass).
const char* FuzzGame_SaveFolder();
