// What a debugger reads over the link from the real program: the game's
// structure and its side file, the contents of every kind of data
// structure and the writes into them, arrays by the handles of the current
// pause, buffer pages, the picked instance and the game's messages.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "asm/Assembler.h"
#include "buffer/Buffer.h"
#include "buffer/BufferTable.h"
#include "draw/Surface.h"
#include "ds/DsContainers.h"
#include "ds/DsTables.h"
#include "instance/Instance.h"
#include "js/JSObject.h"
#include "e2e/DebugClient.h"
#include "e2e/GameRun.h"
#include "debugger/DebugServer.h"
#include "vm/BuiltinFunction.h"
#include "vm/Code.h"
#include "vm/DebugLink.h"
#include "vm/MainLoop.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptString.h"
#include "vm/ScriptValue.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace debugger_data_test {

namespace {

// Runs small games with the debug link open, sends them numbered request packets as a debugger
// client, and checks the replies word by word. The fixture owns the program and the client; a
// request is normally sent, given one frame to be handled, and then its reply is read. While the
// game is held at a break or an error, the frame call does not return, so those tests drive the
// client from a second thread that must also let the game go. Expected contents come from the tiny
// games' assembly text and from the program's own tables, which run in the same process.
const char* const kToken = "0123456789abcdef0123456789abcdef";

// A version-2 game: the create event shows a message and sets a global; a
// script, a time line with one moment, a room without creation code and a
// code entry nothing refers to.
const char* const kGame = "game name=\"Shaped\" width=64 height=64 v2=1\ncode\n"
                          ".entry ev_create\n"
                          "    push.s \"hello\"\n    conv.s.v\n    call.i show_debug_message 1\n    popz.v\n"
                          "    push.i.i 5\n    conv.i.v\n    pop.v.v global.points\n    exit.i\n"
                          ".entry s_nothing\n    exit.i\n"
                          ".entry tl_code\n    exit.i\n"
                          ".entry unused\n    exit.i\n"
                          "end\n"
                          "script s_nothing code=s_nothing\n"
                          "timeline tl_one\n    moment 7 code=tl_code\nend\n"
                          "object o_x\n    event create code=ev_create\nend\n"
                          "room r width=64 height=64 speed=30\n    instance o_x x=0 y=0\nend\n";

// A side file with code entry 0's source text "x = 5;".
const std::vector<uint8_t> kSideFile = {'F', 'O', 'R', 'M', 28, 0, 0, 0, 'S', 'C', 'P', 'T', 20,  0,   0,   0,   1, 0,
                                        0,   0,   28,  0,   0,  0, 6, 0, 0,   0,   'x', ' ', '=', ' ', '5', ';', 0, 0};

// Walks the linked code list and returns the first entry of that name, or null. Entries without a
// name are passed over before the comparison. An assembled entry that no code object runs, such as
// "unused", is not in this list, and the structure test relies on getting null for it.
CCode* FindCode(const char* name)
{
    for (CCode* code = CodeList; code != nullptr; code = code->next) {
        if (code->name != nullptr && strcmp(code->name, name) == 0)
            return code;
    }
    return nullptr;
}

// Copies the first four characters as they lie in memory, so the result equals a word read from
// the same four bytes of a reply. The text must have at least four characters.
uint32_t Tag(const char* text)
{
    uint32_t tag;
    memcpy(&tag, text, 4);
    return tag;
}

// Splits a double into its two words in memory order, the form in which packets built from words
// carry it. On a little-endian machine 42.0 gives 0 and then 0x40450000.
std::vector<uint32_t> Halves(double value)
{
    uint32_t halves[2];
    memcpy(halves, &value, 8);
    return {halves[0], halves[1]};
}

// Shared ground for the tests that need a running game and a logged-in client. A test either calls
// StartLinked for the standard game or repeats its steps with a game of its own.
class DebuggerDataTest : public ::testing::Test {
protected:
    // The token has to be in the environment before a test starts its game, and LogInTo later
    // presents the same one. The last argument replaces a value that is already set.
    void SetUp() override { setenv("FARVANE_DEBUG_TOKEN", kToken, 1); }
    // Takes the token out again so that later tests in the same process do not start with it.
    void TearDown() override { unsetenv("FARVANE_DEBUG_TOKEN"); }

    // Starts the game with the link open, a side file beside it when
    // given, and logs the client in.
    void StartLinked(const std::vector<uint8_t>* sideFile = nullptr)
    {
        // The game is written first, then the side file into the same folder, and both before
        // Start, so that the program finds them when it loads.
        m_run.WriteGame(kGame);
        if (sideFile != nullptr)
            std::ofstream(m_run.Folder() + "/data.nbdebug", std::ios::binary)
                .write(reinterpret_cast<const char*>(sideFile->data()), static_cast<std::streamsize>(sideFile->size()));
        // The 0 is not the port to connect to: the client asks DebugServer_Port for the one really
        // in use, once the server exists.
        m_run.Start({"-debugserver", "0"});
        ASSERT_NE(DebugServer, nullptr);
        m_client = std::make_unique<Client>(DebugServer_Port());
        LogInTo(m_run, *m_client, kToken);
        // The accept message has to be taken off the stream here. Left unread, its bytes would be
        // taken for the start of the first reply.
        ASSERT_EQ(m_client->Read(NB_ACCEPT_SIZE).size(), static_cast<size_t>(NB_ACCEPT_SIZE));
    }
    // One full exchange: the frame between sending and reading is what lets the program handle the
    // packet. This works while running and after the pause of command 3, but not at a breakpoint,
    // where Frames would wait for a release that this same thread could no longer send.
    std::vector<uint8_t> Ask(const std::vector<uint8_t>& packet)
    {
        m_client->Send(packet);
        m_run.Frames(1);
        return m_client->Reply();
    }

