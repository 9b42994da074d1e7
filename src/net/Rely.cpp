// Reliable UDP (see Rely.h).
#include "net/Rely.h"

#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "buffer/Buffer.h"
#include "buffer/BufferTable.h"
#include "console/Console.h"
#include "net/Network.h"
#include "net/nbSocket.h"
#include "vm/Crc32.h"
#include "vm/Timing.h"

namespace {

// These values travel in byte 4 of each packet, so both ends must agree on them.
enum RelyType : uint8_t { RELY_PLAIN = 0, RELY_DATA = 1, RELY_ACKS = 2 };

// One remote sender as seen through one slot. The window is a ring of the latest sequence numbers
// received and serves twice: all of it to spot duplicates, and the part from acked up to written
// as the list still to be acknowledged.
struct Peer {
    std::string address;
    int port;
    int32_t slot;
    uint32_t window[RELY_WINDOW] = {};
    // Ring positions from 0 to RELY_WINDOW - 1. When both are equal nothing is pending.
    int acked = 0;
    int written = 0;
    int64_t lastFlush;
};

// A packet sent and not yet acknowledged; its bytes are the runtime's own,
// out of the scripts' reach.
struct Resend {
    uint32_t sequence;
    std::vector<uint8_t> packet;
    std::string host;
    int port;
    int32_t slot;
    int64_t sentAt;
};

// Shared by all slots and packet types. It starts at 1 because a new peer's window is filled with
// zeros, which would make a packet numbered 0 look like a duplicate. Rely_Reset does not rewind
// it.
uint32_t s_sequence = 1;
std::list<Peer> s_peers;
// Kept in order of sentAt, oldest first: new and resent packets both go to the back. Rely_Update
// depends on this order.
std::list<Resend> s_resends;

// The clock counts microseconds: a difference of 2,500,000 gives 2.5. Subtracting before the
// conversion to float keeps the precision.
float SecondsSince(int64_t then)
{
    return static_cast<float>(Timing_Time() - then) / 1000000.0f;
}

// One datagram through the slot's socket (or its server's), without the
// message header; the send's result (the bytes sent, or negative).
int32_t SendRaw(int32_t slotIndex, const std::string& host, int port, const std::vector<uint8_t>& packet)
{
    NetworkSlot* slot = Network_Slot(slotIndex);
    nbSocket* socket = slot != nullptr ? Network_SlotSocket(slot) : nullptr;
    if (socket == nullptr)
        return -1;
    return socket->SendToPacket(host.c_str(), port, packet.data(), static_cast<int32_t>(packet.size()), false);
}

// Numbers, seals, sends and queues a packet of the type.
int32_t SendPacket(int32_t slot, const char* host, int port, RelyType type, const uint8_t* payload, int32_t size)
{
    const uint32_t sequence = s_sequence++;
    // Bytes 0 to 3 hold the checksum, 4 the type, 5 to 7 stay zero, 8 to 11 hold the sequence
    // number and the payload starts at 12.
    std::vector<uint8_t> packet(static_cast<size_t>(size) + RELY_HEADER_SIZE, 0);
    packet[4] = type;
    nbSocket_WriteWord(packet.data() + 8, sequence);
    if (size > 0)
        memcpy(packet.data() + RELY_HEADER_SIZE, payload, static_cast<size_t>(size));
    // Must come last, as it covers everything from byte 4 on. A payload of 5 bytes makes a packet
    // of 17 with the checksum over 13.
    nbSocket_WriteWord(packet.data(), CRC32_Update(packet.data() + 4, static_cast<int32_t>(packet.size()) - 4));
    const int32_t sent = SendRaw(slot, host, port, packet);
    // A full queue gives up its oldest packet, which is then not sent again even if it never
    // arrived.
    if (s_resends.size() >= RELY_MAX_RESENDS)
        s_resends.pop_front();
    // Queued even when the send just failed, so it gets another try from Rely_Update.
    s_resends.push_back({sequence, std::move(packet), host, port, slot, Timing_Time()});
    if (sent < 0)
        return sent;
    // The caller counts payload only: 17 bytes sent give 5, while a bare header of 12 gives -4.
    return sent > RELY_HEADER_SIZE ? sent - RELY_HEADER_SIZE : -4;
}

// The slot is part of the key, so one remote address reached through two sockets is two peers with
// separate windows.
Peer* FindPeer(const char* address, int port, int32_t slot)
{
    for (Peer& peer : s_peers) {
        if (peer.port == port && peer.slot == slot && peer.address == address)
            return &peer;
    }
    return nullptr;
}

int Pending(const Peer& peer)
{
    // The distance around the ring: with acked at 250 and written at 3 the difference is -247, and
    // adding 255 gives 8 pending entries.
    const int pending = peer.written - peer.acked;
    return pending < 0 ? pending + RELY_WINDOW : pending;
}

void SendAcks(Peer& peer)
{
    const int pending = Pending(peer);
    if (pending == 0)
        return;
    std::vector<uint8_t> acks(static_cast<size_t>(pending) * 4);
    for (int i = 0; i < pending; ++i)
        nbSocket_WriteWord(acks.data() + 4 * i, peer.window[(peer.acked + i) % RELY_WINDOW]);
    SendPacket(peer.slot, peer.address.c_str(), peer.port, RELY_ACKS, acks.data(), static_cast<int32_t>(acks.size()));
    // Moved on whatever the send returned, because SendPacket has queued the acknowledgement for
    // resending.
    peer.acked = peer.written;
    peer.lastFlush = Timing_Time();
}

// Records the number for acknowledgement and returns true, or returns false for one still in the
// peer's window. A duplicate is not acknowledged again; the acknowledgement sent for it earlier is
// itself queued for resending.
bool AcceptSequence(int32_t slot, const char* address, int port, uint32_t sequence)
{
    Peer* peer = FindPeer(address, port, slot);
    if (peer == nullptr) {
        // The peer that was added first goes, however recently it was heard from, and its unsent
        // acknowledgements go with it.
        if (s_peers.size() >= RELY_MAX_PEERS)
            s_peers.pop_front();
        s_peers.push_back(Peer{address, port, slot, {}, 0, 0, Timing_Time()});
        peer = &s_peers.back();
    } else {
        for (const uint32_t seen : peer->window) {
            if (seen == sequence) {
                DebugConsole->Output("Already received packet %u from %s:%d\n", sequence, address, port);
                return false;
            }
        }
    }
    // Stored before the position moves on. The flush at 254 pending matters because at 255 written
    // would meet acked again and the full ring would read as empty.
    peer->window[peer->written] = sequence;
    peer->written = (peer->written + 1) % RELY_WINDOW;
    // A full ring would overwrite acknowledgements never sent.
    if (Pending(*peer) == RELY_WINDOW - 1)
        SendAcks(*peer);
    return true;
}

// Drops the queued packet with the sequence number that was sent to this
// peer through this slot.
void AckReceived(uint32_t sequence, int32_t slot, const char* address, int port)
{
    for (auto entry = s_resends.begin(); entry != s_resends.end(); ++entry) {
        if (entry->sequence == sequence && entry->slot == slot && entry->port == port && entry->host == address) {
            s_resends.erase(entry);
            return;
        }
    }
}

}  // namespace

