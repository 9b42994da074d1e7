// The debugger's data requests: script values as the link sends them, the
// handles that stand for arrays and objects in them, and the data-structure
// reads and writes.
//
// A handle is a number issued for one array or object (1 for the first
// issued, and so on) in place of its address; the table starts afresh
// whenever the game is paused or let run.
//
// Main thread only.
#pragma once

#include <cstdint>

struct ScriptValue;
class DebugPacketWriter;
class DebugPacketReader;

void DebugHandles_Reset();

// u32 kind word, then the payload of its kind.
void Debug_WriteValue(DebugPacketWriter& out, const ScriptValue* value);
// Sub-command 13 (lists; other structure types answer as unknown ids).
void Debug_ReadDataStructure(DebugPacketWriter& reply, DebugPacketReader& request);
// Sub-command 17 (lists).
void Debug_WriteDataStructure(DebugPacketWriter& reply, DebugPacketReader& request);
