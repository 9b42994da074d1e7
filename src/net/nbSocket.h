// nbSocket: one TCP or UDP socket of the network built-ins, non-blocking
// and polled once per frame: binding (retried once with SO_REUSEADDR),
// connecting (blocking with a time-out, or finished over later frames),
// the engine's message framing and the client side of the connection
// handshake.
//
// Framing: every message sent with WritePacket (and every datagram sent
// with its header) carries a 12-byte little-endian header {0xDEADC0DE, 12,
// payload length}. ReadPackets splits a received stream back into messages
// (several in one read are delivered one by one, one split over reads is
// delivered once it is whole); bytes that do not begin with a header are
// delivered as they arrived. A header announcing a message above
// NB_MAX_MESSAGE bytes (or a debugger packet shorter than its own header)
// ends the connection: a peer may not make us reserve any amount it likes.
// A datagram's payload is never taken past the bytes that arrived.
//
// Handshake (the client's side; the server's is nbServer.h): the server
// greets with "VT:Harbor-Connect" and its zero (18 bytes), the client
// answers with a 16-byte login block, the server accepts with a 12-byte
// block. It proves only that both ends are this engine: it is not access
// control, anyone who speaks it gets in.
//
// Main thread only.
#pragma once

#include <cstdint>

class nbServer;
class Buffer_Standard;

constexpr uint32_t NB_PACKET_TAG = 0xDEADC0DE;
constexpr uint32_t NB_DEBUG_PACKET_TAG = 0xBE11C0DE;
constexpr int NB_HEADER_SIZE = 12;
constexpr int NB_DEBUG_HEADER_SIZE = 44;
constexpr int NB_MAX_MESSAGE = 4 << 20;
constexpr int NB_GREETING_SIZE = 18;
constexpr int NB_LOGIN_SIZE = 16;
constexpr int NB_ACCEPT_SIZE = 12;
extern const char NB_GREETING[NB_GREETING_SIZE];
extern const uint32_t NB_LOGIN_WORDS[4];
extern const uint32_t NB_ACCEPT_WORDS[3];

enum nbSocketType : int32_t {
    NB_TCP = 0,
    NB_UDP = 1,
    NB_BLUETOOTH = 2,
};

// Client states.
enum nbSocketState : int32_t {
    NB_NEW = 0,
    NB_AWAITING_LOGIN = 1,
    NB_CONNECTED = 2,
    NB_CLOSED = 3,
};

// Little-endian 32-bit words of the wire formats.
uint32_t nbSocket_ReadWord(const uint8_t* bytes);
void nbSocket_WriteWord(uint8_t* bytes, uint32_t value);
// count words at bytes equal the given ones / are written from them.
bool nbSocket_WordsMatch(const uint8_t* bytes, const uint32_t* words, int count);
void nbSocket_WriteWords(uint8_t* bytes, const uint32_t* words, int count);

// Types 0, 2 and 3 read as framed streams, 1, 4 and 5 as datagrams.
bool nbSocket_IsStreamType(int32_t type);

class nbSocket {
public:
    explicit nbSocket(int32_t type);
    nbSocket(int handle, int32_t type, bool withBuffer);
    ~nbSocket();
    nbSocket(const nbSocket&) = delete;
    nbSocket& operator=(const nbSocket&) = delete;

    void AllocBuffer(int32_t size);

    // The main handle with options (types 0 and 1); 0 or a negative result.
    int Create();
    // The main handle without options: UDP for type 1, TCP otherwise.
    int CreateHandle();
    int Bind(int port);
    int Listen(int backlog);
    // The accepted handle (its peer into address and port), or -1.
    int Accept(uint32_t* address, int* port);
    int Connect(const char* host, int port);
    int ConnectWithHandshake(const char* host, int port);
    // One frame of a non-blocking connect and handshake.
    void CheckConnect();
    // 0 failed, 1 waiting, 2 connected.
    int UpdateHandshake();

    long Send(const void* bytes, int32_t size);
    long Recv(void* bytes, int32_t size);
    long RecvFrom(void* bytes, int32_t size);
    // 0 all sent, -2 failed, -3 cut short; -1 for a host that does not
    // resolve.
    int SendTo(const char* host, int port, const void* bytes, int32_t size);
    int Broadcast(int port, const void* bytes, int32_t size);
    int SetTimeouts(int receiveMs, int sendMs);
    int SetLinger();
    int BytesAvailable() const;
    void GetPeerAddress();
    void CloseSocket();
    bool HasHandle() const { return m_handle >= 0; }
    int Handle() const { return m_handle; }

    long WritePacket(const void* bytes, int32_t size);
    // The datagram's size, or the negative result of SendTo.
    int SendToPacket(const char* host, int port, const void* bytes, int32_t size, bool withHeader);
    // Reads what waits, delivering whole messages to the server (or as data
    // events); whether anything arrived. False also when the peer broke the
    // framing (the connection is then closed).
    bool ReadPackets(nbServer* server);
    void ReadAvailable();
    // Delivers one message: the payload (after a header, bounded by the
    // bytes given) in a new buffer for a data event.
    void PostReceived(int32_t size, const uint8_t* data);
    // Waits up to the time for bytes (polling the servers meanwhile); the
    // bytes read into the receive buffer's start.
    int WaitForData(int timeoutMs, int count);

    int32_t type;
    int32_t state = NB_NEW;
    bool debugLink = false;
    bool connecting = false;
    bool handshakeWanted = false;
    bool handshaking = false;
    bool reliable = false;
    int32_t handshakeState = 0;
    int64_t handshakeStart = 0;
    int64_t connectStart = 0;
    Buffer_Standard* replyBuffer = nullptr;
    uint8_t* receiveBuffer = nullptr;
    int32_t receiveCapacity = 0;
    int32_t slot = -1;
    char address[64] = "";
    int port = 0;
    int otherPort = 0;
    int receiveTimeout = 120;
    int sendTimeout = 120;
    int32_t expectedSize = 0;
    int32_t receivedCount = 0;

private:
    enum HeaderRead { NO_HEADER, HEADER_READ, HEADER_REFUSED };
    HeaderRead ReadHeader();
    // Hands the bytes received so far to the server, or as a data event,
    // and starts the next message.
    void DeliverReceived(nbServer* server);
    void SetAddress(uint32_t value);
    bool GrowReceive(int32_t capacity);
    // The send buffer holding the bytes, after the header when asked; the
    // bytes to send.
    int32_t Frame(const void* bytes, int32_t size, bool withHeader);
    void Fail();

    int m_handle = -1;
    int m_broadcast = -1;
    uint8_t* m_sendBuffer = nullptr;
    uint8_t* m_payload = nullptr;
    int32_t m_payloadCapacity = 0;
};

// Module settings: the connect time-out (ms) and the non-blocking connect
// switch; "-networkdebug"'s hex dumps.
extern int32_t nbSocket_ConnectTimeout;
extern bool nbSocket_NonBlockingConnect;
extern bool nbSocket_NetworkDebug;

int nbSocket_InitWinsock();
// The host's IPv4 address; false when it does not resolve.
bool nbSocket_ResolveAddress(const char* host, uint32_t* address);
// New text "%d.%d.%d.%d" (memory manager), or null.
char* nbSocket_AddressToString(const char* host);
void nbSocket_HexDump(const uint8_t* bytes, int32_t size);
void nbSocket_PrintError();