// The size is limited to the written bytes and a negative one counts as 0, so any caller may pass
// a script's value.
int32_t Rely_SendData(int32_t slot, const char* host, int port, int32_t bufferId, int32_t size)
{
    const Buffer_Standard* buffer = Buffer_Get(bufferId);
    if (buffer == nullptr)
        return -1;
    if (size > buffer->UsedSize())
        size = buffer->UsedSize();
    return SendPacket(slot, host, port, RELY_DATA, buffer->Data(), size < 0 ? 0 : size);
}

bool Rely_ProcessIncoming(int32_t slot, const uint8_t* packet, int32_t length, const char* sender, int port,
                          int32_t* offset)
{
    // Too short for a header: nothing to check it by.
    if (length < 8) {
        DebugConsole->Output("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", sender, port);
        return false;
    }
    // Checked before any other field is read, since a damaged packet's type and number mean
    // nothing.
    if (CRC32_Update(packet + 4, length - 4) != nbSocket_ReadWord(packet)) {
        DebugConsole->Output("RELY: crc on incoming packet from %s:%d does not match, discarding!\n", sender, port);
        return false;
    }
    const uint8_t type = packet[4];
    // A plain packet carries no sequence number, so it is neither checked for duplicates nor
    // acknowledged.
    if (type == RELY_PLAIN) {
        *offset = 8;
        return true;
    }
    if ((type != RELY_DATA && type != RELY_ACKS) || length < RELY_HEADER_SIZE) {
        DebugConsole->Output("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", sender, port);
        return false;
    }
    // Acknowledgement packets pass through here too. Their sender queues them like data, and would
    // keep resending them if they were not acknowledged in turn.
    if (!AcceptSequence(slot, sender, port, nbSocket_ReadWord(packet + 8)))
        return false;
    if (type == RELY_DATA) {
        *offset = RELY_HEADER_SIZE;
        return true;
    }
    // Whole words only: a length of 22 reads the words at 12 and 16 and ignores the last two
    // bytes.
    for (int32_t at = RELY_HEADER_SIZE; at + 4 <= length; at += 4)
        AckReceived(nbSocket_ReadWord(packet + at), slot, sender, port);
    return false;
}

void Rely_Update()
{
    // SendAcks adds to the resend queue but not to the peer list, so this walk stays valid.
    for (Peer& peer : s_peers) {
        if (SecondsSince(peer.lastFlush) > 1.0f && Pending(peer) > 0)
            SendAcks(peer);
    }
    // Oldest first: the walk ends at the first packet not yet due.
    size_t due = 0;
    for (const Resend& entry : s_resends) {
        if (SecondsSince(entry.sentAt) <= 3.0f)
            break;
        ++due;
    }
    // The count is fixed beforehand because resent packets return to the back of the same list.
    // Each due packet is tried once per call.
    for (size_t i = 0; i < due && !s_resends.empty(); ++i) {
        Resend entry = std::move(s_resends.front());
        s_resends.pop_front();
        // A failed resend drops the packet for good, for example when its slot has been destroyed.
        if (SendRaw(entry.slot, entry.host, entry.port, entry.packet) < 0)
            continue;
        entry.sentAt = Timing_Time();
        s_resends.push_back(std::move(entry));
    }
}

int32_t Rely_PendingCount()
{
    return static_cast<int32_t>(s_resends.size());
}

void Rely_Reset()
{
    s_peers.clear();
    s_resends.clear();
}
