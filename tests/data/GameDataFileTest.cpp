// A whole game written by the data-file writer and loaded: every chunk of
// this loader lands in its table; the unknown-chunk report; the preparation
// steps and their failures; the start from a file on disk and the end of a
// failed load.
#include "LoadTestSupport.h"

#include <filesystem>
#include <fstream>

#include "data/DataServices.h"
#include "data/Language.h"
#include "data/Objects.h"
#include "data/Options.h"
#include "data/Path.h"
#include "data/RoomTable.h"
#include "data/TimeLine.h"
#include "vm/CodeTable.h"
#include "vm/ErrorTestSupport.h"
#include "vm/GameObject.h"
#include "vm/InstanceRecord.h"
#include "vm/RoomState.h"
#include "vm/RunnerState.h"
#include "vm/Script.h"
#include "vm/ScriptArray.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace game_data_file_test {

namespace {

namespace fs = std::filesystem;

// Assembly for all the code entries the description in SetUp names. gml_init must run before
// scr_add is useful: it stores 5 in global.score, and scr_add hands that value to answer and
// returns the result. There is no obj_child_step entry, so a step event found on obj_child has to
// come from its parent.
const char* const kCode = R"(
.entry gml_init
    push.i 5
    pop.v.i global.score
    call.i note_self 0
    popz.v
    exit.i
.entry scr_add
    push.v global.score
    call.i answer 1
    ret.v
.entry obj_parent_create
    exit.i
.entry obj_parent_step
    exit.i
.entry obj_child_create
    exit.i
.entry rm_first_create
    exit.i
.entry inst_create
    exit.i
.entry moment_early
    exit.i
.entry moment_late
    exit.i
)";

// The self and other the last call of note_self saw.
CInstance* s_noteSelf = nullptr;
CInstance* s_noteOther = nullptr;

// Leaves the result value untouched, and gml_init drops whatever the call leaves with popz.v. The
// two pointers are kept in statics because a built-in has no access to the fixture.
void NoteSelf(ScriptValue*, CInstance* self, CInstance* other, int, ScriptValue*)
{
    s_noteSelf = self;
    s_noteOther = other;
}