    // Declared before the client, so it is destroyed after it: the connection closes while the
    // program's side still exists.
    GameRun m_run;
    std::unique_ptr<Client> m_client;
};

// Reads the whole packet front to back with one cursor, so every field has to be consumed even
// when its value does not matter. The tags are asserted rather than expected, because after one
// wrong length all later reads would be out of step.
TEST_F(DebuggerDataTest, TheGameStructureTiesEveryCodeToItsAddress)
{
    StartLinked();
    const std::vector<uint8_t> reply = Ask(Packet(2));
    ASSERT_GE(reply.size(), 24u);
    // Starts at byte 0 to check the header itself: the magic word, the size of the whole reply in
    // bytes and the command number. Cursors made without a position begin after these 12 bytes.
    ReplyCursor at(reply, 0);
    EXPECT_EQ(at.U32(), 0xBE11C0DEu);
    EXPECT_EQ(at.U32(), reply.size());
    EXPECT_EQ(at.U32(), 2u);
    EXPECT_EQ(at.U32(), Tag("_REV"));
    EXPECT_EQ(at.U32(), 9u);
    EXPECT_EQ(at.U32(), 0u);

    // Every code entry, with its bytecode padded to whole words; entries
    // that run one block of bytecode send it once, with the entry it
    // starts, and all take that entry's address. An entry that nothing
    // refers to (no code object runs it) is sent too.
    ASSERT_EQ(at.U32(), Tag("EDOC"));
    // The packet has one entry more than the code list, namely "unused", which has bytecode but no
    // code object.
    const uint32_t codes = at.U32();
    EXPECT_EQ(codes, static_cast<uint32_t>(CodeListCount) + 1);
    // Two lookups are filled while the entries are read: from a name to its index in the packet,
    // and from a bytecode block in memory to the index of the entry that sent it. The later
    // sections are checked against both.
    std::map<std::string, uint32_t> indexOf;
    std::map<const uint8_t*, uint32_t> senderOf;
    for (uint32_t i = 0; i < codes && !at.Failed(); ++i) {
        const uint32_t index = at.U32();
        const std::string name = at.CountedString();
        indexOf[name] = index;
        const uint32_t length = at.U32();
        const CCode* code = FindCode(name.c_str());
        if (name == "unused") {
            EXPECT_EQ(code, nullptr);
            // Entries are numbered in the order of the assembly text: ev_create 0, s_nothing 1,
            // tl_code 2, unused 3.
            EXPECT_EQ(index, 3u);
            // Its bytecode lies in the block the first entry sends.
            EXPECT_EQ(length, 0u);
            continue;
        }
        ASSERT_NE(code, nullptr) << name;
        // A length of 0 means that another entry sends the shared block; no bytes follow, so the
        // cursor already stands at the next entry.
        if (length == 0)
            continue;
        // An entry that does send bytes must stand at the start of its block, must send the block
        // unchanged, and must be the first to send it, which the empty count below checks.
        EXPECT_EQ(code->buffer->startOffset, 0) << name;
        ASSERT_EQ(length, static_cast<uint32_t>(code->buffer->length)) << name;
        EXPECT_EQ(memcmp(reply.data() + at.At(), code->buffer->code, length), 0) << name;
        EXPECT_EQ(senderOf.count(code->buffer->code), 0u) << name;
        senderOf[code->buffer->code] = index;
        // Rounds up to a multiple of four to pass the padding: a length of 5 skips 8 bytes, a
        // length of 8 skips 8.
        at.Skip((length + 3) / 4 * 4);
    }
    ASSERT_EQ(indexOf.count("ev_create"), 1u);
    const uint32_t create = indexOf["ev_create"];
    // The address of an entry's bytecode, from the entry that sent it.
    auto addressOf = [&](const char* name) -> uint64_t {
        // An address has the sending entry's index in its high half and the byte offset in its low
        // half, so entry 3 would give 0x300000000. When the lookup fails the result is 0xDEAD, not
        // 0, because 0 is the correct address of a block sent by entry 0 and would hide the
        // failure.
        const CCode* code = FindCode(name);
        return code != nullptr && senderOf.count(code->buffer->code) != 0
                   ? static_cast<uint64_t>(senderOf[code->buffer->code]) << 32
                   : 0xDEADu;
    };

    // The object with its one create event and 14 empty types.
    ASSERT_EQ(at.U32(), Tag("_JBO"));
    ASSERT_EQ(at.U32(), 1u);
    EXPECT_EQ(at.U32(), 0u);      // index
    // Only the lowest bit of this word is compared; the others are left open.
    EXPECT_EQ(at.U32() & 1, 1u);  // visible
    EXPECT_EQ(at.S32(), -1);      // sprite
    EXPECT_EQ(at.S32(), -1);      // mask
    at.U32();                     // depth
    EXPECT_EQ(at.S32(), -1);      // parent
    EXPECT_EQ(at.CountedString(), "o_x");
    for (int type = 0; type < 15; ++type) {
        const uint32_t events = at.U32();
        // The one create event sits under type 0. The 14 other types must still send their zero
        // count, or the next section would start too early.
        EXPECT_EQ(events, type == 0 ? 1u : 0u) << type;
        for (uint32_t e = 0; e < events; ++e) {
            EXPECT_EQ(at.U32(), 0u);
            EXPECT_EQ(at.U32(), create);
            EXPECT_EQ(at.U64(), addressOf("ev_create"));
            EXPECT_EQ(at.CountedString(), "ev_create");
        }
    }

    ASSERT_EQ(at.U32(), Tag("TRCS"));
    ASSERT_EQ(at.U32(), 1u);
    EXPECT_EQ(at.U32(), indexOf["s_nothing"]);
    EXPECT_EQ(at.U64(), addressOf("s_nothing"));
    // The second address is where the script itself begins inside the shared block. It differs
    // from the first one because the create event's bytecode comes before the script's.
    EXPECT_EQ(at.U64(), addressOf("s_nothing") + static_cast<uint64_t>(FindCode("s_nothing")->buffer->startOffset));
    EXPECT_EQ(at.CountedString(), "s_nothing");

    // The built-ins' names, then the named globals (points among them); a
    // version-2 game sends no built-in variables and no string table.
    ASSERT_EQ(at.U32(), Tag("CNUF"));
    // The names are read only to move the cursor past them; their number has to match the
    // program's own table.
    ASSERT_EQ(at.U32(), static_cast<uint32_t>(BuiltinFunctionCount));
    for (int32_t i = 0; i < BuiltinFunctionCount && !at.Failed(); ++i)
        at.CountedString();
    const uint32_t globals = at.U32();
    bool points = false;
    for (uint32_t i = 0; i < globals && !at.Failed(); ++i) {
        const int32_t index = at.S32();
        points = points || (at.CountedString() == "points" && index >= 0 && index < 100000);
    }
    EXPECT_TRUE(points);
    const uint32_t instanceNames = at.U32();
    for (uint32_t i = 0; i < instanceNames && !at.Failed(); ++i) {
        // The index ranges keep the kinds of variable apart: globals lie below 100000, instance
        // variables start at 100000 and locals at 200000.
        EXPECT_GE(at.S32(), 100000);
        at.CountedString();
    }
    const uint32_t localLists = at.U32();
    for (uint32_t i = 0; i < localLists && !at.Failed(); ++i) {
        at.CountedString();
        const uint32_t locals = at.U32();
        for (uint32_t n = 0; n < locals; ++n) {
            // Locals are numbered afresh in each list, so the second local of every code entry is
            // 200001.
            EXPECT_EQ(at.S32(), static_cast<int32_t>(200000 + n));
            at.CountedString();
        }
    }

    // The room without creation code, and the time line's moment.
    ASSERT_EQ(at.U32(), Tag("DOCC"));
    ASSERT_EQ(at.U32(), 1u);
    EXPECT_EQ(at.CountedString(), "r");
    // An index of -1 stands for the creation code this room does not have.
    EXPECT_EQ(at.U32(), 0xFFFFFFFFu);
    EXPECT_EQ(at.U32(), 0u);
    ASSERT_EQ(at.U32(), Tag("NLMT"));
    ASSERT_EQ(at.U32(), 1u);
    EXPECT_EQ(at.CountedString(), "tl_one");
    ASSERT_EQ(at.U32(), 1u);
    EXPECT_EQ(at.U32(), 7u);
    EXPECT_EQ(at.U32(), indexOf["tl_code"]);
    EXPECT_EQ(at.U64(), addressOf("tl_code"));
    EXPECT_FALSE(at.Failed());
    // Nothing may be left over: together with the size check at the top, this shows that the
    // sections account for the whole packet.
    EXPECT_TRUE(at.AtEnd());

    // A second request sends the same packet.
    EXPECT_EQ(Ask(Packet(2)), reply);
    std::string missing;
    // The log is searched for both lines in this order; the string receives what was not found,
    // for the failure message.
    EXPECT_TRUE(InOrder(m_run.Output(), {"code buffers added", "Debug_SendGameStructure: packet size"}, &missing))
        << missing;
}

TEST_F(DebuggerDataTest, TheDebugInformationIsTheSideFileAsRead)
{
    StartLinked(&kSideFile);
    const std::vector<uint8_t> reply = Ask(Packet(21));
    // This reply has just the magic word and the size before the file's bytes, without a command
    // number, so the file starts at 8. With the 36-byte side file the reply is 44 bytes long.
    ASSERT_EQ(reply.size(), 8 + kSideFile.size());
    EXPECT_EQ(WordAt(reply, 0), 0xBE11C0DEu);
    EXPECT_EQ(WordAt(reply, 4), reply.size());
    EXPECT_EQ(std::vector<uint8_t>(reply.begin() + 8, reply.end()), kSideFile);
}

TEST_F(DebuggerDataTest, WithoutASideFileTheDebugInformationIsAZero)
{
    StartLinked();
    const std::vector<uint8_t> reply = Ask(Packet(21));
    // The 8-byte header and a single zero word where the file would begin.
    ASSERT_EQ(reply.size(), 12u);
    EXPECT_EQ(WordAt(reply, 4), 12u);
    EXPECT_EQ(WordAt(reply, 8), 0u);
}

// Builds a plain number value with all three fields set by hand. It refers to no other memory, so
// it needs no release.
ScriptValue Number(double value)
{
    ScriptValue number;
    number.kind = KIND_NUMBER;
    number.flags = 0;
    number.real = value;
    return number;
}

// Fills one structure of each kind directly in the program's tables, reads them through the link
// with command 13, then writes with command 17 and looks at the structures again. The reads have
// to come first, since the writes change the same entries.
TEST_F(DebuggerDataTest, EachStructureKindIsReadAPageAtATimeAndWrittenInRange)
{
    StartLinked();
    // The values equal their positions, so the first number of a page shows where it started. With
    // 120 entries, a read from 100 gives the last 20.
    const int32_t list = DsList_Create();
    for (int i = 0; i < 120; ++i) {
        ScriptValue value = Number(i);
        DsLists.Get(list)->Add(&value);
    }
    const int32_t stack = DsStack_Create();
    const int32_t queue = DsQueue_Create();
    const int32_t priority = DsPriority_Create();
    // Stack, queue and priority queue get the same values 10, 11 and 12, so the replies differ
    // only by each structure's order. The weights are 0, 0.5 and 1.
    for (int i = 0; i < 3; ++i) {
        ScriptValue value = Number(10 + i);
        ScriptValue weight = Number(0.5 * i);
        DsStacks.Get(stack)->Push(&value);
        DsQueues.Get(queue)->Enqueue(&value);
        DsPriorities.Get(priority)->Add(&value, &weight);
    }
    const int32_t map = DsMap_Create(16);
    {
        ScriptValue key = Number(1);
        ScriptValue value = Number(100);
        DsMaps.Get(map)->Add(&key, &value);
    }
    // Two sizes on either side of what is sent for a start of -1: the small grid comes whole with
    // its 10 columns, the 30 by 20 one sends its size and no columns.
    const int32_t big = DsGrid_Create(30, 20);
    const int32_t small = DsGrid_Create(10, 10);
    {
        ScriptValue value = Number(9);
        DsGrids.Get(small)->SetCell(3, 4, &value);
    }

    struct Read {
        const char* name;
        uint32_t type;
        int32_t id;
        int32_t start;
        std::vector<uint32_t> head;   // the words after type, id and start
        std::vector<double> numbers;  // the first numbers sent, in order
    };
    // The head is the size followed by the number of items sent. That number is a plain
    // difference: reading 120 entries from 130 gives -10, with no items after it. A grid has
    // width, height and the number of columns; column 3 alone puts cell (3, 4) fifth, after four
    // zeros. An id that names nothing answers with a single -1.
    const Read reads[] = {
        {"list from 100", 0, list, 100, {120, 20}, {100, 101}},
        {"list past its end", 0, list, 130, {120, static_cast<uint32_t>(-10)}, {}},
        {"long list from -1", 0, list, -1, {120, 0}, {}},
        {"stack from the top", 2, stack, 0, {3, 3}, {12, 11, 10}},
        {"stack skipping one", 2, stack, 1, {3, 2}, {11, 10}},
        {"queue from the head", 3, queue, 0, {3, 3}, {10, 11, 12}},
        {"priority values and weights", 4, priority, 0, {3, 3}, {10, 0, 11, 0.5}},
        {"map pair", 1, map, 0, {1, 1}, {1, 100}},
        {"big grid from -1", 5, big, -1, {30, 20, 0}, {}},
        {"small grid from -1", 5, small, -1, {10, 10, 10}, {0, 0, 0, 0}},
        {"small grid column 3", 5, small, 3, {10, 10, 1}, {0, 0, 0, 0, 9}},
        {"no such map", 1, 4000, 0, {0xFFFFFFFFu}, {}},
        {"a list id as a grid", 5, 77, 0, {0xFFFFFFFFu}, {}},
    };
    for (const Read& read : reads) {
        SCOPED_TRACE(read.name);
        const std::vector<uint8_t> reply =
            Ask(Packet(13, {1, read.type, static_cast<uint32_t>(read.id), static_cast<uint32_t>(read.start)}));
        ReplyCursor at(reply);
        EXPECT_EQ(at.U32(), 1u);
        EXPECT_EQ(at.U32(), read.type);
        EXPECT_EQ(at.S32(), read.id);
        // A negative start comes back as 0 in the reply.
        EXPECT_EQ(at.U32(), read.start < 0 ? 0u : static_cast<uint32_t>(read.start));
        for (uint32_t word : read.head)
            EXPECT_EQ(at.U32(), word);
        // A priority's weight is a bare double; every other number is a
        // value {kind 0, double}.
        for (size_t i = 0; i < read.numbers.size(); ++i) {
            if (read.type != 4 || i % 2 == 0) {
                EXPECT_EQ(at.U32(), static_cast<uint32_t>(KIND_NUMBER));
            }
            EXPECT_EQ(at.F64(), read.numbers[i]);
        }
        EXPECT_FALSE(at.Failed());
    }

    // One write and whether it must be accepted. The target words go into the packet as they
    // stand, so their order is the order on the link.
    struct Write {
        const char* name;
        std::vector<uint32_t> target;  // type, id, index, second index
        bool stored;
    };
    // Accepted writes are paired with ones just outside the range: index 3 in a queue of three,
    // entry 1 in a map of one, row 10 in a grid of ten rows.
    const Write writes[] = {
        {"stack top", {2, static_cast<uint32_t>(stack), 0, 0}, true},
        {"queue at its size", {3, static_cast<uint32_t>(queue), 3, 0}, false},
        {"queue head", {3, static_cast<uint32_t>(queue), 0, 0}, true},
        {"priority value", {4, static_cast<uint32_t>(priority), 2, 0}, true},
        {"map entry", {1, static_cast<uint32_t>(map), 0, 0}, true},
        {"map past its entries", {1, static_cast<uint32_t>(map), 1, 0}, false},
        {"grid cell", {5, static_cast<uint32_t>(small), 9, 9}, true},
        {"grid row past the end", {5, static_cast<uint32_t>(small), 0, 10}, false},
        {"negative grid column", {5, static_cast<uint32_t>(small), static_cast<uint32_t>(-1), 0}, false},
        {"unknown type", {9, static_cast<uint32_t>(list), 0, 0}, false},
    };
    for (const Write& write : writes) {
        SCOPED_TRACE(write.name);
        std::vector<uint32_t> words = write.target;
        // This 0 is the kind of the new value, a number; the two halves of 42.0 complete it.
        words.push_back(0);
        for (uint32_t half : Halves(42.0))
            words.push_back(half);
        const std::vector<uint8_t> reply = Ask(Packet(17, words));
        // The first word after the header is 1 when the value was stored and 0 when it was
        // refused.
        EXPECT_EQ(WordAt(reply, 12), write.stored ? 1u : 0u);
    }
    // The structures are read directly here, not over the link, so a wrong position cannot be
    // hidden by a read that makes the same mistake. Index 0 of a stack is its top, as the write
    // above intends.
    EXPECT_EQ(DsStacks.Get(stack)->Top()->real, 42.0);
    EXPECT_EQ(DsQueues.Get(queue)->Head()->real, 42.0);
    EXPECT_EQ(DsPriorities.Get(priority)->m_values[2].real, 42.0);
    // Writing a priority queue's entry replaces its value alone: the third weight is still 0.5 * 2
    // = 1.
    EXPECT_EQ(DsPriorities.Get(priority)->m_priorities[2].real, 1.0);
    ScriptValue key = Number(1);
    EXPECT_EQ(DsMaps.Get(map)->Find(&key)->value.real, 42.0);
    EXPECT_EQ(DsGrids.Get(small)->Cell(9, 9)->real, 42.0);
    // The refused write at index 3 must not have made the queue longer.
    EXPECT_EQ(DsQueues.Get(queue)->Size(), 3);
}

// Gets an array's handle by reading the list that holds it, then follows that handle through good
// and bad requests, an overwrite of its list entry and the end of the pause.
TEST_F(DebuggerDataTest, ArraysAreReadOnlyThroughHandlesOfTheCurrentPause)
{
    StartLinked();
    // A list holding an array of 25 one-element rows.
    ScriptValue array;
    array.flags = 0;
    array.kind = KIND_ARRAY;
    array.arr = ScriptArray::Create(&array);
    for (int32_t row = 24; row >= 0; --row) {
        ScriptValue value = Number(row);
        // Multiplying by the row stride addresses the first column of each row, so the array has
        // 25 rows of one element, each holding its own row number.
        ArraySetValue(&array, &value, row * ARRAY_ROW_STRIDE);
    }
    const int32_t list = DsList_Create();
    DsLists.Get(list)->Add(&array);
    // Gives up the test's own hold on the array; from here the list entry is what keeps it.
    ReleaseValue(&array);

    // Command 3 pauses the game and command 4 lets it run. The pause has to be in force before the
    // list is read, because a handle counts only for the pause in which it was given out.
    m_client->Send(Packet(3));
    m_run.Frames(1);
    std::vector<uint8_t> reply = Ask(Packet(13, {1, 0, static_cast<uint32_t>(list), 0}));
    ReplyCursor at(reply);
    // Passes the request count, type, id, start, size and number sent, to stand on the first
    // entry: its kind and then a 64-bit handle in place of the array's contents.
    at.Skip(4 * 6);
    ASSERT_EQ(at.U32(), static_cast<uint32_t>(KIND_ARRAY));
    const uint64_t handle = at.U64();
    ASSERT_NE(handle, 0u);

    struct Case {
        const char* name;
        uint64_t handle;
        int32_t start;
        uint32_t rows;
        uint32_t start_sent;
        uint32_t shown;
    };
    // From row 20 of 25, five rows follow, with the values 20 to 24. A start of -1 reports the 25
    // rows but sends none. An unknown handle and the handle 0 are echoed with zero rows rather
    // than refused.
    const Case cases[] = {
        {"from row 20", handle, 20, 25, 20, 5},
        {"from -1, more rows than a page", handle, -1, 25, 0, 0},
        {"a handle never issued", handle + 1000, 0, 0, 0, 0},
        {"handle 0", 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 64-bit handle travels as two words, the low one first.
        reply = Ask(Packet(12, {1, static_cast<uint32_t>(c.handle), static_cast<uint32_t>(c.handle >> 32),
                                static_cast<uint32_t>(c.start)}));
        ReplyCursor rows(reply);
        EXPECT_EQ(rows.U32(), 1u);
        EXPECT_EQ(rows.U64(), c.handle);
        EXPECT_EQ(rows.U32(), c.rows);
        EXPECT_EQ(rows.U32(), c.start_sent);
        EXPECT_EQ(rows.U32(), c.shown);
        for (uint32_t r = 0; r < c.shown; ++r) {
            // Each row starts with its number of elements, here one, followed by the elements as
            // kind and value.
            EXPECT_EQ(rows.U32(), 1u);
            EXPECT_EQ(rows.U32(), static_cast<uint32_t>(KIND_NUMBER));
            EXPECT_EQ(rows.F64(), static_cast<double>(c.start_sent + r));
        }
        EXPECT_TRUE(rows.AtEnd());
    }

    // Overwriting the list entry leaves the handle readable for this
    // pause; once the game runs again the handle names nothing.
    std::vector<uint32_t> words = {0, static_cast<uint32_t>(list), 0, 0, 0};
    for (uint32_t half : Halves(1.0))
        words.push_back(half);
    EXPECT_EQ(WordAt(Ask(Packet(17, words)), 12), 1u);
    reply = Ask(Packet(12, {1, static_cast<uint32_t>(handle), 0, 0}));
    // Byte 24 is the row count: 12 bytes of header, 4 of request count and 8 of handle come before
    // it.
    EXPECT_EQ(WordAt(reply, 24), 25u);
    m_client->Send(Packet(4));
    m_run.Frames(1);
    reply = Ask(Packet(12, {1, static_cast<uint32_t>(handle), 0, 0}));
    EXPECT_EQ(WordAt(reply, 24), 0u);
}

// A game of the object runtime (the collection flag in its header).
const char* const kObjectGame = "game name=\"Objects\" width=64 height=64 v2=1 info=32768\ncode\n"
                                ".entry ev_create\n    push.i.i 1\n    conv.i.v\n    pop.v.v self.hp\n    exit.i\nend\n"
                                "object o_x\n    event create code=ev_create\nend\n"
                                "room r width=64 height=64 speed=30\n    instance o_x x=0 y=0\nend\n";

// Starts its own game instead of calling StartLinked, because object values need a game whose
// header has the collection flag.
TEST_F(DebuggerDataTest, AnObjectsOwnPropertiesAreReadThroughItsHandle)
{
    m_run.WriteGame(kObjectGame);
    m_run.Start({"-debugserver", "0"});
    ASSERT_NE(DebugServer, nullptr);
    m_client = std::make_unique<Client>(DebugServer_Port());
    LogInTo(m_run, *m_client, kToken);
    ASSERT_EQ(m_client->Read(NB_ACCEPT_SIZE).size(), static_cast<size_t>(NB_ACCEPT_SIZE));
    const int32_t list = DsList_Create();
    // An object's own properties by its handle; a forged handle names none.
    ScriptValue object;
    object.flags = 0;
    object.kind = KIND_UNDEFINED;
    const ScriptValue speed = Number(2.5);
    // The object is created in the local value and gets one property. It is asserted because the
    // replies below depend on that property.
    ASSERT_TRUE(JS_Put(JS_NewPlainObjectValue(&object), &speed, "speed", false));
    DsLists.Get(list)->Add(&object);
    std::vector<uint8_t> reply = Ask(Packet(13, {1, 0, static_cast<uint32_t>(list), 0}));
    ReplyCursor entry(reply);
    entry.Skip(4 * 6);
    ASSERT_EQ(entry.U32(), static_cast<uint32_t>(KIND_OBJECT));
    const uint64_t objectHandle = entry.U64();
    // Asks for two handles in one request of command 8: the one just received and 4242, which was
    // never given out.
    reply =
        Ask(Packet(8, {2, static_cast<uint32_t>(objectHandle), static_cast<uint32_t>(objectHandle >> 32), 4242, 0}));
    ReplyCursor properties(reply);
    EXPECT_EQ(properties.U32(), 2u);
    EXPECT_EQ(properties.U64(), objectHandle);
    // After the echoed handle comes 1 for an object that was found, then its number of properties.
    // For the forged handle the word is 0 and nothing follows it.
    EXPECT_EQ(properties.U32(), 1u);
    ASSERT_EQ(properties.U32(), 1u);
    EXPECT_EQ(properties.CountedString(), "speed");
    EXPECT_EQ(properties.U32(), static_cast<uint32_t>(KIND_NUMBER));
    EXPECT_EQ(properties.F64(), 2.5);
    EXPECT_EQ(properties.U64(), 4242u);
    EXPECT_EQ(properties.U32(), 0u);
    EXPECT_TRUE(properties.AtEnd());

    // The local value is released only after the last reply has been read.
    ReleaseValue(&object);
}

// Several small requests share one running game. The order matters for the messages: the first
// status request takes them all, so the text of the create event must not have been asked for
// earlier.
TEST_F(DebuggerDataTest, BufferPagesSurfacePixelsPickedInstanceAndMessages)
{
    StartLinked();
    // Pages are 1024 bytes, so 3000 bytes end in a short third page that starts at 2048 and holds
    // 952. The marked byte is the first of that page and shows that the data sent really starts
    // there.
    const int32_t buffer = Buffer_Create(3000, BUFFER_FIXED, 1);
    Buffer_Get(buffer)->Data()[2048] = 0xAB;
    std::vector<uint8_t> reply = Ask(Packet(16, {2, static_cast<uint32_t>(buffer), 5, 999, 0}));
    ReplyCursor at(reply);
    EXPECT_EQ(at.U32(), 2u);
    EXPECT_EQ(at.S32(), buffer);
    EXPECT_EQ(at.U32(), 3000u);
    EXPECT_EQ(at.U32(), static_cast<uint32_t>(BUFFER_FIXED));
    EXPECT_EQ(at.U32(), 1u);
    EXPECT_EQ(at.U32(), 0u);     // position
    EXPECT_EQ(at.U32(), 2048u);  // page 5 moved back to the last page
    EXPECT_EQ(at.U32(), 952u);
    // Asserted because the next line indexes the reply directly, without the cursor's own check.
    ASSERT_LT(at.At(), reply.size());
    EXPECT_EQ(reply[at.At()], 0xAB);
    at.Skip(952);
    EXPECT_EQ(at.U32(), 999u);
    // An unknown buffer is answered with its id and -1, so the debugger can tell which request
    // failed.
    EXPECT_EQ(at.U32(), 0xFFFFFFFFu);
    EXPECT_TRUE(at.AtEnd());

    // A surface read back whole; an id that names none answers -1.
    const int32_t surface = Surface_Create(8, 4, -1);
    ASSERT_GE(surface, 0);
    reply = Ask(Packet(18, {2, static_cast<uint32_t>(surface), 0, 31337, 0}));
    ReplyCursor pixels(reply);
    EXPECT_EQ(pixels.U32(), 2u);
    // The texture's number comes before the surface's own id. The pixels take four bytes each, 8 *
    // 4 * 4 = 128 in all.
    EXPECT_EQ(pixels.S32(), Surface_GetTexture(surface));
    EXPECT_EQ(pixels.S32(), surface);
    EXPECT_EQ(pixels.U32(), 8u);
    EXPECT_EQ(pixels.U32(), 4u);
    EXPECT_EQ(pixels.U32(), 8u * 4u * 4u);
    pixels.Skip(8 * 4 * 4);
    // Unlike an unknown buffer, an unknown surface sends -1 alone, without repeating its id.
    EXPECT_EQ(pixels.S32(), -1);
    EXPECT_TRUE(pixels.AtEnd());

    // Nothing picked: command 15 and sub-command 15 answer -1.
    reply = Ask(Packet(15));
    ASSERT_EQ(reply.size(), 16u);
    EXPECT_EQ(WordAt(reply, 8), 15u);
    EXPECT_EQ(WordAt(reply, 12), 0xFFFFFFFFu);
    reply = Ask(Packet(19, {1, 15}));
    // The sub-command's answer lies 8 bytes further on than that of command 15.
    EXPECT_EQ(WordAt(reply, 20), 0xFFFFFFFFu);

    // The status drains the game's messages: the create event's text and
    // the room it started in.
    reply = Ask(Packet(1, {1, 0}));
    ReplyCursor status(reply);
    status.Skip(8);
    // The count is read while the argument is worked out, so the skip starts behind it: three
    // rates would skip 3 * 4 + 4 = 16 bytes.
    status.Skip(4 * status.U32() + 4);  // frame rates, the second's rate
    status.Skip(4 + 8);                 // memory, 0
    const uint16_t messages = status.U16();
    std::vector<std::string> texts;
    for (uint16_t i = 0; i < messages && !status.Failed(); ++i) {
        const uint16_t kind = status.U16();
        const uint32_t length = status.U32();
        // A message's length includes its closing zero, which the next lines cut off. A length of
        // 0 would make the subtraction wrap around.
        ASSERT_GE(length, 1u);
        texts.push_back(std::to_string(kind) + ":" +
                        std::string(reinterpret_cast<const char*>(reply.data() + status.At()), length - 1));
        status.Skip(length);
    }
    // Each text is kept behind its kind; 1 is the kind of a message shown by the script.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "1:hello"), texts.end());
    // Drained: the next status has none.
    reply = Ask(Packet(1, {2, 0}));
    ReplyCursor again(reply);
    again.Skip(8);
    again.Skip(4 * again.U32() + 4 + 12);
    EXPECT_EQ(again.U16(), 0u);
}

}  // namespace

namespace {

// The step event sets an instance variable and calls a script with 7,
// which keeps its argument in a local; a breakpoint after that store holds
// the game inside the script.
const char* const kCallingGame = "game name=\"Calling\" width=64 height=64 v2=1\ncode\n"
                                 ".entry ev_step\n"
                                 "    push.i.i 3\n    conv.i.v\n    pop.v.v self.hp\n"
                                 "    push.i.i 5\n    conv.i.v\n    pop.v.v global.points\n"
                                 "    push.i.i 7\n    conv.i.v\n    call.i s_inner 1\n    popz.v\n    exit.i\n"
                                 ".entry s_inner locals=1 args=1\n"
                                 "    push.v arg.#0\n    pop.v.v local.kept\n"
                                 "    push.i.i 9\n    conv.i.v\n    ret.v\n"
                                 "end\n"
                                 "script s_inner code=s_inner\n"
                                 "object o_x\n    event step code=ev_step\nend\n"
                                 "room r width=64 height=64 speed=30\n    instance o_x x=4 y=6\nend\n";

// A value as the link sends it: its kind, and its number when it has one.
struct SentValue {
    // The number stays 0 for kinds that carry none or whose contents are only skipped, so a check
    // has to look at the kind as well.
    uint32_t kind = 0;
    double number = 0.0;
};

// Takes exactly the bytes that belong to the value's kind. A kind handled with the wrong size here
// would shift all that is read after it.
SentValue ReadValue(ReplyCursor& at)
{
    SentValue value;
    value.kind = at.U32();
    // The kind is chosen by its low 24 bits; the returned value keeps the whole word. Booleans
    // come as doubles, like numbers, and a kind without a case here has nothing after it.
    switch (value.kind & 0xFFFFFF) {
    case KIND_NUMBER:
    case KIND_BOOL:
        value.number = at.F64();
        break;
    case KIND_STRING:
        at.CountedString();
        break;
    case KIND_ARRAY:
    case KIND_PTR:
    case KIND_OBJECT:
    case KIND_INT64:
        at.U64();
        break;
    case KIND_INT32:
        value.number = at.S32();
        break;
    default:
        break;
    }
    return value;
}

// A block of {id, value} pairs: the value of the id, or of any id with
// anyId.
std::map<int32_t, SentValue> ReadBlock(ReplyCursor& at)
{
    // Should an id occur twice, the later value replaces the earlier one. The loop also ends when
    // the cursor fails, so a wrong count cannot keep it running.
    std::map<int32_t, SentValue> block;
    const uint32_t count = at.U32();
    for (uint32_t i = 0; i < count && !at.Failed(); ++i) {
        const int32_t id = at.S32();
        block[id] = ReadValue(at);
    }
    return block;
}

// Looks for the value under any id, because the numbers given to variables are not known to the
// tests.
bool HoldsNumber(const std::map<int32_t, SentValue>& block, double number)
{
    for (const auto& [id, value] : block) {
        if (value.kind == KIND_NUMBER && value.number == number)
            return true;
    }
    return false;
}

// An instance's fields (80 words in a version-2 game) and its variables.
std::map<int32_t, SentValue> ReadInstance(ReplyCursor& at, uint32_t id)
{
    // Checks the first four of the 80 words and skips the other 76. The expected object 0 at (4,
    // 6) is the one instance of the calling game, so this reader suits only tests that run that
    // game.
    EXPECT_EQ(at.U32(), id);
    EXPECT_EQ(at.U32(), 0u);    // object_index
    EXPECT_EQ(at.F32(), 4.0f);  // x
    EXPECT_EQ(at.F32(), 6.0f);  // y
    at.Skip(4 * (80 - 4));
    return ReadBlock(at);
}

// Adds a start with the calling game, whose script is the place where the tests hold it, and keeps
// the id of its only instance for comparison with the replies.
class DebuggerStateTest : public DebuggerDataTest {
protected:
    void StartCalling()
    {
        m_run.WriteGame(kCallingGame);
        m_run.Start({"-debugserver", "0"});
        ASSERT_NE(DebugServer, nullptr);
        m_client = std::make_unique<Client>(DebugServer_Port());
        LogInTo(m_run, *m_client, kToken);
        ASSERT_EQ(m_client->Read(NB_ACCEPT_SIZE).size(), static_cast<size_t>(NB_ACCEPT_SIZE));
        ASSERT_NE(RoomActiveInstances.first, nullptr);
        // Taken after the login, when the room's instances exist; the check before it guards the
        // null case.
        m_instance = static_cast<uint32_t>(Instance_Record(RoomActiveInstances.first)->m_id);
    }
    uint32_t m_instance = 0;
};

TEST_F(DebuggerStateTest, WhileRunningTheViewHasGlobalsCountsAndInstancesAndNamesAGlobalOnce)
{
    StartCalling();
    // Lets the step event run, so that hp and points are set before the view is asked for.
    m_run.Frames(1);
    std::vector<uint8_t> reply = Ask(Packet(11, {0x7F}));
    ReplyCursor at(reply);
    // This word is 0 while the game runs and 1 while it is held.
    EXPECT_EQ(at.U32(), 0u);
    uint32_t globals = at.U32();
    bool named = false;
    for (uint32_t i = 0; i < globals && !at.Failed(); ++i) {
        at.S32();
        // Looks at the name's length without moving the cursor. A zero means that the name was
        // sent earlier, and then only that zero word is consumed.
        const uint32_t nameLength = WordAt(reply, at.At());
        if (nameLength != 0)
            named = named || at.CountedString() == "points";
        else
            at.U32();
        const SentValue value = ReadValue(at);
        EXPECT_EQ(value.number, 5.0);
    }
    EXPECT_EQ(globals, 1u);
    EXPECT_TRUE(named);
    at.Skip(6 * 4);
    EXPECT_EQ(at.U32(), 1u);
    EXPECT_EQ(at.U32(), m_instance);
    EXPECT_EQ(at.U32(), 0u);
    EXPECT_TRUE(at.AtEnd());

    // The second dump sends the global without its name.
    reply = Ask(Packet(11, {8}));
    // Flag 8 alone is enough to get the globals. By now the client has been told the name, so its
    // length is 0 here.
    ReplyCursor again(reply);
    again.U32();
    EXPECT_EQ(again.U32(), 1u);
    again.S32();
    EXPECT_EQ(again.U32(), 0u);
    std::string missing;
    EXPECT_TRUE(InOrder(m_run.Output(), {"Sending global name: varind:"}, &missing)) << missing;

    // Sub-command 7: the instance, and an id that names none.
    reply = Ask(Packet(7, {2, m_instance, 424242}));
    ReplyCursor fields(reply);
    EXPECT_EQ(fields.U32(), 2u);
    EXPECT_EQ(fields.U32(), m_instance);
    // A 1 says that the instance was found and its fields follow; the unknown id gets a 0 and
    // nothing more.
    EXPECT_EQ(fields.U32(), 1u);
    const std::map<int32_t, SentValue> variables = ReadInstance(fields, m_instance);
    EXPECT_TRUE(HoldsNumber(variables, 3.0));
    for (const auto& [id, value] : variables)
        EXPECT_GE(id, 100000);
    EXPECT_EQ(fields.U32(), 424242u);
    EXPECT_EQ(fields.U32(), 0u);
    EXPECT_TRUE(fields.AtEnd());
}

// Holds the game inside the script and takes two views there, one with all flags used by these
// tests and one with none, to check both the contents and the words that remain when a part is not
// asked for.
TEST_F(DebuggerStateTest, WhilePausedInAScriptTheViewShowsItsLocalsAndItsCaller)
{
    StartCalling();
    const CCode* inner = FindCode("s_inner");
    const CCode* step = FindCode("ev_step");
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(step, nullptr);
    ASSERT_EQ(inner->buffer->code, step->buffer->code);
    // Both entries share one block of bytecode that the step event starts, so a place inside the
    // script is named by the step's index and an offset into the block.
    const uint32_t owner = static_cast<uint32_t>(step->index);
    // After the script's two stores (8 bytes each).
    const uint32_t offset = static_cast<uint32_t>(inner->buffer->startOffset + 16);
    m_client->Send(Packet(9, {1, offset, owner, 1, 0}));
    // This frame takes the breakpoint in; the next one runs into it. The packet holds the count,
    // offset, owner, 1 to set it and a condition length of 0.
    m_run.Frames(1);

    std::vector<uint8_t> view;
    std::vector<uint8_t> flagless;
    // The frame below cannot return while the game is held, so this thread has to ask for the
    // views and let the game go. Until the join it alone uses the client and the two reply
    // buffers.
    std::thread debugger([&] {
        // The status answers once the game holds at the break.
        m_client->Send(Packet(1, {1, 0}));
        m_client->Reply();
        m_client->Send(Packet(11, {0x7F}));
        view = m_client->Reply();
        m_client->Send(Packet(11, {0}));
        flagless = m_client->Reply();
        // The breakpoint goes before the game is released; otherwise a later step event would stop
        // there again with nobody left to release it.
        m_client->Send(Packet(9, {1, offset, owner, 0, 0}));
        m_client->Send(Packet(4));
    });
    m_run.Frames(1);
    debugger.join();

    ReplyCursor at(view);
    EXPECT_EQ(at.U32(), 1u);
    at.U32();
    EXPECT_EQ(at.U64(), 0u);
    EXPECT_EQ(at.U64(), static_cast<uint64_t>(owner) << 32);
    EXPECT_EQ(at.U32(), offset);
    EXPECT_EQ(at.U32(), m_instance);               // self
    at.U32();                                      // other
    // The script was called with 7 and has already stored it in its local, since the break lies
    // after that store.
    EXPECT_TRUE(HoldsNumber(ReadBlock(at), 7.0));  // the local
    EXPECT_EQ(at.U32(), 1u);
    EXPECT_TRUE(HoldsNumber(ReadInstance(at, m_instance), 3.0));
    // The call stack: the script's argument, then its caller, the step
    // event, at the instruction after the call.
    ASSERT_EQ(at.U32(), 1u);
    EXPECT_EQ(ReadValue(at).number, 7.0);
    const uint32_t levels = at.U32();
    ASSERT_EQ(levels, 1u);
    EXPECT_EQ(at.U64(), static_cast<uint64_t>(owner) << 32);
    const uint32_t returnOffset = at.U32();
    EXPECT_GT(returnOffset, 0u);
    // The step's bytecode comes before the script's in the block, so the place to return to must
    // lie below the script's start, and above 0 because the call is not the first instruction.
    EXPECT_LT(returnOffset, static_cast<uint32_t>(inner->buffer->startOffset));
    EXPECT_EQ(at.U32(), m_instance);
    at.U32();
    EXPECT_EQ(at.U32(), 0u);  // the event's arguments
    ReadBlock(at);            // its locals
    // Then the global, the empty console, the counts, the one instance,
    // 38 words of render state, the surfaces and no pending error.
    ASSERT_EQ(at.U32(), 1u);
    at.S32();
    // Whether the name comes along depends on what was sent before, so both forms are accepted
    // here.
    if (WordAt(view, at.At()) != 0)
        at.CountedString();
    else
        at.U32();
    EXPECT_EQ(ReadValue(at).number, 5.0);
    EXPECT_EQ(at.CountedString(), "");
    at.Skip(6 * 4);
    EXPECT_EQ(at.U32(), 1u);
    at.Skip(8);
    ASSERT_EQ(at.U32(), 38u);
    // 35 skipped words and the three read next make up the 38.
    at.Skip(35 * 4);
    at.U32();                   // draw colour
    EXPECT_EQ(at.U32(), 255u);  // draw alpha
    at.U32();
    const int32_t surfaces = at.S32();
    // Only a positive number of surfaces has a list behind it, which repeats that number before
    // its entries.
    if (surfaces > 0) {
        at.S32();
        ASSERT_EQ(at.U32(), static_cast<uint32_t>(surfaces));
        at.Skip(4 * static_cast<size_t>(surfaces));
    }
    EXPECT_EQ(at.CountedString(), "");
    EXPECT_FALSE(at.Failed());
    EXPECT_TRUE(at.AtEnd());

    // Flags 0: the frame's zero words, the globals' 0, the empty console,
    // six counts, three zeros and the empty pending error.
    ReplyCursor bare(flagless);
    EXPECT_EQ(bare.U32(), 1u);
    bare.Skip(4 + 8);
    bare.Skip(8 + 4 + 4 + 4);   // position, self, other
    EXPECT_EQ(bare.U32(), 0u);  // no locals
    EXPECT_EQ(bare.U32(), 0u);  // no self fields
    // With no flags the call stack is replaced by -1, which cannot be mistaken for a call without
    // arguments.
    EXPECT_EQ(bare.U32(), 0xFFFFFFFFu);
    EXPECT_EQ(bare.U32(), 0u);
    EXPECT_EQ(bare.CountedString(), "");
    bare.Skip(6 * 4);
    EXPECT_EQ(bare.U32(), 0u);
    EXPECT_EQ(bare.U32(), 0u);
    EXPECT_EQ(bare.U32(), 0u);
    EXPECT_EQ(bare.CountedString(), "");
    EXPECT_TRUE(bare.AtEnd());
}

}  // namespace

namespace {

void PutBytes(std::vector<uint8_t>& out, const void* bytes, size_t count)
{
    const auto* from = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), from, from + count);
}

