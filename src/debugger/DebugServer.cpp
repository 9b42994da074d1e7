// The debugger link's server (see DebugServer.h).
#include "debugger/DebugServer.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "debugger/Breakpoints.h"
#include "console/Console.h"
#include "vm/Profiler.h"
#include "host/HostMachine.h"
#include "instance/CommandCollision.h"
#include "instance/Instance.h"
#include "host/HostSocket.h"
#include "host/HostThread.h"
#include "net/nbSocket.h"
#include "debugger/DebugData.h"
#include "debugger/DebugPackets.h"
#include "debugger/DebugStructure.h"
#include "debugger/DebugVariables.h"
#include "debugger/DebugWatch.h"
#include "debugger/DebuggerServices.h"
#include "room/FrameStep.h"
#include "vm/DebugLink.h"
#include "vm/MainLoop.h"
#include "vm/Timing.h"

class CDebugServer {
public:
    int listener = -1;
    int client = -1;
    bool loggedIn = false;
    int port = 0;
    char token[DEBUG_TOKEN_LENGTH + 1] = "";
    std::vector<uint8_t> pending;
};

namespace {

constexpr uint32_t kLoopback = 0x7F000001u;
constexpr size_t kLoginSize = NB_LOGIN_SIZE + DEBUG_TOKEN_LENGTH;
// The paused loop's wait for the link between window pumps.
constexpr int kPausedWaitMs = 10;

bool s_connected = false;
bool s_quitRequested = false;
// The real frame rates of the ticks since the last status: the sum and
// count, and the first 128 of them.
constexpr size_t kFrameRateSamples = 128;
float s_frameRateSum = 0.0f;
int32_t s_frameRateCount = 0;
std::vector<float> s_frameRates;
// The instance last picked with the mouse while paused (-1 none), and the
// left button of device 0 as the last pick saw it.
int32_t s_pickedInstance = -1;
bool s_lastLeftDown = false;

CDebugServer* Server()
{
    return DebugServer;
}

bool MakeToken(char* token)
{
    const char* given = getenv("FARVANE_DEBUG_TOKEN");
    if (given != nullptr && given[0] != '\0') {
        if (strlen(given) != DEBUG_TOKEN_LENGTH) {
            ReleaseConsole->Output("FARVANE_DEBUG_TOKEN must be %d characters: the debugger link stays closed\n",
                                   DEBUG_TOKEN_LENGTH);
            return false;
        }
        memcpy(token, given, DEBUG_TOKEN_LENGTH + 1);
        return true;
    }
    uint8_t random[DEBUG_TOKEN_LENGTH / 2];
    if (!HostMachine_RandomBytes(random, sizeof random)) {
        ReleaseConsole->Output("No random source for the debugger link's token: the link stays closed\n");
        return false;
    }
    for (size_t i = 0; i < sizeof random; ++i)
        snprintf(token + 2 * i, 3, "%02x", random[i]);
    return true;
}

// Compares all of the token whatever matches, so the time taken tells
// nothing of how much of a guess was right.
bool TokenMatches(const uint8_t* given, const char* token)
{
    uint8_t difference = 0;
    for (int i = 0; i < DEBUG_TOKEN_LENGTH; ++i)
        difference |= static_cast<uint8_t>(given[i] ^ static_cast<uint8_t>(token[i]));
    return difference == 0;
}

void DropClient(CDebugServer* server)
{
    HostSocket_Close(server->client);
    server->client = -1;
    server->pending.clear();
    if (server->loggedIn) {
        server->loggedIn = false;
        Debug_ClearBreakpoints();
        Debug_SetPaused(false);
        Debug_SetConnected(false);
    }
}

void Accept(CDebugServer* server)
{
    uint32_t address = 0;
    int peerPort = 0;
    const int handle = HostSocket_Accept(server->listener, &address, &peerPort);
    if (handle < 0)
        return;
    // One debugger at a time; a client that has not logged in yet gives
    // way, so a silent connection cannot keep the debugger out.
    if (server->client >= 0 && server->loggedIn) {
        HostSocket_Close(handle);
        return;
    }
    if (server->client >= 0)
        DropClient(server);
    HostSocket_SetNonBlocking(handle, true);
    HostSocket_SetNoDelay(handle);
    server->client = handle;
    server->loggedIn = false;
    server->pending.clear();
    DebugConsole->Output("Client(%d) Connected: %u.%u.%u.%u\n", -1, address >> 24, (address >> 16) & 0xFF,
                         (address >> 8) & 0xFF, address & 0xFF);
    if (HostSocket_Send(handle, NB_GREETING, NB_GREETING_SIZE) < NB_GREETING_SIZE)
        DropClient(server);
}

// The login, once its bytes are in: the network layer's words, then the
// token.
bool Login(CDebugServer* server)
{
    if (server->pending.size() < kLoginSize)
        return true;
    const uint8_t* login = server->pending.data();
    if (!nbSocket_WordsMatch(login, NB_LOGIN_WORDS, 3) || !TokenMatches(login + NB_LOGIN_SIZE, server->token)) {
        DebugConsole->Output("ERROR: login failed\n");
        return false;
    }
    uint8_t accept[NB_ACCEPT_SIZE];
    nbSocket_WriteWords(accept, NB_ACCEPT_WORDS, 3);
    HostSocket_Send(server->client, accept, NB_ACCEPT_SIZE);
    server->pending.erase(server->pending.begin(), server->pending.begin() + kLoginSize);
    server->loggedIn = true;
    Debug_SetConnected(true);
    return true;
}

// Every whole packet that has arrived; false when the framing is broken.
bool ProcessPackets(CDebugServer* server)
{
    while (server->pending.size() >= 16) {
        const uint8_t* head = server->pending.data();
        const uint32_t length = nbSocket_ReadWord(head + 8);
        if (nbSocket_ReadWord(head) != NB_DEBUG_PACKET_TAG || nbSocket_ReadWord(head + 4) != NB_DEBUG_HEADER_SIZE ||
            length < 16 || length > DEBUG_MAX_PACKET) {
            DebugConsole->Output("Debugger packet refused: not framed as one, or of length %u\n", length);
            return false;
        }
        if (server->pending.size() < length)
            return true;
        const std::vector<uint8_t> packet(server->pending.begin(), server->pending.begin() + length);
        server->pending.erase(server->pending.begin(), server->pending.begin() + length);
        ProcessDebugPacket(packet.data(), packet.size());
        // The packet may have closed the link.
        if (Server() != server || server->client < 0)
            return true;
    }
    return true;
}

void ReadClient(CDebugServer* server)
{
    uint8_t chunk[16384];
    for (;;) {
        const long got = HostSocket_Receive(server->client, chunk, sizeof chunk);
        if (got == 0) {
            DropClient(server);
            return;
        }
        if (got < 0)
            break;
        // Nothing beyond one whole packet is held for a slow reader.
        if (server->pending.size() + static_cast<size_t>(got) > DEBUG_MAX_PACKET + kLoginSize) {
            DebugConsole->Output("Debugger packet refused: more than %u bytes waiting\n", DEBUG_MAX_PACKET);
            DropClient(server);
            return;
        }
        server->pending.insert(server->pending.end(), chunk, chunk + got);
    }
    bool good = server->loggedIn || Login(server);
    if (good && server->loggedIn)
        good = ProcessPackets(server);
    if (!good && Server() == server && server->client >= 0)
        DropClient(server);
}

// The thread that serves the link while a modal dialog blocks the main
// thread, while s_dialogThreadRuns; the main thread asks it to stop with
// s_dialogThreadStop and joins it.
HostThread s_dialogThread{};
bool s_dialogThreadRuns = false;
std::atomic<bool> s_dialogThreadStop{false};
constexpr int kDialogPollMs = 16;

int ServeDuringDialog(void*)
{
    // The main thread waits in the dialog meanwhile: the link is this
    // thread's alone until the dialog closes and the thread is joined.
    DebugServer_Poll(0);
    for (;;) {
        if (s_dialogThreadStop.load())
            return 0;
        DebugServer_Poll(kDialogPollMs);
    }
}

// While paused, a press of the left button picks the first active instance
// of the room, in list order, whose precise shape holds the pointer.
void Pick()
{
    const bool down = g_DebuggerServices.leftButtonDown();
    if (down == s_lastLeftDown)
        return;
    s_lastLeftDown = down;
    if (!down)
        return;
    s_pickedInstance = -1;
    int x = 0;
    int y = 0;
    g_DebuggerServices.mouseRoomPosition(&x, &y);
    for (CInstance* instance = RoomActiveInstances.first; instance != nullptr;
         instance = Instance_Record(instance)->m_nextInRoom) {
        const InstanceRecord* record = Instance_Record(instance);
        if (!record->IsActive())
            continue;
        if (Command_CollisionPoint(nullptr, static_cast<float>(x), static_cast<float>(y), record->m_id, true, false,
                                   nullptr) != nullptr) {
            s_pickedInstance = record->m_id;
            return;
        }
    }
}

}  // namespace

