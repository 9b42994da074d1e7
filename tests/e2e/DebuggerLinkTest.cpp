// The debugger link, driven by a loopback client of our own against the real
// program: the token login, status with the profile, pause and run,
// batches, and what a forged or foreign peer gets.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "e2e/DebugClient.h"
#include "e2e/GameRun.h"
#include "host/HostSocket.h"
#include "net/nbSocket.h"
#include "debugger/Breakpoints.h"
#include "ds/DsContainers.h"
#include "ds/DsTables.h"
#include "debugger/DebugServer.h"
#include "vm/BuiltinFunction.h"
#include "vm/Code.h"
#include "vm/ScriptString.h"
#include "vm/ScriptValue.h"
#include "vm/DebugLink.h"
#include "vm/MainLoop.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace debugger_link_test {

namespace {

const char* const kGame = "game name=\"Linked\" width=64 height=64\n"
                          "object o_x\nend\n"
                          "room r width=64 height=64 speed=30\n    instance o_x x=0 y=0\nend\n";
const char* const kToken = "0123456789abcdef0123456789abcdef";

class DebuggerLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("FARVANE_DEBUG_TOKEN", kToken, 1);
        m_run.WriteGame(kGame);
        m_run.Start({"-debugserver", "0"});
        ASSERT_NE(DebugServer, nullptr);
        ASSERT_NE(DebugServer_Port(), 0);
    }
    void TearDown() override { unsetenv("FARVANE_DEBUG_TOKEN"); }

    void LogIn(Client& client, const char* token = kToken) { LogInTo(m_run, client, token); }
    std::vector<uint8_t> Ask(Client& client, const std::vector<uint8_t>& packet)
    {
        client.Send(packet);
        m_run.Frames(1);
        return client.Reply();
    }

    GameRun m_run;
};

TEST_F(DebuggerLinkTest, ALoggedInDebuggerReadsStatusAndProfilePausesAndRuns)
{
    Client client(DebugServer_Port());
    LogIn(client);
    const std::vector<uint8_t> accept = client.Read(NB_ACCEPT_SIZE);
    ASSERT_EQ(accept.size(), static_cast<size_t>(NB_ACCEPT_SIZE));
    EXPECT_TRUE(nbSocket_WordsMatch(accept.data(), NB_ACCEPT_WORDS, 3));
    EXPECT_TRUE(Debug_IsConnected());

    // Status 7 with the profiler switched on: no profiled frame yet.
    std::vector<uint8_t> status = Ask(client, Packet(1, {7, 1}));
    ASSERT_GE(status.size(), 12u);
    EXPECT_EQ(WordAt(status, 0), 0xBE11C0DEu);
    EXPECT_EQ(WordAt(status, 4), status.size());
    EXPECT_EQ(WordAt(status, 8), 1u);
    EXPECT_EQ(WordAt(status, 12), 0u);  // running
    EXPECT_EQ(WordAt(status, 16), 7u);  // the request number
    // frame rate, memory, u64 0, counted "" (u32 1 and a zero byte).
    EXPECT_EQ(WordAt(status, 28), 0u);
    EXPECT_EQ(WordAt(status, 32), 0u);
    EXPECT_EQ(WordAt(status, 36), 1u);
    EXPECT_EQ(status[40], 0);
    ASSERT_EQ(status.size(), 45u);
    EXPECT_EQ(WordAt(status, 41), 0u);  // no profile yet

    // Four profiled frames later the profile holds them and the step.
    m_run.Frames(3);
    status = Ask(client, Packet(1, {8, 1}));
    ASSERT_GE(status.size(), 65u);
    EXPECT_EQ(WordAt(status, 16), 8u);
    EXPECT_EQ(WordAt(status, 41), 4u);
    const uint32_t nodes = WordAt(status, 57);
    ASSERT_GT(nodes, 1u);
    ASSERT_GE(status.size(), 61u + 20u * nodes + 4u);
    bool step = false;
    for (uint32_t i = 0; i < nodes; ++i)
        step = step || WordAt(status, 61 + 20 * i) == 6 * 100000 + 21;
    EXPECT_TRUE(step);
    // The per-frame samples run to the reply's end: the first frame's
    // {frame time, step time, node count} and three words a node.
    const size_t samples = 61 + 20 * nodes;
    EXPECT_EQ(WordAt(status, samples), 1u);
    EXPECT_EQ((status.size() - samples - 4) % 4, 0u);
    EXPECT_GE(status.size() - samples - 4, 4u * (3 + 3 * WordAt(status, samples + 12)));

    // Pause holds the game; run lets it go on.
    client.Send(Packet(3));
    m_run.Frames(1);
    EXPECT_TRUE(DebuggerPaused);
    const int32_t frame = FrameCounter;
    m_run.Frames(3);
    EXPECT_EQ(FrameCounter, frame);
    status = Ask(client, Packet(1, {9, 0}));
    EXPECT_EQ(WordAt(status, 12), 1u);
    client.Send(Packet(4));
    m_run.Frames(3);
    EXPECT_FALSE(DebuggerPaused);
    EXPECT_GT(FrameCounter, frame);
}