// The fixture builds a description but neither writes nor loads it, so a test can still spoil or
// extend m_game first. The usual order afterwards is Write, Load and then PrepareGame; StartTest
// goes through a file on disk and GameData_Start instead.
class GameDataFileTest : public LoadTest {
protected:
    void SetUp() override
    {
        // The statics outlive a single test, so pointers left by an earlier one could otherwise
        // satisfy the self and other checks.
        s_noteSelf = s_noteOther = nullptr;
        // The code in kCode calls both built-ins by name. The 1 and 0 equal the argument counts it
        // passes: "answer 1" and "note_self 0".
        BuiltinFunction_Register("answer", AnswerBuiltin, 1, 0);
        BuiltinFunction_Register("note_self", NoteSelf, 0, 0);
        Code(&m_game, kCode);
        // The three constants take different ways. SPEED is a bare number and GREETING a quoted
        // text, and both stay constants. The @@DrawColour entry becomes a runner option (0xFF
        // gives 255) and is not counted, so two constants remain with GREETING at index 1.
        Desc_AddConstant(&m_game, "SPEED", "3");
        Desc_AddConstant(&m_game, "@@DrawColour", "0xFF");
        Desc_AddConstant(&m_game, "GREETING", "\"hi\"");
        Desc_AddLanguage(&m_game, "en");
        Desc_AddLanguage(&m_game, "fr");
        // The texts stand in the order in which the languages were added: index 0 is "en" and
        // index 1 is "fr", which is why texts[1] is later expected to be "Bonjour".
        const char* const texts[] = {"Hello", "Bonjour"};
        Desc_AddTranslation(&m_game, "hello", "greeting", texts, 2);
        Desc_AddScript(&m_game, "scr_add", "scr_add");
        // A slot with neither name nor code. It takes index 1 and counts towards Script_Count, yet
        // it is not valid, executing it fails, and PrepareGame accepts it. A script with a name
        // but no code is a failure instead, as kPrepareFailures shows.
        Desc_AddScript(&m_game, nullptr, nullptr);
        Desc_AddGlobalInit(&m_game, "gml_init");

        const int32_t parent = Desc_AddObject(&m_game, "obj_parent");
        Desc_AddEvent(&m_game, parent, DESC_EVENT_CREATE, 0, "obj_parent_create");
        Desc_AddEvent(&m_game, parent, DESC_EVENT_STEP, 0, "obj_parent_step");
        // An empty object slot between the two real ones, so that indices have to survive a gap:
        // obj_parent is 0, the gap is 1 and obj_child is 2.
        Desc_AddObject(&m_game, nullptr);
        const int32_t child = Desc_AddObject(&m_game, "obj_child");
        Desc_GetObject(&m_game, child)->parent = "obj_parent";
        Desc_GetObject(&m_game, child)->depth = -5;
        Desc_GetObject(&m_game, child)->solid = true;
        Desc_AddEvent(&m_game, child, DESC_EVENT_CREATE, 0, "obj_child_create");

        const int32_t first = Desc_AddRoom(&m_game, "rm_first");
        DescRoom* room = Desc_GetRoom(&m_game, first);
        room->width = 800;
        room->creationCode = "rm_first_create";
        room->views[2].visible = true;
        room->views[2].portWidth = 400;
        room->backgrounds[1].visible = true;
        room->backgrounds[1].x = 12;
        const int32_t instance = Desc_AddInstance(&m_game, first, 10, 20, "obj_child");
        Desc_GetInstance(&m_game, instance)->creationCode = "inst_create";
        const int32_t second = Desc_AddRoom(&m_game, "rm_second");
        // The order is the reverse of the slots, so a loader that walked the slots instead would
        // be noticed. rm_second is slot 1 and comes first, rm_first is slot 0 and comes last.
        Desc_AddRoomOrder(&m_game, second);
        Desc_AddRoomOrder(&m_game, first);

        const int32_t timeline = Desc_AddTimeline(&m_game, "tl_intro");
        // Added late before early, so the expected order 10, 30 can come about only by sorting on
        // the time.
        Desc_AddMoment(&m_game, timeline, 30, "moment_late");
        Desc_AddMoment(&m_game, timeline, 10, "moment_early");

        const int32_t path = Desc_AddPath(&m_game, "pth_line");
        // Being open, the path has just the leg from (0, 0) to (30, 40), whose length is the
        // square root of 900 + 1600, the 50 expected after loading.
        Desc_GetPath(&m_game, path)->closed = false;
        Desc_AddPathPoint(&m_game, path, 0, 0, 100);
        Desc_AddPathPoint(&m_game, path, 30, 40, 100);
    }

    // Still needed after the load: tests ask it for the index of a code entry by name and compare
    // that with what the loader put in its tables.
    GameDescription m_game;
};