// A run-time error while a debugger is connected: the game waits at it,
// the error kept for the debugger's variables view, until the debugger lets
// it go on.
bool Debug_HoldAtError(const char* text)
{
    if (!s_connected)
        return false;
    Debug_SetPendingError(text);
    Breakpoints_RestoreCode();
    Debug_WaitWhilePaused();
    Breakpoints_Apply();
    Debug_SetPendingError(nullptr);
    return true;
}

int32_t Debug_PickedInstance()
{
    return s_pickedInstance;
}

bool DebugServer_Open(int port)
{
    if (DebugServer != nullptr)
        return true;
    auto* server = new CDebugServer;
    if (!MakeToken(server->token)) {
        delete server;
        return false;
    }
    server->listener = HostSocket_Open(HOST_SOCKET_STREAM);
    if (server->listener < 0 || HostSocket_SetReuseAddress(server->listener) != 0 ||
        HostSocket_Bind(server->listener, kLoopback, port) != 0 || HostSocket_Listen(server->listener, 1) != 0 ||
        HostSocket_SetNonBlocking(server->listener, true) != 0) {
        ReleaseConsole->Output("The debugger link cannot listen on 127.0.0.1:%d\n", port);
        if (server->listener >= 0)
            HostSocket_Close(server->listener);
        delete server;
        return false;
    }
    uint32_t address = 0;
    server->port = port;
    HostSocket_LocalName(server->listener, &address, &server->port);
    DebugServer = server;
    s_pickedInstance = -1;
    s_lastLeftDown = false;
    Debug_ResetGlobalNameMarks();
    Breakpoints_Init();
    ReleaseConsole->Output("Debugger link on 127.0.0.1:%d, token %s\n", server->port, server->token);
    return true;
}

