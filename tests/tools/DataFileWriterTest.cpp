// The data-file writer: a small file checked byte by byte against its hand
// layout, the reference chains walked as the loader walks them, the record
// layouts of every chunk read back field by field, and the descriptions the
// writer refuses.
#include "datafile/DataFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "vm/Bytecode.h"

namespace {

// Reads the written file as the loader would: words, string references,
// chunk payloads.
struct Reader {
    // Held by reference, so the image must outlive the reader.
    const DataFileImage& image;

    // Offsets are 64-bit so that at + 4 cannot overflow. A read outside the image records a
    // failure and yields 0, which lets the callers carry on without touching memory beyond the
    // bytes. The value is copied out because the position need not suit a uint32_t in memory.
    uint32_t U32(int64_t at) const
    {
        EXPECT_GE(at, 0);
        EXPECT_LE(at + 4, image.size);
        if (at < 0 || at + 4 > image.size)
            return 0;
        uint32_t value;
        memcpy(&value, image.bytes + at, 4);
        return value;
    }
    int32_t I32(int64_t at) const { return static_cast<int32_t>(U32(at)); }
    // Goes through U32 for its bounds check, then copies the bits unchanged into a float.
    float F32(int64_t at) const
    {
        uint32_t bits = U32(at);
        float value;
        memcpy(&value, &bits, 4);
        return value;
    }
    // The text a string reference names; its length word must agree.
    std::string Str(uint32_t reference) const
    {
        if (reference == 0)
            return "<null>";
        // A reference points at the first character, with the length in the four bytes before it.
        // A reference below 4 wraps to a huge unsigned offset, 2 to 4294967294 for instance, which
        // U32 then reports as out of range.
        uint32_t length = U32(reference - 4);
        // The extra byte is the terminating zero. The sum is made in 64 bits so that a wild length
        // cannot wrap around and pass.
        EXPECT_LE(static_cast<uint64_t>(reference) + length + 1, static_cast<uint64_t>(image.size));
        if (static_cast<uint64_t>(reference) + length + 1 > static_cast<uint64_t>(image.size))
            return "<bad reference>";
        std::string text(reinterpret_cast<const char*>(image.bytes + reference), length);
        EXPECT_EQ(image.bytes[reference + length], 0) << text;
        return text;
    }
    int32_t Payload(const char* tag) const
    {
        const DataFileChunkInfo* chunk = DataFile_FindChunk(&image, tag);
        EXPECT_NE(chunk, nullptr) << tag;
        // Skips the tag and length words. A missing chunk has been recorded as a failure by now,
        // and 0 merely keeps the reads that follow within reach of U32's check.
        return chunk != nullptr ? chunk->offset + 8 : 0;
    }
    // Record offset i of a resource chunk {count, offsets}.
    int32_t Record(const char* tag, int32_t i) const
    {
        // The offsets come from the start of the file, not of the chunk, so the result goes
        // straight into U32 or Str. It is 0 for an empty slot.
        int32_t payload = Payload(tag);
        EXPECT_LT(i, I32(payload));
        return I32(payload + 4 + 4 * i);
    }
};

// Returns nothing because ASSERT macros need a void function. A failed ASSERT leaves this helper
// alone, not the test that called it.
void Write(const GameDescription& game, DataFileImage* image)
{
    DescError error;
    ASSERT_TRUE(DataFile_Write(&game, image, &error)) << error.text;
}

// Adds one source, which becomes one program with its own block, however many .entry lines it
// holds.
void AddCode(GameDescription* game, const char* source)
{
    DescError error;
    ASSERT_TRUE(Desc_AddCode(game, source, &error)) << error.text;
}

TEST(DataFileWriterBytes, SmallFileMatchesItsHandLayout)
{
    GameDescription game;
    game.header.name = "T";
    // A null text is written as reference 0, seen in word 2 of the GEN8 payload below.
    game.header.configName = nullptr;
    game.header.projectName = "T";
    game.header.gameId = 7;
    game.header.windowWidth = 320;
    game.header.windowHeight = 240;
    // With these left out, five chunks remain: GEN8, CODE, VARI, FUNC and STRG. That keeps the
    // table short enough to work out by hand.
    for (DescChunk chunk : {DESC_CHUNK_OPTN, DESC_CHUNK_LANG, DESC_CHUNK_PATH, DESC_CHUNK_SCPT, DESC_CHUNK_GLOB,
                            DESC_CHUNK_TMLN, DESC_CHUNK_OBJT, DESC_CHUNK_ROOM})
        game.omit[chunk] = true;
    AddCode(&game, ".entry main\n"
                   "    push.v self.hp\n"
                   "    pop.v.v global.score\n"
                   "    call.i foo 0\n"
                   "    popz.v\n"
                   "    push.v self.hp\n"
                   "    pop.v.v local.i\n"
                   "    push.s \"hi\"\n"
                   "    call.i foo 1\n"
                   "    exit.i\n");
    DataFileImage image;
    Write(game, &image);

    // Offsets: GEN8 8, CODE 148, block 184, VARI 248, FUNC 328, STRG 372;
    // texts at 416 "T", 424 "main", 436 "hi", 444 "hp", 452 "score",
    // 464 "i", 472 "foo".
    const uint32_t expected[] = {
        0x4D524F46, 468,                                                        // "FORM", size - 8
        0x384E4547, 132,                                                        // "GEN8"
        0x1100,     416,        0,      100000, 10000000, 7,   0,   0,   0, 0,  // words 0-9
        416,        1,          0,      0,      0,        320, 240, 0,   0, 0,  // words 10-19
        0,          0,          0,      0,      0,        0,   0,   0,   0, 0,  // words 20-29
        0,          0,          0,                                              // 30-31, no rooms
        0x45444F43, 92,                                                         // "CODE"
        1,          164,                                                        // one entry
        424,        64,         1,      8,      0,    // "main", 64 bytes, 1 local, block at +8, start 0
        0xC005FFFF, 0xA000001C,                       // push.v self.hp, next hp 28 on
        0x4555FFFB, 0xA0000000,                       // pop.v.v global.score, last
        0xD9020000, 0x00000024,                       // call.i foo 0, next foo 36 on
        0x9E050000,                                   // popz.v
        0xC005FFFF, 0xA0000000,                       // push.v self.hp, last
        0x4555FFF9, 0xA0000000,                       // pop.v.v local.i, last
        0xC0060000, 2,                                // push.s: text 2 of STRG
        0xD9020001, 0,                                // call.i foo 1, last
        0x9D020000,                                   // exit.i
        0x49524156, 72,                               // "VARI"
        2,          1,          1,                    // globals, instance variables, most locals
        444,        0xFFFFFFFF, 0,      2,      184,  // hp: instance slot 0, twice from 184
        452,        0xFFFFFFFB, 1,      1,      192,  // score: global slot 1, after hp
        464,        0xFFFFFFF9, 0,      1,      220,  // i: local slot 0
        0x434E5546, 36,                               // "FUNC"
        1,          472,        2,      200,          // foo twice from 200
        1,          1,          424,    0,      464,  // one local list: main {0 "i"}
        0x47525453, 96,                               // "STRG"
        7,          412,        420,    432,    440,      448, 460, 468,  // record offsets
        1,          0x0054,                                               // "T"
        4,          0x6E69616D, 0,                                        // "main"
        2,          0x00006968,                                           // "hi"
        2,          0x00007068,                                           // "hp"
        5,          0x726F6373, 0x0065,                                   // "score"
        1,          0x0069,                                               // "i"
        3,          0x006F6F66,                                           // "foo"
    };
    // Must stop the test on a mismatch, since the loop below copies words from the image without a
    // bounds check of its own.
    ASSERT_EQ(image.size, static_cast<int32_t>(sizeof expected));
    for (size_t i = 0; i < sizeof expected / 4; ++i) {
        uint32_t word;
        memcpy(&word, image.bytes + 4 * i, 4);
        EXPECT_EQ(word, expected[i]) << "word " << i << " (offset " << 4 * i << ")";
    }
}

// One walk of every VARI and FUNC chain, as the loader's patcher makes it:
// what each occurrence's operand held, which offsets the chains reached.
struct ChainWalk {
    // record name/scope/id -> occurrence offsets in chain order
    std::map<std::tuple<std::string, int32_t, int32_t>, std::vector<int32_t>> variables;
    // Keyed by name alone, since a function record has no scope or id.
    std::map<std::string, std::vector<int32_t>> functions;
};

// Follows each record's count, starting at its first occurrence and adding the distance held in
// each operand. It returns a value and so cannot use ASSERT; where a chunk is missing it records
// the failure and hands back what it has gathered so far.
ChainWalk WalkChains(const DataFileImage& image)
{
    Reader r{image};
    ChainWalk walk;
    const DataFileChunkInfo* vari = DataFile_FindChunk(&image, "VARI");
    const DataFileChunkInfo* code = DataFile_FindChunk(&image, "CODE");
    EXPECT_NE(vari, nullptr);
    EXPECT_NE(code, nullptr);
    if (vari == nullptr || code == nullptr)
        return walk;
    // An occurrence is the start of an instruction, so it must be word-aligned and leave room in
    // CODE for two words: the instruction and its operand. The walks stop at the first offset that
    // fails this, as the next distance would be read from some other data.
    auto insideCode = [&](int32_t at) {
        return at % 4 == 0 && at >= code->offset + 8 && at + 8 <= code->offset + 8 + code->length;
    };
    int32_t end = vari->offset + 8 + vari->length;
    // The payload opens with three count words, hence the 12. Records of 20 bytes follow: name,
    // scope, id, occurrence count, first occurrence. A zero name ends the table early.
    for (int32_t at = vari->offset + 8 + 12; at + 20 <= end; at += 20) {
        if (r.U32(at) == 0)
            break;
        // The name alone would not do as a key: one name can have a record in two scopes, or a
        // local slot in two entries. Records that agree in name, scope and id would gather in the
        // same list.
        auto key = std::make_tuple(r.Str(r.U32(at)), r.I32(at + 4), r.I32(at + 8));
        int32_t occurrence = r.I32(at + 16);
        // The count ends the walk, not the distance; the last operand's distance of 0 would
        // otherwise leave the walk in place.
        for (int32_t n = r.I32(at + 12); n > 0; --n) {
            EXPECT_TRUE(insideCode(occurrence)) << std::get<0>(key) << " at " << occurrence;
            if (!insideCode(occurrence))
                break;
            walk.variables[key].push_back(occurrence);
            uint32_t operand = r.U32(occurrence + 4);
            // The distance is the low 28 bits, taken as signed; the top four bits hold other
            // reference data. Shifting left by 4 drops those, and shifting back right spreads the
            // sign: 0xA000001C becomes 0x000001C0 and then 28.
            int32_t distance = static_cast<int32_t>((operand & 0x0FFFFFFFu) << 4) >> 4;
            occurrence += distance;
        }
    }
    const DataFileChunkInfo* func = DataFile_FindChunk(&image, "FUNC");
    EXPECT_NE(func, nullptr);
    if (func == nullptr)
        return walk;
    // Function records take 12 bytes after the count word: name, occurrence count, first
    // occurrence.
    int32_t count = r.I32(func->offset + 8);
    for (int32_t i = 0; i < count; ++i) {
        int32_t at = func->offset + 12 + 12 * i;
        std::string name = r.Str(r.U32(at));
        int32_t occurrence = r.I32(at + 8);
        for (int32_t n = r.I32(at + 4); n > 0; --n) {
            EXPECT_TRUE(insideCode(occurrence)) << name << " at " << occurrence;
            if (!insideCode(occurrence))
                break;
            walk.functions[name].push_back(occurrence);
            // Unlike a variable operand, a call's operand is all distance, so nothing is masked
            // off.
            occurrence += r.I32(occurrence + 4);
        }
    }
    return walk;
}

// Every instruction with an operand word that a chain should reach: named
// variable operands (id bits 0 before linking) and calls by name.
std::set<int32_t> NamedOperands(const GameDescription& game, const DataFileImage& image)
{
    // Built from the references the assembler noted in each program, not from the written chains,
    // so that comparing it with a chain walk is a test from two independent sides.
    std::set<int32_t> offsets;
    Reader r{image};
    int32_t block = -1;
    const DataFileChunkInfo* code = DataFile_FindChunk(&image, "CODE");
    int32_t entries = r.I32(code->offset + 8);
    // p counts programs and index counts code entries. Entries of one program share its block, so
    // its first entry is enough to find the block, and index then moves on by the program's entry
    // count.
    for (int32_t p = 0, index = 0; p < game.programs.Count(); ++p) {
        int32_t entry = r.I32(code->offset + 12 + 4 * index);
        // The block offset is stored in the word at entry + 12 and counts from that word.
        block = entry + 12 + r.I32(entry + 12);
        for (int32_t k = 0; k < game.programs[p]->referenceCount; ++k)
            offsets.insert(block + game.programs[p]->references[k].offset);
        index += game.programs[p]->entryCount;
        EXPECT_LE(index, entries);
    }
    return offsets;
}

TEST(DataFileWriterChains, EveryNamedOperandLiesOnExactlyOneChainInFileOrder)
{
    struct Case {
        const char* what;
        std::vector<const char*> sources;
        // Names given to Desc_AddBuiltinVariable before writing.
        std::vector<const char*> builtins;
        // expected records: name, scope, id, occurrence count
        std::vector<std::tuple<std::string, int32_t, int32_t, size_t>> variables;
        std::vector<std::pair<std::string, size_t>> functions;
    };
    // The scopes are -1 for instance variables, -5 for globals, -6 for built-ins (whose id is -6
    // as well) and -7 for locals. Instance variables and globals draw their slots from one
    // numbering by name: self.a, global.b, global.a, self.c give a 0, b 1, a 0 again and c 2.
    // Local slots start again at 0 in each entry, so j is slot 1 in e1 and slot 0 in e2.
    const Case cases[] = {
        {"one occurrence", {"push.v self.a\npopz.v\n"}, {}, {{"a", -1, 0, 1}}, {}},
        {"same name in the instance and global scopes",
         {"push.v self.a\npush.v global.a\npush.v other.a\npush.v global.b\n"},
         {},
         {{"a", -1, 0, 2}, {"a", -5, 0, 1}, {"b", -5, 1, 1}},
         {}},
        {"globals and instance variables of different names never share a slot",
         {"push.v self.a\npush.v global.b\npush.v global.a\npush.v self.c\n"},
         {},
         {{"a", -1, 0, 1}, {"b", -5, 1, 1}, {"a", -5, 0, 1}, {"c", -1, 2, 1}},
         {}},
        {"targets other than self share the instance record",
         {"push.v 12.hp\npush.v [stack].hp\npush.v all.hp\npush.v self.hp[]\n"},
         {},
         {{"hp", -1, 0, 4}},
         {}},
        {"chains run across blocks",
         {".entry p1\npush.v self.a\ncall.i f 0\n", ".entry p2\ncall.i f 0\npush.v self.b\npush.v self.a\n",
          ".entry p3\ncall.i g 0\ncall.i f 0\n"},
         {},
         {{"a", -1, 0, 2}, {"b", -1, 1, 1}},
         {{"f", 3}, {"g", 1}}},
        {"built-in names resolve by name whatever their target",
         {"push.v self.x\npush.v other.x\npush.b.v builtin.room_speed\npush.v self.y\n"},
         {"x"},
         {{"x", -6, -6, 2}, {"room_speed", -6, -6, 1}, {"y", -1, 0, 1}},
         {}},
        {"locals take slots per entry in order of first use",
         {".entry e1\npush.v local.i\npush.v local.j\n.entry e2\npush.v local.j\npush.v local.i\npush.v local.i\n"},
         {},
         {{"i", -7, 0, 1}, {"j", -7, 1, 1}, {"j", -7, 0, 1}, {"i", -7, 1, 2}},
         {}},
        {"a local named as a built-in stays local", {"push.v local.x\n"}, {"x"}, {{"x", -7, 0, 1}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameDescription game;
        for (const char* source : c.sources)
            AddCode(&game, source);
        // Adding these after the code is soon enough: names are matched against the built-ins when
        // the file is written.
        for (const char* name : c.builtins)
            Desc_AddBuiltinVariable(&game, name);
        DataFileImage image;
        Write(game, &image);
        ChainWalk walk = WalkChains(image);

        std::set<int32_t> reached;
        // Equal sizes, with each expected record found below, rule out extra records as well as
        // missing ones.
        ASSERT_EQ(walk.variables.size(), c.variables.size());
        for (const auto& [name, scope, id, count] : c.variables) {
            auto found = walk.variables.find(std::make_tuple(name, scope, id));
            ASSERT_NE(found, walk.variables.end()) << name << " " << scope << " " << id;
            EXPECT_EQ(found->second.size(), count) << name;
            // Strictly ascending offsets also mean that no chain visits an instruction twice.
            for (size_t k = 1; k < found->second.size(); ++k)
                EXPECT_LT(found->second[k - 1], found->second[k]) << name << ": chain not in file order";
            reached.insert(found->second.begin(), found->second.end());
        }
        ASSERT_EQ(walk.functions.size(), c.functions.size());
        for (const auto& [name, count] : c.functions) {
            // The size check above comes first because operator[] would add a missing name to the
            // map. Such a name would then show an empty list and fail on its count.
            ASSERT_EQ(walk.functions[name].size(), count) << name;
            reached.insert(walk.functions[name].begin(), walk.functions[name].end());
        }
        // Set equality works both ways: a named operand left off the chains fails, and so does a
        // chain that strays onto an instruction without a name.
        EXPECT_EQ(reached, NamedOperands(game, image));

        // The last operand of each chain holds distance 0 and keeps its
        // reference bits.
        Reader r{image};
        for (const auto& [key, occurrences] : walk.variables) {
            uint32_t last = r.U32(occurrences.back() + 4);
            EXPECT_EQ(last & VARREF_ID_MASK, 0u) << std::get<0>(key);
            EXPECT_NE(last & VARREF_TARGET_IN_WORD, 0u);
        }
    }
}

TEST(DataFileWriterChains, EntryLocalCountCoversDeclaredAndNamedLocals)
{
    GameDescription game;
    // Entry a declares 5 locals but names one, and entry b declares none and names three. The
    // count written is the larger of the two figures: 5 for a, 3 for b.
    AddCode(&game, ".entry a locals=5\npush.v local.i\n.entry b\npush.v local.i\npush.v local.j\npush.v local.k\n");
    DataFileImage image;
    Write(game, &image);
    Reader r{image};
    int32_t entryA = r.Record("CODE", 0);
    int32_t entryB = r.Record("CODE", 1);
    // The local count is the low half of this word, hence the mask.
    EXPECT_EQ(r.U32(entryA + 8) & 0xFFFF, 5u);
    EXPECT_EQ(r.U32(entryB + 8) & 0xFFFF, 3u);
    EXPECT_EQ(r.I32(r.Payload("VARI") + 8), 5) << "largest local count";
    // Local lists: a {i}, b {i, j, k}.
    int32_t func = r.Payload("FUNC");
    // The local lists follow the function records. No function is called here, so they start right
    // after the zero count, at func + 4.
    int32_t lists = func + 4 + 12 * r.I32(func);
    ASSERT_EQ(r.I32(lists), 2);
    // A list holds the named locals, not the declared count, so a has one item despite its 5. Each
    // list is a count, the entry's name, then 8 bytes per local: index and name. That makes a's
    // list 16 bytes long and puts b's at lists + 20.
    EXPECT_EQ(r.I32(lists + 4), 1);
    EXPECT_EQ(r.Str(r.U32(lists + 8)), "a");
    EXPECT_EQ(r.Str(r.U32(lists + 16)), "i");
    EXPECT_EQ(r.I32(lists + 20), 3);
    EXPECT_EQ(r.Str(r.U32(lists + 24)), "b");
    std::vector<std::string> names;
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(r.I32(lists + 28 + 8 * k), k);
        names.push_back(r.Str(r.U32(lists + 32 + 8 * k)));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"i", "j", "k"}));
}