// Writes the length and then the characters, with neither a closing zero nor padding: "expr"
// becomes the word 4 and four bytes.
void PutCounted(std::vector<uint8_t>& out, const std::string& text)
{
    PutWord(out, static_cast<uint32_t>(text.size()));
    PutBytes(out, text.data(), text.size());
}

// An expression compiled the way a debugger sends it, from assembly text:
// each named variable and function with the offset of its instruction.
std::vector<uint8_t> Expression(const char* source)
{
    AsmProgram program;
    AsmError error;
    // Only expected, not asserted: the assert macros return without a value, which a function that
    // returns the bytes does not allow.
    EXPECT_TRUE(Asm_Assemble(source, &program, &error)) << error.text;
    std::vector<uint8_t> out;
    PutCounted(out, "expr");
    PutWord(out, static_cast<uint32_t>(program.length));
    PutBytes(out, program.code, static_cast<size_t>(program.length));
    // The lists point into the program's own reference table, so they are good only as long as the
    // program lives.
    std::vector<const AsmReference*> variables;
    std::vector<const AsmReference*> functions;
    for (int32_t i = 0; i < program.referenceCount; ++i)
        (program.references[i].kind == ASM_REF_VARIABLE ? variables : functions).push_back(&program.references[i]);
    PutWord(out, static_cast<uint32_t>(variables.size()));
    for (const AsmReference* reference : variables) {
        PutCounted(out, reference->name);
        PutWord(out, 1);
        // Turns the assembler's target into the link's scope number: -5 becomes 0, -7 becomes 2
        // and any other target 1. The 1 written before it is the number of offsets, so a variable
        // used twice is sent as two records.
        PutWord(out, reference->target == -5 ? 0u : reference->target == -7 ? 2u : 1u);
        PutWord(out, static_cast<uint32_t>(reference->offset));
    }
    PutWord(out, static_cast<uint32_t>(functions.size()));
    for (const AsmReference* reference : functions) {
        PutCounted(out, reference->name);
        PutWord(out, 1);
        PutWord(out, static_cast<uint32_t>(reference->offset));
    }
    PutWord(out, 0);  // local names
    PutWord(out, 0);  // patches
    return out;
}