void DebugServer_Close()
{
    CDebugServer* server = Server();
    if (server == nullptr)
        return;
    if (server->client >= 0)
        DropClient(server);
    HostSocket_Close(server->listener);
    DebugServer = nullptr;
    s_quitRequested = false;
    delete server;
}

int DebugServer_Port()
{
    return Server() != nullptr ? Server()->port : 0;
}

const char* DebugServer_Token()
{
    return Server() != nullptr ? Server()->token : "";
}

void DebugServer_Poll(int timeoutMs)
{
    CDebugServer* server = Server();
    if (server == nullptr)
        return;
    const int handles[2] = {server->listener, server->client};
    bool ready[2] = {false, false};
    if (HostSocket_WaitReadable(handles, server->client >= 0 ? 2 : 1, ready, timeoutMs) <= 0)
        return;
    if (ready[0])
        Accept(server);
    if (ready[1] && server->client == handles[1])
        ReadClient(server);
}

void DebugServer_PollClean(int timeoutMs)
{
    Breakpoints_RestoreCode();
    DebugServer_Poll(timeoutMs);
    Breakpoints_Apply();
}

void DebugServer_Send(const void* bytes, size_t count)
{
    CDebugServer* server = Server();
    if (server == nullptr || server->client < 0)
        return;
    // The client's socket sends without blocking: a reply is written
    // whole, waiting for room as the debugger reads.
    const auto* at = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        const long sent = HostSocket_Send(server->client, at, count);
        if (sent > 0) {
            at += sent;
            count -= static_cast<size_t>(sent);
        } else if (HostSocket_WaitWritable(server->client, 1000) <= 0) {
            return;
        }
    }
}

