// The socket stand-in, on POSIX sockets: IPv4 stream and datagram sockets
// named by their handle (a file descriptor, -1 for none), in the runtime's
// terms. Sends never raise SIGPIPE; readiness is asked with poll, never
// select, so handles above 1023 work too.
//
// Errors: the failing call's code is kept per thread and read with
// HostSocket_LastError in the numbering the network layer's messages use
// (10035 would block, 10036 in progress, 10060 timed out, 10061 refused ...;
// 0 for a code without a number there). Addresses are IPv4 in host order
// (127.0.0.1 is 0x7F000001).
#pragma once

#include <cstddef>
#include <cstdint>

enum HostSocketKind { HOST_SOCKET_STREAM, HOST_SOCKET_DATAGRAM };

int HostSocket_Open(HostSocketKind kind);
// Shuts both directions down and closes the handle.
void HostSocket_Close(int handle);

// Options: 0 on success, -1 on failure.
int HostSocket_SetNoDelay(int handle);
int HostSocket_SetLinger(int handle, bool on, int seconds);
int HostSocket_SetReuseAddress(int handle);
int HostSocket_SetBroadcast(int handle);
int HostSocket_SetNonBlocking(int handle, bool nonBlocking);
int HostSocket_SetTimeouts(int handle, int receiveMs, int sendMs);

// Binds to the address (0: any) and port.
int HostSocket_Bind(int handle, uint32_t address, int port);
int HostSocket_Listen(int handle, int backlog);
// The new handle and the peer's address and port, or -1.
int HostSocket_Accept(int handle, uint32_t* address, int* port);
// 0 connected, 1 in progress (non-blocking), -1 failed.
int HostSocket_Connect(int handle, uint32_t address, int port);
// 1 when the handle is writable or has an error within the time, else 0.
int HostSocket_WaitWritable(int handle, int timeoutMs);
// The handle's pending error (SO_ERROR), in the layer's numbering.
int HostSocket_PendingError(int handle);

// The system's results: bytes moved, 0 for a closed stream, -1 on error.
long HostSocket_Send(int handle, const void* bytes, size_t count);
long HostSocket_Receive(int handle, void* bytes, size_t count);
long HostSocket_SendTo(int handle, uint32_t address, int port, const void* bytes, size_t count);
long HostSocket_ReceiveFrom(int handle, void* bytes, size_t count, uint32_t* address, int* port);
// Bytes waiting to be read (the next datagram's size included); 0 when the
// query fails.
int HostSocket_Available(int handle);
// The size of the next waiting datagram, or -1 when none waits.
long HostSocket_NextDatagramSize(int handle);
// Marks which of the handles can be read now (a closed peer counts); -1
// when the system call fails, else the number ready.
int HostSocket_Readable(const int* handles, int count, bool* ready);
// The same, waiting up to timeoutMs for one of them.
int HostSocket_WaitReadable(const int* handles, int count, bool* ready, int timeoutMs);

bool HostSocket_PeerName(int handle, uint32_t* address, int* port);
// The address and port the handle is bound to.
bool HostSocket_LocalName(int handle, uint32_t* address, int* port);
// "localhost", a dotted address or a name the system resolves (its first
// IPv4 address); false when none.
bool HostSocket_Resolve(const char* host, uint32_t* address);

int HostSocket_LastError();