// Checks the state after Load alone, without PrepareGame, so parent links, inherited events and
// sorted moments must already be in place at that point.
TEST_F(GameDataFileTest, EveryChunkLandsInItsTable)
{
    Write(m_game);
    ASSERT_TRUE(Load()) << GameData_FailureText();

    // Objects: the empty slot counts, the child links to its parent and
    // inherits the step event it lacks while keeping its own create event.
    EXPECT_EQ(Object_Count(), 3);
    EXPECT_FALSE(Object_IsValid(1));
    ASSERT_EQ(Object_FindByName("obj_child"), 2);
    CObject* parent = ObjectIndexMap_Find(0);
    CObject* child = ObjectIndexMap_Find(2);
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->m_parent, parent);
    EXPECT_NE(parent->m_children.FindIndex(2), -1);
    EXPECT_EQ(child->m_depth, -5);
    EXPECT_EQ(child->m_flags, GAME_OBJECT_FLAG_SOLID | GAME_OBJECT_FLAG_VISIBLE | GAME_OBJECT_FLAG_COLLISIONS)
        << "collisions on by default";
    ASSERT_NE(child->GetEventAny(DESC_EVENT_STEP, 0), nullptr);
    // Compares pointers, not contents: the child shares its parent's event object and has no copy
    // of it. A change made to the event through one of them is seen through the other.
    EXPECT_EQ(child->GetEventAny(DESC_EVENT_STEP, 0), parent->GetEventAny(DESC_EVENT_STEP, 0));
    ASSERT_NE(child->GetEventAny(DESC_EVENT_CREATE, 0), nullptr);
    EXPECT_EQ(child->GetEventAny(DESC_EVENT_CREATE, 0)->code->index, Desc_FindCode(&m_game, "obj_child_create"));
    // The owner is the index of the object that defines the event, here the child's own index 2.
    EXPECT_EQ(child->GetEventAny(DESC_EVENT_CREATE, 0)->owner, 2);

    // The room order. The rooms are the room layer's to read
    // (tests/room/RoomRecordTest.cpp): without its reader the table keeps
    // none, and adds none.
    EXPECT_EQ(Room_SlotCount(), 2);
    EXPECT_EQ(Room_Count(), 0);
    EXPECT_EQ(Room_Add(), -1);
    EXPECT_EQ(Room_First(), 1);
    EXPECT_EQ(Room_Next(1), 0);
    EXPECT_EQ(Room_Last(), 0);

    // Time line moments in time order, scripts, paths, languages, options.
    const CTimeLine* timeline = TimeLine_Get(TimeLine_FindByName("tl_intro"));
    ASSERT_NE(timeline, nullptr);
    ASSERT_EQ(timeline->GetMomentCount(), 2);
    EXPECT_EQ(timeline->GetMomentTime(0), 10);
    EXPECT_EQ(timeline->GetMomentEvent(0)->code->index, Desc_FindCode(&m_game, "moment_early"));
    EXPECT_EQ(timeline->GetMomentTime(1), 30);
    EXPECT_EQ(Script_FindByName("scr_add"), 0);
    EXPECT_FALSE(Script_IsValid(1));
    EXPECT_EQ(Script_Count(), 2);
    ASSERT_NE(Path_Get(0), nullptr);
    EXPECT_EQ(Path_Get(0)->GetLength(), 50.0f);
    ASSERT_EQ(Languages.entryCount, 1);
    ASSERT_EQ(Languages.languageCount, 2);
    EXPECT_STREQ(Languages.entries[0].texts[1], "Bonjour");
    EXPECT_STREQ(Languages.languageNames[0], "en");
    EXPECT_TRUE(RunnerOptions.HasDrawColour);
    EXPECT_EQ(RunnerOptions.DrawColour, 255u);
    ASSERT_EQ(OptionConstants.count, 2);
    EXPECT_STREQ(OptionConstants.names[1], "GREETING");
}

TEST_F(GameDataFileTest, PreparedGameRunsItsGlobalInitAndBindsItsScripts)
{
    Write(m_game);
    ASSERT_TRUE(Load()) << GameData_FailureText();
    ASSERT_TRUE(PrepareGame()) << GameData_FailureText();

    // The options' constants, read from their value texts.
    const ScriptValue* speed = Constant_Find("speed");
    // Asked for in lower case although it was defined as SPEED, so the lookup must ignore case.
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->real, 3.0);
    const ScriptValue* greeting = Constant_Find("GREETING");
    ASSERT_NE(greeting, nullptr);
    EXPECT_STREQ(StringValueText(greeting), "hi");
    EXPECT_EQ(Constant_Find("@@DrawColour"), nullptr);

    // The global initialisation ran with the global object as self and
    // other, and set global.score; the script reads it and calls the
    // built-in through its patched id.
    ASSERT_NE(GlobalObject, nullptr);
    EXPECT_EQ(s_noteSelf, Object_AsSelf(GlobalObject));
    EXPECT_EQ(s_noteOther, Object_AsSelf(GlobalObject));
    ASSERT_NE(Script_Get(0)->GetCode(), nullptr);
    EXPECT_EQ(Script_Get(0)->GetCode()->index, Desc_FindCode(&m_game, "scr_add"));
    ScriptValue result;
    // The result 40 depends on both earlier steps: gml_init must have left 5 in global.score, and
    // the call to answer must have been bound. Self and other may be null here because the script
    // touches only a global.
    EXPECT_TRUE(Script_Execute(0, nullptr, nullptr, &result, nullptr));
    ASSERT_EQ(result.Kind(), KIND_NUMBER);
    EXPECT_EQ(result.real, 40.0);
    ReleaseValue(&result);
    EXPECT_FALSE(Script_Execute(1, nullptr, nullptr, &result, nullptr));
}

