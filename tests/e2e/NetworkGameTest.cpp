// Networking in a game made with the datafile command: the test makes
// sockets and servers through the network built-ins, plays the other end
// itself over loopback, and the game's networking event (other 68) records
// what async_load held, frame by frame through the real step.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "buffer/Buffer.h"
#include "buffer/BufferTable.h"
#include "ds/BuiltinCallSupport.h"
#include "ds/DsContainers.h"
#include "ds/DsTables.h"
#include "e2e/GameRun.h"
#include "instance/InstanceVariables.h"
#include "net/LoopbackHttpServer.h"
#include "net/Network.h"
#include "net/nbSocket.h"
#include "vm/BuiltinFunction.h"
#include "vm/ValueConvert.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace network_game_test {

namespace {

using ::testing::HasSubstr;
using Event = std::map<std::string, std::string>;

// Filled by the recorder while frames run and read by the tests between them. It outlives a single
// game, so SetUp empties it before each test.
std::vector<Event> s_events;
// When set, the recorder destroys the socket that a data event names.
bool s_destroyInEvent = false;

// The networking event's map as text, with the data's bytes as "bytes".
void F_RecordNetwork(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    // Every value becomes text, so the tests compare strings only: a number goes through
    // ValueToInt32 first, which makes a type of 3 the text "3".
    Event event;
    {
        // The lock covers the walk over the map and no more; it is released before the buffer is
        // read and before a socket may be destroyed below.
        DsMutexGuard lock;
        const CDS_Map* map = DsMap_GetById(AsyncLoadMap);
        // With no map there are no nodes to walk, and the event is still recorded, with next to
        // nothing in it.
        for (const CDS_MapNode* node = map != nullptr ? map->FirstNode() : nullptr; node != nullptr;
             node = map->NextNode(node)) {
            const char* key = GetArgString(&node->entry.key, 0);
            event[key] = node->entry.value.Kind() == KIND_STRING ? GetArgString(&node->entry.value, 0)
                                                                 : std::to_string(ValueToInt32(&node->entry.value));
        }
    }
    // Only data events carry a buffer. Looking the type up with [] also adds an empty "type" when
    // the map had none, and EventsOfType relies on that key being there, since at() throws without
    // it.
    if (event["type"] == "3") {
        const Buffer_Standard* buffer = Buffer_Get(std::stoi(event["buffer"]));
        // Built from pointer and size, so zero bytes inside the data are kept, and the copy can
        // still be compared once the event is over.
        if (buffer != nullptr)
            event["bytes"] = std::string(reinterpret_cast<const char*>(buffer->Data()), buffer->Size());
        // This runs inside the networking event itself, so the socket is destroyed while the
        // update that delivered its data is still under way.
        if (s_destroyInEvent)
            Network_DestroySocket(std::stoi(event["id"]));
    }
    // Appended in the order the events fire, so an index into the list is also an order of
    // arrival.
    s_events.push_back(event);
    result->kind = KIND_UNDEFINED;
}

// The one instance does nothing but hand each networking event to record_network. That name is not
// a normal built-in, so SetUp registers it before the game is written and started.
const char* const kGame = R"(game name="Net" width=64 height=48
code
.entry o_net_networking
    call.i record_network 0
    popz.v
    exit.i
end
object o_net
    event other 68 code=o_net_networking
end
room rm_main width=64 height=48 speed=30
    instance o_net x=0 y=0
end
)";