// A request packet of the command with the argument bytes.
std::vector<uint8_t> PacketOf(uint32_t command, const std::vector<uint8_t>& arguments)
{
    std::vector<uint8_t> bytes = Packet(command);
    bytes.insert(bytes.end(), arguments.begin(), arguments.end());
    // The request's size lies at byte 8, low byte first, and has to be set again once the
    // arguments are added: 300 bytes give 0x2C and 0x01. Two bytes are written, which suits
    // packets below 65536 bytes.
    bytes[8] = static_cast<uint8_t>(bytes.size());
    bytes[9] = static_cast<uint8_t>(bytes.size() >> 8);
    return bytes;
}

// Command 9 with one breakpoint and its condition.
std::vector<uint8_t> ConditionalBreakpoint(uint32_t owner, uint32_t offset, uint32_t set,
                                           const std::vector<uint8_t>& condition)
{
    std::vector<uint8_t> arguments;
    PutWord(arguments, 1);
    PutWord(arguments, offset);
    PutWord(arguments, owner);
    PutWord(arguments, set);
    // The condition's length is sent even when there is none; an empty condition gives a plain
    // breakpoint, or removes one when the set word is 0.
    PutWord(arguments, static_cast<uint32_t>(condition.size()));
    arguments.insert(arguments.end(), condition.begin(), condition.end());
    return PacketOf(9, arguments);
}

