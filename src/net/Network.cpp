// The socket slot table, the per-frame network update and the networking
// events (see Network.h).
#include "net/Network.h"

#include <vector>

#include "ds/DsContainers.h"
#include "ds/DsMap.h"
#include "ds/DsTables.h"
#include "instance/Events.h"
#include "instance/FramePasses.h"
#include "instance/InstanceVariables.h"
#include "instance/ListedWalk.h"
#include "net/Async.h"
#include "net/Rely.h"
#include "net/nbServer.h"
#include "net/nbSocket.h"

// A script's socket id is an index into this table. A slot being set up is in use while both its
// pointers are still null, so code that walks the table tests the pointers as well as inUse.
NetworkSlot NetworkSlots[NETWORK_SLOTS];

namespace {

// One map serves every networking event. It is -1 until the first event and again after
// Network_Shutdown.
int32_t s_eventMap = -1;
// Networking events running now (they nest inside a blocking connect), and
// whether the update is walking the slots.
int s_eventDepth = 0;
bool s_updating = false;
// Slot indices whose destruction waits, in the order asked for. The slot's destroyPending flag
// keeps an index from being queued twice.
std::vector<int32_t> s_pendingDestroys;

enum NetworkEventType { NET_CONNECT = 1, NET_DISCONNECT = 2, NET_DATA = 3, NET_CONNECT_RESULT = 4 };

// Empties the shared map for the next event, or makes a new one when the stored id finds none. It
// must run before the first key is added, or keys of the previous event would remain.
void PrepareAsyncMap()
{
    DsMutexGuard lock;
    if (CDS_Map* map = DsMap_GetById(s_eventMap))
        map->Clear();
    else
        s_eventMap = DsMap_Create(8);
}

// Runs the networking event on every instance of the objects that have
// one, with the map in async_load.
void RaiseEvent(bool data)
{
    // Saved and put back below, so that an event raised inside another one leaves the outer
    // event's async_load as it was.
    const int32_t previous = AsyncLoadMap;
    AsyncLoadMap = s_eventMap;
    ++s_eventDepth;
    ListedWalk(EV_OTHER, ASYNC_EV_NETWORKING, EventCounter++, [data](CInstance* instance) {
        if (data)
            PerformEvent(instance, instance, instance->m_objectIndex, EV_OTHER, ASYNC_EV_NETWORKING);
        else
            PerformInstanceEvent(instance, instance, EV_OTHER, ASYNC_EV_NETWORKING);
    });
    --s_eventDepth;
    AsyncLoadMap = previous;
}

// The socket whose address and port an event names for a slot.
const nbSocket* EventSocket(int32_t index)
{
    // Checks the range only, not inUse or destroyPending as Network_Slot does, so an event can
    // still give the address of a socket already marked for destruction.
    if (index < 0 || index >= NETWORK_SLOTS)
        return nullptr;
    return Network_SlotSocket(&NetworkSlots[index]);
}

// Deletes at once, so it must not run while the update or an event may still use the socket. The
// flags are cleared first and the objects unlinked from other slots before they are deleted. A
// slot not in use is left alone.
void DestroyNow(int32_t index)
{
    NetworkSlot& slot = NetworkSlots[index];
    if (!slot.inUse)
        return;
    slot.inUse = false;
    slot.serverClient = false;
    slot.destroyPending = false;
    if (nbServer* server = slot.server) {
        // Its clients stay connected in their slots, read from now on as
        // ordinary sockets.
        for (NetworkSlot& other : NetworkSlots) {
            // The flag goes only when RemoveClient reports success. Network_Update skips sockets
            // that carry it, so one left set would stop the socket from being read.
            if (other.serverClient && other.socket != nullptr && server->RemoveClient(other.socket))
                other.serverClient = false;
        }
        delete server;
    }
    // A server may hold this socket in its master set. It is taken out there, and the client count
    // lowered, before the delete, or the server would keep a dangling pointer.
    if (nbSocket* socket = slot.socket) {
        for (NetworkSlot& other : NetworkSlots) {
            if (other.server != nullptr && other.server->master.Remove(socket))
                --other.server->clientCount;
        }
        socket->CloseSocket();
        socket->state = NB_CLOSED;
        delete socket;
    }
    slot.socket = nullptr;
    slot.server = nullptr;
}

}  // namespace

void Network_ClearSocketSlots()
{
    for (NetworkSlot& slot : NetworkSlots)
        slot = NetworkSlot();
}

// The lowest free index wins: with 0 and 1 taken and 0 then freed, the next call gives 0 again. A
// slot waiting for destruction still counts as in use and is not handed out. The caller must fill
// the slot or give it back.
int32_t Network_AllocSocketSlot()
{
    for (int32_t i = 0; i < NETWORK_SLOTS; ++i) {
        if (!NetworkSlots[i].inUse) {
            NetworkSlots[i] = NetworkSlot();
            NetworkSlots[i].inUse = true;
            return i;
        }
    }
    return -1;
}

// Deletes immediately, without the waiting of Network_DestroySocket and without touching any
// server's master set, so the socket must not be in one.
int32_t Network_FreeSocketSlot(nbSocket* socket)
{
    for (int32_t i = 0; i < NETWORK_SLOTS; ++i) {
        NetworkSlot& slot = NetworkSlots[i];
        if (slot.inUse && slot.socket == socket) {
            delete slot.socket;
            delete slot.server;
            slot = NetworkSlot();
            return i;
        }
    }
    return -1;
}