// The test's own end of a TCP connection.
class TestClient {
public:
    explicit TestClient(int port)
    {
        // The connect needs no frame of the game: the system completes a loopback connection as
        // soon as the port is listening, before the server has accepted it. The result is kept in
        // connected for the test to check.
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        connected = connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~TestClient() { close(m_socket); }
    // The game may already have closed its end. MSG_NOSIGNAL turns that into a failed send instead
    // of a SIGPIPE that would end the whole test program.
    void Send(const std::string& bytes) { send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // What arrives while the game runs frames, until count bytes or the
    // stream ends.
    std::string Receive(GameRun& run, size_t count)
    {
        // Waits up to 1 ms for bytes and runs one frame whenever none came, so the game gets its
        // turns to accept and answer. After 2000 rounds it gives up and returns what it has, so
        // callers compare the content or the size.
        std::string got;
        for (int i = 0; i < 2000 && got.size() < count; ++i) {
            pollfd entry{m_socket, POLLIN, 0};
            if (poll(&entry, 1, 1) > 0) {
                char chunk[256];
                // Never asks for more than is still missing, so later bytes stay in the socket for
                // the next call: a test can read the 18-byte greeting and then the 12-byte login
                // answer.
                const ssize_t n = recv(m_socket, chunk, std::min(sizeof chunk, count - got.size()), 0);
                if (n <= 0)
                    break;
                got.append(chunk, static_cast<size_t>(n));
            } else {
                run.Frames(1);
            }
        }
        return got;
    }
    // True when the game closed the connection.
    bool Closed(GameRun& run)
    {
        // A byte that is still waiting counts as "not closed", so a test must first read whatever
        // the game sent. Running out of rounds also gives false.
        for (int i = 0; i < 2000; ++i) {
            pollfd entry{m_socket, POLLIN, 0};
            if (poll(&entry, 1, 1) > 0) {
                char byte;
                // 0 is an orderly end of the stream and a negative result an error such as a
                // reset; both mean the game let the connection go.
                return recv(m_socket, &byte, 1, 0) <= 0;
            }
            run.Frames(1);
        }
        return false;
    }
    bool connected = false;

private:
    int m_socket = -1;
};

// Puts the 12-byte header of three words in front of the payload: tag, header size, payload
// length. "hello" becomes 12 + 5 = 17 bytes, with its length in bytes 8 to 11.
std::string Framed(const std::string& payload)
{
    std::string bytes(12, '\0');
    const uint32_t words[3] = {NB_PACKET_TAG, NB_HEADER_SIZE, static_cast<uint32_t>(payload.size())};
    memcpy(bytes.data(), words, 12);
    return bytes + payload;
}

// Four words, the last one zero. The bad block differs from the good one by a single bit in the
// second word, so the first word alone is not enough to tell them apart.
std::string LoginBlock(bool good)
{
    std::string bytes(16, '\0');
    uint32_t words[4] = {NB_LOGIN_WORDS[0], NB_LOGIN_WORDS[1], NB_LOGIN_WORDS[2], 0};
    if (!good)
        words[1] ^= 1;
    memcpy(bytes.data(), words, 16);
    return bytes;
}

class NetworkGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These two belong to the file and not to the fixture, so a value left by one test would
        // otherwise reach the next.
        s_events.clear();
        s_destroyInEvent = false;
        BuiltinFunction_Register("record_network", F_RecordNetwork, 0, 0);
        run.WriteGame(kGame);
        run.Start();
    }
    void TearDown() override { run.Finish(); }

