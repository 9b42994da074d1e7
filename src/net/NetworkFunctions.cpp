// The network built-ins and their registrar NetworkFunctions_Register (see
// Network.h).
//
// A socket index is checked before use: it must name a slot in use of the
// kind the built-in needs (a socket to connect, a socket or server to send
// through). A send never reads past the bytes written to its buffer.
#include "net/Network.h"

#include <cstring>
#include <string>

#include "buffer/Buffer.h"
#include "buffer/BufferTable.h"
#include "net/Rely.h"
#include "net/nbServer.h"
#include "net/nbSocket.h"
#include "vm/BuiltinApi.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"

namespace {

// Control comes back to the caller, which must still choose its own result and return.
void Complain(const std::string& message)
{
    ReportRuntimeError(message.c_str(), false);
}

// The bytes a send takes from the buffer: from its start, at most the bytes
// written to it.
bool SendBytes(int32_t bufferId, int32_t size, const uint8_t** bytes, int32_t* count)
{
    // With 10 bytes written, a size of 50 gives 10, 4 gives 4 and -1 gives 0. The pointer is into
    // the buffer's own data, so it must be used before script code can change the buffer. On
    // failure the outputs are not touched.
    const Buffer_Standard* buffer = Buffer_Get(bufferId);
    if (buffer == nullptr)
        return false;
    *bytes = buffer->Data();
    *count = size < 0 ? 0 : (size > buffer->UsedSize() ? buffer->UsedSize() : size);
    return true;
}

// A slot's socket for the client-side built-ins: a socket slot that is not
// a server.
nbSocket* ClientSocket(int32_t index)
{
    NetworkSlot* slot = Network_Slot(index);
    // A server slot yields null here, where Network_SlotSocket would give its listening socket.
    return slot != nullptr && slot->server == nullptr ? slot->socket : nullptr;
}

// Reserves the slot first, since the socket must know its index, then builds the socket and, when
// asked, binds it. Returns the slot index, or -1 with the slot given back.
int32_t CreateSocket(int32_t type, bool bind, int port)
{
    if (type == NB_BLUETOOTH)
        Complain("Error: Bluetooth not yet implemented");
    const int32_t index = Network_AllocSocketSlot();
    if (index < 0) {
        Complain("Cannot allocate any more sockets");
        return -1;
    }
    auto* socket = new nbSocket(type);
    socket->slot = index;
    // Network_Update passes over a socket without a receive buffer, so one created without this
    // call would never be read.
    socket->AllocBuffer(65536);
    NetworkSlots[index].socket = socket;
    // Types 1, 4 and 5 get their handle straight away. The other types get one here only when a
    // bind was asked for.
    if (bind || type == 1 || type == 4 || type == 5)
        socket->CreateHandle();
    // Type 3 is exempt: it gets its handle but is not bound here, and a missing handle does not
    // fail the call.
    if (bind && type != 3 && (!socket->HasHandle() || socket->Bind(port) != 0)) {
        // Inside an event this only marks the slot, and Network_FinishPending returns at once, so
        // the slot stays taken until the events end. Outside one the socket is deleted here.
        Network_DestroySocket(index);
        Network_FinishPending();
        return -1;
    }
    return index;
}

// Accepts 0 to 5. A type of 7 is reported and refused before any slot is taken.
bool TypeKnown(int32_t type)
{
    if (type >= 0 && type <= 5)
        return true;
    Complain("Error: unknown socket type " + std::to_string(type));
    return false;
}

void F_NetworkCreateSocket(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Set first so that every early return below reports failure. The other built-ins here preset
    // their results in the same way.
    Result_SetReal(result, -1);
    if (argCount < 1 || !TypeKnown(GetArgInt32(args, 0)))
        return;
    // The port of 0 has no effect, because without a bind it is not read.
    Result_SetReal(result, CreateSocket(GetArgInt32(args, 0), false, 0));
}

void F_NetworkCreateSocketExt(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    if (argCount < 2 || !TypeKnown(GetArgInt32(args, 0)))
        return;
    Result_SetReal(result, CreateSocket(GetArgInt32(args, 0), true, GetArgInt32(args, 1)));
}

// Arguments are checked before a slot is reserved, so a refused call costs none. The client limit
// runs from 1 to NB_MAX_CLIENTS, both included. The result is the server's slot index, or -1.
void Network_CreateServer(ScriptValue* result, int argCount, const ScriptValue* args, bool raw)
{
    Result_SetReal(result, -1);
    if (argCount < 3)
        return;
    const int32_t type = GetArgInt32(args, 0);
    const int32_t maximum = GetArgInt32(args, 2);
    if (maximum > NB_MAX_CLIENTS) {
        Complain("Maximum number of clients for server must be less than " + std::to_string(NB_MAX_CLIENTS) +
                 " on this platform");
        return;
    }
    if (maximum < 1) {
        Complain("Maximum number of clients for server cannot be less than 1");
        return;
    }
    if (type == NB_BLUETOOTH)
        Complain("Error: Bluetooth not yet implemented");
    const int32_t index = Network_AllocSocketSlot();
    if (index < 0) {
        Complain("Cannot allocate anymore sockets");
        return;
    }
    auto* server = new nbServer(raw);
    // On failure the slot does not hold the server yet, so deleting it and resetting the entry by
    // hand is enough, and nothing has to wait for running events.
    if (server->Start(type, GetArgInt32(args, 1), maximum, false) != 0) {
        delete server;
        NetworkSlots[index] = NetworkSlot();
        return;
    }
    // The table entry is filled before the server learns its index, so the index already leads to
    // the server when it is first used.
    NetworkSlots[index].server = server;
    server->SetSlot(index);
    Result_SetReal(result, index);
}

void F_NetworkCreateServer(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Network_CreateServer(result, argCount, args, false);
}

void F_NetworkCreateServerRaw(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Network_CreateServer(result, argCount, args, true);
}

// The result is 0 for a wrong argument count, -1 for an unusable socket and otherwise what the
// socket's connect returned.
void Connect(ScriptValue* result, int argCount, const ScriptValue* args, bool handshake)
{
    Result_SetReal(result, 0);
    // The handshake form wants exactly three arguments; the raw form takes three or more and
    // ignores the rest.
    if (handshake && argCount != 3) {
        Complain("Illegal argument count");
        return;
    }
    if (argCount < 3)
        return;
    nbSocket* socket = ClientSocket(GetArgInt32(args, 0));
    // The order matters: a non-null socket proves the index is in range, and only then is the
    // table indexed directly. A socket accepted by a server is refused, being connected already.
    if (socket == nullptr || NetworkSlots[GetArgInt32(args, 0)].serverClient) {
        Complain("Illegal socket index");
        Result_SetReal(result, -1);
        return;
    }
    const int outcome = handshake ? socket->ConnectWithHandshake(GetArgText(args, 1), GetArgInt32(args, 2))
                                  : socket->Connect(GetArgText(args, 1), GetArgInt32(args, 2));
    // Stored before the pending destructions run, since those may delete this very socket.
    Result_SetReal(result, outcome);
    // A blocking handshake polls the servers, whose events may have asked
    // for destructions.
    Network_FinishPending();
}

void F_NetworkConnect(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Connect(result, argCount, args, true);
}

void F_NetworkConnectRaw(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Connect(result, argCount, args, false);
}

// Sends from a socket or, for a server slot, through its listening socket. A bad slot or buffer
// gives -1 without a message.
void Send(ScriptValue* result, int argCount, const ScriptValue* args, bool framed)
{
    Result_SetReal(result, -1);
    if (argCount < 3)
        return;
    NetworkSlot* slot = Network_Slot(GetArgInt32(args, 0));
    const uint8_t* bytes = nullptr;
    int32_t count = 0;
    nbSocket* socket = slot != nullptr ? Network_SlotSocket(slot) : nullptr;
    if (socket == nullptr || !SendBytes(GetArgInt32(args, 1), GetArgInt32(args, 2), &bytes, &count))
        return;
    // The socket's own return value is passed on unchanged, errors included. The framed form goes
    // through WritePacket, the raw one sends the buffer's bytes as they are.
    Result_SetReal(result,
                   static_cast<double>(framed ? socket->WritePacket(bytes, count) : socket->Send(bytes, count)));
}

void F_NetworkSendPacket(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Send(result, argCount, args, true);
}

void F_NetworkSendRaw(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Send(result, argCount, args, false);
}

void F_NetworkSendBroadcast(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    if (argCount < 3)
        return;
    // The buffer is looked up here as well as in SendBytes because its written size is the default
    // for the optional fourth argument.
    const int32_t bufferId = GetArgInt32(args, 2);
    const Buffer_Standard* buffer = Buffer_Get(bufferId);
    if (buffer == nullptr) {
        Complain("Illegal Buffer ID");
        return;
    }
    // Called with three arguments the whole written part goes.
    const uint8_t* bytes = nullptr;
    int32_t count = 0;
    // An explicit size is still capped: 100 with 20 bytes written sends 20. The return value can
    // be ignored, as the buffer was found just above.
    SendBytes(bufferId, GetArgInt32Or(argCount, args, 3, buffer->UsedSize()), &bytes, &count);
    NetworkSlot* slot = Network_Slot(GetArgInt32(args, 0));
    nbSocket* socket = slot != nullptr ? Network_SlotSocket(slot) : nullptr;
    if (socket == nullptr)
        return;
    const int sent = socket->Broadcast(GetArgInt32(args, 1), bytes, count);
    // Success reports the buffer bytes asked for, not the number Broadcast returned. A negative
    // result passes through.
    Result_SetReal(result, sent < 0 ? sent : count);
}

// Common path of both UDP built-ins. The size is cut to the written bytes before the reliable and
// the direct route part, so both send the same payload.
int32_t Network_SendUDP(int32_t index, const char* host, int port, int32_t bufferId, int32_t size, bool withHeader)
{
    NetworkSlot* slot = Network_Slot(index);
    const uint8_t* bytes = nullptr;
    int32_t count = 0;
    if (slot == nullptr || !SendBytes(bufferId, size, &bytes, &count))
        return -1;
    // Only the form with a header can go the reliable way, and only from a slot with its own
    // socket. The raw form bypasses it even when the socket is switched to reliable. Rely_SendData
    // takes the buffer's id, not the pointer, and looks it up again.
    if (withHeader && slot->socket != nullptr && slot->socket->reliable)
        return Rely_SendData(index, host, port, bufferId, count);
    nbSocket* socket = Network_SlotSocket(slot);
    return socket != nullptr ? socket->SendToPacket(host, port, bytes, count, withHeader) : -1;
}

void F_NetworkSendUdp(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    if (argCount >= 5)
        Result_SetReal(result, Network_SendUDP(GetArgInt32(args, 0), GetArgText(args, 1), GetArgInt32(args, 2),
                                               GetArgInt32(args, 3), GetArgInt32(args, 4), true));
}

void F_NetworkSendUdpRaw(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, -1);
    if (argCount >= 5)
        Result_SetReal(result, Network_SendUDP(GetArgInt32(args, 0), GetArgText(args, 1), GetArgInt32(args, 2),
                                               GetArgInt32(args, 3), GetArgInt32(args, 4), false));
}