TEST_F(GameDataFileTest, UnknownChunksAreReportedAndLaterChunksStillRead)
{
    const uint8_t payload[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Desc_AddRawChunk(&m_game, "ZZZZ", payload, 8, "TMLN");
    Desc_AddRawChunk(&m_game, "QQQQ", payload, 8, "OBJT");
    // A chunk of length 0 is passed over whatever its tag.
    Desc_AddRawChunk(&m_game, "NULL", payload, 0, "OBJT");
    Write(m_game);
    testing::internal::CaptureStdout();
    // Scanning and processing are called one by one to tell their results apart: the scan accepts
    // the unknown tags, while processing reads to the end and then returns false.
    const bool scanned = ScanChunks(m_file.data(), static_cast<uint32_t>(m_file.size()));
    const bool processed = ProcessChunks(m_file.data(), static_cast<uint32_t>(m_file.size()));
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_TRUE(scanned);
    EXPECT_FALSE(processed);
    // The number is the tag's four bytes read as one integer. Z is 0x5A, so ZZZZ is 0x5A5A5A5A, or
    // 1515870810, in either byte order.
    EXPECT_NE(out.find("unknown Chunk ZZZZ:1515870810\n"), std::string::npos) << out;
    EXPECT_NE(out.find("unknown Chunk QQQQ:"), std::string::npos) << out;
    EXPECT_EQ(out.find("unknown Chunk NULL"), std::string::npos) << out;
    EXPECT_STREQ(GameData_FailureText(), "chunk ZZZZ: unknown chunk tag");
    // The chunks after the unknown ones were read all the same (the rooms:
    // tests/room/RoomRecordTest.cpp).
    EXPECT_EQ(Object_FindByName("obj_child"), 2);
    EXPECT_EQ(TimeLine_FindByName("tl_intro"), 0);
}

// One way to make PrepareGame fail. The spoil function changes the description before it is
// written, so the file still loads and the fault shows up only during preparation.
struct PrepareFailure {
    const char* name;
    void (*spoil)(GameDescription* game);
    const char* message;
    // What the failing step itself reported first.
    const char* detail;
};

// Details are searched for as exact substrings, so the two spaces after "9lives" matter. The
// second case names a script but gives it no code, which is stored as code index -1.
const PrepareFailure kPrepareFailures[] = {
    {"an invalid constant name", [](GameDescription* game) { Desc_AddConstant(game, "9lives", "1"); },
     "Failed to define the constants.", "Constant name 9lives  is not valid."},
    {"a script without code", [](GameDescription* game) { Desc_AddScript(game, "scr_empty", nullptr); },
     "Failed to compile the scripts.", "COMPILATION ERROR in Script: scr_empty\ncode index -1 is not a code entry"},
};

class PrepareFailureTest : public GameDataFileTest, public testing::WithParamInterface<PrepareFailure> {};

// Kept outside the test because the message hook is a lambda without captures, which can reach
// only variables of static storage.
std::vector<std::string> s_boxes;

TEST_P(PrepareFailureTest, StopsAtTheFirstFailingStepWithItsMessage)
{
    const PrepareFailure& c = GetParam();
    c.spoil(&m_game);
    Write(m_game);
    ASSERT_TRUE(Load()) << GameData_FailureText();
    // The list outlives each case, so boxes from the previous one must go before the hook is
    // installed.
    s_boxes.clear();
    g_DataServices.showMessage = [](const char* text) {
        s_boxes.emplace_back(text);
        return true;
    };
    ErrorGuard errors;
    // Capturing starts after Load, so the text searched below holds only what PrepareGame printed.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(PrepareGame());
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_STREQ(GameData_FailureText(), c.message);
    ASSERT_FALSE(s_boxes.empty());
    // Only the last box is compared, which leaves room for a failing step to show its own box
    // first.
    EXPECT_EQ(s_boxes.back(), c.message);
    EXPECT_NE(out.find(c.detail), std::string::npos) << out;
    EXPECT_LT(out.find(c.detail), out.find(c.message)) << out;
    // The steps after the failing one never ran: the global initialisation
    // did not set the score, and the objects were not prepared.
    ScriptValue score;
    // Holds if the variable cannot be read at all or if it is not a number; gml_init would have
    // stored the number 5.
    EXPECT_FALSE(Variable_GetGlobal(100000, ARRAY_NO_INDEX, &score) && score.Kind() == KIND_NUMBER);
    ReleaseValue(&score);
    EXPECT_EQ(out.find("Preparing"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Steps, PrepareFailureTest, testing::ValuesIn(kPrepareFailures),
                         [](const testing::TestParamInfo<PrepareFailure>& info) {
                             std::string name = info.param.name;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "a script without code" becomes a_script_without_code.
                             // The cast is needed because isalnum is undefined for negative char
                             // values.
                             for (char& c : name)
                                 c = isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// Gives each test its own new folder on disk, because GameData_Start takes a path and looks for a
// side file next to it.
class StartTest : public GameDataFileTest {
protected:
    void SetUp() override
    {
        GameDataFileTest::SetUp();
        // As in a fresh process: no game file loaded before.
        GameData_EndProcess();
        std::string pattern = (fs::temp_directory_path() / "loader-test-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the writable buffer of the
        // string, which afterwards holds the name of the folder it created.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        GameDataFileTest::TearDown();
        fs::remove_all(m_dir);
    }

    fs::path m_dir;
};

TEST_F(StartTest, AGameFileOnDiskLoadsAndPrepares)
{
    const std::string path = (m_dir / "game.win").string();
    DescError error;
    ASSERT_TRUE(DataFile_WriteFile(&m_game, path.c_str(), &error)) << error.text;
    // A debugger side file beside it gives code entry 0 its source text.
    std::vector<uint8_t> side = {'F', 'O', 'R', 'M', 28, 0, 0, 0, 'S', 'C', 'P', 'T', 20,  0,   0,   0,   1, 0,
                                 0,   0,   28,  0,   0,  0, 6, 0, 0,   0,   'x', ' ', '=', ' ', '5', ';', 0, 0};
    std::ofstream(m_dir / "game.nbdebug", std::ios::binary)
        .write(reinterpret_cast<const char*>(side.data()), static_cast<std::streamsize>(side.size()));

    ASSERT_TRUE(GameData_Start(path.c_str())) << GameData_FailureText();
    EXPECT_EQ(Object_FindByName("obj_parent"), 0);
    EXPECT_STREQ(GameData.firstGameFilePath, path.c_str());
    EXPECT_EQ(GameData.sourceCount, 1u);
    // Built by hand for entry 0, to show that a new code object picks up its source text from the
    // side file just loaded.
    CCode code(0, 0);
    EXPECT_STREQ(code.sourceText, "x = 5;");
}

// The side file of the existing test above: code entry 0's source "x = 5;".
std::vector<uint8_t> SourceSideFile()
{
    // The file is 36 bytes and its FORM length is 36 - 8 = 28. The SCPT payload starts at 16 and
    // has 20 bytes: the count 1, then the offset 28. That offset points at the text itself; its
    // length, 6, is the word just before it, at 24.
    return {'F', 'O', 'R', 'M', 28, 0, 0, 0, 'S', 'C', 'P', 'T', 20,  0,   0,   0,   1, 0,
            0,   0,   28,  0,   0,  0, 6, 0, 0,   0,   'x', ' ', '=', ' ', '5', ';', 0, 0};
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the file
// is complete before GameData_Start opens it.
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(StartTest, TheSideFileReplacesOnlyTheFileNamesExtension)
{
    fs::create_directory(m_dir / "v1.2");
    DescError error;
    // A dotted folder keeps its name: game.win reads game.nbdebug beside it.
    const std::string withExtension = (m_dir / "v1.2" / "game.win").string();
    ASSERT_TRUE(DataFile_WriteFile(&m_game, withExtension.c_str(), &error)) << error.text;
    WriteBytes(m_dir / "v1.2" / "game.nbdebug", SourceSideFile());
    ASSERT_TRUE(GameData_Start(withExtension.c_str())) << GameData_FailureText();
    EXPECT_EQ(GameData.sourceCount, 1u);

    // A file name without a dot has no side file, whatever its folder's name
    // holds: the folder's stem beside it is not read.
    GameData_EndProcess();
    const std::string bare = (m_dir / "v1.2" / "game").string();
    ASSERT_TRUE(DataFile_WriteFile(&m_game, bare.c_str(), &error)) << error.text;
    // A decoy. Cutting the whole path at its last dot would turn v1.2/game into v1 and find this
    // file, so a source count of 0 shows that only the file name is searched for a dot.
    WriteBytes(m_dir / "v1.nbdebug", SourceSideFile());
    ASSERT_TRUE(GameData_Start(bare.c_str())) << GameData_FailureText();
    EXPECT_EQ(GameData.sourceCount, 0u);
    EXPECT_EQ(GameData.debugBlock, nullptr);
}

TEST(DebugSideFileTest, OffsetsAndLengthsOutsideTheFileGiveNothing)
{
    // A side file with code entry 0's source text and line table; each case
    // breaks one word of it.
    const std::vector<uint8_t> good = {
        'F', 'O', 'R', 'M', 60,  0, 0, 0, 'S', 'C', 'P', 'T', 16, 0, 0, 0, 1, 0, 0, 0,
        28,  0,   0,   0,                                                               // 8: one source offset
        1,   0,   0,   0,   'a', 0, 0, 0,                                               // 24: length, text
        'D', 'B', 'G', 'I', 28,  0, 0, 0, 1,   0,   0,   0,   48, 0, 0, 0,              // 32: one line table offset
        4,   0,   0,   0,   0,   0, 0, 0, 0,   0,   0,   0,   4,  0, 0, 0, 1, 0, 0, 0,  // 48: W = 4, two pairs
    };
    // Writes value over the byte at index at; source and lines say which of the two texts must
    // still be found afterwards.
    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
        bool source;
        bool lines;
    };
    // The file has 68 bytes. Text length 90 from 28 would end at 118; byte 29 is the zero that
    // ends "a"; 40 line table words from 52 would need 160 bytes; 9 source offsets with their
    // count need 40 bytes in a chunk of 16. Damage to one table leaves the other readable, but a
    // FORM length of 61 instead of 60 loses both.
    const Case cases[] = {
        {"intact", 0, 'F', true, true},
        {"source offset past the end", 20, 200, false, true},
        {"source length past the end", 24, 90, false, true},
        {"source text not terminated", 29, 'b', false, true},
        {"line table offset past the end", 44, 250, true, false},
        {"line table word count past the end", 48, 40, true, false},
        {"source table count beyond its chunk", 16, 9, false, true},
        {"length word not the file size - 8", 4, 61, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The byte positions in the cases are counted by hand, so a change to the table's size
        // must stop the test here.
        ASSERT_EQ(good.size(), 68u);
        // A new block for each case, so the byte broken in one cannot carry over into the next.
        auto* block = static_cast<uint8_t*>(MEM_ALLOC(good.size()));
        memcpy(block, good.data(), good.size());
        block[c.at] = c.value;
        DebugInfo_Load(block, static_cast<uint32_t>(good.size()));
        CodeEntryInfo entry{};
        DebugInfo_ForEntry(0, &entry);
        EXPECT_EQ(entry.sourceText != nullptr, c.source);
        if (c.source) {
            EXPECT_STREQ(entry.sourceText, "a");
        }
        EXPECT_EQ(entry.lineTable != nullptr, c.lines);
        if (c.lines) {
            // Four words of four bytes, which are the two pairs; the word count in front of them
            // is not included.
            EXPECT_EQ(entry.lineTableBytes, 16);
        }
        // Entries beyond the tables have nothing.
        DebugInfo_ForEntry(1, &entry);
        // The same entry is reused after holding the results for entry 0, so a lookup beyond the
        // tables must reset both pointers to null, not just leave them alone.
        EXPECT_EQ(entry.sourceText, nullptr);
        EXPECT_EQ(entry.lineTable, nullptr);
    }
    GameData_EndProcess();
}

TEST_F(StartTest, AFailedLoadEndsAChainedGameWithItsMessage)
{
    ErrorGuard errors;
    const std::string path = (m_dir / "missing.win").string();
    // Here the call comes back with false: the end is requested through NewRoom and ExitCode, and
    // the process goes on running.
    EXPECT_FALSE(GameData_Start(path.c_str()));
    EXPECT_EQ(NewRoom, ROOM_END_GAME);
    EXPECT_EQ(ExitCode, 1);
    EXPECT_EQ(errors.Report(), "Unable to find game!!: " + path);
}

TEST_F(StartTest, AFailedLoadEndsTheProcessWithExitCodeOne)
{
    const std::string path = (m_dir / "broken.win").string();
    Write(m_game);
    // Bytes 0 to 3 are the FORM tag and byte 4 is the lowest byte of the length, so flipping its
    // last bit puts the length off by one. The game is written to memory first so that this byte
    // can be changed before it reaches the disk.
    m_file[4] ^= 1;  // the FORM length no longer matches
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(m_file.data()), static_cast<std::streamsize>(m_file.size()));
    // GoogleTest runs the statement in a child process, so its exit does not end the test program.
    // The empty pattern accepts any error output.
    EXPECT_EXIT(GameData_Start(path.c_str()), testing::ExitedWithCode(1), "");
}

}  // namespace

namespace {

TEST(OptionDisplayModeTest, TheCodesGiveTheModeAndOtherCodesLeaveAValueUnchanged)
{
    struct Case {
        int32_t resolution, frequency, depth;
        OptionDisplayMode mode;
    };
    // Here -1 means the value is left as it is. The three codes are judged separately: with 7, 2,
    // 1 only the size is unknown, while 2, 6, 3 sets the size and leaves frequency and depth
    // alone.
    const Case cases[] = {
        {1, 1, 1, {320, 240, 60, 16}}, {4, 3, 2, {1024, 768, 85, 32}}, {6, 5, 2, {1600, 1200, 120, 32}},
        {7, 2, 1, {-1, -1, 70, 16}},   {0, 0, 0, {-1, -1, -1, -1}},    {2, 6, 3, {640, 480, -1, -1}},
    };
    // RunnerOptions is shared by the whole process, so it is put back after the loop. The checks
    // inside are EXPECT and not ASSERT, because an ASSERT would return early and skip that.
    const RunnerOptionValues saved = RunnerOptions;
    for (const Case& c : cases) {
        RunnerOptions.DisplayResolutionCode = c.resolution;
        RunnerOptions.DisplayFrequencyCode = c.frequency;
        RunnerOptions.DisplayDepthCode = c.depth;
        const OptionDisplayMode mode = Option_DisplayMode();
        EXPECT_EQ(mode.width, c.mode.width) << c.resolution;
        EXPECT_EQ(mode.height, c.mode.height) << c.resolution;
        EXPECT_EQ(mode.frequency, c.mode.frequency) << c.frequency;
        EXPECT_EQ(mode.bitsPerPixel, c.mode.bitsPerPixel) << c.depth;
    }
    RunnerOptions = saved;
}

}  // namespace

}  // namespace game_data_file_test
