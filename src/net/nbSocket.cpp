// One network socket: system calls, framing and the client handshake (see
// nbSocket.h).
#include "net/nbSocket.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "buffer/Buffer.h"
#include "buffer/BufferTable.h"
#include "console/Console.h"
#include "host/HostSocket.h"
#include "host/HostThread.h"
#include "net/Network.h"
#include "net/Rely.h"
#include "net/nbServer.h"
#include "vm/MemoryManager.h"
#include "vm/Timing.h"

// Wraps a non-blocking host socket for clients, servers and accepted connections. Outgoing bytes
// can be given a header by Frame; incoming ones are collected by ReadPackets for streams or
// ReadAvailable for datagrams and end in PostReceived, which copies them to a script buffer and
// posts the data event. A stream message may take several calls to arrive, so expectedSize and
// receivedCount carry its progress between them. A client either waits inside ConnectWithHandshake
// or, in non-blocking mode, is moved on by repeated calls to CheckConnect, which posts the result.
const char NB_GREETING[NB_GREETING_SIZE] = "VT:Harbor-Connect";
// Both ends of the handshake are this engine: the words only have to match.
const uint32_t NB_LOGIN_WORDS[4] = {0x5654484Eu, 0x61726230u, 0x00000001u, 0u};
const uint32_t NB_ACCEPT_WORDS[3] = {0x56544F4Bu, 0x48617262u, 0x00000001u};

// In milliseconds, so 50000 is 50 seconds. It limits the connect and, in non-blocking mode, each
// of the two handshake waits separately.
int32_t nbSocket_ConnectTimeout = 50000;
// When set, a 0 from Connect means only that the attempt has begun; CheckConnect has to be called
// until it posts the outcome.
bool nbSocket_NonBlockingConnect = false;
bool nbSocket_NetworkDebug = false;

namespace {

constexpr int32_t kScriptReceiveSize = 65536;

// The client's login block.
long SendLogin(nbSocket* socket)
{
    uint8_t login[NB_LOGIN_SIZE];
    nbSocket_WriteWords(login, NB_LOGIN_WORDS, 4);
    return socket->Send(login, NB_LOGIN_SIZE);
}

// Timing_Time counts microseconds, hence the factor of 1000. The product is made in 64 bits
// because a timeout above 2147483 ms would overflow 32.
bool Expired(int64_t start)
{
    return Timing_Time() - start > static_cast<int64_t>(nbSocket_ConnectTimeout) * 1000;
}

}  // namespace

// Reads the low byte first whatever the machine's byte order or the pointer's alignment: bytes 0C
// 00 00 00 give 12. Each byte is widened to unsigned before its shift, as a high byte moved up 24
// bits would not fit a signed int.
uint32_t nbSocket_ReadWord(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The reverse of nbSocket_ReadWord: 0x01020304 is stored as 04 03 02 01.
void nbSocket_WriteWord(uint8_t* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Reads 4 * count bytes without a length check, so callers make sure that many have arrived first.
bool nbSocket_WordsMatch(const uint8_t* bytes, const uint32_t* words, int count)
{
    for (int i = 0; i < count; ++i) {
        if (nbSocket_ReadWord(bytes + 4 * i) != words[i])
            return false;
    }
    return true;
}

void nbSocket_WriteWords(uint8_t* bytes, const uint32_t* words, int count)
{
    for (int i = 0; i < count; ++i)
        nbSocket_WriteWord(bytes + 4 * i, words[i]);
}

bool nbSocket_IsStreamType(int32_t type)
{
    return type == 0 || type == 2 || type == 3;
}

nbSocket::nbSocket(int32_t kind) : type(kind) {}

// Takes over an open handle, which the destructor closes. Without a buffer, ReadHeader allocates
// one at the first read.
nbSocket::nbSocket(int handle, int32_t kind, bool withBuffer) : type(kind), m_handle(handle)
{
    if (withBuffer)
        AllocBuffer(4096);
}

nbSocket::~nbSocket()
{
    MemFree(receiveBuffer);
    MemFree(m_payload);
    MemFree(m_sendBuffer);
    delete replyBuffer;
    HostSocket_Close(m_handle);
    HostSocket_Close(m_broadcast);
}

// Throws away what the buffer held; GrowReceive is the one that keeps it.
void nbSocket::AllocBuffer(int32_t size)
{
    MemFree(receiveBuffer);
    receiveBuffer = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(size)));
    receiveCapacity = size;
}

