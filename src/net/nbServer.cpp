// The network server and the server's side of the handshake (see
// nbServer.h).
#include "net/nbServer.h"

#include <algorithm>
#include <memory>
#include <vector>
#include <cstring>

#include "buffer/Buffer.h"
#include "console/Console.h"
#include "host/HostSocket.h"
#include "net/Network.h"
#include "vm/MemoryManager.h"

namespace {

// Keeps a listening socket and the stream clients accepted from it in one set, and turns what
// arrives into networking events. Start builds the listener and makes it the first member of an
// emptied set; Update then asks the host which handles are readable and accepts, reads or drains
// datagrams. Stream reads go through nbSocket::ReadPackets, which calls back into
// ProcessClientData, where a login is checked before data is passed on. A client enters and leaves
// the set and clientCount together, and its state decides whether its departure is reported.
constexpr int32_t kReplyBufferSize = 131072;

}  // namespace

bool nbSocketSet::Add(nbSocket* socket)
{
    // A socket already present counts as added and takes no second place, so one Remove is enough
    // to take it out.
    if (Contains(socket))
        return true;
    for (nbSocket*& place : places) {
        if (place == nullptr) {
            place = socket;
            return true;
        }
    }
    return false;
}

bool nbSocketSet::Remove(nbSocket* socket)
{
    for (nbSocket*& place : places) {
        if (place == socket) {
            place = nullptr;
            return true;
        }
    }
    return false;
}

bool nbSocketSet::Contains(const nbSocket* socket) const
{
    return std::find(std::begin(places), std::end(places), socket) != std::end(places);
}

void nbSocketSet::Clear()
{
    std::fill(std::begin(places), std::end(places), nullptr);
}

nbServer::nbServer(bool isRaw) : raw(isRaw)
{
    nbSocket_InitWinsock();
}

// Releases the listener and the datagram buffer only; client sockets still in the set are not
// deleted here.
nbServer::~nbServer()
{
    delete listener;
    MemFree(m_receive);
}

int nbServer::Start(int32_t kind, int port, int32_t maximum, bool debugLink)
{
    maxClients = maximum;
    type = kind;
    if (kind != 0 && kind != 1 && kind != 3 && kind != 4 && kind != 5)
        return -1;
    delete listener;
    listener = new nbSocket(kind);
    // Has to come before Create, which hands debugLink to the linger option.
    listener->debugLink = debugLink;
    listener->Create();
    // The handle decides, not Create's result: Create opens nothing for a kind other than NB_TCP
    // or NB_UDP, and it can return -1 with an open handle when an option fails.
    if (!listener->HasHandle()) {
        DebugConsole->Output("Error: Can't open main server socket\n");
        delete listener;
        listener = nullptr;
        return -1;
    }
    // A server made again on its port must not wait for the connections of
    // the one before to leave TIME-WAIT. Linux honours the option only when
    // it is set before the first bind; it never lets two sockets listen on
    // one port, so it is set on the listening stream socket alone.
    if (nbSocket_IsStreamType(kind))
        HostSocket_SetReuseAddress(listener->Handle());
    // Servers listen on every local address, as a game server must.
    const int bound = listener->Bind(port);
    if (bound != 0) {
        DebugConsole->Output("cannot bind port ");
        delete listener;
        listener = nullptr;
        return bound;
    }
    if (nbSocket_IsStreamType(kind)) {
        const int listening = listener->Listen(5);
        if (listening != 0) {
            DebugConsole->Output("cannot listen on selected port");
            delete listener;
            listener = nullptr;
            return listening;
        }
    } else {
        listener->replyBuffer = new Buffer_Standard(kReplyBufferSize, BUFFER_GROW, 1);
    }
    // On a datagram server this holds only until the first datagram, when RecvFrom replaces it
    // with the sender's port.
    listener->port = port;
    master.Clear();
    master.Add(listener);
    return 0;
}

// The listener needs the number too, because nbSocket::PostReceived posts data events under the
// socket's own slot.
void nbServer::SetSlot(int32_t index)
{
    slot = index;
    if (listener != nullptr)
        listener->slot = index;
}

