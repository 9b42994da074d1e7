// Damaged files: a table of cuts and of flipped counts, offsets, lengths and
// chain links, each of which must fail the load with a message naming the
// chunk and what is wrong, and never read or write outside the file (the
// tests run under AddressSanitizer). The room records' damages are the room
// layer's tests (tests/room/RoomRecordTest.cpp).
#include "LoadTestSupport.h"

namespace {

// The code touches global.score four times, in three entries, so the variable's record has a chain
// of occurrences whose links can be damaged. The single call of answer gives the function chunk
// one record with one occurrence.
const char* const kCode = R"(
.entry gml_init
    push.i 5
    pop.v.i global.score
    exit.i
.entry scr_add
    push.v global.score
    call.i answer 1
    ret.v
.entry obj_create
    push.v global.score
    pop.v.v global.score
    exit.i
)";

// Builds one valid file holding a piece of everything the damages aim at, and offers helpers that
// find a word by its chunk or its text. The file stays in memory as m_file, so a damage is a
// change to those bytes between SetUp and Load.
class DamagedFileTest : public LoadTest {
public:
    void SetUp() override
    {
        // The bytecode calls answer with one argument, so a builtin of that name and argument
        // count is registered before any load.
        BuiltinFunction_Register("answer", AnswerBuiltin, 1, 0);
        GameDescription game;
        Code(&game, kCode);
        Desc_AddConstant(&game, "SPEED", "3");
        const char* const texts[] = {"Hello"};
        Desc_AddLanguage(&game, "en");
        Desc_AddTranslation(&game, "hello", "", texts, 1);
        // The script, the global initialisation, the object event and the time line moment all
        // refer by name to entries of the code above, so renaming an entry there means changing it
        // here as well.
        Desc_AddScript(&game, "scr_add", "scr_add");
        Desc_AddGlobalInit(&game, "gml_init");
        const int32_t object = Desc_AddObject(&game, "obj_a");
        Desc_AddEvent(&game, object, DESC_EVENT_CREATE, 0, "obj_create");
        const int32_t room = Desc_AddRoom(&game, "rm_a");
        Desc_GetRoom(&game, room)->views[0].visible = true;
        Desc_AddInstance(&game, room, 1, 2, "obj_a");
        const int32_t timeline = Desc_AddTimeline(&game, "tl_a");
        Desc_AddMoment(&game, timeline, 5, "obj_create");
        const int32_t path = Desc_AddPath(&game, "pth_a");
        Desc_AddPathPoint(&game, path, 0, 0, 100);
        Write(game);
    }

    uint32_t Size() const { return static_cast<uint32_t>(m_file.size()); }
    // The first record of a resource chunk.
    uint32_t FirstRecord(const char* tag) const { return Word(PayloadAt(tag) + 4); }
    // Cuts the file at a size and makes the FORM length match, so the walk
    // meets the cut inside a chunk.
    void CutTo(uint32_t size)
    {
        m_file.resize(size);
        // The FORM length counts the bytes after its own 8-byte head: a file cut to 100 bytes must
        // say 92. Otherwise the load would already stop at the container length.
        SetWord(4, size - 8);
    }
    // The file offset of a text's record (its length word).
    uint32_t TextRecord(const char* text) const
    {
        // The terminating zero is part of the search, so a text that merely begins with the wanted
        // one does not match. The text must be in the file, since a failed search yields the end
        // of the file.
        const std::string needle = std::string(text) + '\0';
        const auto* start = m_file.data();
        const auto* end = start + m_file.size();
        const auto* found = std::search(start, end, needle.begin(), needle.end());
        // The match is at the first character; the length word lies four bytes before it.
        return static_cast<uint32_t>(found - start) - 4;
    }
};

// One way to break the file: a name for the test, a function that changes the fixture's bytes, and
// the words the failure text must contain.
struct Damage {
    const char* name;
    void (*apply)(DamagedFileTest* test);
    const char* message;  // a part of the failure text
};