// On failure the old buffer and its capacity stay valid, so the caller can stop without losing
// what was received.
bool nbSocket::GrowReceive(int32_t capacity)
{
    auto* grown = static_cast<uint8_t*>(MEM_REALLOC(receiveBuffer, static_cast<size_t>(capacity)));
    if (grown == nullptr)
        return false;
    receiveBuffer = grown;
    receiveCapacity = capacity;
    return true;
}

// Does nothing when a handle is already open. A -1 after a failed option leaves the handle open,
// so the result alone does not say whether there is a socket.
int nbSocket::Create()
{
    if (m_handle >= 0)
        return 0;
    if (type != NB_TCP && type != NB_UDP)
        return -1;
    m_handle = HostSocket_Open(type == NB_TCP ? HOST_SOCKET_STREAM : HOST_SOCKET_DATAGRAM);
    if (m_handle < 0) {
        DebugConsole->Output("Error: Can't create socket\n");
        return -1;
    }
    if (type == NB_TCP) {
        if (HostSocket_SetNoDelay(m_handle) != 0) {
            DebugConsole->Output("Error (0x%8x): Could not set socket option\n", HostSocket_LastError());
            return -1;
        }
        if (HostSocket_SetLinger(m_handle, debugLink, 0) != 0) {
            DebugConsole->Output("Error (0x%08x): Could not set socket option\n", HostSocket_LastError());
            return -1;
        }
    }
    // A failure here is reported but does not stop the set-up.
    if (HostSocket_SetNonBlocking(m_handle, true) != 0)
        DebugConsole->Output("Error: Can't put socket into ASYNC mode\n");
    // SetTimeouts only records its values while there is no handle; this applies the recorded
    // ones.
    SetTimeouts(receiveTimeout, sendTimeout);
    return 0;
}

// Opens a stream socket for every type but NB_UDP, and sets none of the delay, linger or timeout
// options that Create does.
int nbSocket::CreateHandle()
{
    if (m_handle < 0)
        m_handle = HostSocket_Open(type == NB_UDP ? HOST_SOCKET_DATAGRAM : HOST_SOCKET_STREAM);
    if (m_handle >= 0)
        HostSocket_SetNonBlocking(m_handle, true);
    return m_handle >= 0 ? 0 : -1;
}

// Binds to all local addresses. SO_REUSEADDR is tried only after a plain bind has failed, and both
// failures are logged.
int nbSocket::Bind(int localPort)
{
    if (HostSocket_Bind(m_handle, 0, localPort) == 0)
        return 0;
    DebugConsole->Output("Error (0x%8x): Can't bind port\n", HostSocket_LastError());
    DebugConsole->Output("Setting SO_REUSEADDR and retrying...");
    HostSocket_SetReuseAddress(m_handle);
    if (HostSocket_Bind(m_handle, 0, localPort) == 0)
        return 0;
    DebugConsole->Output("Error (0x%8x): Can't bind port even with SO_REUSEADDR\n", HostSocket_LastError());
    return -1;
}

int nbSocket::Listen(int backlog)
{
    const int result = HostSocket_Listen(m_handle, backlog);
    if (result != 0)
        DebugConsole->Output("Error: Can't listen to socket\n");
    return result;
}

// The new handle is made non-blocking here, so that reading from a client cannot hold up the
// server's update.
int nbSocket::Accept(uint32_t* peer, int* peerPort)
{
    const int handle = HostSocket_Accept(m_handle, peer, peerPort);
    if (handle < 0)
        nbSocket_PrintError();
    else
        HostSocket_SetNonBlocking(handle, true);
    return handle;
}

// The first number of the address is in the top byte: 0x7F000001 becomes 127.0.0.1.
void nbSocket::SetAddress(uint32_t value)
{
    snprintf(address, sizeof address, "%u.%u.%u.%u", value >> 24, (value >> 16) & 0xFF, (value >> 8) & 0xFF,
             value & 0xFF);
}

