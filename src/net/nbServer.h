// nbServer: the listening side of the network built-ins. A TCP server
// accepts clients up to its maximum (refusing the rest with "VT:BYE"),
// greets each and counts it connected only after a good login block (a
// raw server connects them at once), and turns arrivals, messages and
// departures into networking events; a UDP server turns each datagram into
// a data event naming its sender. Polled once per frame, never blocking.
//
// Every accepted client takes a socket slot (Network.h); a client that
// cannot be set up (a failed accept or greeting, a wrong or short login)
// gives its slot and its place in the count back at once.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "net/nbSocket.h"

constexpr int NB_SET_SIZE = 1024;
constexpr int NB_MAX_CLIENTS = 1014;

// Up to 1024 sockets, each in the first place that was empty.
class nbSocketSet {
public:
    bool Add(nbSocket* socket);
    bool Remove(nbSocket* socket);
    bool Contains(const nbSocket* socket) const;
    void Clear();

    nbSocket* places[NB_SET_SIZE] = {};
};

class nbServer {
public:
    explicit nbServer(bool raw);
    ~nbServer();
    nbServer(const nbServer&) = delete;
    nbServer& operator=(const nbServer&) = delete;

    // 0, or a negative value after its message.
    int Start(int32_t type, int port, int32_t maxClients, bool debugLink);
    void SetSlot(int32_t slot);
    void Update();
    void ProcessClientData(nbSocket* client, const uint8_t* data, int32_t size);
    // True when the socket was a client of this server (it is not closed).
    bool RemoveClient(nbSocket* socket);

    nbSocket* listener = nullptr;
    nbSocketSet master;
    int32_t slot = -1;
    bool raw;
    int32_t type = 0;
    int32_t maxClients = NB_MAX_CLIENTS;
    int32_t clientCount = 0;

private:
    void UpdateStream();
    void UpdateDatagrams();
    void AcceptClient();
    void Refuse(nbSocket* client);
    void ClientGone(nbSocket* client);
    // Takes a client that failed its set-up out of the set, the count and
    // its slot.
    void DropClient(nbSocket* client);

    bool m_updating = false;
    uint8_t* m_receive = nullptr;
    int32_t m_receiveCapacity = 65536;
};
