// The debugger's dumps of the virtual machine's state: the built-in and own
// variables of chosen instances (sub-command 7), and the variables view
// (sub-command 11): while paused the paused code's position, self and
// other, its locals, the call stack with every level's arguments and
// locals, the globals, the data-structure counts, the room's instances,
// the render state, the surfaces and the error the debugger holds the game
// at; while running the globals, the counts and the instances.
//
// Variable ids: an instance variable goes as its slot + 100000, a local as
// its slot + 200000, a global as its slot. Arrays and objects go as handles
// of the current pause (DebugData.h).
//
// Main thread only.
#pragma once

class DebugPacketWriter;
class DebugPacketReader;

void Debug_ReadInstanceBuiltins(DebugPacketWriter& reply, DebugPacketReader& request);
void Debug_ReadVariables(DebugPacketWriter& reply, DebugPacketReader& request);
// The error text the debugger holds the game at (kept until a variables
// dump has sent it once, or the game goes on).
void Debug_SetPendingError(const char* text);