// First a condition that yields 0 must let the frames pass, then one that yields hp, which is 3,
// must hold the game so that the watch expressions can run inside the script.
TEST_F(DebuggerStateTest, WatchesRunInThePausedCodeAndConditionsDecideTheBreak)
{
    StartCalling();
    const CCode* inner = FindCode("s_inner");
    const uint32_t owner = static_cast<uint32_t>(FindCode("ev_step")->index);
    const uint32_t offset = static_cast<uint32_t>(inner->buffer->startOffset + 16);

    // A condition that is 0 never stops the game.
    m_client->Send(ConditionalBreakpoint(owner, offset, 1, Expression("    push.i.i 0\n    conv.i.v\n    ret.v\n")));
    // A held game would not return from these frames at all; the counter also shows that they
    // really advanced.
    const int32_t frame = FrameCounter;
    m_run.Frames(3);
    EXPECT_GT(FrameCounter, frame + 1);
    EXPECT_FALSE(DebuggerPaused);
    m_client->Send(ConditionalBreakpoint(owner, offset, 0, {}));
    m_run.Frames(1);

    // An expression and what it must give: the number, or, when it cannot be worked out, the fixed
    // failure text.
    struct Watch {
        const char* name;
        std::vector<uint8_t> expression;
        bool number;
        double value;
    };
    std::vector<uint8_t> broken = Expression("    push.v self.hp\n    ret.v\n");
    // The expression ends with the variable's offset and three zero counts, 16 bytes, so this is
    // the second byte of the offset. Setting it to 0x10 moves the offset by 4096 bytes.
    broken[broken.size() - 15] = 0x10;  // the variable's offset, far past the code
    const Watch watches[] = {
        {"the instance's variable", Expression("    push.v self.hp\n    ret.v\n"), true, 3.0},
        {"a global", Expression("    push.v global.points\n    ret.v\n"), true, 5.0},
        {"the script's local plus one",
         Expression("    push.v local.kept\n    push.i.i 1\n    conv.i.v\n    add.v.v\n    ret.v\n"), true, 8.0},
        {"a variable never set", Expression("    push.v self.never_set_anywhere\n    ret.v\n"), false, 0.0},
        {"an offset outside the code", broken, false, 0.0},
    };

    // A condition that holds stops there; the watches run in the script.
    m_client->Send(ConditionalBreakpoint(owner, offset, 1, Expression("    push.v self.hp\n    ret.v\n")));
    m_run.Frames(1);
    std::vector<std::vector<uint8_t>> replies;
    std::thread debugger([&] {
        m_client->Send(Packet(1, {1, 0}));
        // Waiting for the status reply makes sure that the game is at the break before the first
        // watch is sent.
        m_client->Reply();
        for (const Watch& watch : watches) {
            std::vector<uint8_t> arguments;
            PutWord(arguments, 1);
            // An arbitrary number for the watch, which the reply repeats so that the answer can be
            // matched to the request.
            PutWord(arguments, 77);
            arguments.insert(arguments.end(), watch.expression.begin(), watch.expression.end());
            m_client->Send(PacketOf(10, arguments));
            replies.push_back(m_client->Reply());
        }
        m_client->Send(ConditionalBreakpoint(owner, offset, 0, {}));
        m_client->Send(Packet(4));
    });
    m_run.Frames(1);
    debugger.join();
    // Asserted so that the loop below pairs each reply with its own watch.
    ASSERT_EQ(replies.size(), std::size(watches));
    for (size_t i = 0; i < replies.size(); ++i) {
        SCOPED_TRACE(watches[i].name);
        ReplyCursor at(replies[i]);
        EXPECT_EQ(at.U32(), 1u);
        EXPECT_EQ(at.U32(), 77u);
        const uint32_t kind = at.U32();
        if (watches[i].number) {
            EXPECT_EQ(kind, static_cast<uint32_t>(KIND_NUMBER));
            EXPECT_EQ(at.F64(), watches[i].value);
        } else {
            EXPECT_EQ(kind, static_cast<uint32_t>(KIND_STRING));
            EXPECT_EQ(at.CountedString(), "Unable to evaluate");
        }
        EXPECT_TRUE(at.AtEnd());
    }
    EXPECT_FALSE(DebuggerPaused);
}

}  // namespace