// Once marked for destruction a slot is gone for the built-ins, though its objects live until the
// pending pass.
NetworkSlot* Network_Slot(int32_t index)
{
    if (index < 0 || index >= NETWORK_SLOTS || !NetworkSlots[index].inUse || NetworkSlots[index].destroyPending)
        return nullptr;
    return &NetworkSlots[index];
}

nbSocket* Network_SlotSocket(const NetworkSlot* slot)
{
    if (slot->socket != nullptr)
        return slot->socket;
    return slot->server != nullptr ? slot->server->listener : nullptr;
}

// If a script destroys socket 5 twice inside its own data event, the first call marks and queues
// it, the second finds the mark and does nothing, and Network_FinishPending deletes it once.
void Network_DestroySocket(int32_t index)
{
    if (index < 0 || index >= NETWORK_SLOTS || !NetworkSlots[index].inUse)
        return;
    if (s_updating || s_eventDepth > 0) {
        if (!NetworkSlots[index].destroyPending) {
            NetworkSlots[index].destroyPending = true;
            s_pendingDestroys.push_back(index);
        }
        return;
    }
    DestroyNow(index);
}

void Network_FinishPending()
{
    if (s_updating || s_eventDepth > 0)
        return;
    std::vector<int32_t> pending;
    // Swapped into a local list so that the loop does not walk a list that could change under it.
    pending.swap(s_pendingDestroys);
    for (const int32_t index : pending) {
        // The slot may have been freed and reused since it was queued. A reused slot starts with
        // destroyPending false and is spared.
        if (NetworkSlots[index].inUse && NetworkSlots[index].destroyPending)
            DestroyNow(index);
    }
}

// Destroys without waiting, so it must not be called from inside a networking event. The queued
// indices can be dropped because the loop covers every slot.
void Network_Shutdown()
{
    s_pendingDestroys.clear();
    for (int32_t i = 0; i < NETWORK_SLOTS; ++i)
        DestroyNow(i);
    Rely_Reset();
    if (s_eventMap >= 0) {
        DsMutexGuard lock;
        DsMap_Destroy(s_eventMap);
    }
    s_eventMap = -1;
}

// Updates servers only and leaves pending destructions to the caller, which must call
// Network_FinishPending afterwards.
void Network_PollServers()
{
    for (NetworkSlot& slot : NetworkSlots) {
        if (slot.inUse && slot.server != nullptr)
            slot.server->Update();
    }
}

void Network_Update()
{
    // Only the outermost call clears the flag and finishes destructions. A nested one would
    // otherwise delete sockets the outer walk is still using.
    const bool outermost = !s_updating;
    s_updating = true;
    for (NetworkSlot& slot : NetworkSlots) {
        if (!slot.inUse)
            continue;
        if (slot.socket != nullptr)
            slot.socket->CheckConnect();
        if (slot.server != nullptr) {
            slot.server->Update();
            continue;
        }
        nbSocket* socket = slot.socket;
        // Clients of a server are left out here because the server reads them. Sockets still
        // connecting or handshaking are not ready for ordinary reads.
        if (socket == nullptr || socket->receiveBuffer == nullptr || slot.serverClient || socket->connecting ||
            socket->handshaking || !socket->HasHandle())
            continue;
        if (socket->type == 0 || socket->type == 3)
            socket->ReadPackets(nullptr);
        else if (socket->type == 1 || socket->type == 4 || socket->type == 5)
            socket->ReadAvailable();
    }
    Rely_Update();
    if (outermost) {
        s_updating = false;
        Network_FinishPending();
    }
}

void Network_PostConnectEvent(int32_t serverSlot, int32_t clientSlot, int port, int otherPort, const char* address,
                              bool connected)
{
    PrepareAsyncMap();
    DsMap_AddDouble(s_eventMap, "type", connected ? NET_CONNECT : NET_DISCONNECT);
    DsMap_AddDouble(s_eventMap, "id", serverSlot);
    DsMap_AddDouble(s_eventMap, "socket", clientSlot);
    DsMap_AddDouble(s_eventMap, "port", port);
    DsMap_AddDouble(s_eventMap, "other_port", otherPort);
    DsMap_AddString(s_eventMap, "ip", address);
    RaiseEvent(false);
}

void Network_PostDataEvent(int32_t slot, int32_t bufferId, int32_t size)
{
    PrepareAsyncMap();
    // The pointer is used only to fill the map, before any event code runs. Without a socket the
    // event gets an empty address and port 0.
    const nbSocket* socket = EventSocket(slot);
    DsMap_AddDouble(s_eventMap, "type", NET_DATA);
    DsMap_AddDouble(s_eventMap, "id", slot);
    DsMap_AddDouble(s_eventMap, "buffer", bufferId);
    DsMap_AddDouble(s_eventMap, "size", size);
    DsMap_AddString(s_eventMap, "ip", socket != nullptr ? socket->address : "");
    DsMap_AddDouble(s_eventMap, "port", socket != nullptr ? socket->port : 0);
    RaiseEvent(true);
}

void Network_PostConnectResultEvent(int32_t slot, bool succeeded)
{
    PrepareAsyncMap();
    const nbSocket* socket = EventSocket(slot);
    DsMap_AddDouble(s_eventMap, "type", NET_CONNECT_RESULT);
    DsMap_AddDouble(s_eventMap, "socket", slot);
    DsMap_AddDouble(s_eventMap, "id", slot);
    DsMap_AddDouble(s_eventMap, "succeeded", succeeded ? 1 : 0);
    DsMap_AddString(s_eventMap, "ip", socket != nullptr ? socket->address : "");
    DsMap_AddDouble(s_eventMap, "port", socket != nullptr ? socket->port : 0);
    RaiseEvent(false);
}