// Ends the connect phase only; CheckConnect clears handshaking itself.
void nbSocket::Fail()
{
    CloseSocket();
    connecting = false;
    connectStart = 0;
}

int nbSocket::Connect(const char* host, int remotePort)
{
    uint32_t resolved = 0;
    if (!nbSocket_ResolveAddress(host, &resolved))
        return -1;
    port = remotePort;
    SetAddress(resolved);
    if (m_handle < 0)
        m_handle = HostSocket_Open(HOST_SOCKET_STREAM);
    if (m_handle < 0)
        return -1;
    HostSocket_SetNoDelay(m_handle);
    if (HostSocket_SetNonBlocking(m_handle, true) != 0)
        DebugConsole->Output("ioctlsocket failed with error: %ld\n", -1L);
    // Negative is an immediate failure, and 1 means the connect is still under way and has to be
    // waited for.
    const int started = HostSocket_Connect(m_handle, resolved, remotePort);
    if (started < 0) {
        DebugConsole->Output("Error (0x%8x): Could not set socket option\n", HostSocket_LastError());
        Fail();
        return -1;
    }
    // Even a connect that finished at once is left to CheckConnect, so the result reaches the
    // script the same way in both cases.
    if (nbSocket_NonBlockingConnect) {
        connecting = true;
        connectStart = Timing_Time();
        return 0;
    }
    if (started == 1 && HostSocket_WaitWritable(m_handle, nbSocket_ConnectTimeout) == 0) {
        DebugConsole->Output("Socket timeout connecting\n");
        Fail();
        return -1;
    }
    // A failed connect also makes a socket writable, so the pending error is what tells success
    // from failure.
    if (HostSocket_PendingError(m_handle) != 0) {
        // Refused or unreachable: the connect is over, and failed.
        Fail();
        return -1;
    }
    // The socket stays non-blocking: every later read and send is polled.
    return 0;
}

int nbSocket::ConnectWithHandshake(const char* host, int remotePort)
{
    const int result = Connect(host, remotePort);
    if (result != 0)
        return result;
    // The handshake cannot start before the connection stands; the flag tells CheckConnect to run
    // it then.
    if (nbSocket_NonBlockingConnect) {
        handshakeWanted = true;
        return 0;
    }
    // WaitForData returns as soon as it has some bytes and no more are waiting, so a greeting that
    // comes in part fails the connect. The bytes lie at the start of receiveBuffer.
    if (WaitForData(5000, NB_GREETING_SIZE) != NB_GREETING_SIZE ||
        memcmp(receiveBuffer, NB_GREETING, NB_GREETING_SIZE) != 0) {
        CloseSocket();
        return -1;
    }
    SendLogin(this);
    // This wait has its own 5 seconds, so the handshake can take up to about 10 in all.
    if (WaitForData(5000, NB_ACCEPT_SIZE) < NB_ACCEPT_SIZE || !nbSocket_WordsMatch(receiveBuffer, NB_ACCEPT_WORDS, 3)) {
        CloseSocket();
        return -1;
    }
    DebugConsole->Output("Socket Connected.\n");
    return 0;
}

// Does at most one step per call and does not wait: first the connect, then the handshake, then
// nothing once both flags are clear.
void nbSocket::CheckConnect()
{
    if (connecting) {
        // A wait of 0 only looks. The pending error is asked for only when the socket is writable,
        // as it says nothing final earlier.
        const bool writable = m_handle >= 0 && HostSocket_WaitWritable(m_handle, 0) == 1;
        const bool failed = writable && HostSocket_PendingError(m_handle) != 0;
        if (writable && !failed) {
            connecting = false;
            connectStart = 0;
            // With a handshake still to come no event is posted yet; its first step runs on the
            // next call.
            if (handshakeWanted) {
                handshaking = true;
                handshakeState = 0;
            } else {
                Network_PostConnectResultEvent(slot, true);
            }
        } else if (Expired(connectStart)) {
            // A connect that failed takes this same path, so its failure event comes when the
            // timeout has passed.
            Fail();
            Network_PostConnectResultEvent(slot, false);
        }
        return;
    }
    if (!handshaking)
        return;
    // The result is 0 for failed, 1 for still going and 2 for done; 1 changes nothing here.
    const int result = UpdateHandshake();
    if (result == 0) {
        Fail();
        handshaking = false;
        Network_PostConnectResultEvent(slot, false);
    } else if (result == 2) {
        handshaking = false;
        Network_PostConnectResultEvent(slot, true);
    }
}