// With the collection flag, slot 0 of a locals object holds the call's
// arguments object and the global object's names are the instance-variable
// names; without it neither holds.
TEST(DataFileWriterVariables, CollectionKeepsLocalSlotZeroAndNamesEachGlobalAsAnInstanceVariable)
{
    using Record = std::tuple<std::string, int32_t, int32_t, int32_t>;   // name, scope, id, occurrences
    using LocalList = std::pair<std::string, std::vector<std::string>>;  // entry, names in slot order
    struct Case {
        const char* what;
        bool collected;
        const char* source;
        int32_t globals, instances;
        std::vector<Record> records;
        std::vector<LocalList> locals;
        // Local count in each CODE record, one per entry and in entry order.
        std::vector<uint32_t> entryLocals;
    };
    // Entry e1 names arguments after i, which tells a reserved slot 0 apart from plain first-use
    // order. Entry e3 names no local, and gold is used as a global but never as an instance
    // variable.
    const char* const kSource = ".entry e1\npush.v local.i\npush.v self.hp\npush.v local.arguments\n"
                                ".entry e2\npush.v global.gold\npush.v local.j\npush.v global.hp\n.entry e3\nexit.i\n";
    // Collected, arguments takes slot 0 in e1 although i comes first, and e2 gets it too without
    // naming it, so both count 2 locals. The global gold gains an instance record with no
    // occurrences, raising the instance count from 1 to 2; hp has such a record already and gains
    // none. Plain, i takes slot 0, arguments 1, and e2 counts one local. Either way e3 has no list
    // and counts 0.
    const Case cases[] = {
        {"collected",
         true,
         kSource,
         2,
         2,
         {{"i", -7, 1, 1},
          {"hp", -1, 0, 1},
          {"arguments", -7, 0, 1},
          {"gold", -5, 1, 1},
          {"j", -7, 1, 1},
          {"hp", -5, 0, 1},
          {"gold", -1, 1, 0}},
         {{"e1", {"arguments", "i"}}, {"e2", {"arguments", "j"}}},
         {2, 2, 0}},
        {"plain",
         false,
         kSource,
         2,
         1,
         {{"i", -7, 0, 1},
          {"hp", -1, 0, 1},
          {"arguments", -7, 1, 1},
          {"gold", -5, 1, 1},
          {"j", -7, 0, 1},
          {"hp", -5, 0, 1}},
         {{"e1", {"i", "arguments"}}, {"e2", {"j"}}},
         {2, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameDescription game;
        // Bit 15 of the info flags is the collection flag.
        if (c.collected)
            game.header.infoFlags = 1u << 15;
        AddCode(&game, c.source);
        DataFileImage image;
        Write(game, &image);
        Reader r{image};
        int32_t vari = r.Payload("VARI");
        EXPECT_EQ(r.I32(vari), c.globals);
        EXPECT_EQ(r.I32(vari + 4), c.instances);
        std::vector<Record> records;
        // The word before the payload is the chunk's length, so vari plus that length is the end
        // of the table. As in the chain walk, a zero name also ends it.
        for (int32_t at = vari + 12; r.U32(at) != 0 && at + 20 <= vari + r.I32(vari - 4); at += 20)
            records.emplace_back(r.Str(r.U32(at)), r.I32(at + 4), r.I32(at + 8), r.I32(at + 12));
        // Compared as a list, so the order matters too: records come in order of first use, with
        // the added instance names after them.
        EXPECT_EQ(records, c.records);
        int32_t func = r.Payload("FUNC");
        int32_t at = func + 4 + 12 * r.I32(func);
        std::vector<LocalList> locals(static_cast<size_t>(r.I32(at)));
        at += 4;
        for (LocalList& list : locals) {
            int32_t count = r.I32(at);
            list.first = r.Str(r.U32(at + 4));
            at += 8;
            // The position moves on in both loops, because the lists vary in length and each
            // starts where the one before it ended.
            for (int32_t k = 0; k < count; ++k, at += 8) {
                EXPECT_EQ(r.I32(at), k);
                list.second.push_back(r.Str(r.U32(at + 4)));
            }
        }
        EXPECT_EQ(locals, c.locals);
        for (size_t e = 0; e < c.entryLocals.size(); ++e)
            EXPECT_EQ(r.U32(r.Record("CODE", static_cast<int32_t>(e)) + 8) & 0xFFFF, c.entryLocals[e]) << e;
    }
}

TEST(DataFileWriterCode, EntriesShareTheirSourcesBlockAndStringsJoinOneTable)
{
    GameDescription game;
    // A push.s takes 8 bytes and exit.i 4, so first covers bytes 0 to 15, second starts at 16 and
    // the block is 28 bytes long.
    AddCode(&game, ".entry first\npush.s \"a\"\npush.s \"b\"\n.entry second\npush.s \"b\"\nexit.i\n");
    AddCode(&game, ".entry third\npush.s \"b\"\npush.s \"c\"\n");
    // Code indices run on across sources: the first source holds entries 0 and 1.
    EXPECT_EQ(Desc_FindCode(&game, "third"), 2);
    DataFileImage image;
    Write(game, &image);
    Reader r{image};
    ASSERT_EQ(r.I32(r.Payload("CODE")), 3);
    struct Expected {
        const char* name;
        int32_t length;
        int32_t start;
        std::vector<std::string> pushed;
    };
    // The length is that of the whole block, not of the entry's own part, so first and second both
    // say 28. Reading first from its start to that length therefore runs on into second and meets
    // "b" twice.
    const Expected expected[] = {
        {"first", 28, 0, {"a", "b", "b"}},
        {"second", 28, 16, {"b"}},
        {"third", 16, 0, {"b", "c"}},
    };
    int32_t strg = r.Payload("STRG");
    int32_t blocks[3];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].name);
        int32_t entry = r.Record("CODE", i);
        EXPECT_EQ(r.Str(r.U32(entry)), expected[i].name);
        EXPECT_EQ(r.I32(entry + 4), expected[i].length);
        blocks[i] = entry + 12 + r.I32(entry + 12);
        EXPECT_EQ(blocks[i] % 4, 0);
        EXPECT_EQ(r.I32(entry + 16), expected[i].start);
        std::vector<std::string> pushed;
        for (int32_t at = blocks[i] + expected[i].start; at < blocks[i] + expected[i].length;) {
            uint32_t word = r.U32(at);
            if (Bytecode_Opcode(word) == OP_PUSH && Bytecode_Type1(word) == DT_STRING) {
                // The operand of a pushed string is its index in the STRG table, unlike the name
                // references elsewhere, which are file offsets. The ASSERT keeps a bad index from
                // being used to look up a record.
                int32_t index = r.I32(at + 4);
                ASSERT_LT(index, r.I32(strg));
                pushed.push_back(r.Str(r.U32(strg + 4 + 4 * index) + 4));
            }
            // Steps by the instruction's own size, so an operand word is never taken for an
            // instruction.
            at += Bytecode_InstructionSize(word);
        }
        if (i == 1)
            pushed.resize(1);
        EXPECT_EQ(pushed, expected[i].pushed);
    }
    EXPECT_EQ(blocks[0], blocks[1]) << "entries of one source share its block";
    EXPECT_NE(blocks[0], blocks[2]);
    // Equal texts share one record: "b" appears once in the table.
    int count = 0;
    for (int32_t i = 0; i < r.I32(strg); ++i)
        count += r.Str(r.U32(strg + 4 + 4 * i) + 4) == "b" ? 1 : 0;
    EXPECT_EQ(count, 1);
    // The description's own code is left as it was assembled.
    EXPECT_EQ(game.programs[0]->code[4], 0);
}