TEST_F(DebuggerLinkTest, BatchesAndUnknownCommandsAnswerAsTheProtocolSays)
{
    Client client(DebugServer_Port());
    LogIn(client);
    client.Read(NB_ACCEPT_SIZE);

    // A batch of 0 is the header and a 0.
    std::vector<uint8_t> reply = Ask(client, Packet(19, {0}));
    ASSERT_EQ(reply.size(), 16u);
    EXPECT_EQ(WordAt(reply, 12), 0u);
    // A status and an unknown sub-command: the unknown one adds only its
    // number.
    reply = Ask(client, Packet(19, {2, 1, 5, 0, 99}));
    ASSERT_GE(reply.size(), 24u);
    EXPECT_EQ(WordAt(reply, 12), 2u);
    EXPECT_EQ(WordAt(reply, 16), 1u);
    EXPECT_EQ(WordAt(reply, 24), 5u);
    EXPECT_EQ(WordAt(reply, reply.size() - 4), 99u);
    // A batch that claims more sub-commands than it holds stops at its end.
    reply = Ask(client, Packet(19, {1000000, 1, 6, 0}));
    EXPECT_EQ(WordAt(reply, 12), 1000000u);
    EXPECT_EQ(WordAt(reply, 16), 1u);
    EXPECT_EQ(WordAt(reply, 24), 6u);

    // Commands 5 and 22 send nothing.
    client.Send(Packet(5));
    client.Send(Packet(22));
    m_run.Frames(1);
    std::string missing;
    EXPECT_TRUE(InOrder(m_run.Output(),
                        {"Debug_ReadCommand: unknown command 99", "ProcessDebugPacket called with unknown command 5",
                         "ProcessDebugPacket called with unknown command 22"},
                        &missing))
        << missing;
    reply = Ask(client, Packet(1, {3, 0}));
    EXPECT_EQ(WordAt(reply, 16), 3u);  // the next reply is the status's
}

TEST_F(DebuggerLinkTest, AWrongTokenOrForgedFramingEndsTheConnection)
{
    {
        Client stranger(DebugServer_Port());
        LogIn(stranger, "00000000000000000000000000000000");
        EXPECT_TRUE(stranger.Closed());
        EXPECT_FALSE(Debug_IsConnected());
    }
    std::string missing;
    EXPECT_TRUE(InOrder(m_run.Output(), {"ERROR: login failed"}, &missing));

    struct Case {
        const char* name;
        std::vector<uint8_t> packet;
    };
    std::vector<uint8_t> huge = Packet(1);
    huge[8] = 0xFF;
    huge[9] = 0xFF;
    huge[10] = 0xFF;
    huge[11] = 0x7F;
    std::vector<uint8_t> shorter = Packet(1);
    shorter[8] = 8;
    std::vector<uint8_t> foreign = Packet(1);
    foreign[0] = 0;
    const Case cases[] = {
        {"length past the cap", huge}, {"length below the header", shorter}, {"not a debugger packet", foreign}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Client client(DebugServer_Port());
        LogIn(client);
        ASSERT_EQ(client.Read(NB_ACCEPT_SIZE).size(), static_cast<size_t>(NB_ACCEPT_SIZE));
        EXPECT_TRUE(Debug_IsConnected());
        client.Send(c.packet);
        m_run.Frames(1);
        EXPECT_TRUE(client.Closed());
        EXPECT_FALSE(Debug_IsConnected());
    }
}

TEST_F(DebuggerLinkTest, WhileAModalDialogBlocksTheGameAThreadServesTheLink)
{
    Client client(DebugServer_Port());
    LogIn(client);
    client.Read(NB_ACCEPT_SIZE);
    // No frame runs meanwhile, as when the main thread waits in a dialog.
    Debug_StartThread();
    client.Send(Packet(1, {5, 0}));
    const std::vector<uint8_t> status = client.Reply();
    Debug_StopThread();
    EXPECT_EQ(WordAt(status, 8), 1u);
    EXPECT_EQ(WordAt(status, 16), 5u);
    // The main thread serves the link again afterwards.
    EXPECT_EQ(WordAt(Ask(client, Packet(1, {6, 0})), 16), 6u);
}

