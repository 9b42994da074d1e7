// The profiler's part of the debugger's status reply: the tree gathered
// since the last reply (vm/Profiler.h), after which the tree starts afresh.
#pragma once

class DebugPacketWriter;

// Only a count of 0 while a frame is open or before any profiled frame ended
// (the tree then stays for the next reply).
void ProfilerPacket_Write(DebugPacketWriter& out);
