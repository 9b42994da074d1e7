// The debugger link's requests (see DebugPackets.h).
#include "debugger/DebugPackets.h"

#include <malloc.h>

#include <vector>

#include "debugger/Breakpoints.h"
#include "console/Console.h"
#include "console/DebugMessages.h"
#include "debugger/DebugPacket.h"
#include "vm/Profiler.h"
#include "instance/CommandGame.h"
#include "debugger/DebugData.h"
#include "debugger/DebugServer.h"
#include "debugger/DebugStructure.h"
#include "debugger/DebugVariables.h"
#include "debugger/DebugWatch.h"
#include "debugger/DebuggerServices.h"
#include "vm/MainLoop.h"

namespace {

constexpr uint32_t kReplyTag = 0xBE11C0DE;
// A batch names at most one sub-command per word of the packet after its
// count.
constexpr size_t kHeaderSize = 16;

// The length goes out as 0 because it is unknown until the payload is written; SendReply fills it
// in, so each reply begun here must end there.
void BeginReply(DebugPacketWriter& reply, uint32_t command)
{
    reply.U32(kReplyTag);
    reply.U32(0);
    reply.U32(command);
}

void SendReply(DebugPacketWriter& reply)
{
    // Offset 4 is the length word, just behind the tag. The length counts the 12 header bytes too:
    // a reply holding one s32 says 16.
    reply.PatchU32(4, static_cast<uint32_t>(reply.Size()));
    DebugServer_Send(reply.Data(), reply.Size());
}

// The profile gathered since the last status, then a fresh tree; only a
// count of 0 while a frame is open or none ended.
void WriteProfile(DebugPacketWriter& out)
{
    // Leaving here skips the reset at the end, so what has been gathered so far waits for a later
    // status.
    if (Profiler.FrameOpen() || Profiler.FrameCount() == 0) {
        out.S32(0);
        return;
    }
    out.S32(Profiler.FrameCount());
    out.F32(static_cast<float>(Profiler.TotalFrameTime()) / 1000.0f);
    out.F32(static_cast<float>(Profiler.TotalStepTime()) / 1000.0f);
    out.F32(static_cast<float>(Profiler.TotalWallTime()) / 1000.0f);
    const int32_t count = static_cast<int32_t>(Profiler.Nodes().size());
    out.S32(count);
    // A single node is announced by its count but not sent, so node records follow only a count of
    // 2 or more.
    if (count > 1) {
        for (const CProfiler::Node& node : Profiler.Nodes()) {
            // The top four bits of the key become a multiple of 100000 and the low 28 are added:
            // 0x20000005 goes as 200005.
            out.U32((node.key >> 28) * 100000u + (node.key & 0x0FFFFFFFu));
            out.U32(static_cast<uint32_t>(node.calls));
            out.U32(static_cast<uint32_t>(node.totalTime));
            out.S32(node.firstChild);
            out.S32(node.nextSibling);
        }
    }
    if (Profiler.SampleMode()) {
        out.U32(1);
        out.Bytes(Profiler.Samples().data(), Profiler.Samples().size() * sizeof(uint32_t));
        Profiler.ClearSamples();
    } else {
        out.U32(0);
    }
    Profiler.Reset();
}

// Sub-command 1: the game's state, then the profile gathered since the last
// status, after the profiler and the frame pacing are set as asked.
void ReadStatus(DebugPacketWriter& reply, DebugPacketReader& request)
{
    const uint32_t number = request.U32();
    const int32_t flags = request.S32();
    reply.U32(DebuggerPaused ? 1 : 0);
    reply.U32(number);
    if (g_IsVersion2Runtime) {
        const std::vector<float> rates = Debug_TakeFrameRates();
        // Called only to zero the running sum and count, which would otherwise go on growing
        // across statuses; the other branch likewise drops the rate list.
        Debug_TakeAverageFrameRate();
        reply.U32(static_cast<uint32_t>(rates.size()));
        for (float rate : rates)
            reply.F32(rate);
        reply.S32(FramesPerSecond);
    } else {
        Debug_TakeFrameRates();
        // The cast cuts off the fraction: an average of 59.9 is sent as 59.
        reply.S32(static_cast<int32_t>(Debug_TakeAverageFrameRate()));
    }
    const struct mallinfo2 heap = mallinfo2();
    reply.U32(static_cast<uint32_t>(heap.uordblks));
    reply.U64(0);
    if (g_IsVersion2Runtime) {
        bool lost = false;
        const std::vector<DebugMessage> messages = Debug_TakeMessages(&lost);
        reply.U16(static_cast<uint16_t>(messages.size()));
        for (const DebugMessage& message : messages) {
            reply.U16(static_cast<uint16_t>(message.kind));
            // The length includes the zero byte that String adds, so "hi" is sent with 3.
            reply.U32(static_cast<uint32_t>(message.text.size() + 1));
            reply.String(message.text.c_str());
        }
    }
    // The console mirror is never filled.
    reply.CountedString("");
    // A request cut short reads its flags as 0, which would turn the profiler off and pacing on,
    // so neither is touched. The reply written so far is still sent.
    if (request.Failed())
        return;
    // Bit 0 turns the profiler on and bit 1 turns frame pacing off: flags of 3 profile the game
    // unpaced, 0 does neither.
    Profiler.SetEnabled((flags & 1) != 0);
    g_DebuggerServices.setFramePacing((flags & 2) == 0);
    WriteProfile(reply);
}

void HandleReadRequest(uint32_t command, const uint8_t* packet, size_t size)
{
    DebugPacketReader request(packet, size);
    // The header's 16 bytes include the command word, so the reader now stands at the first word
    // of the payload.
    request.Skip(kHeaderSize);
    DebugPacketWriter reply;
    BeginReply(reply, command);
    if (command == 19) {
        // A negative count is echoed like any other but runs no sub-command.
        const int32_t count = request.S32();
        reply.U32(static_cast<uint32_t>(count));
        // Each sub-command takes at least its own word.
        for (int32_t i = 0; i < count && request.Remaining() >= 4; ++i) {
            const int32_t sub = request.S32();
            reply.U32(static_cast<uint32_t>(sub));
            Debug_ReadCommand(sub, reply, request);
            // Once a read has failed the rest of the batch cannot be located, so it is given up;
            // the answers already written still go out.
            if (request.Failed())
                break;
        }
    } else {
        Debug_ReadCommand(static_cast<int32_t>(command), reply, request);
    }
    SendReply(reply);
}

void Restart()
{
    // Clearing the pause is what lets Debug_WaitWhilePaused return. A game already running is left
    // alone, since Debug_SetPaused(false) would also reset the handles and raise the window.
    Breakpoints_Suspend();
    Command_GameRestart();
    if (DebuggerPaused)
        Debug_SetPaused(false);
}

}  // namespace