TEST_F(DebuggerLinkTest, QuitClosesTheLinkOnceTheDebuggerHasLeft)
{
    {
        Client client(DebugServer_Port());
        LogIn(client);
        client.Read(NB_ACCEPT_SIZE);
        client.Send(Packet(20));
        m_run.Frames(1);
        EXPECT_NE(DebugServer, nullptr);
    }
    m_run.Frames(2);
    EXPECT_EQ(DebugServer, nullptr);
    std::string missing;
    EXPECT_TRUE(InOrder(m_run.Output(), {"Got Debugger quit command", "Debugger disconnected", "Killing debug server"},
                        &missing))
        << missing;
}

TEST(DebuggerLinkOpenTest, TheLinkIsClosedUnlessAskedAndPrintsAFreshTokenWhenOpened)
{
    unsetenv("FARVANE_DEBUG_TOKEN");
    {
        GameRun run;
        run.WriteGame(kGame);
        run.Start();
        EXPECT_EQ(DebugServer, nullptr);
        run.Finish();
    }
    GameRun run;
    run.WriteGame(kGame);
    run.Start({"-debugserver", "0"});
    ASSERT_NE(DebugServer, nullptr);
    const std::string token = DebugServer_Token();
    EXPECT_EQ(token.size(), static_cast<size_t>(DEBUG_TOKEN_LENGTH));
    EXPECT_NE(token, kToken);
    const std::string line = "Debugger link on 127.0.0.1:" + std::to_string(DebugServer_Port()) + ", token " + token;
    EXPECT_NE(run.Output().find(line), std::string::npos);
    Client client(DebugServer_Port());
    LogInTo(run, client, token.c_str());
    EXPECT_EQ(client.Read(NB_ACCEPT_SIZE).size(), static_cast<size_t>(NB_ACCEPT_SIZE));
    EXPECT_TRUE(Debug_IsConnected());
}

std::atomic<int> s_stepCalls{0};

void F_NoteStep(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    result->kind = KIND_UNDEFINED;
    ++s_stepCalls;
}

// The step event's code: the call at offset 0 (an 8-byte instruction), then
// popz at 8 and exit at 12.
const char* const kSteppedGame = "game name=\"Stepped\" width=64 height=64\ncode\n.entry ev_step\n"
                                 "    call.i note_step 0\n    popz.v\n    exit.i\nend\n"
                                 "object o_x\n    event step 0 code=ev_step\nend\n"
                                 "room r width=64 height=64 speed=30\n    instance o_x x=0 y=0\nend\n";

CCode* FindCode(const char* name)
{
    for (CCode* code = CodeList; code != nullptr; code = code->next) {
        if (code->name != nullptr && strcmp(code->name, name) == 0)
            return code;
    }
    return nullptr;
}

// Command 9 with (set, code index, offset) triples.
std::vector<uint8_t> SetBreakpoints(const std::vector<std::vector<uint32_t>>& entries)
{
    std::vector<uint32_t> words = {static_cast<uint32_t>(entries.size())};
    for (const std::vector<uint32_t>& entry : entries) {
        words.push_back(entry[2]);
        words.push_back(entry[1]);
        words.push_back(entry[0]);
    }
    return Packet(9, words);
}