// The numbers are chosen to catch careless bounds checks. Added to an offset in 32 bits, a length
// of 0xFFFFFFF0 wraps round to 16 bytes before that offset, so a check on the sum alone would
// pass; the message must show the full 4294967280. The container length is tried one short and one
// long because it has to match exactly. Each row changes as little as it can, so that the load
// gets as far as the check it is meant for.
const Damage kDamages[] = {
    {"cut inside the container head", [](DamagedFileTest* t) { t->m_file.resize(6); }, "does not start with FORM"},
    {"container length one short", [](DamagedFileTest* t) { t->SetWord(4, t->Word(4) - 1); }, "FORM length"},
    {"container length one long", [](DamagedFileTest* t) { t->SetWord(4, t->Word(4) + 1); }, "FORM length"},
    {"cut inside a chunk head", [](DamagedFileTest* t) { t->CutTo(t->ChunkAt("OPTN") + 4); }, "chunk head at"},
    {"cut inside the options", [](DamagedFileTest* t) { t->CutTo(t->PayloadAt("OPTN") + 10); }, "chunk OPTN: length"},
    {"cut inside the rooms", [](DamagedFileTest* t) { t->CutTo(t->PayloadAt("ROOM") + 40); }, "chunk ROOM: length"},
    {"chunk length past the end", [](DamagedFileTest* t) { t->SetWord(t->ChunkAt("CODE") + 4, 0xFFFFFFF0); },
     "chunk CODE: length 4294967280"},
    {"room order past the header", [](DamagedFileTest* t) { t->SetWord(t->PayloadAt("GEN8") + 4 * 32, 1000); },
     "chunk GEN8: room order of 1000 rooms"},
    {"code entry count past the chunk", [](DamagedFileTest* t) { t->SetWord(t->PayloadAt("CODE"), 0x3FFFFFFF); },
     "chunk CODE"},
    {"bytecode outside the file", [](DamagedFileTest* t) { t->SetWord(t->FirstRecord("CODE") + 12, 0x7FFFFF00); },
     "chunk CODE: gml_init"},
    {"bytecode before the file",
     [](DamagedFileTest* t) { t->SetWord(t->FirstRecord("CODE") + 12, static_cast<uint32_t>(-0x100000)); },
     "chunk CODE: gml_init: 60 bytes of bytecode at"},
    {"entry start outside its bytecode", [](DamagedFileTest* t) { t->SetWord(t->FirstRecord("CODE") + 16, 4096); },
     "chunk CODE: gml_init: start 4096 is not an instruction"},
    {"string length past the end", [](DamagedFileTest* t) { t->SetWord(t->TextRecord("obj_a"), 0xFFFFFF00); },
     "chunk STRG: string"},
    {"string without its terminator",
     [](DamagedFileTest* t) {
         const uint32_t record = t->TextRecord("obj_a");
         // obj_a has five characters after its length word, so offset 4 + 5 is its terminator. The
         // two bytes behind it are overwritten too, while the length word still says 5.
         t->m_file[record + 4 + 5] = 'x';
         t->m_file[record + 4 + 6] = 'y';
         t->m_file[record + 4 + 7] = 'z';
     },
     "is not terminated"},
    {"string reference before any length", [](DamagedFileTest* t) { t->SetWord(t->FirstRecord("OBJT"), 2); },
     "chunk OBJT"},
    {"misaligned variable occurrence",
     [](DamagedFileTest* t) {
         // Three count words, 12 bytes, come before the first variable record. In the record,
         // offset 12 holds the number of occurrences and offset 16 the place of the first one.
         const uint32_t record = t->PayloadAt("VARI") + 12;
         // Adding 2 to an offset that is a multiple of 4 leaves it inside the bytecode but between
         // two instruction words.
         t->SetWord(record + 16, t->Word(record + 16) + 2);
     },
     "chunk VARI: score: occurrence 0"},
    {"variable occurrence outside the bytecode",
     [](DamagedFileTest* t) { t->SetWord(t->PayloadAt("VARI") + 12 + 16, t->PayloadAt("GEN8")); },
     "chunk VARI: score: occurrence 0"},
    {"variable chain leading out of the bytecode",
     [](DamagedFileTest* t) {
         const uint32_t first = t->Word(t->PayloadAt("VARI") + 12 + 16);
         // The word after the instruction links to the next occurrence. The top four bits are kept
         // and the low 28 replaced by a far too large link, so occurrence 0 is still good and the
         // message must name occurrence 1.
         t->SetWord(first + 4, (t->Word(first + 4) & 0xF0000000u) | 0x07FFFFF0u);
     },
     "chunk VARI: score: occurrence 1"},
    {"more occurrences than the bytecode holds",
     [](DamagedFileTest* t) { t->SetWord(t->PayloadAt("VARI") + 12 + 12, 0x10000000); },
     "more than the bytecode holds"},
    {"variable counts beyond any file", [](DamagedFileTest* t) { t->SetWord(t->PayloadAt("VARI"), 0x7FFFFFFF); },
     "chunk VARI: variable counts"},
    {"function occurrence at the end of the file",
     [](DamagedFileTest* t) { t->SetWord(t->PayloadAt("FUNC") + 4 + 8, t->Size() - 4); },
     "chunk FUNC: answer: occurrence 0"},
    {"function records past the chunk", [](DamagedFileTest* t) { t->SetWord(t->PayloadAt("FUNC"), 1000); },
     "chunk FUNC"},
    {"local name lists past the chunk",
     [](DamagedFileTest* t) {
         // The local name lists follow the function records, which take 12 bytes each after a
         // count word. With one function they start 4 + 12 = 16 bytes into the payload.
         const uint32_t lists = t->PayloadAt("FUNC") + 4 + 12 * t->Word(t->PayloadAt("FUNC"));
         t->SetWord(lists, 5);
     },
     "chunk FUNC: the local variable names"},
    {"object record past the end", [](DamagedFileTest* t) { t->SetWord(t->PayloadAt("OBJT") + 4, t->Size() - 8); },
     "chunk OBJT: object 0"},
    {"object event types past the end",
     [](DamagedFileTest* t) {
         // Format 17: 8 words, 12 physics words, no shape points, then events.
         t->SetWord(t->FirstRecord("OBJT") + 4 * 20, 0x20000000);
     },
     "chunk OBJT: object 0"},
    {"time line moments past the end", [](DamagedFileTest* t) { t->SetWord(t->FirstRecord("TMLN") + 4, 0x10000000); },
     "chunk TMLN: time line 0"},
    {"path points past the end", [](DamagedFileTest* t) { t->SetWord(t->FirstRecord("PATH") + 16, 0x10000000); },
     "chunk PATH: path 0"},
    {"script record past the end", [](DamagedFileTest* t) { t->SetWord(t->PayloadAt("SCPT") + 4, t->Size() - 4); },
     "chunk SCPT: script 0"},
    {"global initialisation list past the chunk",
     [](DamagedFileTest* t) { t->SetWord(t->PayloadAt("GLOB"), 0x01000000); }, "chunk GLOB"},
    {"language entries past the chunk", [](DamagedFileTest* t) { t->SetWord(t->PayloadAt("LANG") + 4, 1000); },
     "chunk LANG: 1000 entries"},
    {"option constants past the chunk", [](DamagedFileTest* t) { t->SetWord(t->PayloadAt("OPTN") + 60, 1000); },
     "chunk OPTN: 1000 constants"},
};

