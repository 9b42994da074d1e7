// Reliable UDP for sockets switched to it: each datagram a script sends
// becomes a packet {CRC-32 of the rest, type, sequence number, payload}
// that is sent again every 3 seconds until the receiver acknowledges it;
// received packets are checked (damaged, short and duplicate ones
// dropped) and acknowledged about once a second per peer. Delivery order is
// not restored.
//
// An acknowledgement cancels only the packets sent to the peer (address,
// port and socket slot) it came from. Peers and queued packets are bounded
// (RELY_MAX_PEERS, RELY_MAX_RESENDS): past the bound the oldest goes.
//
// Main thread only.
#pragma once

#include <cstdint>

constexpr int RELY_HEADER_SIZE = 12;
constexpr int RELY_WINDOW = 255;
constexpr int RELY_MAX_PEERS = 256;
constexpr int RELY_MAX_RESENDS = 4096;

// Sends size bytes of the buffer as a data packet: the payload bytes sent,
// -4 when no payload went, or the send's negative result.
int32_t Rely_SendData(int32_t slot, const char* host, int port, int32_t bufferId, int32_t size);
// The payload of a received packet to deliver (from *offset to the packet's
// end), or false.
bool Rely_ProcessIncoming(int32_t slot, const uint8_t* packet, int32_t length, const char* sender, int port,
                          int32_t* offset);
// Acknowledgements due and resends due.
void Rely_Update();
// The number of packets waiting for their acknowledgement.
int32_t Rely_PendingCount();
// Forgets every peer and queued packet (shutdown).
void Rely_Reset();