void F_NetworkResolve(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_TakeText(result, argCount >= 1 ? nbSocket_AddressToString(GetArgText(args, 0)) : nullptr);
}

void F_NetworkDestroy(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetUndefined(result);
    // An index that is out of range or not in use is ignored. From inside an event the socket is
    // only marked.
    if (argCount >= 1)
        Network_DestroySocket(GetArgInt32(args, 0));
}

void F_NetworkSetTimeout(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, 0);
    if (argCount < 3)
        return;
    NetworkSlot* slot = Network_Slot(GetArgInt32(args, 0));
    // For a server the timeouts go to its listening socket. A result of 0 may also mean that there
    // was no socket.
    nbSocket* socket = slot != nullptr ? Network_SlotSocket(slot) : nullptr;
    if (socket != nullptr)
        Result_SetReal(result, socket->SetTimeouts(GetArgInt32(args, 1), GetArgInt32(args, 2)));
}

// The second argument changes meaning with the key: a timeout for 0, a switch for 1 and a socket
// index for 2 to 4.
void F_NetworkSetConfig(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    Result_SetReal(result, 0);
    if (argCount < 2)
        return;
    const int32_t key = GetArgInt32(args, 0);
    nbSocket* socket = nullptr;
    // Looked up only for the keys that name a socket, so a timeout of, say, 4 is not taken for
    // slot 4. A server slot has no socket of its own and is passed over.
    if (key >= 2 && key <= 4) {
        NetworkSlot* slot = Network_Slot(GetArgInt32(args, 1));
        socket = slot != nullptr ? slot->socket : nullptr;
    }
    switch (key) {
    // Keys 0 and 1 set values shared by all sockets, not one socket's setting.
    case 0:
        nbSocket_ConnectTimeout = GetArgInt32(args, 1);
        break;
    case 1:
        nbSocket_NonBlockingConnect = GetArgBool(args, 1);
        break;
    // Takes effect with the next send: Network_SendUDP tests the flag on each call. Packets
    // already queued for resending stay queued when key 3 clears it.
    case 2:
        if (socket != nullptr)
            socket->reliable = true;
        break;
    case 3:
        if (socket != nullptr)
            socket->reliable = false;
        break;
    case 4:
        // Of the socket keys only this one reports the socket's answer; 2 and 3 leave the result
        // at 0 whether or not a socket was found.
        if (socket != nullptr)
            Result_SetReal(result, socket->SetLinger());
        break;
    default:
        Complain("network_set_config : unknown parameter");
        Result_SetReal(result, -1);
        break;
    }
}

}  // namespace