// The parameter is added in a class of its own so that the plain fixture can still run the test of
// the undamaged file.
class DamageTest : public DamagedFileTest, public testing::WithParamInterface<Damage> {};

TEST_P(DamageTest, FailsWithAMessageNamingWhatIsWrong)
{
    const Damage& damage = GetParam();
    damage.apply(this);
    testing::internal::CaptureStdout();
    // The result is kept and checked only after the capture has ended, because GoogleTest prints
    // its own failures to standard output and they would be swallowed with the load's messages.
    const bool loaded = Load();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(loaded);
    // Only a part of the text is compared, which leaves offsets and sizes in the message free to
    // change with the file's layout.
    EXPECT_NE(std::string(GameData_FailureText()).find(damage.message), std::string::npos)
        << "failure: " << GameData_FailureText();
}

INSTANTIATE_TEST_SUITE_P(Files, DamageTest, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& info) {
                             // The damage names are written with spaces, which GoogleTest does not
                             // allow, so "cut inside a chunk head" becomes
                             // cut_inside_a_chunk_head.
                             std::string name = info.param.name;
                             for (char& c : name)
                                 c = isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// The control for the whole table: if the file did not load as built, a damaged copy could fail
// for a reason that has nothing to do with its damage.
TEST_F(DamagedFileTest, TheUndamagedFileLoads)
{
    EXPECT_TRUE(Load()) << GameData_FailureText();
}

}  // namespace