// In a batch all sub-commands share one reader, so each handler must consume exactly its own
// arguments: the next sub-command is read from wherever it stops.
void Debug_ReadCommand(int32_t command, DebugPacketWriter& reply, DebugPacketReader& request)
{
    switch (command) {
    case 1:
        ReadStatus(reply, request);
        break;
    case 7:
        Debug_ReadInstanceBuiltins(reply, request);
        break;
    case 8:
        Debug_ReadObjectProperties(reply, request);
        break;
    case 10:
        Debug_ReadWatches(reply, request);
        break;
    case 11:
        Debug_ReadVariables(reply, request);
        break;
    case 12:
        Debug_ReadValue(reply, request);
        break;
    case 13:
        Debug_ReadDataStructure(reply, request);
        break;
    case 15:
        reply.S32(Debug_PickedInstance());
        break;
    case 16:
        Debug_ReadBuffer(reply, request);
        break;
    case 17:
        Debug_WriteDataStructure(reply, request);
        break;
    case 18:
        Debug_ReadSurface(reply, request);
        break;
    default:
        DebugConsole->Output("Debug_ReadCommand: unknown command %d\n", command);
        break;
    }
}

void ProcessDebugPacket(const uint8_t* packet, size_t size)
{
    DebugPacketReader header(packet, size);
    // Skips the tag, header size and length that ProcessPackets has checked. After the command
    // word this reader stands at the payload, which steps and breakpoints read on from; read
    // requests start again with their own reader.
    header.Skip(12);
    const uint32_t command = header.U32();
    switch (command) {
    case 1:
    case 7:
    case 8:
    case 10:
    case 11:
    case 12:
    case 13:
    case 16:
    case 17:
    case 18:
    case 19:
        HandleReadRequest(command, packet, size);
        break;
    case 2:
    case 21: {
        DebugPacketWriter reply;
        if (command == 2)
            Debug_SendGameStructure(reply);
        else
            Debug_SendNBDebug(reply);
        // These two replies are sent just as their functions leave them, without BeginReply or a
        // length patched here.
        DebugServer_Send(reply.Data(), reply.Size());
        break;
    }
    case 3:
        Debug_SetPaused(true);
        break;
    case 4:
        Debug_SetPaused(false);
        break;
    case 6:
        if (Debug_Step(header.U32())) {
            // The pause is cleared directly because Debug_SetPaused(false) would also wipe the
            // line and code in DebugStepState. If Debug_Step returns false, the game stays paused.
            DebuggerPaused = false;
            Profiler.SetSuspended(false);
        }
        break;
    case 9:
        Debug_SetBreakpoints(header);
        break;
    case 14:
        Restart();
        break;
    case 15: {
        DebugPacketWriter reply;
        BeginReply(reply, command);
        reply.S32(Debug_PickedInstance());
        SendReply(reply);
        break;
    }
    case 20:
        // This only sets a flag: TickDebugger closes the server at a later check, once the
        // debugger has disconnected.
        Debug_RequestQuit();
        break;
    default:
        // An unknown command gets no reply, and the link stays open for the next packet.
        ReleaseConsole->Output("ProcessDebugPacket called with unknown command %d\n", static_cast<int32_t>(command));
        break;
    }
}