    // Ids, byte counts and the -1 of a failure all come back as reals, and are narrowed here so
    // that they compare with plain integers.
    int32_t Call(const char* name, const std::vector<Value>& arguments)
    {
        return static_cast<int32_t>(CallBuiltin(name, arguments).Real());
    }
    // Runs frames (with a little real time for loopback) until done(); false
    // after both 3000 frames and two minutes, which a loaded machine's
    // threads reach only when they never run.
    bool FramesUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        for (int i = 0; i < 3000 || std::chrono::steady_clock::now() < deadline; ++i) {
            if (done())
                return true;
            run.Frames(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // The last frame ran after the last check, so its effect is looked at once more.
        return done();
    }
    // The types as these tests meet them: "1" a client has joined a server, "2" a connection has
    // ended, "3" data has arrived, "4" the result of a non-blocking connect. The result holds
    // copies, oldest first.
    std::vector<Event> EventsOfType(const char* type) const
    {
        std::vector<Event> found;
        for (const Event& event : s_events) {
            if (event.at("type") == type)
                found.push_back(event);
        }
        return found;
    }

    GameRun run;
};

TEST_F(NetworkGame, BlockingAndNonBlockingClientsCompleteTheHandshakeWithAServer)
{
    const int port = ClosedLoopbackPort(SOCK_STREAM);
    const int32_t server = Call("network_create_server", {0, port, 4});
    ASSERT_GE(server, 0);
    // Blocking: the connect polls the server while it waits.
    const int32_t blocking = Call("network_create_socket", {0});
    EXPECT_EQ(Call("network_connect", {blocking, "127.0.0.1", port}), 0);
    // No frame has run since the connect, so the server's event has to be recorded within that
    // call.
    ASSERT_EQ(EventsOfType("1").size(), 1u);
    EXPECT_EQ(EventsOfType("1")[0].at("id"), std::to_string(server));
    EXPECT_EQ(EventsOfType("1")[0].at("ip"), "127.0.0.1");
    // Non-blocking: the handshake runs over frames, then a connect result.
    Call("network_set_config", {1, 1});
    const int32_t polled = Call("network_create_socket", {0});
    // Here 0 only says that the attempt has begun; whether it succeeded comes later, in the event
    // of type "4".
    EXPECT_EQ(Call("network_connect", {polled, "localhost", port}), 0);
    ASSERT_TRUE(FramesUntil([this] { return !EventsOfType("4").empty(); }));
    EXPECT_EQ(EventsOfType("4")[0].at("succeeded"), "1");
    EXPECT_EQ(EventsOfType("4")[0].at("socket"), std::to_string(polled));
    // One for each client: the blocking one and the polled one.
    EXPECT_EQ(EventsOfType("1").size(), 2u);
    Call("network_set_config", {1, 0});
    // A framed message from the client reaches the server's client slot.
    const int32_t buffer = Buffer_Create(5, BUFFER_FIXED, 1);
    memcpy(Buffer_Get(buffer)->Data(), "hello", 5);
    // The result counts the header too: 12 + 5 bytes.
    EXPECT_EQ(Call("network_send_packet", {blocking, buffer, 5}), 17);
    ASSERT_TRUE(FramesUntil([this] { return !EventsOfType("3").empty(); }));
    EXPECT_EQ(EventsOfType("3")[0].at("bytes"), "hello");
    // Both ends live in this one process, each with its own slot. The data event names the
    // server's slot for the client, which the join event gave as "socket", and not the slot the
    // client sends from.
    EXPECT_EQ(EventsOfType("3")[0].at("id"), EventsOfType("1")[0].at("socket"));
    // The map exists for the events only; between frames the id is back at -1.
    EXPECT_EQ(AsyncLoadMap, -1);
}

TEST_F(NetworkGame, FramedMessagesAreSplitAndJoinedAsTheyWereSent)
{
    const int port = ClosedLoopbackPort(SOCK_STREAM);
    // A raw server skips the greeting and the login, so a bare connection is enough for the join
    // event. Messages with a header are still taken apart.
    ASSERT_GE(Call("network_create_server_raw", {0, port, 4}), 0);
    TestClient client(port);
    ASSERT_TRUE(client.connected);
    ASSERT_TRUE(FramesUntil([this] { return !EventsOfType("1").empty(); }));
    // Sent in one call, so the game may read all 15 + 16 = 31 bytes at once and has to find the
    // border between the messages itself.
    client.Send(Framed("one") + Framed("two!"));
    ASSERT_TRUE(FramesUntil([this] { return EventsOfType("3").size() == 2; }));
    EXPECT_EQ(EventsOfType("3")[0].at("bytes"), "one");
    EXPECT_EQ(EventsOfType("3")[1].at("bytes"), "two!");
    // 12 + 14 = 26 bytes, sent as the bare header, then "split", then the last 9 bytes. The frames
    // between the sends let the game read each piece by itself.
    const std::string split = Framed("split in three");
    client.Send(split.substr(0, 12));
    run.Frames(3);
    client.Send(split.substr(12, 5));
    run.Frames(3);
    EXPECT_EQ(EventsOfType("3").size(), 2u) << "nothing until the message is whole";
    client.Send(split.substr(17));
    ASSERT_TRUE(FramesUntil([this] { return EventsOfType("3").size() == 3; }));
    EXPECT_EQ(EventsOfType("3")[2].at("bytes"), "split in three");
    // The size is that of the payload, without the 12 bytes of header.
    EXPECT_EQ(EventsOfType("3")[2].at("size"), "14");
}

TEST_F(NetworkGame, AClientBeyondTheMaximumIsRefusedAndAWrongOrShortLoginDropsSilently)
{
    const int port = ClosedLoopbackPort(SOCK_STREAM);
    const int32_t server = Call("network_create_server", {0, port, 2});
    TestClient first(port);
    TestClient second(port);
    // Neither client has logged in yet, but both already count towards the maximum of 2, which is
    // why the third is turned away.
    EXPECT_EQ(first.Receive(run, 18), std::string(NB_GREETING, 18));
    EXPECT_EQ(second.Receive(run, 18), std::string(NB_GREETING, 18));
    TestClient third(port);
    EXPECT_EQ(third.Receive(run, 6), "VT:BYE");
    EXPECT_TRUE(third.Closed(run));
    EXPECT_THAT(run.Output(), HasSubstr("Client Refused: 127.0.0.1\n"));
    // A wrong login and a login cut short both end their clients quietly.
    first.Send(LoginBlock(false));
    EXPECT_TRUE(first.Closed(run));
    // The first three words are right and the fourth never comes. The test keeps its end open, so
    // the game has to end the connection by itself.
    second.Send(LoginBlock(true).substr(0, 12));
    EXPECT_TRUE(second.Closed(run));
    EXPECT_THAT(run.Output(), HasSubstr("ERROR: login failed\n"));
    // A client that fails its login causes neither a join event nor an event for its end.
    EXPECT_TRUE(s_events.empty());
    // Their slots and places are free again: two more clients get in.
    TestClient fourth(port);
    EXPECT_EQ(fourth.Receive(run, 18), std::string(NB_GREETING, 18));
    fourth.Send(LoginBlock(true));
    EXPECT_EQ(fourth.Receive(run, 12).size(), 12u);
    // No frame runs between reading the answer and this check, so the join event has to be
    // recorded no later than the frame that sent the answer.
    ASSERT_EQ(EventsOfType("1").size(), 1u);
    EXPECT_EQ(EventsOfType("1")[0].at("id"), std::to_string(server));
}

TEST_F(NetworkGame, AServerIsMadeAgainOnItsPortAtOnceAfterItHadAClient)
{
    const int port = ClosedLoopbackPort(SOCK_STREAM);
    const int32_t server = Call("network_create_server", {0, port, 2});
    ASSERT_GE(server, 0);
    {
        // The server's end closes first, so its connection stays on the
        // port in TIME-WAIT.
        TestClient client(port);
        EXPECT_EQ(client.Receive(run, 18), std::string(NB_GREETING, 18));
        client.Send(LoginBlock(true));
        EXPECT_EQ(client.Receive(run, 12).size(), 12u) << "accepted";
        ASSERT_TRUE(FramesUntil([this] { return !EventsOfType("1").empty(); }));
        Call("network_destroy", {std::stoi(EventsOfType("1")[0].at("socket"))});
        Call("network_destroy", {server});
        // Checked while the test's own end is still open; it closes only at the end of this block,
        // which makes the server's end the first to close.
        EXPECT_TRUE(client.Closed(run));
    }
    // A port with a connection in TIME-WAIT normally refuses a new bind unless the socket asks for
    // address reuse, so this call fails if the server does not ask.
    const int32_t again = Call("network_create_server", {0, port, 2});
    EXPECT_GE(again, 0) << run.Output();
    EXPECT_THAT(run.Output(), ::testing::Not(HasSubstr("Can't bind port")));
    TestClient next(port);
    EXPECT_EQ(next.Receive(run, 18), std::string(NB_GREETING, 18));
}

TEST_F(NetworkGame, AMessageLongerThanTheLimitEndsItsConnection)
{
    const int port = ClosedLoopbackPort(SOCK_STREAM);
    Call("network_create_server_raw", {0, port, 2});
    TestClient client(port);
    ASSERT_TRUE(FramesUntil([this] { return !EventsOfType("1").empty(); }));
    // Built by hand because Framed always writes the true length. 0x7FFFFFF0 is 16 below 2^31: it
    // stays positive as a signed number, even with the 12 header bytes added, so a check for
    // negative lengths would not catch it.
    std::string header(12, '\0');
    const uint32_t words[3] = {NB_PACKET_TAG, NB_HEADER_SIZE, 0x7FFFFFF0u};
    memcpy(header.data(), words, 12);
    client.Send(header + "abc");
    // Only 3 bytes of the promised payload were sent, so the game has to decide from the header
    // and not wait for the rest.
    EXPECT_TRUE(client.Closed(run));
    ASSERT_TRUE(FramesUntil([this] { return !EventsOfType("2").empty(); }));
    EXPECT_TRUE(EventsOfType("3").empty());
}

TEST_F(NetworkGame, ASocketDestroyedInItsOwnEventGoesAfterTheUpdate)
{
    const int port = ClosedLoopbackPort(SOCK_STREAM);
    Call("network_create_server_raw", {0, port, 2});
    TestClient client(port);
    ASSERT_TRUE(FramesUntil([this] { return !EventsOfType("1").empty(); }));
    const int32_t slot = std::stoi(EventsOfType("1")[0].at("socket"));
    s_destroyInEvent = true;
    // Two messages in one send: the first one's event destroys the socket while the second may
    // already have been read.
    client.Send(Framed("first") + Framed("second"));
    ASSERT_TRUE(FramesUntil([this] { return !EventsOfType("3").empty(); }));
    // By now the frame is over and the slot has to be free, both through the lookup and in the
    // table itself.
    EXPECT_EQ(Network_Slot(slot), nullptr);
    EXPECT_FALSE(NetworkSlots[slot].inUse);
    EXPECT_TRUE(client.Closed(run));
}

TEST_F(NetworkGame, ADatagramServerNamesEachSender)
{
    const int port = ClosedLoopbackPort(SOCK_DGRAM);
    const int32_t server = Call("network_create_server", {1, port, 4});
    ASSERT_GE(server, 0);
    int senderPort = 0;
    // The sender's port is chosen here and kept, so that it can be compared with the one the event
    // reports.
    const int sender = BoundLoopbackSocket(SOCK_DGRAM, &senderPort);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // A datagram with a header promising more than it carries.
    std::string datagram = Framed("ping");
    // Byte 8 is the low byte of the payload length, so the header now promises 100 bytes where 4
    // follow.
    datagram[8] = 100;
    sendto(sender, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ASSERT_TRUE(FramesUntil([this] { return !EventsOfType("3").empty(); }));
    const Event event = EventsOfType("3")[0];
    // A datagram sender gets no slot of its own: the event carries the server's id, and the sender
    // is known by "ip" and "port".
    EXPECT_EQ(event.at("id"), std::to_string(server));
    EXPECT_EQ(event.at("ip"), "127.0.0.1");
    EXPECT_EQ(event.at("port"), std::to_string(senderPort));
    EXPECT_EQ(event.at("bytes"), "ping") << "the payload ends where the datagram does";
    close(sender);
}

// Sits between two reliable sockets and spoils their traffic: the first
// data packet is lost, the second arrives damaged, the third twice.
class LossyRelay {
public:
    LossyRelay(int portA, int portB) : m_portA(portA), m_portB(portB)
    {
        m_socket = BoundLoopbackSocket(SOCK_DGRAM, &port);
    }
    ~LossyRelay() { close(m_socket); }

    // Passes on what waits; the stepped clock's time of each data packet
    // from A, by sequence number.
    void Pump()
    {
        for (;;) {
            // A timeout of 0 returns at once when nothing waits, so Pump can be called before
            // every frame without slowing the test.
            pollfd entry{m_socket, POLLIN, 0};
            if (poll(&entry, 1, 0) <= 0)
                return;
            char bytes[2048];
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const ssize_t n = recvfrom(m_socket, bytes, sizeof bytes, 0, reinterpret_cast<sockaddr*>(&from), &size);
            if (n <= 0)
                return;
            std::string packet(bytes, static_cast<size_t>(n));
            const bool fromA = ntohs(from.sin_port) == m_portA;
            // Only A's data packets are counted and spoiled. Everything from B, and any other kind
            // of packet from A, passes unchanged.
            if (fromA && n >= 12 && packet[4] == 1) {
                uint32_t sequence = 0;
                memcpy(&sequence, bytes + 8, 4);
                // Noted before the packet may be dropped, so a lost packet still counts as a send
                // and its resend has a time to be measured against.
                sends[sequence].push_back(GameRun::Clock());
                // Counts packets as they arrive and not by sequence number. The first three of the
                // four payloads are spoiled, and the resends, from the fifth packet on, pass
                // whole.
                const int nth = ++m_dataPackets;
                if (nth == 1)
                    continue;
                // One flipped bit in the last byte leaves the length and the leading fields as
                // they were, so only a checksum can show the damage.
                if (nth == 2)
                    packet.back() ^= 0x40;
                // This is the extra copy; the packet goes on once more below.
                if (nth == 3)
                    Forward(packet, m_portB);
            }
            Forward(packet, fromA ? m_portB : m_portA);
        }
    }

    int port = 0;
    std::map<uint32_t, std::vector<int64_t>> sends;

private:
    // Sent from the relay's own socket, so the receiver sees the relay's port as the sender, and
    // an answer to that address comes back through the relay.
    void Forward(const std::string& packet, int to)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(to));
        sendto(m_socket, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }

    int m_socket = -1;
    int m_portA;
    int m_portB;
    int m_dataPackets = 0;
};

TEST_F(NetworkGame, ReliableUdpDeliversEachPayloadOnceThroughALossyRelay)
{
    const int portA = ClosedLoopbackPort(SOCK_DGRAM);
    const int portB = ClosedLoopbackPort(SOCK_DGRAM);
    const int32_t a = Call("network_create_socket_ext", {1, portA});
    const int32_t b = Call("network_create_socket_ext", {1, portB});
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    Call("network_set_config", {2, a});
    Call("network_set_config", {2, b});
    LossyRelay relay(portA, portB);
    const char* payloads[] = {"alpha", "bravo", "charlie", "delta"};
    for (const char* payload : payloads) {
        const int32_t buffer = Buffer_Create(static_cast<int32_t>(strlen(payload)), BUFFER_FIXED, 1);
        memcpy(Buffer_Get(buffer)->Data(), payload, strlen(payload));
        // Asks for 100 bytes from buffers of 5 or 7, addressed to the relay and not to B. The
        // result counts the payload alone.
        EXPECT_EQ(Call("network_send_udp", {a, "127.0.0.1", relay.port, buffer, 100}),
                  static_cast<int32_t>(strlen(payload)))
            << "the size is cut to the buffer's bytes";
        // Freed straight after the send, although the lost and the damaged payloads go out again
        // seconds later: the sender has to keep its own copy.
        Buffer_Free(buffer);
    }
    ASSERT_TRUE(FramesUntil([&] {
        // Running frames does not move the relay, so it is pumped with each check; without this no
        // packet would reach the other side.
        relay.Pump();
        return EventsOfType("3").size() >= 4;
    })) << EventsOfType("3").size()
        << " delivered\n"
        << run.Output();
    // A few more seconds of game time: nothing is delivered twice.
    for (int i = 0; i < 200; ++i) {
        // At the room's 30 frames per second, 200 frames are about 6.7 s of game time, more than
        // twice the 3 s after which a packet is sent again.
        relay.Pump();
        run.Frames(1);
    }
    // A multiset ignores the order, since a resent "alpha" may come after "delta", but still shows
    // a payload that was delivered twice.
    std::multiset<std::string> delivered;
    for (const Event& event : EventsOfType("3"))
        delivered.insert(event.at("bytes"));
    EXPECT_EQ(delivered, (std::multiset<std::string>{"alpha", "bravo", "charlie", "delta"}));
    const std::string output = run.Output();
    // The damaged second packet leads to the first message and the doubled third packet to the
    // second one.
    EXPECT_THAT(output, HasSubstr("RELY: crc on incoming packet from 127.0.0.1:"));
    EXPECT_THAT(output, HasSubstr("Already received packet"));
    // The lost and the damaged packets went again, after 3 s of game time.
    int resent = 0;
    for (const auto& [sequence, times] : relay.sends) {
        // Starts at the second send, so a packet that went out only once adds nothing. The times
        // are in microseconds.
        for (size_t i = 1; i < times.size(); ++i) {
            EXPECT_GE(times[i] - times[i - 1], 3000000) << "packet " << sequence;
            ++resent;
        }
    }
    EXPECT_GE(resent, 2);
}

TEST_F(NetworkGame, SlotsAndSettingsAnswerAsDocumented)
{
    // Takes every slot. The last one being NETWORK_SLOTS - 1 shows that ids run up from 0 in a
    // fresh game.
    std::vector<int32_t> slots;
    for (int i = 0; i < NETWORK_SLOTS; ++i)
        slots.push_back(Call("network_create_socket", {0}));
    EXPECT_EQ(slots.back(), NETWORK_SLOTS - 1);
    EXPECT_EQ(Call("network_create_socket", {0}), -1);
    EXPECT_THAT(run.Output(), HasSubstr("Cannot allocate any more sockets"));
    Call("network_destroy", {17});
    // With all the others taken, the slot just freed is the only one that can be given out.
    EXPECT_EQ(Call("network_create_socket", {0}), 17);
    for (const int32_t slot : slots)
        Call("network_destroy", {slot});
    EXPECT_EQ(Call("network_set_config", {5, 0}), -1);
    EXPECT_THAT(run.Output(), HasSubstr("network_set_config : unknown parameter"));
    // The unsupported kind still gets a slot; only the printed message tells of the problem.
    EXPECT_GE(Call("network_create_socket", {2}), 0);
    EXPECT_THAT(run.Output(), HasSubstr("Error: Bluetooth not yet implemented"));
    EXPECT_EQ(CallBuiltin("network_resolve", {"localhost"}).Text(), "127.0.0.1");
    // Indexes that name nothing usable.
    for (const int32_t index : {-1, 1024, 5000, 900}) {
        // After the loop above only one slot has been taken again, so these indexes name no live
        // socket. Sending and connecting must answer -1, and destroying must simply return.
        EXPECT_EQ(Call("network_send_raw", {index, 0, 4}), -1) << index;
        EXPECT_EQ(Call("network_connect_raw", {index, "127.0.0.1", 1}), -1) << index;
        Call("network_destroy", {index});
    }
    const int32_t buffer = Buffer_Create(4, BUFFER_FIXED, 1);
    const int32_t udp = Call("network_create_socket", {1});
    // Asks for 4000 bytes of a 4-byte buffer. Nothing needs to listen on the port, since a
    // datagram counts as sent once it is handed over.
    EXPECT_EQ(Call("network_send_udp_raw", {udp, "127.0.0.1", ClosedLoopbackPort(SOCK_DGRAM), buffer, 4000}), 4)
        << "a send never reads past the buffer";
}

}  // namespace

}  // namespace network_game_test