// Advances by at most one state per call, from 0 to 1 to 3, without waiting. Each failure closes
// the socket before returning 0.
int nbSocket::UpdateHandshake()
{
    const int waiting = BytesAvailable();
    switch (handshakeState) {
    case 0:
        handshakeStart = Timing_Time();
        DebugConsole->Output("handshake start %lld\n", static_cast<long long>(handshakeStart));
        handshakeState = 1;
        return 1;
    case 1: {
        DebugConsole->Output("handshake wait1 peek %d\n", waiting);
        // Taken once, so that the tests below agree even if the time runs out between them.
        const bool expired = Expired(handshakeStart);
        if (expired && waiting == 0) {
            DebugConsole->Output("handshake wait1 time_expired %lld %lld\n", static_cast<long long>(handshakeStart),
                                 static_cast<long long>(Timing_Time()));
            CloseSocket();
            return 0;
        }
        if (!expired && waiting < NB_GREETING_SIZE) {
            DebugConsole->Output("handshake wait1 %d < %d\n", waiting, NB_GREETING_SIZE);
            return 1;
        }
        // Reached with enough bytes or with the time up, so a late and partial greeting fails
        // here. Too many bytes fail as well: the server sends nothing after its greeting until it
        // has the login.
        if (waiting != NB_GREETING_SIZE) {
            CloseSocket();
            return 0;
        }
        uint8_t greeting[NB_GREETING_SIZE];
        const long got = Recv(greeting, NB_GREETING_SIZE);
        DebugConsole->Output("handshake wait1 read %ld\n", got);
        // The comparison covers the whole array, including the closing zero that a C++ string
        // initialiser needs room for.
        if (got != NB_GREETING_SIZE || memcmp(greeting, NB_GREETING, NB_GREETING_SIZE) != 0) {
            CloseSocket();
            return 0;
        }
        SendLogin(this);
        // Started again so that the server's answer gets a full timeout of its own.
        handshakeStart = Timing_Time();
        handshakeState = 3;
        return 1;
    }
    case 3: {
        DebugConsole->Output("handshake wait2 peek %d\n", waiting);
        const bool expired = Expired(handshakeStart);
        if (!expired && waiting < NB_ACCEPT_SIZE)
            return 1;
        uint8_t block[NB_ACCEPT_SIZE];
        // Once the time is up, too few bytes fall through to this test and end the handshake.
        if (waiting != NB_ACCEPT_SIZE || Recv(block, NB_ACCEPT_SIZE) != NB_ACCEPT_SIZE ||
            !nbSocket_WordsMatch(block, NB_ACCEPT_WORDS, 3)) {
            CloseSocket();
            return 0;
        }
        DebugConsole->Output("Socket Connected.\n");
        return 2;
    }
    default:
        return 1;
    }
}

// Returns -1 without a handle. Fewer bytes than asked may be sent, and nothing here sends the
// rest, so callers compare the count.
long nbSocket::Send(const void* bytes, int32_t size)
{
    return m_handle >= 0 ? HostSocket_Send(m_handle, bytes, static_cast<size_t>(size)) : -1;
}

long nbSocket::Recv(void* bytes, int32_t size)
{
    return m_handle >= 0 ? HostSocket_Receive(m_handle, bytes, static_cast<size_t>(size)) : -1;
}

// Leaves the sender in address and port, which the next datagram overwrites; on failure both keep
// their values.
long nbSocket::RecvFrom(void* bytes, int32_t size)
{
    uint32_t sender = 0;
    int senderPort = 0;
    const long got = HostSocket_ReceiveFrom(m_handle, bytes, static_cast<size_t>(size), &sender, &senderPort);
    if (got >= 0) {
        SetAddress(sender);
        port = senderPort;
    }
    return got;
}

// Returns 0 when all was sent, -1 without a handle or a resolved host, -2 when the send failed and
// -3 when it was cut short.
int nbSocket::SendTo(const char* host, int remotePort, const void* bytes, int32_t size)
{
    uint32_t resolved = 0;
    if (m_handle < 0 || !nbSocket_ResolveAddress(host, &resolved))
        return -1;
    const long sent = HostSocket_SendTo(m_handle, resolved, remotePort, bytes, static_cast<size_t>(size));
    if (sent < 0)
        return -2;
    return sent < size ? -3 : 0;
}