TEST(DataFileWriterLayout, ChunksAreAlignedAndTheFormLengthIsTheSizeLessEight)
{
    GameDescription game;
    AddCode(&game, ".entry e\npush.s \"odd length text\"\nexit.i\n");
    Desc_AddScript(&game, "s_five", "e");
    // The last argument names the chunk to stand before, and null puts the raw chunk at the end.
    // Three bytes of data show the padding, and the empty chunk shows that no data is needed.
    Desc_AddRawChunk(&game, "ZZZZ", "abc", 3, "OBJT");
    Desc_AddRawChunk(&game, "EMPT", nullptr, 0, nullptr);
    DataFileImage image;
    Write(game, &image);
    Reader r{image};
    EXPECT_EQ(memcmp(image.bytes, "FORM", 4), 0);
    EXPECT_EQ(r.I32(4), image.size - 8);
    std::vector<std::string> tags;
    int32_t at = 8;
    for (int32_t i = 0; i < image.chunkCount; ++i) {
        const DataFileChunkInfo& chunk = image.chunks[i];
        // Each chunk must start where the one before it ended, 8 bytes of tag and length plus the
        // payload, so there can be neither gap nor overlap. The sum must also land on the end of
        // the image.
        EXPECT_EQ(chunk.offset, at);
        EXPECT_EQ(chunk.length % 4, 0) << chunk.tag;
        EXPECT_EQ(r.I32(at + 4), chunk.length);
        tags.emplace_back(chunk.tag);
        at += 8 + chunk.length;
    }
    EXPECT_EQ(at, image.size);
    EXPECT_EQ(tags, (std::vector<std::string>{"GEN8", "OPTN", "LANG", "PATH", "SCPT", "GLOB", "TMLN", "ZZZZ", "OBJT",
                                              "ROOM", "CODE", "VARI", "FUNC", "STRG", "EMPT"}));
    const DataFileChunkInfo* raw = DataFile_FindChunk(&image, "ZZZZ");
    // The length in the file counts the padding: 3 bytes given, 4 written, the last one zero.
    EXPECT_EQ(raw->length, 4);
    EXPECT_EQ(memcmp(image.bytes + raw->offset + 8, "abc\0", 4), 0);
    // Every string record starts on a 4-byte boundary.
    int32_t strg = r.Payload("STRG");
    for (int32_t i = 0; i < r.I32(strg); ++i)
        EXPECT_EQ(r.I32(strg + 4 + 4 * i) % 4, 0);

    // The same description writes the same bytes again.
    DataFileImage again;
    Write(game, &again);
    ASSERT_EQ(again.size, image.size);
    EXPECT_EQ(memcmp(again.bytes, image.bytes, static_cast<size_t>(image.size)), 0);
}

