// The debugger's game-structure and debug-information packets: every code
// entry with its bytecode, the objects with their events, the scripts, the
// names of built-ins, variables and locals, the rooms' and placed instances'
// code and the time lines, each code tied to the address the link uses for
// it; and the debug side file as it was read.
//
// A code address on the link is (code index << 32 | byte offset). Entries
// that run one shared block of bytecode all take the address of the entry
// whose bytecode starts the block, so a breakpoint the debugger places by
// it lands in the same bytes whichever entry runs them.
//
// Main thread only.
#pragma once

#include <cstdint>

class CCode;
class DebugPacketWriter;

// The address of the code's bytecode; 0 for code without bytecode.
uint64_t Debug_CodeAddress(const CCode* code);
// Command 2: the whole reply packet.
void Debug_SendGameStructure(DebugPacketWriter& reply);
// Command 21: the whole reply packet.
void Debug_SendNBDebug(DebugPacketWriter& reply);
// True the first time a global's name is asked for since the last game
// structure (which sends every named global's), then false.
bool Debug_TakeGlobalNameMark(int32_t index);
// No global's name sent yet (a new link).
void Debug_ResetGlobalNameMarks();
