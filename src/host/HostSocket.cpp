// IPv4 sockets on POSIX (see HostSocket.h).
#include "host/HostSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Wraps the POSIX socket calls for IPv4, turning host-order addresses and ports into sockaddr_in
// on the way in and back on the way out. A failing call mostly goes through Fail or Result, which
// translate errno and keep it here for the calling thread. Success leaves the old code in place,
// so it means something only straight after a failure. A non-blocking connection runs through
// Connect, then WaitWritable, then PendingError, which tells whether it succeeded.
thread_local int t_lastError = 0;

// errno in the numbering of the network layer's message table.
int ErrorNumber(int code)
{
    switch (code) {
    case EINTR:
        return 10004;
    case EBADF:
        return 10009;
    case EACCES:
        return 10013;
    case EFAULT:
        return 10014;
    case EINVAL:
        return 10022;
    case EMFILE:
        return 10024;
    // On Linux EAGAIN is the same value, so a receive or send that runs out its SO_RCVTIMEO or
    // SO_SNDTIMEO also reads as 10035, not 10060.
    case EWOULDBLOCK:
        return 10035;
    case EINPROGRESS:
        return 10036;
    case EALREADY:
        return 10037;
    case ENOTSOCK:
        return 10038;
    case EDESTADDRREQ:
        return 10039;
    case EMSGSIZE:
        return 10040;
    case EPROTOTYPE:
        return 10041;
    case ENOPROTOOPT:
        return 10042;
    case EPROTONOSUPPORT:
        return 10043;
    case EOPNOTSUPP:
        return 10045;
    case EADDRINUSE:
        return 10048;
    case ECONNRESET:
        return 10054;
    case ETIMEDOUT:
        return 10060;
    case ECONNREFUSED:
        return 10061;
    default:
        return 0;
    }
}

// Must run straight after the failing call, before anything else can change errno. It returns -1
// in every case, so callers can return its result directly.
int Fail()
{
    t_lastError = ErrorNumber(errno);
    return -1;
}

// Passes the byte count through unchanged and records the error only when it is negative; 0 is a
// valid result, such as a closed stream.
long Result(long result)
{
    if (result < 0)
        t_lastError = ErrorNumber(errno);
    return result;
}

sockaddr_in Address(uint32_t address, int port)
{
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_addr.s_addr = htonl(address);
    // Only the low 16 bits of the port are kept.
    out.sin_port = htons(static_cast<uint16_t>(port));
    return out;
}

int SetInt(int handle, int level, int name, int value)
{
    return setsockopt(handle, level, name, &value, sizeof value) == 0 ? 0 : Fail();
}

}  // namespace