// Three rooms (the middle slot empty), instances in rooms 0 and 2 (one with
// its own id), a tile in room 0, and the header values every word shows.
void BuildHeaderGame(GameDescription* game)
{
    game->header.debugOff = 1;
    game->header.formatVersion = 16;
    game->header.name = "Name";
    game->header.configName = "Cfg";
    game->header.projectName = "Project";
    // The tile added below has no id of its own, so it takes the next one, 10000051, and that
    // becomes the written last tile id.
    game->header.lastTileId = 10000050;
    game->header.gameId = 99;
    game->header.infoFlags = 0x8001;
    // Bits are set in both halves because the file stores the flags as two words, low half first:
    // 4 and then 0x02000000.
    game->header.gameOptionFlags = 0x0200000000000004ull;
    game->header.steamAppId = 480;
    game->header.version2Runtime = true;
    game->header.framesPerSecond = 30.0f;
    int32_t a = Desc_AddRoom(game, "a");
    // A null name still takes up an index, so room c is number 2.
    Desc_AddRoom(game, nullptr);
    int32_t c = Desc_AddRoom(game, "c");
    Desc_AddInstance(game, a, 0, 0, "o");
    int32_t given = Desc_AddInstance(game, c, 0, 0, "o");
    // The given id lies ahead of the numbering. The instance after it must carry on from there
    // with 100011, not fall back to 100002.
    Desc_GetInstance(game, given)->id = 100010;
    Desc_AddInstance(game, c, 0, 0, "o");
    // Added after the instances that name it. Object names are looked up when the file is written,
    // so the order of these calls is free.
    Desc_AddObject(game, "o");
    Desc_AddTile(game, a);
}

