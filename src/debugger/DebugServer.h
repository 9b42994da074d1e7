// The debugger link's server: a remote debugger attaches over TCP, logs in
// and sends request packets (debugger/DebugPackets.cpp) while the game runs
// or is held paused.
//
// The link stays closed unless the user opens it ("-debugserver PORT"; port
// 0 takes a free one). It listens on 127.0.0.1 only, serves one debugger at
// a time, and a debugger gets in only with the session's token after the
// login words: the token comes from FARVANE_DEBUG_TOKEN when that is set,
// else it is made from the system's random source; either way it is printed
// with the port when the link opens, for the user to hand to the debugger.
// The debugger can read and write the game's memory, so nothing else on
// the machine may use it.
//
// Login: after the server's greeting, the client sends the 16-byte login
// block of the network layer followed by the token's bytes; the server
// accepts with the 12-byte block. Packets: {u32 0xBE11C0DE, u32 44, u32
// total length, u32 command, arguments}; one longer than
// DEBUG_MAX_PACKET or shorter than its header ends the connection.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t DEBUG_MAX_PACKET = 1u << 20;
constexpr int DEBUG_TOKEN_LENGTH = 32;

// Opens the link; false after a message when it cannot. The interpreter
// reaches the debugger through vm/DebugLink.h's routines, which start-up
// installs: TickDebugger, Debug_WaitWhilePaused, the breakpoints' code
// writers, Debug_HoldAtError and Debug_BreakHolds.
bool DebugServer_Open(int port);
// Closes the link and drops the debugger (at shutdown, or on its quit).
void DebugServer_Close();
// The port listened on, and the session's token ("" while closed).
int DebugServer_Port();
const char* DebugServer_Token();

// Serves the link once: accepts, logs in, reads and answers packets, drops
// a debugger that left. Waits up to timeoutMs for something to arrive.
void DebugServer_Poll(int timeoutMs);
// The same with the break words taken out of the code meanwhile.
void DebugServer_PollClean(int timeoutMs);
// Sends a reply to the connected debugger.
void DebugServer_Send(const void* bytes, size_t count);

// Takes the break words out and empties the table (a debugger left).
void Debug_ClearBreakpoints();
bool Debug_IsConnected();
void Debug_SetConnected(bool on);
// Holds or lets the game run: the profiler is held with it, a step target
// is cleared, and the window comes to the front when the game runs again.
void Debug_SetPaused(bool on);
// Asked by the debugger's quit command: the link closes after it leaves.
void Debug_RequestQuit();

// A run-time error while a debugger is connected: the game waits at it
// until the debugger lets it go on (true); false at once without one.
bool Debug_HoldAtError(const char* text);

// The main thread's debugger work, once a main-loop pass.
void TickDebugger();
// The paused loop of a break or of the error box: serves the link until the
// debugger lets the game run (0), asks for a step (1) or the window closes
// (0). It sleeps in the socket wait, not in a spin.
int Debug_WaitWhilePaused();

// Around a modal dialog while a debugger is connected: a thread serves
// the link while the main thread waits in the dialog (the profiler held
// meanwhile), and is joined when the dialog closes.
void Debug_StartThread();
void Debug_StopThread();

// The id of the instance picked with the mouse while paused, -1 for none.
int32_t Debug_PickedInstance();

// The real frame rates the ticks sampled since the last status (their
// average, and the count; both then start afresh).
float Debug_TakeAverageFrameRate();
std::vector<float> Debug_TakeFrameRates();