void Debug_ClearBreakpoints()
{
    Breakpoints_RestoreCode();
    Breakpoints_Clear();
}

bool Debug_IsConnected()
{
    return s_connected;
}

void Debug_SetConnected(bool on)
{
    s_connected = on;
    if (on) {
        ReleaseConsole->Output("Debugger connected\n");
        return;
    }
    ReleaseConsole->Output("Debugger disconnected\n");
    g_DebuggerServices.setFramePacing(true);
    Profiler.SetEnabled(false);
}

void Debug_SetPaused(bool on)
{
    Profiler.SetSuspended(on);
    DebuggerPaused = on;
    DebugHandles_Reset();
    // The step target goes; a pending step's mode stays until it stops.
    DebugStepState.line = -1;
    DebugStepState.code = nullptr;
    if (!on)
        g_DebuggerServices.bringWindowToFront();
}

void Debug_RequestQuit()
{
    s_quitRequested = true;
    ReleaseConsole->Output("Got Debugger quit command\n");
}

void TickDebugger()
{
    if (Server() == nullptr)
        return;
    DebugLastTickTime = Timing_Time();
    DebugServer_PollClean(0);
    if (DebuggerPaused)
        Pick();
    if (!DebuggerPaused) {
        const int64_t delta = FrameStep_Delta();
        const float rate = delta > 0 ? static_cast<float>(1000000.0 / static_cast<double>(delta)) : 0.0f;
        s_frameRateSum += rate;
        ++s_frameRateCount;
        if (s_frameRates.size() < kFrameRateSamples)
            s_frameRates.push_back(rate);
    }
    if (!s_connected && s_quitRequested) {
        ReleaseConsole->Output("Killing debug server\n");
        DebugServer_Close();
    }
}

int Debug_WaitWhilePaused()
{
    DebuggerPaused = true;
    DebugHandles_Reset();
    Profiler.SetSuspended(true);
    for (;;) {
        Pick();
        DebugLastTickTime = Timing_Time();
        const bool running = g_DebuggerServices.pumpWindow();
        // The code is clean here: the break handler took the words out
        // before it paused and puts them back when the game goes on.
        DebugServer_Poll(kPausedWaitMs);
        if (DebugStepState.mode >= 0)
            return 1;
        if (!DebuggerPaused || !running || Server() == nullptr || !s_connected)
            return 0;
    }
}

float Debug_TakeAverageFrameRate()
{
    const float average = s_frameRateCount > 0 ? s_frameRateSum / static_cast<float>(s_frameRateCount) : 0.0f;
    s_frameRateSum = 0.0f;
    s_frameRateCount = 0;
    return average;
}

std::vector<float> Debug_TakeFrameRates()
{
    std::vector<float> rates;
    rates.swap(s_frameRates);
    return rates;
}

void Debug_StartThread()
{
    Profiler.SetSuspended(true);
    DebugStepState.mode = -1;
    if (s_dialogThreadRuns || Server() == nullptr)
        return;
    s_dialogThreadStop.store(false);
    // Priority 1: normal.
    s_dialogThreadRuns = HostThread_Create(ServeDuringDialog, nullptr, 1, &s_dialogThread) == 0;
}

void Debug_StopThread()
{
    Profiler.SetSuspended(false);
    if (!s_dialogThreadRuns)
        return;
    s_dialogThreadStop.store(true);
    HostThread_Join(&s_dialogThread);
    s_dialogThreadRuns = false;
}