TEST(DataFileWriterLayout, HeaderWordsAndRoomOrder)
{
    struct Case {
        const char* what;
        std::vector<int32_t> order;
        std::vector<int32_t> written;
    };
    // Without an order the empty slot 1 is left out. A given order is written as it stands, and
    // the room listed twice stays listed twice.
    const Case cases[] = {
        {"no order: every room in index order", {}, {0, 2}},
        {"the given order", {2, 0, 2}, {2, 0, 2}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.what);
        GameDescription game;
        BuildHeaderGame(&game);
        for (int32_t room : cs.order)
            Desc_AddRoomOrder(&game, room);
        DataFileImage image;
        Write(game, &image);
        Reader r{image};
        int32_t h = r.Payload("GEN8");
        EXPECT_EQ(r.U32(h), 0x1001u);
        EXPECT_EQ(r.Str(r.U32(h + 4)), "Name");
        EXPECT_EQ(r.Str(r.U32(h + 8)), "Cfg");
        // The numbering starts from 100000: room a's instance gets 100001, the first in c keeps
        // its 100010 and the second gets 100011.
        EXPECT_EQ(r.I32(h + 12), 100011) << "the highest instance id";
        EXPECT_EQ(r.I32(h + 16), 10000051) << "the last tile id after one tile";
        EXPECT_EQ(r.I32(h + 20), 99);
        EXPECT_EQ(r.Str(r.U32(h + 40)), "Project");
        EXPECT_EQ(r.I32(h + 44), 2) << "version-2 runtime";
        EXPECT_EQ(r.I32(h + 60), 640);
        EXPECT_EQ(r.I32(h + 64), 480);
        EXPECT_EQ(r.U32(h + 68), 0x8001u);
        EXPECT_EQ(r.U32(h + 112), 4u);
        EXPECT_EQ(r.U32(h + 116), 0x02000000u);
        EXPECT_EQ(r.I32(h + 120), 480);
        int32_t count = r.I32(h + 128);
        ASSERT_EQ(count, static_cast<int32_t>(cs.written.size()));
        for (int32_t i = 0; i < count; ++i)
            EXPECT_EQ(r.I32(h + 132 + 4 * i), cs.written[static_cast<size_t>(i)]);
        // The room list varies in length, so what follows it has to be found from the count. With
        // two rooms the rate lies at 132 + 8 + 40 = 180 and the chunk is 184 bytes long.
        int32_t fps = h + 132 + 4 * count + 40;
        EXPECT_EQ(r.F32(fps), 30.0f);
        EXPECT_EQ(DataFile_FindChunk(&image, "GEN8")->length, fps + 4 - h);
        // Ids of the instances: counted on from the header's seed, room by room.
        int32_t roomA = r.Record("ROOM", 0);
        int32_t roomC = r.Record("ROOM", 2);
        EXPECT_EQ(r.Record("ROOM", 1), 0) << "empty slot";
        // An instance list is a count followed by file offsets, and the id is word 3 of an
        // instance record.
        int32_t listA = r.I32(roomA + 48);
        int32_t listC = r.I32(roomC + 48);
        EXPECT_EQ(r.I32(r.I32(listA + 4) + 12), 100001);
        EXPECT_EQ(r.I32(r.I32(listC + 4) + 12), 100010);
        EXPECT_EQ(r.I32(r.I32(listC + 8) + 12), 100011);
    }
}

