// Rooms read from the ROOM chunk into the room table: the settings, slots,
// creation code and instance records of a written game landing in the room,
// a room chunk read after unknown chunks, stretched backgrounds scaled to
// the room, record lists longer than a room's eight slots, damaged records
// failing the load with a message naming the room, rooms added and copied at
// run time, and a room sharing its address with its settings.
#include "data/LoadTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "image/Image.h"
#include "data/TexturePages.h"
#include "datafile/AssetChunks.h"
#include "render/RenderServices.h"
#include "room/Room.h"
#include "room/RoomDataServices.h"
#include "vm/Code.h"
#include "vm/CodeTable.h"
#include "vm/MemoryManager.h"

namespace {

class RoomRecordTest : public LoadTest {
public:
    void SetUp() override { FillRoomDataServices(); }
    void TearDown() override
    {
        LoadTest::TearDown();
        ClearRoomDataServices();
    }
    // The first record of a resource chunk.
    uint32_t FirstRecord(const char* tag) const { return Word(PayloadAt(tag) + 4); }
};

TEST(RoomSettingsTest, ARoomAndItsSettingsShareOneAddress)
{
    auto* room = new CRoom();
    EXPECT_EQ(Room_Settings(room), static_cast<RoomSettings*>(room));
    EXPECT_EQ(Room_OfSettings(Room_Settings(room)), room);
    delete room;
}

TEST_F(RoomRecordTest, EveryRoomRecordLandsInItsRoom)
{
    GameDescription game;
    Code(&game, ".entry rm_first_create\n    exit.i\n.entry inst_create\n    exit.i\n");
    Desc_AddObject(&game, "obj_child");
    const int32_t first = Desc_AddRoom(&game, "rm_first");
    DescRoom* room = Desc_GetRoom(&game, first);
    room->width = 800;
    room->creationCode = "rm_first_create";
    room->views[2].visible = true;
    room->views[2].portWidth = 400;
    room->backgrounds[1].visible = true;
    room->backgrounds[1].x = 12;
    const int32_t instance = Desc_AddInstance(&game, first, 10, 20, "obj_child");
    Desc_GetInstance(&game, instance)->creationCode = "inst_create";
    Desc_AddRoom(&game, "rm_second");
    Write(game);
    ASSERT_TRUE(Load()) << GameData_FailureText();

    // The settings, the slots, the creation code and the instance records'
    // code, rewritten to code table positions.
    ASSERT_EQ(Room_FindByName("rm_first"), 0);
    EXPECT_EQ(Room_FindByName("rm_second"), 1);
    const CRoom* loaded = Room_Get(0);
    EXPECT_EQ(loaded->width, 800);
    ASSERT_NE(loaded->creationCode, nullptr);
    EXPECT_EQ(loaded->creationCode->index, Desc_FindCode(&game, "rm_first_create"));
    EXPECT_TRUE(loaded->views[2].visible);
    EXPECT_EQ(loaded->views[2].portWidth, 400);
    EXPECT_TRUE(loaded->backgrounds[1].visible);
    EXPECT_EQ(loaded->backgrounds[1].x, 12.0f);
    ASSERT_EQ(loaded->instances.count, 1);
    const uint32_t record = loaded->instances.records[0];
    EXPECT_EQ(Word(record), 10u);
    const CCode* creation = CodeTable_Get(static_cast<int32_t>(Word(record + 4 * ROOM_INSTANCE_CREATION_CODE_WORD)));
    ASSERT_NE(creation, nullptr);
    EXPECT_EQ(creation->index, Desc_FindCode(&game, "inst_create"));
    const int32_t preCreation = static_cast<int32_t>(Word(record + 4 * ROOM_INSTANCE_PRE_CREATION_CODE_WORD));
    EXPECT_GE(preCreation, 0);
    EXPECT_EQ(CodeTable_Get(preCreation), nullptr);
}

TEST_F(RoomRecordTest, RoomsAfterUnknownChunksAreStillRead)
{
    GameDescription game;
    Desc_AddRoom(&game, "rm_first");
    Desc_AddRoom(&game, "rm_second");
    const uint8_t payload[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Desc_AddRawChunk(&game, "ZZZZ", payload, 8, "OBJT");
    Desc_AddRawChunk(&game, "QQQQ", payload, 8, "ROOM");
    Write(game);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Load());
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(GameData_FailureText(), "chunk ZZZZ: unknown chunk tag");
    EXPECT_EQ(Room_FindByName("rm_second"), 1);
}

class StretchedBackgroundTest : public RoomRecordTest {
protected:
    void SetUp() override { RoomRecordTest::SetUp(); }
    void TearDown() override
    {
        TexturePages_Free();
        g_RenderServices = RenderServices();
        RoomRecordTest::TearDown();
        std::filesystem::remove_all(m_folder);
    }
    // A width x height PNG file of one colour in a folder of the test's own.
    void WritePng(const char* name, int32_t width, int32_t height)
    {
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0xFF336699u);
        int32_t size = 0;
        uint8_t* png = PNG_Encode(reinterpret_cast<const uint8_t*>(pixels.data()), width, height, &size);
        ASSERT_NE(png, nullptr);
        FILE* file = fopen(Path(name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        fwrite(png, 1, static_cast<size_t>(size), file);
        fclose(file);
        MemFree(png);
    }
    std::string Path(const char* name) const { return m_folder + "/" + name; }

    std::string m_folder = [] {
        char pattern[] = "/tmp/roomrecord-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
};

TEST_F(StretchedBackgroundTest, AStretchedRoomBackgroundIsScaledToTheRoom)
{
    // Slot 0 stretched over a 256 x 64 background; slot 1 not stretched;
    // slot 2 stretched but naming no background.
    WritePng("wide.png", 256, 64);
    GameDescription game;
    DescError error;
    ASSERT_EQ(Desc_AddBackground(&game, "bg_wide", Path("wide.png").c_str(), &error), 0) << error.text;
    DescRoom* room = Desc_GetRoom(&game, Desc_AddRoom(&game, "rm"));
    room->width = 1024;
    room->height = 96;
    room->backgrounds[0] = {true, false, 0, 0, 0, true, true, 0, 0, true};
    room->backgrounds[1] = {true, false, 0, 0, 0, true, true, 0, 0, false};
    room->backgrounds[2] = {true, false, 7, 0, 0, true, true, 0, 0, true};
    Write(game);
    ASSERT_TRUE(Load()) << GameData_FailureText();
    if (TexturePages_Count() == 0) {
        ASSERT_TRUE(TXTR_Load(PayloadAt("TXTR"), Word(ChunkAt("TXTR") + 4))) << GameData_FailureText();
    }
    const CRoom* loaded = Room_Get(0);
    ASSERT_NE(loaded, nullptr);
    struct Case {
        int slot;
        float xscale, yscale;
    };
    for (const Case& c : {Case{0, 4.0f, 1.5f}, Case{1, 1.0f, 1.0f}, Case{2, 1.0f, 1.0f}}) {
        EXPECT_FLOAT_EQ(loaded->backgrounds[c.slot].xscale, c.xscale) << "slot " << c.slot;
        EXPECT_FLOAT_EQ(loaded->backgrounds[c.slot].yscale, c.yscale) << "slot " << c.slot;
    }
}

// A room with a visible view and an instance, for the damaged records.
class DamagedRoomTest : public RoomRecordTest {
protected:
    void SetUp() override
    {
        RoomRecordTest::SetUp();
        GameDescription game;
        Desc_AddObject(&game, "obj_a");
        const int32_t room = Desc_AddRoom(&game, "rm_a");
        Desc_GetRoom(&game, room)->views[0].visible = true;
        Desc_AddInstance(&game, room, 1, 2, "obj_a");
        Write(game);
    }

public:
    uint32_t Size() const { return static_cast<uint32_t>(m_file.size()); }
};

struct RoomDamage {
    const char* name;
    void (*apply)(DamagedRoomTest* test);
    const char* message;  // a part of the failure text
};

const RoomDamage kRoomDamages[] = {
    {"view list past the end", [](DamagedRoomTest* t) { t->SetWord(t->Word(t->FirstRecord("ROOM") + 44), 0x7FFFFFFF); },
     "chunk ROOM: room 0"},
    {"instance record past the end",
     [](DamagedRoomTest* t) {
         const uint32_t list = t->Word(t->FirstRecord("ROOM") + 48);
         t->SetWord(list + 4, t->Size() - 20);
     },
     "chunk ROOM: room 0"},
    // The gravity words (19 and 20) are floats kept as ints.
    {"gravity beyond the int range",
     [](DamagedRoomTest* t) { t->SetWord(t->FirstRecord("ROOM") + 4 * 19, 0x7149f2ca); }, "chunk ROOM: room 0 at"},
    {"gravity not a number", [](DamagedRoomTest* t) { t->SetWord(t->FirstRecord("ROOM") + 4 * 20, 0x7fc00000); },
     "gravity (0, nan) is out of range"},
    {"gravity far below the int range",
     [](DamagedRoomTest* t) { t->SetWord(t->FirstRecord("ROOM") + 4 * 20, 0xda0e1bca); }, "chunk ROOM: room 0 at"},
};

class RoomDamageTest : public DamagedRoomTest, public testing::WithParamInterface<RoomDamage> {};

TEST_P(RoomDamageTest, FailsWithAMessageNamingTheRoom)
{
    const RoomDamage& damage = GetParam();
    damage.apply(this);
    testing::internal::CaptureStdout();
    const bool loaded = Load();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(loaded);
    EXPECT_NE(std::string(GameData_FailureText()).find(damage.message), std::string::npos)
        << "failure: " << GameData_FailureText();
}

INSTANTIATE_TEST_SUITE_P(Records, RoomDamageTest, testing::ValuesIn(kRoomDamages),
                         [](const testing::TestParamInfo<RoomDamage>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 c = isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST_F(DamagedRoomTest, ARoomReadsAtMostEightBackgroundsAndViews)
{
    const uint32_t room = FirstRecord("ROOM");
    // The lists hold eight entries; longer counts name words past them, which
    // a room has no slots for.
    SetWord(Word(room + 40), 9);
    SetWord(Word(room + 44), 12);
    ASSERT_TRUE(Load()) << GameData_FailureText();
    const CRoom* loaded = Room_Get(0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->views[0].visible);
    EXPECT_FALSE(loaded->views[7].visible);
}

TEST_F(RoomRecordTest, RoomsAddedAndCopiedAtRunTime)
{
    GameDescription game;
    Code(&game, ".entry rm_create\n    exit.i\n");
    for (int i = 0; i < 10; ++i) {
        const std::string name = "rm_" + std::to_string(i);
        Desc_AddRoom(&game, Desc_Text(&game, name.c_str()));
    }
    Desc_GetRoom(&game, 3)->width = 321;
    Desc_GetRoom(&game, 3)->creationCode = "rm_create";
    Desc_AddObject(&game, "obj_a");
    Desc_AddInstance(&game, 3, 5, 6, "obj_a");
    Write(game);
    ASSERT_TRUE(Load()) << GameData_FailureText();
    const int32_t orderLength = Room_OrderCount();

    EXPECT_EQ(Room_Add(), 10);
    EXPECT_STREQ(Room_GetName(10), "__newroom10");
    EXPECT_EQ(Room_Get(10)->speed, 30);
    EXPECT_EQ(Room_Get(10)->instances.count, 0);
    EXPECT_EQ(Room_OrderCount(), orderLength);

    // A duplicate copies the settings and the code but not the instances.
    EXPECT_EQ(Room_Duplicate(3), 11);
    const CRoom* copy = Room_Get(11);
    EXPECT_STREQ(Room_GetName(11), "__newroom11");
    EXPECT_EQ(copy->width, 321);
    ASSERT_NE(copy->creationCode, nullptr);
    EXPECT_NE(copy->creationCode, Room_Get(3)->creationCode);
    EXPECT_EQ(copy->creationCode->index, Room_Get(3)->creationCode->index);
    EXPECT_EQ(copy->instances.count, 0);
    EXPECT_TRUE(copy->createdAtRunTime);
    EXPECT_EQ(Room_Duplicate(42), -1);

    // An assignment copies the instances too and keeps the target's name.
    EXPECT_TRUE(Room_Assign(0, 3));
    EXPECT_STREQ(Room_GetName(0), "rm_0");
    EXPECT_EQ(Room_Get(0)->width, 321);
    EXPECT_EQ(Room_Get(0)->instances.count, 1);
    EXPECT_FALSE(Room_Assign(0, 42));
    EXPECT_FALSE(Room_Assign(42, 0));
    EXPECT_EQ(Room_Count(), 12);
}

}  // namespace