int nbSocket::Broadcast(int remotePort, const void* bytes, int32_t size)
{
    if (m_broadcast < 0) {
        m_broadcast = HostSocket_Open(HOST_SOCKET_DATAGRAM);
        if (m_broadcast < 0 || HostSocket_SetBroadcast(m_broadcast) != 0)
            return -1;
    }
    const long sent = HostSocket_SendTo(m_broadcast, 0xFFFFFFFFu, remotePort, bytes, static_cast<size_t>(size));
    if (sent < 0)
        return -2;
    return sent < size ? -3 : 0;
}

int nbSocket::SetTimeouts(int receiveMs, int sendMs)
{
    receiveTimeout = receiveMs;
    sendTimeout = sendMs;
    return m_handle >= 0 ? HostSocket_SetTimeouts(m_handle, receiveMs, sendMs) : -1;
}

int nbSocket::SetLinger()
{
    const int result = m_handle >= 0 ? HostSocket_SetLinger(m_handle, true, 0) : -1;
    if (result != 0)
        DebugConsole->Output("Error (0x%08x): Could not set socket option\n", HostSocket_LastError());
    return result;
}

// A closed socket has nothing waiting, so read loops end without testing the handle.
int nbSocket::BytesAvailable() const
{
    return m_handle >= 0 ? HostSocket_Available(m_handle) : 0;
}

void nbSocket::GetPeerAddress()
{
    uint32_t peer = 0;
    int peerPort = 0;
    if (HostSocket_PeerName(m_handle, &peer, &peerPort)) {
        SetAddress(peer);
        otherPort = peerPort;
    }
}

// The -1 is what the read loops look for after an event. The buffers and the broadcast socket are
// kept until the destructor.
void nbSocket::CloseSocket()
{
    HostSocket_Close(m_handle);
    m_handle = -1;
}

// Builds the message in m_sendBuffer, replacing the previous one, and returns its full length. A
// payload of 5 bytes with a header gives NB_HEADER_SIZE + 5.
int32_t nbSocket::Frame(const void* bytes, int32_t size, bool withHeader)
{
    const int32_t total = size + (withHeader ? NB_HEADER_SIZE : 0);
    // The extra byte keeps the request above zero for an empty message without a header.
    m_sendBuffer = static_cast<uint8_t*>(MEM_REALLOC(m_sendBuffer, static_cast<size_t>(total) + 1));
    uint8_t* payload = m_sendBuffer;
    if (withHeader) {
        // The length word counts the payload alone; ReadHeader adds the header's size back.
        const uint32_t header[3] = {NB_PACKET_TAG, NB_HEADER_SIZE, static_cast<uint32_t>(size)};
        nbSocket_WriteWords(m_sendBuffer, header, 3);
        payload += NB_HEADER_SIZE;
    }
    if (size > 0)
        memcpy(payload, bytes, static_cast<size_t>(size));
    return total;
}

long nbSocket::WritePacket(const void* bytes, int32_t size)
{
    if (nbSocket_NetworkDebug) {
        DebugConsole->Output("WRI : ");
        nbSocket_HexDump(static_cast<const uint8_t*>(bytes), size);
    }
    return Send(m_sendBuffer, Frame(bytes, size, true));
}

int nbSocket::SendToPacket(const char* host, int remotePort, const void* bytes, int32_t size, bool withHeader)
{
    // Frame may move m_sendBuffer, so it has to finish before the pointer is passed on.
    const int32_t total = Frame(bytes, size, withHeader);
    const int result = SendTo(host, remotePort, m_sendBuffer, total);
    return result == 0 ? total : result;
}

