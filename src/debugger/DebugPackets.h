// The debugger link's requests: each packet's command is acted on, and a
// read request answered with one reply packet {u32 0xBE11C0DE, u32 total
// length, u32 command, payload}. Every count and length a packet gives is
// bounded by the bytes it holds.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

class DebugPacketWriter;
class DebugPacketReader;

// One whole packet, its header checked by the server.
void ProcessDebugPacket(const uint8_t* packet, size_t size);
// One read request's sub-command: adds its answer to the reply.
void Debug_ReadCommand(int32_t command, DebugPacketWriter& reply, DebugPacketReader& request);