TEST(DataFileWriterLayout, OptionsAndLanguages)
{
    GameDescription game;
    // Bit 40 lies above the first 32 bits and must turn up as bit 8 of the second flag word.
    game.options.flags = DESC_OPTION_NEW_AUDIO | DESC_OPTION_COLLISION_TREE | (1ull << 40);
    game.options.windowColour = 0x123456;
    game.options.displayDepthCode = 2;
    game.options.displayResolutionCode = 3;
    game.options.displayFrequencyCode = 4;
    Desc_AddConstant(&game, "MAX", "10");
    Desc_AddConstant(&game, "@@DrawColour", "0xFF");
    Desc_AddLanguage(&game, "English");
    Desc_AddLanguage(&game, "French");
    const char* yes[] = {"Yes", "Oui"};
    const char* no[] = {"No", "Non"};
    // The second text is empty here and null in the next entry. The file keeps the two apart: a
    // reference to an empty string against reference 0.
    Desc_AddTranslation(&game, "yes", "", yes, 2);
    Desc_AddTranslation(&game, "no", nullptr, no, 2);
    DataFileImage image;
    Write(game, &image);
    Reader r{image};

    int32_t o = r.Payload("OPTN");
    // The first word is negative and the one after it is 2.
    EXPECT_LT(r.I32(o), 0);
    EXPECT_EQ(r.I32(o + 4), 2);
    EXPECT_EQ(r.U32(o + 8), (1u << 2) | (1u << 26));
    EXPECT_EQ(r.U32(o + 12), 1u << 8);
    EXPECT_EQ(r.U32(o + 20), 0x123456u);
    EXPECT_EQ(r.I32(o + 24), 2);
    EXPECT_EQ(r.I32(o + 28), 3);
    EXPECT_EQ(r.I32(o + 32), 4);
    EXPECT_EQ(r.I32(o + 60), 2);
    EXPECT_EQ(r.Str(r.U32(o + 64)), "MAX");
    EXPECT_EQ(r.Str(r.U32(o + 68)), "10");
    EXPECT_EQ(r.Str(r.U32(o + 72)), "@@DrawColour");
    EXPECT_EQ(r.Str(r.U32(o + 76)), "0xFF");
    // Sixteen words of 4 bytes and two constants of 8 bytes each, name and value: 64 + 16 = 80.
    EXPECT_EQ(DataFile_FindChunk(&image, "OPTN")->length, 80);

    int32_t l = r.Payload("LANG");
    EXPECT_EQ(r.I32(l + 4), 2) << "entries";
    EXPECT_EQ(r.I32(l + 8), 2) << "languages";
    EXPECT_EQ(r.Str(r.U32(l + 12)), "English");
    EXPECT_EQ(r.Str(r.U32(l + 16)), "French");
    // Each entry is four words with two languages: its key, its second text, then one text per
    // language in the order the languages were added. Two entries after the 20 bytes in front make
    // 52.
    const char* words[] = {"yes", "", "Yes", "Oui", "no", "<null>", "No", "Non"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(r.Str(r.U32(l + 20 + 4 * i)), words[i]) << i;
    EXPECT_EQ(DataFile_FindChunk(&image, "LANG")->length, 52);

    // Default options: the cursor shown and Alt+Enter, as the runtime's reset.
    GameDescription plain;
    DataFileImage defaults;
    Write(plain, &defaults);
    Reader d{defaults};
    EXPECT_EQ(d.U32(d.Payload("OPTN") + 8), (1u << 4) | (1u << 9));
}

TEST(DataFileWriterLayout, ObjectRecordsWithParentsPhysicsAndEvents)
{
    GameDescription game;
    AddCode(&game, ".entry c0\nexit.i\n.entry c1\nexit.i\n.entry c2\nexit.i\n");
    int32_t base = Desc_AddObject(&game, "base");
    // The empty slot puts child at index 2, so a writer that packed the records together would be
    // caught.
    Desc_AddObject(&game, nullptr);
    int32_t child = Desc_AddObject(&game, "child");
    DescObject* o = Desc_GetObject(&game, child);
    o->parent = "base";
    o->sprite = 3;
    o->visible = false;
    o->solid = true;
    o->depth = -20;
    o->persistent = true;
    o->mask = 4;
    o->physics = true;
    o->sensor = true;
    o->shape = 2;
    o->density = 0.5f;
    o->restitution = 0.25f;
    o->group = -1;
    o->linearDamping = 0.125f;
    o->angularDamping = 0.75f;
    o->friction = 0.375f;
    o->awake = false;
    o->kinematic = true;
    Desc_AddObjectPoint(&game, child, 1.0f, 2.0f);
    Desc_AddObjectPoint(&game, child, 3.0f, 4.0f);
    // Added out of order on purpose: the records below are found by type and subtype, whatever the
    // order of these calls.
    Desc_AddEvent(&game, child, DESC_EVENT_STEP, 2, "c1");
    Desc_AddEvent(&game, child, DESC_EVENT_CREATE, 0, "c0");
    Desc_AddEvent(&game, child, DESC_EVENT_STEP, 0, "c2");
    // Names the other object by its text in place of a number. The writer turns that name into the
    // object's index and stores it as the subtype.
    game.events.Push(DescEvent{child, DESC_EVENT_COLLISION, 0, "base", "c0", 0});
    DataFileImage image;
    Write(game, &image);
    Reader r{image};

    EXPECT_EQ(r.I32(r.Payload("OBJT")), 3);
    EXPECT_EQ(r.Record("OBJT", 1), 0) << "empty slot";
    int32_t b = r.Record("OBJT", base);
    EXPECT_EQ(r.Str(r.U32(b)), "base");
    EXPECT_EQ(r.I32(b + 4), -1) << "sprite";
    EXPECT_EQ(r.I32(b + 8), 1) << "visible";
    EXPECT_EQ(r.I32(b + 24), -100) << "no parent";
    EXPECT_EQ(r.I32(b + 64), 0) << "no shape points";
    // With no shape points the event list comes straight after the fixed part, at word 20. In
    // child the two points take words 20 to 23 and push it to word 24.
    EXPECT_EQ(r.I32(b + 80), 0) << "no event types";

    int32_t c = r.Record("OBJT", child);
    // Pairs of word number and value. Word 6 shows the parent's name turned into its index, and
    // word 16 the number of shape points.
    const int32_t ints[][2] = {{1, 3}, {2, 0}, {3, 1},  {4, -20}, {5, 1},  {6, base}, {7, 4},
                               {8, 1}, {9, 1}, {10, 2}, {13, -1}, {16, 2}, {18, 0},   {19, 1}};
    for (const auto& [word, value] : ints)
        EXPECT_EQ(r.I32(c + 4 * word), value) << "word " << word;
    const std::pair<int, float> floats[] = {{11, 0.5f}, {12, 0.25f}, {14, 0.125f}, {15, 0.75f}, {17, 0.375f},
                                            {20, 1.0f}, {21, 2.0f},  {22, 3.0f},   {23, 4.0f}};
    for (const auto& [word, value] : floats)
        EXPECT_EQ(r.F32(c + 4 * word), value) << "word " << word;

    // Events: types 0-4; each list {count, event offsets}; an event record
    // {subtype, 1, action offset}; word 8 of the action is the code index.
    int32_t events = c + 4 * 24;
    // The lists run from type 0 to the highest type used, which is 4 here. Types 1 and 2 have no
    // events but still get a list, with a count of 0.
    ASSERT_EQ(r.I32(events), 5);
    std::map<std::pair<int32_t, int32_t>, int32_t> found;
    for (int32_t type = 0; type < 5; ++type) {
        int32_t list = r.I32(events + 4 + 4 * type);
        for (int32_t k = 0; k < r.I32(list); ++k) {
            int32_t event = r.I32(list + 4 + 4 * k);
            EXPECT_EQ(r.I32(event + 4), 1) << "one action";
            int32_t action = r.I32(event + 8);
            found[{type, r.I32(event)}] = r.I32(action + 32);
        }
    }
    // The key is type and subtype, the value a code index: the step event with subtype 0 runs c2,
    // so 2, and the collision event has base's index as its subtype.
    std::map<std::pair<int32_t, int32_t>, int32_t> expected = {{{0, 0}, 0}, {{3, 0}, 2}, {{3, 2}, 1}, {{4, base}, 0}};
    EXPECT_EQ(found, expected);
}

TEST(DataFileWriterLayout, RoomRecordsWithSlotsInstancesAndTiles)
{
    GameDescription game;
    // These get the code indices 0, 1 and 2, so each creation code field below shows a different
    // number.
    AddCode(&game, ".entry room_code\nexit.i\n.entry inst_code\nexit.i\n.entry pre_code\nexit.i\n");
    Desc_AddObject(&game, "o_a");
    Desc_AddObject(&game, "o_b");
    int32_t room = Desc_AddRoom(&game, "r");
    DescRoom* rm = Desc_GetRoom(&game, room);
    rm->caption = "Caption";
    rm->width = 320;
    rm->height = 200;
    rm->speed = 60;
    rm->persistent = true;
    rm->colour = 0x102030;
    rm->showColour = false;
    rm->creationCode = "room_code";
    rm->viewsEnabled = true;
    rm->clearDisplayBuffer = false;
    rm->physics = true;
    rm->gravityX = 1.5f;
    rm->gravityY = -2.0f;
    rm->pixelsToMetres = 0.25f;
    // One slot in the middle of each fixed table is changed, and the rest keep their defaults.
    rm->backgrounds[2].visible = true;
    rm->backgrounds[2].index = 5;
    rm->backgrounds[2].x = 7;
    rm->backgrounds[2].stretch = true;
    rm->views[1].visible = true;
    rm->views[1].viewWidth = 160;
    rm->views[1].followName = "o_b";
    int32_t i = Desc_AddInstance(&game, room, 10, 20, "o_b");
    DescInstance* in = Desc_GetInstance(&game, i);
    in->creationCode = "inst_code";
    in->preCreationCode = "pre_code";
    in->scaleX = 2.0f;
    in->imageSpeed = 0.5f;
    in->imageIndex = 3;
    in->colour = 0x80FF0000;
    in->angle = 90.0f;
    int32_t t = Desc_AddTile(&game, room);
    DescTile* tile = Desc_GetTile(&game, t);
    tile->x = 16;
    tile->background = 2;
    tile->width = 32;
    tile->depth = 1000;
    tile->id = 10000100;
    tile->scaleY = 0.5f;
    DataFileImage image;
    Write(game, &image);
    Reader r{image};

    int32_t rec = r.Record("ROOM", room);
    EXPECT_EQ(r.Str(r.U32(rec)), "r");
    EXPECT_EQ(r.Str(r.U32(rec + 4)), "Caption");
    // Pairs of word number and value. Word 8 is the creation code: room_code is entry 0, so the 0
    // here is a real index.
    const int32_t ints[][2] = {{2, 320}, {3, 200}, {4, 60},    {5, 1},  {6, 0x102030},
                               {7, 0},   {8, 0},   {9, 1 | 4}, {14, 1}, {22, 0}};
    for (const auto& [word, value] : ints)
        EXPECT_EQ(r.I32(rec + 4 * word), value) << "word " << word;
    EXPECT_EQ(r.F32(rec + 76), 1.5f);
    EXPECT_EQ(r.F32(rec + 80), -2.0f);
    EXPECT_EQ(r.F32(rec + 84), 0.25f);

    int32_t backgrounds = r.I32(rec + 40);
    // A room has 8 background slots whether they are used or not. Slot 2's offset is the third
    // after the count.
    ASSERT_EQ(r.I32(backgrounds), 8);
    int32_t bg = r.I32(backgrounds + 4 + 4 * 2);
    // The third word is the index 5, the fourth the x of 7, and the last the stretch flag.
    const int32_t bgWords[10] = {1, 0, 5, 7, 0, 1, 1, 0, 0, 1};
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(r.I32(bg + 4 * k), bgWords[k]) << "background word " << k;
    EXPECT_EQ(r.I32(r.I32(backgrounds + 4) + 8), -1) << "default background index";

    int32_t views = r.I32(rec + 44);
    ASSERT_EQ(r.I32(views), 8);
    // The offset of view 1: past the count and past the offset of view 0.
    int32_t view = r.I32(views + 8);
    // The 160 is the width set above; the other sizes are defaults. The last word is the followed
    // object, with "o_b" turned into its index 1.
    const int32_t viewWords[14] = {1, 0, 0, 160, 480, 0, 0, 640, 480, 32, 32, -1, -1, 1};
    for (int k = 0; k < 14; ++k)
        EXPECT_EQ(r.I32(view + 4 * k), viewWords[k]) << "view word " << k;

    int32_t instances = r.I32(rec + 48);
    ASSERT_EQ(r.I32(instances), 1);
    int32_t inst = r.I32(instances + 4);
    // Word 2 is the object's index, word 3 the first id counted on from 100000, and words 4 and 11
    // the creation and pre-creation code, entries 1 and 2.
    const int32_t instInts[][2] = {{0, 10}, {1, 20}, {2, 1}, {3, 100001}, {4, 1}, {8, 3}, {11, 2}};
    for (const auto& [word, value] : instInts)
        EXPECT_EQ(r.I32(inst + 4 * word), value) << "instance word " << word;
    EXPECT_EQ(r.F32(inst + 20), 2.0f);
    EXPECT_EQ(r.F32(inst + 24), 1.0f);
    EXPECT_EQ(r.F32(inst + 28), 0.5f);
    EXPECT_EQ(r.U32(inst + 36), 0x80FF0000u);
    EXPECT_EQ(r.F32(inst + 40), 90.0f);

    int32_t tiles = r.I32(rec + 52);
    ASSERT_EQ(r.I32(tiles), 1);
    int32_t tl = r.I32(tiles + 4);
    // Word 8 keeps the id given above instead of taking the next one in the numbering.
    const int32_t tileInts[][2] = {{0, 16}, {2, 2}, {5, 32}, {7, 1000}, {8, 10000100}};
    for (const auto& [word, value] : tileInts)
        EXPECT_EQ(r.I32(tl + 4 * word), value) << "tile word " << word;
    EXPECT_EQ(r.F32(tl + 40), 0.5f);
    EXPECT_EQ(r.U32(tl + 44), 0xFFFFFFFFu);
}

TEST(DataFileWriterLayout, ScriptsGlobalInitTimelinesAndPaths)
{
    GameDescription game;
    AddCode(&game, ".entry a\nexit.i\n.entry b\nexit.i\n");
    Desc_AddScript(&game, "s_b", "b");
    Desc_AddScript(&game, nullptr, nullptr);
    Desc_AddScript(&game, "s_none", nullptr);
    // Added in the reverse of code order, to show that the calls keep the order in which they were
    // given: 1 and then 0.
    Desc_AddGlobalInit(&game, "b");
    Desc_AddGlobalInit(&game, "a");
    int32_t tl = Desc_AddTimeline(&game, "tl");
    // Added with the later time first; the file must list them by ascending time.
    Desc_AddMoment(&game, tl, 30, "b");
    Desc_AddMoment(&game, tl, 5, "a");
    int32_t path = Desc_AddPath(&game, "p");
    Desc_GetPath(&game, path)->kind = 1;
    Desc_GetPath(&game, path)->closed = true;
    Desc_GetPath(&game, path)->precision = 8;
    Desc_AddPathPoint(&game, path, 1.0f, 2.0f, 100.0f);
    Desc_AddPathPoint(&game, path, 3.0f, 4.0f, 50.0f);
    DataFileImage image;
    Write(game, &image);
    Reader r{image};

    int32_t s = r.Record("SCPT", 0);
    EXPECT_EQ(r.Str(r.U32(s)), "s_b");
    EXPECT_EQ(r.I32(s + 4), 1);
    EXPECT_EQ(r.Record("SCPT", 1), 0);
    // A named script without code keeps its record and has code index -1, unlike the empty slot
    // before it, whose offset is 0.
    EXPECT_EQ(r.I32(r.Record("SCPT", 2) + 4), -1);

    int32_t glob = r.Payload("GLOB");
    EXPECT_EQ(r.I32(glob), 2);
    EXPECT_EQ(r.I32(glob + 4), 1);
    EXPECT_EQ(r.I32(glob + 8), 0);

    int32_t t = r.Record("TMLN", 0);
    EXPECT_EQ(r.Str(r.U32(t)), "tl");
    ASSERT_EQ(r.I32(t + 4), 2);
    const int32_t moments[2][2] = {{5, 0}, {30, 1}};  // ascending time: {time, code}
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(r.I32(t + 8 + 8 * k), moments[k][0]);
        // A moment is a pair of words, time and the offset of its action list. The code index is
        // word 8 of the action, as in an object's events.
        int32_t list = r.I32(t + 12 + 8 * k);
        EXPECT_EQ(r.I32(list), 1);
        EXPECT_EQ(r.I32(r.I32(list + 4) + 32), moments[k][1]);
    }

    int32_t p = r.Record("PATH", 0);
    EXPECT_EQ(r.Str(r.U32(p)), "p");
    EXPECT_EQ(r.I32(p + 4), 1);
    EXPECT_EQ(r.I32(p + 8), 1);
    EXPECT_EQ(r.I32(p + 12), 8);
    ASSERT_EQ(r.I32(p + 16), 2);
    // Three floats per point, in the order they were passed to Desc_AddPathPoint, following the
    // five words in front.
    const float points[] = {1, 2, 100, 3, 4, 50};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(r.F32(p + 20 + 4 * k), points[k]);
}