// Begins a new message. NO_HEADER means nothing was read, HEADER_REFUSED that the socket was
// closed. After HEADER_READ, expectedSize is the full message size with its header, or -1 for
// bytes without a known one.
nbSocket::HeaderRead nbSocket::ReadHeader()
{
    if (BytesAvailable() <= 0)
        return NO_HEADER;
    if (receiveCapacity < NB_DEBUG_HEADER_SIZE && !GrowReceive(4096))
        return NO_HEADER;
    const long got = Recv(receiveBuffer, NB_HEADER_SIZE);
    if (got <= 0)
        return NO_HEADER;
    receivedCount = static_cast<int32_t>(got);
    // Too few bytes to be a header: they are kept and treated as unframed data.
    if (got < NB_HEADER_SIZE) {
        expectedSize = -1;
        return HEADER_READ;
    }
    const uint32_t tag = nbSocket_ReadWord(receiveBuffer);
    const uint32_t headerSize = nbSocket_ReadWord(receiveBuffer + 4);
    const uint32_t length = nbSocket_ReadWord(receiveBuffer + 8);
    // 64 bits, because a length word near 0xFFFFFFFF plus the header would wrap to a small number
    // in 32 and pass the limit.
    int64_t total = -1;
    if (tag == NB_PACKET_TAG && headerSize == NB_HEADER_SIZE)
        total = static_cast<int64_t>(length) + NB_HEADER_SIZE;
    else if (tag == NB_DEBUG_PACKET_TAG && headerSize == NB_DEBUG_HEADER_SIZE)
        total = length;
    if (total < 0) {
        expectedSize = -1;
        return HEADER_READ;
    }
    // The peer chose this length: a message that cannot hold its own header
    // or that passes the limit ends the connection.
    const int64_t least = tag == NB_PACKET_TAG ? NB_HEADER_SIZE : NB_DEBUG_HEADER_SIZE;
    // An ordinary packet has its header added above, so the lower limit matters only for debug
    // packets.
    if (total < least || total > NB_MAX_MESSAGE) {
        DebugConsole->Output("Network: a message of %lld bytes from %s refused, connection closed\n",
                             static_cast<long long>(total), address);
        expectedSize = 0;
        receivedCount = 0;
        CloseSocket();
        return HEADER_REFUSED;
    }
    expectedSize = static_cast<int32_t>(total);
    // The buffer is made to hold the whole message now, so ReadPackets can fill it up to
    // expectedSize without another check.
    if (expectedSize > receiveCapacity && !GrowReceive(expectedSize)) {
        CloseSocket();
        return HEADER_REFUSED;
    }
    return HEADER_READ;
}

void nbSocket::DeliverReceived(nbServer* server)
{
    const int32_t size = receivedCount;
    // Cleared before the event runs, so that the next read begins with a header whatever the event
    // does.
    expectedSize = 0;
    receivedCount = 0;
    if (server != nullptr)
        server->ProcessClientData(this, receiveBuffer, size);
    else
        PostReceived(size, receiveBuffer);
}

// Returns whether bytes arrived, which the server uses to notice a closed connection. Complete
// messages are delivered one by one; an unfinished one stays for the next call.
bool nbSocket::ReadPackets(nbServer* server)
{
    bool received = false;
    for (;;) {
        if (expectedSize == 0) {
            const HeaderRead header = ReadHeader();
            if (header == HEADER_REFUSED)
                return false;
            if (header == NO_HEADER)
                break;
            received = true;
        }
        // A framed read stops at the end of its message so as not to take the next header: with 40
        // of 100 bytes in, room is 60. Unframed data may fill the buffer.
        const int32_t room = (expectedSize > 0 ? expectedSize : receiveCapacity) - receivedCount;
        if (BytesAvailable() > 0 && room > 0) {
            const long got = Recv(receiveBuffer + receivedCount, room);
            if (got <= 0)
                break;
            receivedCount += static_cast<int32_t>(got);
            received = true;
        } else if (expectedSize < 0 || receivedCount < expectedSize) {
            // Nothing more can be read now. A framed message keeps its counters and goes on next
            // time; unframed data is delivered below the loop. A message that is only a header
            // skips this and is complete already.
            break;
        }
        if (expectedSize > 0 && receivedCount >= expectedSize) {
            DeliverReceived(server);
            // The event may have closed this socket.
            if (m_handle < 0)
                return received;
        }
        // Only unframed data gets here with a full buffer. It doubles, 4096 to 8192 and so on,
        // until NB_MAX_MESSAGE is reached; then what has come is delivered.
        if (receivedCount >= receiveCapacity && receiveCapacity < NB_MAX_MESSAGE && !GrowReceive(receiveCapacity * 2))
            break;
    }
    // Without a known length, all that arrived in this call counts as one message. A partial
    // framed message has a positive expectedSize and is not delivered.
    if (expectedSize <= 0 && receivedCount > 0)
        DeliverReceived(server);
    return received;
}

