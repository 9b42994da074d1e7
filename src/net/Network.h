// The socket slot table through which scripts name sockets and servers
// (1024 slots; a script's socket id is a slot index), the per-frame
// Network_Update that drives them, and the networking events (kind 68,
// raised at once with the shared event map in async_load): 1 connect,
// 2 disconnect, 3 data, 4 connect result.
//
// A socket or server destroyed while networking events run (from inside
// one, say) is only marked; it goes at the end of the update, or when the
// built-in whose events ran returns, so the code reading it never meets a
// deleted socket.
//
// Main thread only.
#pragma once

#include <cstdint>

class nbSocket;
class nbServer;

constexpr int32_t NETWORK_SLOTS = 1024;

struct NetworkSlot {
    bool inUse = false;
    bool serverClient = false;
    bool destroyPending = false;
    nbSocket* socket = nullptr;
    nbServer* server = nullptr;
};

extern NetworkSlot NetworkSlots[NETWORK_SLOTS];

// Every slot empty, nothing deleted: the runner's start of each game.
void Network_ClearSocketSlots();
int32_t Network_AllocSocketSlot();
// Deletes the socket (and its slot's server) and frees the slot; the
// slot's index, or -1 when no slot holds it.
int32_t Network_FreeSocketSlot(nbSocket* socket);
// The slot of a valid index that is in use (and not being destroyed), or
// null.
NetworkSlot* Network_Slot(int32_t index);
// The socket a slot sends and reads through: its socket, or its server's
// listening socket.
nbSocket* Network_SlotSocket(const NetworkSlot* slot);
void Network_DestroySocket(int32_t index);
void Network_Shutdown();
void Network_PollServers();
void Network_Update();
// Runs the destructions that waited for the events to end.
void Network_FinishPending();

void Network_PostConnectEvent(int32_t serverSlot, int32_t clientSlot, int port, int otherPort, const char* address,
                              bool connected);
void Network_PostDataEvent(int32_t slot, int32_t bufferId, int32_t size);
void Network_PostConnectResultEvent(int32_t slot, bool succeeded);

void NetworkFunctions_Register();