int HostSocket_Open(HostSocketKind kind)
{
    // SOCK_CLOEXEC keeps the handle out of programs the process starts, which could otherwise hold
    // the connection open after it is closed here.
    const int handle = socket(AF_INET, (kind == HOST_SOCKET_STREAM ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
    return handle >= 0 ? handle : Fail();
}

void HostSocket_Close(int handle)
{
    if (handle < 0)
        return;
    // Shutting down first ends the connection even if another descriptor shares the socket, and
    // wakes a thread blocked reading it. Its result is ignored because it fails on a socket that
    // was never connected.
    shutdown(handle, SHUT_RDWR);
    close(handle);
}

int HostSocket_SetNoDelay(int handle)
{
    return SetInt(handle, IPPROTO_TCP, TCP_NODELAY, 1);
}

int HostSocket_SetLinger(int handle, bool on, int seconds)
{
    // On with 0 seconds makes close drop unsent data and reset the connection.
    const linger value{on ? 1 : 0, seconds};
    return setsockopt(handle, SOL_SOCKET, SO_LINGER, &value, sizeof value) == 0 ? 0 : Fail();
}

int HostSocket_SetReuseAddress(int handle)
{
    return SetInt(handle, SOL_SOCKET, SO_REUSEADDR, 1);
}

int HostSocket_SetBroadcast(int handle)
{
    return SetInt(handle, SOL_SOCKET, SO_BROADCAST, 1);
}

int HostSocket_SetNonBlocking(int handle, bool nonBlocking)
{
    // The current flags are read first so that only O_NONBLOCK changes.
    const int flags = fcntl(handle, F_GETFL, 0);
    if (flags < 0)
        return Fail();
    const int wanted = nonBlocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
    return fcntl(handle, F_SETFL, wanted) == 0 ? 0 : Fail();
}

int HostSocket_SetTimeouts(int handle, int receiveMs, int sendMs)
{
    // 1500 ms becomes 1 second and 500000 microseconds. A time of 0 means no timeout, so the call
    // may wait for ever.
    const timeval receive{receiveMs / 1000, (receiveMs % 1000) * 1000};
    if (setsockopt(handle, SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof receive) != 0)
        return Fail();
    // If this second option fails, the receive timeout set above stays in force.
    const timeval send{sendMs / 1000, (sendMs % 1000) * 1000};
    return setsockopt(handle, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send) == 0 ? 0 : Fail();
}

int HostSocket_Bind(int handle, uint32_t address, int port)
{
    const sockaddr_in where = Address(address, port);
    return bind(handle, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0 ? 0 : Fail();
}

int HostSocket_Listen(int handle, int backlog)
{
    return listen(handle, backlog) == 0 ? 0 : Fail();
}

int HostSocket_Accept(int handle, uint32_t* address, int* port)
{
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    // The accepted socket does not take over the listener's O_NONBLOCK or close-on-exec flag on
    // Linux; the latter is asked for here, and a caller wanting the former sets it itself.
    const int client = accept4(handle, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
    if (client < 0)
        return Fail();
    *address = ntohl(peer.sin_addr.s_addr);
    *port = ntohs(peer.sin_port);
    return client;
}

int HostSocket_Connect(int handle, uint32_t address, int port)
{
    const sockaddr_in where = Address(address, port);
    if (connect(handle, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0)
        return 0;
    // The code is recorded even for a connection still in progress, so the last error then reads
    // 10036. Fail leaves errno alone, so the next line can still test it.
    Fail();
    return errno == EINPROGRESS || errno == EWOULDBLOCK ? 1 : -1;
}

int HostSocket_WaitWritable(int handle, int timeoutMs)
{
    pollfd entry{handle, POLLOUT, 0};
    const int ready = poll(&entry, 1, timeoutMs);
    // poll reports an error on the handle as ready too, so 1 does not prove that a connection
    // succeeded; HostSocket_PendingError tells. A timeout and a failed poll both give 0.
    return ready > 0 ? 1 : 0;
}

int HostSocket_PendingError(int handle)
{
    int error = 0;
    socklen_t size = sizeof error;
    // Reading SO_ERROR also clears it, so a second call does not see the same error. The thread's
    // last error is not touched.
    if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        return ErrorNumber(errno);
    // An error missing from the table is returned as the raw errno, so that a failure is not
    // mistaken for 0, no error.
    return error == 0 ? 0 : (ErrorNumber(error) != 0 ? ErrorNumber(error) : error);
}

long HostSocket_Send(int handle, const void* bytes, size_t count)
{
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE failure instead of a signal.
    return Result(send(handle, bytes, count, MSG_NOSIGNAL));
}

long HostSocket_Receive(int handle, void* bytes, size_t count)
{
    return Result(recv(handle, bytes, count, 0));
}

long HostSocket_SendTo(int handle, uint32_t address, int port, const void* bytes, size_t count)
{
    const sockaddr_in where = Address(address, port);
    return Result(sendto(handle, bytes, count, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&where), sizeof where));
}

long HostSocket_ReceiveFrom(int handle, void* bytes, size_t count, uint32_t* address, int* port)
{
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    const long got = Result(recvfrom(handle, bytes, count, 0, reinterpret_cast<sockaddr*>(&peer), &size));
    // On failure the caller's address and port keep their old values.
    if (got >= 0) {
        *address = ntohl(peer.sin_addr.s_addr);
        *port = ntohs(peer.sin_port);
    }
    return got;
}

int HostSocket_Available(int handle)
{
    int count = 0;
    return ioctl(handle, FIONREAD, &count) == 0 ? count : 0;
}

long HostSocket_NextDatagramSize(int handle)
{
    char byte;
    // MSG_PEEK leaves the datagram queued, and MSG_TRUNC makes the system return its full length
    // though only one byte is copied: a waiting 512-byte datagram gives 512. MSG_DONTWAIT keeps
    // this from blocking on a blocking socket. An empty datagram gives 0, and the last error is
    // left alone.
    const long size = recv(handle, &byte, 1, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
    return size;
}

int HostSocket_Readable(const int* handles, int count, bool* ready)
{
    return HostSocket_WaitReadable(handles, count, ready, 0);
}

int HostSocket_WaitReadable(const int* handles, int count, bool* ready, int timeoutMs)
{
    std::vector<pollfd> entries(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        entries[static_cast<size_t>(i)] = pollfd{handles[i], POLLIN, 0};
    // poll skips negative handles, so a slot holding -1 is simply never ready.
    const int result = poll(entries.data(), entries.size(), timeoutMs);
    if (result < 0)
        return Fail();
    // A hang-up or an error counts as readable because the next receive then returns at once and
    // reports it. When poll itself fails, ready is not written.
    for (int i = 0; i < count; ++i)
        ready[i] = (entries[static_cast<size_t>(i)].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    return result;
}

bool HostSocket_PeerName(int handle, uint32_t* address, int* port)
{
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    // Fail never returns 0, so this records the error and yields false.
    if (getpeername(handle, reinterpret_cast<sockaddr*>(&peer), &size) != 0)
        return Fail() == 0;
    *address = ntohl(peer.sin_addr.s_addr);
    *port = ntohs(peer.sin_port);
    return true;
}

bool HostSocket_LocalName(int handle, uint32_t* address, int* port)
{
    sockaddr_in local{};
    socklen_t size = sizeof local;
    if (getsockname(handle, reinterpret_cast<sockaddr*>(&local), &size) != 0)
        return Fail() == 0;
    *address = ntohl(local.sin_addr.s_addr);
    *port = ntohs(local.sin_port);
    return true;
}

bool HostSocket_Resolve(const char* host, uint32_t* address)
{
    if (host == nullptr)
        return false;
    // Answered without the resolver, so it works whatever the system's host table holds.
    if (strcmp(host, "localhost") == 0)
        host = "127.0.0.1";
    in_addr parsed{};
    if (inet_pton(AF_INET, host, &parsed) == 1) {
        *address = ntohl(parsed.s_addr);
        return true;
    }
    addrinfo hints{};
    // Asking for IPv4 only is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    *address = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return true;
}

int HostSocket_LastError()
{
    return t_lastError;
}