void nbSocket::ReadAvailable()
{
    for (;;) {
        const long next = m_handle >= 0 ? HostSocket_NextDatagramSize(m_handle) : -1;
        if (next < 0)
            return;
        // Grown before the read, since a datagram larger than the buffer would lose its end.
        if (next > receiveCapacity && !GrowReceive(static_cast<int32_t>(next) + 32768))
            return;
        const long got = RecvFrom(receiveBuffer, receiveCapacity);
        if (got <= 0)
            return;
        const auto length = static_cast<int32_t>(got);
        if (reliable) {
            int32_t offset = 0;
            // Only a true result is posted, from the offset on: an offset of 8 in 100 bytes leaves
            // 92.
            if (Rely_ProcessIncoming(slot, receiveBuffer, length, address, port, &offset))
                PostReceived(length - offset, receiveBuffer + offset);
        } else {
            PostReceived(length, receiveBuffer);
        }
        // The event may have closed this socket, so the handle is tested before the next round.
        if (m_handle < 0)
            return;
    }
}

void nbSocket::PostReceived(int32_t size, const uint8_t* data)
{
    // A null pointer stands for the socket's own receive buffer.
    if (data == nullptr)
        data = receiveBuffer;
    if (nbSocket_NetworkDebug) {
        DebugConsole->Output("RCV : ");
        nbSocket_HexDump(data, size);
    }
    if (size > m_payloadCapacity) {
        m_payload = static_cast<uint8_t*>(MEM_REALLOC(m_payload, static_cast<size_t>(size)));
        m_payloadCapacity = size;
    }
    if (size > 0)
        memcpy(m_payload, data, static_cast<size_t>(size));
    const uint8_t* payload = m_payload;
    int32_t length = size;
    // An ordinary header is removed so that the script sees the payload alone; a debug packet or
    // raw data passes whole. The size is tested first so that the header words are there to read.
    if (size >= NB_HEADER_SIZE && nbSocket_ReadWord(m_payload) == NB_PACKET_TAG &&
        nbSocket_ReadWord(m_payload + 4) == NB_HEADER_SIZE) {
        // The header's length is believed only as far as the bytes go.
        const uint32_t declared = nbSocket_ReadWord(m_payload + 8);
        payload = m_payload + NB_HEADER_SIZE;
        // With 20 bytes behind the header, a declared 5 gives 5 and a declared 50 gives 20.
        length = declared < static_cast<uint32_t>(size - NB_HEADER_SIZE) ? static_cast<int32_t>(declared)
                                                                         : size - NB_HEADER_SIZE;
    }
    const int32_t buffer = Buffer_Create(length, BUFFER_FIXED, 1);
    if (buffer < 0)
        return;
    if (length > 0)
        memcpy(Buffer_Get(buffer)->Data(), payload, static_cast<size_t>(length));
    Network_PostDataEvent(slot, buffer, length);
    // A buffer that something took up in the event stays.
    Buffer_Standard* delivered = Buffer_Get(buffer);
    // Looked up again after the event because the script may have deleted the buffer, which gives
    // null here.
    if (delivered != nullptr && delivered->useCount <= 0)
        Buffer_Free(buffer);
}

// Returns the number of bytes placed at the start of receiveBuffer, possibly fewer than count, or
// 0 when the time runs out or the socket is closed.
int nbSocket::WaitForData(int timeoutMs, int count)
{
    const int64_t start = Timing_Time();
    int32_t received = 0;
    for (;;) {
        int waiting = BytesAvailable();
        while (waiting > 0) {
            // Makes room for the larger of what is waiting and what is wanted, so the read of up
            // to count bytes below fits.
            const int32_t need = received + (waiting > count ? waiting : count);
            if (need > receiveCapacity && !GrowReceive(need + 16384))
                return received;
            const long got = Recv(receiveBuffer + received, count);
            if (got <= 0)
                break;
            received += static_cast<int32_t>(got);
            if (got >= count)
                break;
            waiting = BytesAvailable();
        }
        if (received > 0)
            return received;
        if (m_handle < 0 || Timing_Time() - start > static_cast<int64_t>(timeoutMs) * 1000)
            return 0;
        // A server in this same process may be the one being connected to; without this it could
        // not send its greeting or answer while the loop waits.
        Network_PollServers();
        HostThread_Sleep(1);
    }
}

