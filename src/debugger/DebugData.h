// The debugger's data requests: script values as the link sends them, the
// handles that stand for arrays and objects in them, and the data-structure
// reads and writes.
//
// A handle is a number issued for one array or object (1 for the first
// issued, and so on) in place of its address; the table starts afresh
// whenever the game is paused or let run, and a handle not issued since is
// answered as naming nothing.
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
// Sub-command 13: list, map, stack, queue, priority queue and grid
// contents, a page at a time.
void Debug_ReadDataStructure(DebugPacketWriter& reply, DebugPacketReader& request);
// Sub-command 17: one entry of an existing structure takes a number or a
// text.
void Debug_WriteDataStructure(DebugPacketWriter& reply, DebugPacketReader& request);
// Sub-command 12: rows of the arrays named by handles of this pause.
void Debug_ReadValue(DebugPacketWriter& reply, DebugPacketReader& request);
// Sub-command 16: a 1024-byte page of each buffer asked for.
void Debug_ReadBuffer(DebugPacketWriter& reply, DebugPacketReader& request);
// Sub-command 18: whole surfaces or textures read back from the GPU.
void Debug_ReadSurface(DebugPacketWriter& reply, DebugPacketReader& request);
// Sub-command 8: the own properties of objects named by handles of this
// pause.
void Debug_ReadObjectProperties(DebugPacketWriter& reply, DebugPacketReader& request);