void nbServer::Update()
{
    // A blocking connect made from one of this server's events polls the
    // servers again: this one is already at work.
    if (listener == nullptr || m_updating)
        return;
    m_updating = true;
    if (nbSocket_IsStreamType(type))
        UpdateStream();
    else
        UpdateDatagrams();
    m_updating = false;
}

void nbServer::UpdateStream()
{
    // The work set: the sockets of the master set and their handles, as
    // they are now.
    std::vector<nbSocket*> sockets;
    std::vector<int> handles;
    // Handles and sockets are filled side by side, so one index serves both and the ready flags.
    // Sockets closed since the last update are left out.
    for (nbSocket* socket : master.places) {
        if (socket != nullptr && socket->HasHandle()) {
            sockets.push_back(socket);
            handles.push_back(socket->Handle());
        }
    }
    // The parentheses clear every flag, and the extra element keeps the array from having no
    // elements when no socket has a handle.
    std::unique_ptr<bool[]> ready(new bool[handles.size() + 1]());
    const int count = HostSocket_Readable(handles.data(), static_cast<int>(handles.size()), ready.get());
    if (count == 0)
        return;
    if (count < 0) {
        nbSocket_PrintError();
        return;
    }
    // The listener holds the first place, so accepting comes before reading. A client accepted now
    // is not in this work set and is first read on the next update. One client is accepted per
    // update: three waiting connections take three updates.
    for (size_t i = 0; i < sockets.size(); ++i) {
        nbSocket* socket = sockets[i];
        // An earlier client's event may have ended this one.
        if (!ready[i] || !master.Contains(socket))
            continue;
        if (socket == listener) {
            AcceptClient();
            continue;
        }
        // A readable socket that yields no bytes is how a closed connection shows itself.
        // NB_CLOSED is tested first because a failed login has read bytes and still must go,
        // without a disconnect event.
        const bool received = socket->ReadPackets(this);
        if (socket->state == NB_CLOSED)
            DropClient(socket);
        else if (!received)
            ClientGone(socket);
    }
}

void nbServer::AcceptClient()
{
    uint32_t peer = 0;
    int peerPort = 0;
    const int handle = listener->Accept(&peer, &peerPort);
    // A failed accept has nothing to set up: no client, no slot, no count.
    if (handle < 0)
        return;
    auto* client = new nbSocket(handle, type, true);
    // The connection is accepted before the limit is tested, so that the peer can be told. With a
    // maximum of 2 and two clients counted, the third gets the refusal and its object is deleted.
    if (clientCount >= maxClients) {
        Refuse(client);
        return;
    }
    int32_t clientSlot = -1;
    // Clients of a debug link take no socket slot: their number stays -1 and no connect or
    // disconnect event is posted for their login.
    if (!listener->debugLink) {
        clientSlot = Network_AllocSocketSlot();
        if (clientSlot < 0) {
            Refuse(client);
            return;
        }
        NetworkSlots[clientSlot].serverClient = true;
        NetworkSlots[clientSlot].socket = client;
    }
    // Counted and added before the greeting is sent, so that DropClient can undo both if the send
    // fails.
    ++clientCount;
    master.Add(client);
    client->GetPeerAddress();
    DebugConsole->Output("Client(%d) Connected: %s\n", clientSlot, client->address);
    client->port = listener->port;
    client->slot = clientSlot;
    if (!raw) {
        client->state = NB_AWAITING_LOGIN;
        // A partly sent greeting is a failure as well, since the remainder is not kept for a later
        // send.
        if (client->Send(NB_GREETING, NB_GREETING_SIZE) < NB_GREETING_SIZE) {
            DebugConsole->Output("send error");
            DropClient(client);
            return;
        }
    }
    if (listener->debugLink)
        client->replyBuffer = new Buffer_Standard(kReplyBufferSize, BUFFER_GROW, 1);
    if (raw) {
        client->state = NB_CONNECTED;
        Network_PostConnectEvent(slot, clientSlot, client->port, client->otherPort, client->address, true);
    }
}

// For a client that is not yet in the set, the count or a slot; deleting it closes its handle.
void nbServer::Refuse(nbSocket* client)
{
    client->GetPeerAddress();
    DebugConsole->Output("Client Refused: %s\n", client->address);
    if (client->Send("VT:BYE", 6) < 6)
        DebugConsole->Output("send error");
    delete client;
}