int nbSocket_InitWinsock()
{
    return 0;
}

bool nbSocket_ResolveAddress(const char* host, uint32_t* address)
{
    return HostSocket_Resolve(host, address);
}

char* nbSocket_AddressToString(const char* host)
{
    uint32_t value = 0;
    if (!nbSocket_ResolveAddress(host, &value))
        return nullptr;
    char* text = static_cast<char*>(MEM_ALLOC(16));
    snprintf(text, 16, "%u.%u.%u.%u", value >> 24, (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    return text;
}

void nbSocket_HexDump(const uint8_t* bytes, int32_t size)
{
    for (int32_t line = 0; line < size; line += 16) {
        const int32_t end = line + 16 < size ? line + 16 : size;
        // A full line needs 93 characters: 12 for the offset, 48 for the hex values, a tab and 32
        // for the text.
        char text[160];
        int used = snprintf(text, sizeof text, "%08x :: ", line);
        for (int32_t i = line; i < end; ++i)
            used += snprintf(text + used, sizeof text - static_cast<size_t>(used), " %02x", bytes[i]);
        used += snprintf(text + used, sizeof text - static_cast<size_t>(used), "\t");
        // Anything but a letter or digit shows as a dot; the byte passed along with that format is
        // simply ignored.
        for (int32_t i = line; i < end; ++i)
            used += snprintf(text + used, sizeof text - static_cast<size_t>(used), isalnum(bytes[i]) ? " %c" : " .",
                             bytes[i]);
        DebugConsole->Output("%s\n", text);
    }
}

// The codes are Winsock's numbers, so 10035 is WSAEWOULDBLOCK. A code not listed prints nothing.
void nbSocket_PrintError()
{
    const char* text = nullptr;
    switch (HostSocket_LastError()) {
    case 10004:
        text = "Error (WSAEINTR): interrupted system call\n";
        break;
    case 10009:
        text = "Error (WSAEBADF): bad file number\n";
        break;
    case 10013:
        text = "Error (WSAEACCES): permission denied\n";
        break;
    case 10014:
        text = "Error (WSAEFAULT): bad address\n";
        break;
    case 10022:
        text = "Error (WSAEINVAL): invalid argument\n";
        break;
    case 10024:
        text = "Error (WSAEMFILE): too many open files\n";
        break;
    case 10035:
        text = "Error (WSAEWOULDBLOCK): operation would block\n";
        break;
    case 10036:
        text = "Error (WSAEINPROGRESS): operation now in progress\n";
        break;
    case 10037:
        text = "Error (WSAEALREADY): operation already in progress\n";
        break;
    case 10038:
        text = "Error (WSAENOTSOCK): socket operation on non-socket\n";
        break;
    case 10039:
        text = "Error (WSAEDESTADDRREQ): destination address required\n";
        break;
    case 10040:
        text = "Error (WSAEDESTADDRREQ): message too long\n";
        break;
    case 10041:
        text = "Error (WSAEPROTOTYPE): protocol wrong type for socket\n";
        break;
    case 10042:
        text = "Error (WSAEPROTOTYPE): bad protocol option / protocol not available\n";
        break;
    case 10043:
        text = "Error (WSAEPROTONOSUPPORT): protocol not suppported\n";
        break;
    case 10045:
        text = "Error (WSAEOPNOTSUPP): operation not supported on socket\n";
        break;
    case 10060:
        text = "Error (WSAETIMEDOUT): Connection timed out.\n";
        break;
    case 10061:
        text = "Error (WSAECONNREFUSED): Connection refused.\n";
        break;
    case 10108:
        text = "Error (WSASERVICE_NOT_FOUND): (Winsock2)\n";
        break;
    default:
        break;
    }
    if (text != nullptr)
        DebugConsole->Output("%s", text);
}