void NetworkFunctions_Register()
{
    // The number after each function equals the argument count its body requires before it acts.
    // The optional size of network_send_broadcast is not counted in its 3.
    static const BuiltinRow kRows[] = {
        {"network_create_socket", F_NetworkCreateSocket, 1, 0},
        {"network_create_socket_ext", F_NetworkCreateSocketExt, 2, 0},
        {"network_create_server", F_NetworkCreateServer, 3, 0},
        {"network_create_server_raw", F_NetworkCreateServerRaw, 3, 0},
        {"network_connect", F_NetworkConnect, 3, 0},
        {"network_connect_raw", F_NetworkConnectRaw, 3, 0},
        {"network_send_packet", F_NetworkSendPacket, 3, 0},
        {"network_send_raw", F_NetworkSendRaw, 3, 0},
        {"network_send_broadcast", F_NetworkSendBroadcast, 3, 0},
        {"network_send_udp", F_NetworkSendUdp, 5, 0},
        {"network_send_udp_raw", F_NetworkSendUdpRaw, 5, 0},
        {"network_resolve", F_NetworkResolve, 1, 0},
        {"network_destroy", F_NetworkDestroy, 1, 0},
        {"network_set_timeout", F_NetworkSetTimeout, 3, 0},
        {"network_set_config", F_NetworkSetConfig, 2, 0},
    };
    BuiltinFunction_RegisterRows(kRows);
}
