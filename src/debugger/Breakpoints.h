// The debugger's breakpoints and steps. A breakpoint is a (code entry
// index, byte offset) pair naming an instruction of a code entry's
// bytecode; while it is set, the word there is replaced by the break word,
// whose handler in the interpreter pauses the game and then runs the word
// it stood for. A pair that names no loaded code entry, or no instruction
// boundary inside its bytecode, is ignored: the debugger cannot make us
// write anywhere else. The break words are taken out around every poll of
// the link and put back after it, so requests see clean code.
//
// On the wire a breakpoint address is the u64 (index << 32 | offset), as
// the game structure reports code addresses.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

class DebugPacketReader;

constexpr int BREAKPOINT_TABLE_SIZE = 256;
// The last entry is only ever cleared, applied and restored.
constexpr int BREAKPOINT_USABLE = 255;
constexpr uint32_t BREAK_WORD = 0xFFFF0000u;
// The longest condition kept with a breakpoint.
constexpr uint32_t BREAKPOINT_CONDITION_MAX = 65536;

struct Breakpoint {
    uint32_t savedWord = 0;
    int32_t codeIndex = -1;  // -1: the entry is free
    int32_t offset = 0;
    std::vector<uint8_t> condition;
};

void Breakpoints_Init();
void Breakpoints_Clear();
// False when the pair names no instruction, the pair is set already or the
// table is full.
bool Breakpoint_Add(int32_t codeIndex, int32_t offset, const uint8_t* condition, uint32_t conditionSize);
void Breakpoint_Remove(int32_t codeIndex, int32_t offset);
const Breakpoint* Breakpoint_Find(int32_t codeIndex, int32_t offset);
int Breakpoint_Count();
void Breakpoints_Apply();
void Breakpoints_RestoreCode();
// Suspended by a restart; the restarted game's first frame resumes them.
void Breakpoints_Suspend();
void Breakpoints_Resume();
bool Breakpoints_Suspended();
bool Breakpoints_Received();

// Command 9: u32 count, then per breakpoint u64 address and u32 set (the
// version-2 runtime adds u32 condition size and its bytes).
void Debug_SetBreakpoints(DebugPacketReader& request);
// Command 6: the step target from the paused frame, then the mode (0 into,
// 1 over, 2 out; anything else is ignored).
bool Debug_Step(uint32_t mode);