TEST_F(DebuggerLinkTest, ADebuggerReadsAListAndWritesItsEntriesWithinBounds)
{
    const int32_t id = DsList_Create();
    CDS_List* list = DsLists.Get(id);
    ASSERT_NE(list, nullptr);
    ScriptValue value;
    value.kind = KIND_NUMBER;
    value.flags = 0;
    for (double number : {1.5, 2.5}) {
        value.real = number;
        list->Add(&value);
    }
    Client client(DebugServer_Port());
    LogIn(client);
    client.Read(NB_ACCEPT_SIZE);

    std::vector<uint8_t> reply = Ask(client, Packet(13, {2, 0, static_cast<uint32_t>(id), 0, 0, 12345, 0}));
    ASSERT_GE(reply.size(), 16u + 12u + 8u + 2u * 12u + 16u);
    EXPECT_EQ(WordAt(reply, 12), 2u);
    EXPECT_EQ(WordAt(reply, 28), 2u);  // the size
    EXPECT_EQ(WordAt(reply, 32), 2u);  // values sent
    EXPECT_EQ(WordAt(reply, 36), 0u);  // a number
    double first = 0;
    memcpy(&first, reply.data() + 40, 8);
    EXPECT_EQ(first, 1.5);
    EXPECT_EQ(WordAt(reply, reply.size() - 4), 0xFFFFFFFFu);  // no list 12345

    // A string into entry 1, a number into entry 0.
    std::vector<uint32_t> text = {0, static_cast<uint32_t>(id), 1, 0, 1, 3};
    std::vector<uint8_t> packet = Packet(17, text);
    packet.insert(packet.end(), {'h', 'i', 0});
    packet[8] = static_cast<uint8_t>(packet.size());
    reply = Ask(client, packet);
    EXPECT_EQ(WordAt(reply, 12), 1u);
    double seven = 7.0;
    uint32_t halves[2];
    memcpy(halves, &seven, 8);
    reply = Ask(client, Packet(17, {0, static_cast<uint32_t>(id), 0, 0, 0, halves[0], halves[1]}));
    EXPECT_EQ(WordAt(reply, 12), 1u);
    ASSERT_EQ(list->GetItem(1)->Kind(), static_cast<uint32_t>(KIND_STRING));
    EXPECT_STREQ(list->GetItem(1)->str->Text(), "hi");
    EXPECT_EQ(list->GetItem(0)->real, 7.0);

    // Out of range, no such list, another type, a text longer than the
    // packet: nothing is written.
    struct Case {
        const char* name;
        std::vector<uint32_t> words;
    };
    const Case cases[] = {
        {"index past the end", {0, static_cast<uint32_t>(id), 2, 0, 0, 0, 0}},
        {"negative index", {0, static_cast<uint32_t>(id), 0xFFFFFFFFu, 0, 0, 0, 0}},
        {"no such list", {0, 777, 0, 0, 0, 0, 0}},
        {"a map id", {1, static_cast<uint32_t>(id), 0, 0, 0, 0, 0}},
        {"text past the packet", {0, static_cast<uint32_t>(id), 0, 0, 1, 1000000}},
        {"cut short", {0, static_cast<uint32_t>(id), 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reply = Ask(client, Packet(17, c.words));
        EXPECT_EQ(WordAt(reply, 12), 0u);
    }
    EXPECT_EQ(list->Size(), 2);
    EXPECT_EQ(list->GetItem(0)->real, 7.0);
}

TEST(DebuggerBreakpointTest, ABreakpointPausesBeforeItsInstructionAndForgedOnesAreRefused)
{
    setenv("FARVANE_DEBUG_TOKEN", kToken, 1);
    BuiltinFunction_Register("note_step", F_NoteStep, 0, 0);
    s_stepCalls = 0;
    GameRun run;
    run.WriteGame(kSteppedGame);
    run.Start({"-debugserver", "0"});
    ASSERT_NE(DebugServer, nullptr);
    CCode* code = FindCode("ev_step");
    ASSERT_NE(code, nullptr);
    ASSERT_NE(code->buffer, nullptr);
    const uint32_t index = static_cast<uint32_t>(code->index);
    const std::vector<uint8_t> clean(code->buffer->code, code->buffer->code + code->buffer->length);

    Client client(DebugServer_Port());
    LogInTo(run, client, kToken);
    ASSERT_EQ(client.Read(NB_ACCEPT_SIZE).size(), static_cast<size_t>(NB_ACCEPT_SIZE));

    // Inside an operand, past the end, an unknown entry, a negative offset:
    // none is set and the code is untouched.
    client.Send(SetBreakpoints(
        {{1, index, 4}, {1, index, 16}, {1, index, 1000}, {1, 999999, 0}, {1, index, 0xFFFFFFFCu}, {1, index, 2}}));
    const int calls = s_stepCalls;
    run.Frames(2);
    EXPECT_EQ(Breakpoint_Count(), 0);
    EXPECT_EQ(std::vector<uint8_t>(code->buffer->code, code->buffer->code + code->buffer->length), clean);
    EXPECT_GT(s_stepCalls, calls);

    // At the call: the game stops before it; status says paused; the
    // breakpoint is cleared while paused, and run lets the call happen.
    client.Send(SetBreakpoints({{1, index, 0}}));
    run.Frames(1);
    ASSERT_EQ(Breakpoint_Count(), 1);
    std::atomic<int> callsAtPause{-1};
    std::atomic<bool> sawPause{false};
    std::thread debugger([&] {
        client.Send(Packet(1, {1, 0}));
        const std::vector<uint8_t> status = client.Reply();
        sawPause = WordAt(status, 12) == 1;
        callsAtPause = s_stepCalls.load();
        client.Send(SetBreakpoints({{0, index, 0}}));
        client.Send(Packet(4));
    });
    const int before = s_stepCalls;
    run.Frames(1);
    debugger.join();
    EXPECT_TRUE(sawPause);
    EXPECT_EQ(callsAtPause, before);
    EXPECT_EQ(s_stepCalls, before + 1);
    EXPECT_FALSE(DebuggerPaused);

    // Cleared: the code is clean again and frames run on.
    EXPECT_EQ(Breakpoint_Count(), 0);
    EXPECT_EQ(std::vector<uint8_t>(code->buffer->code, code->buffer->code + code->buffer->length), clean);
    const int after = s_stepCalls;
    run.Frames(2);
    EXPECT_EQ(s_stepCalls, after + 2);
    run.Finish();
    unsetenv("FARVANE_DEBUG_TOKEN");
}

}  // namespace

}  // namespace debugger_link_test