TEST(DataFileWriterErrors, DescriptionsThatCannotBeWrittenSayWhy)
{
    struct Case {
        const char* what;
        // A plain function pointer suffices because the lambdas capture nothing. Each one spoils a
        // fresh description in a single way, so that one message can be expected.
        void (*build)(GameDescription*);
        const char* message;
    };
    const Case cases[] = {
        {"old format version", [](GameDescription* g) { g->header.formatVersion = 14; },
         "format version 14: the writer writes versions 15 and above"},
        {"script code missing", [](GameDescription* g) { Desc_AddScript(g, "s", "nowhere"); },
         "script 's': no code entry named 'nowhere'"},
        {"unknown parent", [](GameDescription* g) { Desc_GetObject(g, Desc_AddObject(g, "o"))->parent = "ghost"; },
         "object 'o': no object named 'ghost'"},
        {"event of an empty slot",
         [](GameDescription* g) {
             Desc_AddCode(g, "exit.i\n", nullptr);
             // The null name makes slot 0 empty. The slot exists, but an event may not belong to
             // it.
             Desc_AddEvent(g, Desc_AddObject(g, nullptr), 0, 0, "main");
         },
         "event: 0 is not an object"},
        {"event type out of range",
         [](GameDescription* g) {
             Desc_AddCode(g, "exit.i\n", nullptr);
             Desc_AddEvent(g, Desc_AddObject(g, "o"), 64, 0, "main");
         },
         "event type 64 lies outside 0-63"},
        {"event without code", [](GameDescription* g) { Desc_AddEvent(g, Desc_AddObject(g, "o"), 0, 0, nullptr); },
         "object 'o': event 0:0 has no code"},
        {"instance of an unknown object",
         [](GameDescription* g) { Desc_AddInstance(g, Desc_AddRoom(g, "r"), 0, 0, "ghost"); },
         "room 'r': no object named 'ghost'"},
        {"room order beyond the rooms", [](GameDescription* g) { Desc_AddRoomOrder(g, 3); },
         "room order: 3 is not a room"},
        {"translation text count",
         [](GameDescription* g) {
             Desc_AddLanguage(g, "English");
             Desc_AddTranslation(g, "t", "", nullptr, 0);
         },
         "translation 't' has 0 texts for 1 languages"},
        {"raw chunk before a chunk not written",
         [](GameDescription* g) {
             // The raw chunk asks to stand before a chunk that this line leaves out of the file.
             g->omit[DESC_CHUNK_OBJT] = true;
             Desc_AddRawChunk(g, "ZZZZ", "", 0, "OBJT");
         },
         "chunk 'ZZZZ': no chunk 'OBJT' to stand before"},
        {"no string table", [](GameDescription* g) { g->omit[DESC_CHUNK_STRG] = true; },
         "the file needs its STRG chunk for its texts"},
        {"argument by name", [](GameDescription* g) { Desc_AddCode(g, "\n\npush.v arg.count\n", nullptr); },
         "code line 3: 'count' of an enclosing call or an argument needs a slot number (#id)"},
        {"moment without code", [](GameDescription* g) { Desc_AddMoment(g, Desc_AddTimeline(g, "t"), 4, nullptr); },
         "timeline 't': moment 4 has no code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameDescription game;
        // The builders ignore what their calls return. Faults such as an unknown name are accepted
        // while the description is built and come to light when it is written.
        c.build(&game);
        DataFileImage image;
        DescError error;
        EXPECT_FALSE(DataFile_Write(&game, &image, &error));
        EXPECT_STREQ(error.text, c.message);
        // After a refusal the image holds no bytes and no size, so a half-written file cannot be
        // mistaken for a result.
        EXPECT_EQ(image.bytes, nullptr);
        EXPECT_EQ(image.size, 0);
    }
}

TEST(DataFileWriterErrors, CodeIsRefusedWhenAdded)
{
    GameDescription game;
    DescError error;
    // The first line is good and the second is not, so the reported line number has to come from
    // the source text.
    EXPECT_FALSE(Desc_AddCode(&game, "push.i.i 1\nbogus 3\n", &error));
    EXPECT_EQ(error.line, 2);
    EXPECT_NE(strstr(error.text, "line 2"), nullptr) << error.text;
    ASSERT_TRUE(Desc_AddCode(&game, ".entry e\nexit.i\n", &error));
    // Entry f is new but shares its source with a second e. The source is taken whole or not at
    // all: the count stays at 1 and f cannot be found afterwards.
    EXPECT_FALSE(Desc_AddCode(&game, ".entry f\nexit.i\n.entry e\nexit.i\n", &error));
    EXPECT_STREQ(error.text, "code entry 'e' is defined twice");
    EXPECT_EQ(Desc_CodeCount(&game), 1);
    EXPECT_EQ(Desc_FindCode(&game, "f"), -1);
}

}  // namespace