// Posts no event. When no slot was freed the object is deleted here; otherwise it is left alone.
void nbServer::DropClient(nbSocket* client)
{
    if (master.Remove(client))
        --clientCount;
    if (Network_FreeSocketSlot(client) < 0)
        delete client;
}

void nbServer::ClientGone(nbSocket* client)
{
    // What the event needs is copied first, because the client must not be read once its slot is
    // freed.
    const int32_t state = client->state;
    const int clientPort = client->port;
    const int clientOtherPort = client->otherPort;
    char text[64];
    snprintf(text, sizeof text, "%s", client->address);
    DebugConsole->Output("Client(%d) Disconnected: %s\n", client->slot, text);
    --clientCount;
    master.Remove(client);
    client->CloseSocket();
    client->state = NB_CLOSED;
    const int32_t freed = Network_FreeSocketSlot(client);
    // Only a client that finished its login is reported as gone, so each such event has a connect
    // event before it.
    if (freed < 0)
        delete client;
    else if (state == NB_CONNECTED && !listener->debugLink)
        Network_PostConnectEvent(slot, freed, clientPort, clientOtherPort, text, false);
}

void nbServer::UpdateDatagrams()
{
    bool ready = false;
    const int handle = listener->Handle();
    if (HostSocket_Readable(&handle, 1, &ready) <= 0 || !ready)
        return;
    for (;;) {
        const long next = HostSocket_NextDatagramSize(handle);
        if (next < 0)
            return;
        // The capacity starts at 65536 with no memory behind it, so the first datagram allocates
        // that much. A larger one adds 32768 to its own size: 65537 bytes would give 98305.
        if (m_receive == nullptr || next > m_receiveCapacity) {
            const int32_t capacity = next > m_receiveCapacity ? static_cast<int32_t>(next) + 32768 : m_receiveCapacity;
            auto* grown = static_cast<uint8_t*>(MEM_REALLOC(m_receive, static_cast<size_t>(capacity)));
            if (grown == nullptr)
                return;
            m_receive = grown;
            m_receiveCapacity = capacity;
        }
        const long got = listener->RecvFrom(m_receive, m_receiveCapacity);
        if (got <= 0)
            return;
        // RecvFrom has just put the sender's port in port; the copy makes it available as
        // otherPort before the event is posted.
        listener->otherPort = listener->port;
        ProcessClientData(listener, m_receive, static_cast<int32_t>(got));
        // The event may have closed the listener or left the server without one, so the loop must
        // not touch it unchecked.
        if (listener == nullptr || !listener->HasHandle())
            return;
    }
}

void nbServer::ProcessClientData(nbSocket* client, const uint8_t* data, int32_t size)
{
    // The first thing a waiting client sends is taken as its login and never reaches the script.
    // Three of the login's four words are compared; the last may hold anything.
    if (client != listener && client->state == NB_AWAITING_LOGIN) {
        // The whole login block, or the client goes (once its read is over:
        // the caller still holds it).
        if (size < NB_LOGIN_SIZE || !nbSocket_WordsMatch(data, NB_LOGIN_WORDS, 3)) {
            DebugConsole->Output("ERROR: login failed\n");
            client->CloseSocket();
            client->state = NB_CLOSED;
            return;
        }
        uint8_t accept[NB_ACCEPT_SIZE];
        nbSocket_WriteWords(accept, NB_ACCEPT_WORDS, 3);
        client->Send(accept, NB_ACCEPT_SIZE);
        // Set before the event, so that a client which then leaves is treated as connected by
        // ClientGone.
        client->state = NB_CONNECTED;
        if (!listener->debugLink)
            Network_PostConnectEvent(slot, client->slot, client->port, client->otherPort, client->address, true);
        return;
    }
    // A datagram listener has no login, so its data is posted directly; a client in another state
    // has its data dropped.
    if (client == listener || client->state == NB_CONNECTED)
        client->PostReceived(size, data);
}

// The listener cannot be removed this way. The caller keeps the object, and an UpdateStream in
// progress skips it because it is no longer in the set.
bool nbServer::RemoveClient(nbSocket* socket)
{
    if (socket == listener || !master.Remove(socket))
        return false;
    --clientCount;
    return true;
}