namespace {

// A side file for the calling game: code entry 0 (the step event) has
// lines 1 to 3 from offsets 0, 32 (the push before the call at 40) and 48
// (after the call); entry 1 (the script, at 56) lines 1 and 2 from 56 and
// 72 (after its two stores).
std::vector<uint8_t> CallingSideFile()
{
    std::vector<uint8_t> file = {'F', 'O', 'R', 'M'};
    // The size is not known yet; a zero keeps the place until the end, where it becomes the file's
    // length without its first 8 bytes.
    PutWord(file, 0);
    // Works with positions instead of pointers, because the vector may move its bytes whenever it
    // grows.
    auto patch = [&](size_t at, uint32_t value) { memcpy(file.data() + at, &value, 4); };
    // Writes one chunk: tag, size, number of items, a table of their positions in the file, then
    // the items. The table is laid down as zeros and each slot is filled once its item's place is
    // known.
    auto chunk = [&](const char* tag, const std::vector<std::vector<uint8_t>>& items) {
        const size_t start = file.size();
        PutBytes(file, tag, 4);
        PutWord(file, 0);
        PutWord(file, static_cast<uint32_t>(items.size()));
        const size_t table = file.size();
        for (size_t i = 0; i < items.size(); ++i)
            PutWord(file, 0);
        for (size_t i = 0; i < items.size(); ++i) {
            // A text's length word lies before it; the table names the text.
            const bool text = strcmp(tag, "SCPT") == 0;
            if (text)
                PutWord(file, static_cast<uint32_t>(items[i].size() - 1));
            patch(table + 4 * i, static_cast<uint32_t>(file.size()));
            PutBytes(file, items[i].data(), items[i].size());
            // Each item is filled up to a whole word, so the next one starts on a multiple of
            // four.
            while (file.size() % 4 != 0)
                file.push_back(0);
        }
        patch(start + 4, static_cast<uint32_t>(file.size() - start - 8));
    };
    auto text = [](const char* source) { return std::vector<uint8_t>(source, source + strlen(source) + 1); };
    auto lines = [](const std::vector<int32_t>& pairs) {
        std::vector<uint8_t> bytes;
        // The count is of words, not of pairs: three lines give 6.
        PutWord(bytes, static_cast<uint32_t>(pairs.size()));
        for (int32_t word : pairs)
            PutWord(bytes, static_cast<uint32_t>(word));
        return bytes;
    };
    chunk("SCPT", {text("a\nb\nc\n"), text("x\ny\n")});
    // Each pair is a bytecode offset and the position in the source text where its line begins: in
    // "a\nb\nc\n" the lines begin at 0, 2 and 4. The items follow the order of the code entries,
    // like the texts above.
    chunk("DBGI", {lines({0, 0, 32, 2, 48, 4}), lines({56, 0, 72, 2})});
    patch(4, static_cast<uint32_t>(file.size() - 8));
    return file;
}

// For each kind of step, stops at a breakpoint, steps once and compares the offset where the game
// holds next.
TEST_F(DebuggerStateTest, StepsGoIntoOverAndOutOfAScriptCall)
{
    m_run.WriteGame(kCallingGame);
    const std::vector<uint8_t> side = CallingSideFile();
    std::ofstream(m_run.Folder() + "/data.nbdebug", std::ios::binary)
        .write(reinterpret_cast<const char*>(side.data()), static_cast<std::streamsize>(side.size()));
    m_run.Start({"-debugserver", "0"});
    ASSERT_NE(DebugServer, nullptr);
    m_client = std::make_unique<Client>(DebugServer_Port());
    LogInTo(m_run, *m_client, kToken);
    ASSERT_EQ(m_client->Read(NB_ACCEPT_SIZE).size(), static_cast<size_t>(NB_ACCEPT_SIZE));
    // The side file's offsets are written out by hand for this layout. A change to the calling
    // game's bytecode fails here first, before the steps give puzzling results.
    ASSERT_EQ(FindCode("s_inner")->buffer->startOffset, 56);
    const uint32_t owner = static_cast<uint32_t>(FindCode("ev_step")->index);

    struct Case {
        const char* name;
        uint32_t breakAt;
        uint32_t mode;
        uint32_t stopsAt;
    };
    // Mode 0 steps in, 1 over and 2 out. From the call at 40, stepping in reaches the script's
    // first line at 56, and stepping over reaches 48, the next line of the caller. Stepping out
    // from 72 also comes back to 48.
    const Case cases[] = {
        {"into the script from its call", 40, 0, 56},
        {"over the call to the caller's next line", 40, 1, 48},
        {"out of the script to the instruction after the call", 72, 2, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_client->Send(Packet(9, {1, c.breakAt, owner, 1, 0}));
        m_run.Frames(1);
        uint32_t stoppedAt = 0xFFFFFFFFu;
        // The debugger asks until the game is held, or until the frame has
        // ended without stopping: however long the frame takes to get there.
        std::atomic<bool> frameEnded{false};
        std::thread debugger([&] {
            m_client->Send(Packet(1, {1, 0}));
            m_client->Reply();
            // Removed before the step, so that a stop seen afterwards is the step's own and not
            // this breakpoint again.
            m_client->Send(Packet(9, {1, c.breakAt, owner, 0, 0}));
            m_client->Send(Packet(6, {c.mode}));
            while (!frameEnded) {
                m_client->Send(Packet(11, {0}));
                const std::vector<uint8_t> view = m_client->Reply();
                // Byte 12 says whether the game is held and byte 36 is the offset it stands at;
                // the view without flags still carries both.
                if (WordAt(view, 12) == 1) {
                    stoppedAt = WordAt(view, 36);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            m_client->Send(Packet(4));
        });
        m_run.Frames(1);
        frameEnded = true;
        debugger.join();
        EXPECT_EQ(stoppedAt, c.stopsAt);
        // One more frame takes in what the debugger sent last, so the next case begins with a
        // running game.
        m_run.Frames(1);
        EXPECT_FALSE(DebuggerPaused);
    }
}

}  // namespace

namespace {

// The create event makes a surface; the eighth step calls surface_resize
// with sizes it refuses, a run-time error the game may go on after.
const char* const kErringGame =
    "game name=\"Erring\" width=64 height=64 v2=1\ncode\n"
    ".entry ev_create\n"
    "    push.i.i 0\n    conv.i.v\n    pop.v.v self.ticks\n"
    "    push.i.i 4\n    conv.i.v\n    push.i.i 8\n    conv.i.v\n"
    "    call.i surface_create 2\n    popz.v\n    exit.i\n"
    ".entry ev_step\n"
    "    push.v self.ticks\n    push.i.i 1\n    conv.i.v\n    add.v.v\n"
    "    pop.v.v self.ticks\n"
    "    push.v self.ticks\n    push.i.i 8\n    set.i.v eq\n    bf done\n"
    "    push.i.i 0\n    conv.i.v\n    push.i.i 0\n    conv.i.v\n    push.i.i 1\n    conv.i.v\n"
    "    call.i surface_resize 3\n    popz.v\n"
    "done:\n    exit.i\n"
    "end\n"
    "object o_x\n    event create code=ev_create\n    event step code=ev_step\nend\n"
    "room r width=64 height=64 speed=30\n    instance o_x x=0 y=0\nend\n";

// The texts of the messages a status reply carries, each after its kind.
std::vector<std::string> StatusMessages(const std::vector<uint8_t>& reply)
{
    ReplyCursor status(reply);
    status.Skip(8);
    // Passes the frame rates, then the second's rate, the memory figure and 8 further bytes, which
    // puts the cursor on the message count.
    status.Skip(4 * status.U32() + 4 + 4 + 8);
    std::vector<std::string> texts;
    const uint16_t count = status.U16();
    for (uint16_t i = 0; i < count && !status.Failed(); ++i) {
        const uint16_t kind = status.U16();
        const uint32_t length = status.U32();
        // A message that does not fit in the reply ends the reading; those found before it are
        // still returned.
        if (length == 0 || status.At() + length > reply.size())
            break;
        texts.push_back(std::to_string(kind) + ":" +
                        std::string(reinterpret_cast<const char*>(reply.data() + status.At()), length - 1));
        status.Skip(length);
    }
    return texts;
}

// The game fails in its eighth step, within the 12 frames run here. The debugger thread has to see
// the hold, read the error and release the game, or the frames would never finish.
TEST_F(DebuggerDataTest, ARunTimeErrorHoldsTheGameForTheDebuggerWithItsText)
{
    m_run.WriteGame(kErringGame);
    m_run.Start({"-debugserver", "0"});
    ASSERT_NE(DebugServer, nullptr);
    m_client = std::make_unique<Client>(DebugServer_Port());
    LogInTo(m_run, *m_client, kToken);
    ASSERT_EQ(m_client->Read(NB_ACCEPT_SIZE).size(), static_cast<size_t>(NB_ACCEPT_SIZE));

    std::vector<std::string> messages;
    std::string heldAt = "(not held)";
    std::string afterwards = "(not asked)";
    // The debugger asks until the game is held, or until the frames have
    // ended without holding it: however long they take to get there.
    std::atomic<bool> framesEnded{false};
    std::thread debugger([&] {
        while (!framesEnded) {
            m_client->Send(Packet(1, {1, 0}));
            const std::vector<uint8_t> status = m_client->Reply();
            // A status request empties the game's message list, so the texts of every poll are
            // gathered; the one looked for may come in any of them.
            for (const std::string& text : StatusMessages(status))
                messages.push_back(text);
            if (WordAt(status, 12) == 1)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The pending error comes with the first variables view only.
        for (std::string* text : {&heldAt, &afterwards}) {
            m_client->Send(Packet(11, {0}));
            const std::vector<uint8_t> view = m_client->Reply();
            // The last counted string of the view.
            for (size_t at = view.size(); at >= 16; --at) {
                // Tries each start from the end of the view backwards until the word before it
                // equals the number of bytes left. The length includes the closing zero, so an
                // empty text is a 1 and a zero byte. No start below 16 is possible, after the
                // 12-byte header and the length word.
                const uint32_t count = WordAt(view, at - 4);
                if (count >= 1 && at + count == view.size() && view.back() == 0) {
                    *text = std::string(reinterpret_cast<const char*>(view.data() + at), count - 1);
                    break;
                }
            }
        }
        m_client->Send(Packet(4));
    });
    m_run.Frames(12);
    framesEnded = true;
    debugger.join();
    EXPECT_NE(heldAt.find("Invalid surface dimensions"), std::string::npos) << heldAt;
    // The initial text would remain if no string had been found, so an empty result shows that the
    // second view really carried an empty error.
    EXPECT_EQ(afterwards, "");
    EXPECT_FALSE(DebuggerPaused);
    // Kind 4 is the report of the surface made in the create event; only the beginning is compared
    // because the id after it is not fixed.
    EXPECT_NE(std::find_if(messages.begin(), messages.end(),
                           [](const std::string& text) { return text.rfind("4:Create 8x4 surface (id ", 0) == 0; }),
              messages.end());
    // The game went on after the error.
    const int32_t frame = FrameCounter;
    m_run.Frames(2);
    EXPECT_GT(FrameCounter, frame);
}

}  // namespace

}  // namespace debugger_data_test
