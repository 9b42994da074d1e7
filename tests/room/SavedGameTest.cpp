// Saved games: the bytes game_save writes, section by section; a load that
// puts back ids, positions, layers, cameras, tiles and the counters; loads
// of truncated and crafted files refused with the game unchanged; a save in
// a physics room refused; and game_load waiting for the next step.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ConsoleTestSupport.h"
#include "data/GameDataFile.h"
#include "instance/EventLogFixture.h"
#include "instance/GlobalVariables.h"
#include "buffer/Buffer.h"
#include "buffer/BufferTable.h"
#include "io/SaveArea.h"
#include "io/SaveValues.h"
#include "room/Camera.h"
#include "room/RoomCommandSave.h"
#include "room/Layer.h"
#include "room/Room.h"
#include "room/RoomDataServices.h"
#include "room/RoomServices.h"
#include "room/RunPendingLoad.h"
#include "room/RunRoomSwitch.h"
#include "room/SavedGame.h"
#include "vm/ErrorTestSupport.h"
#include "vm/InstanceIdMap.h"
#include "vm/MainLoop.h"
#include "vm/ValueSerialise.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Expected bytes, value by value, little-endian as the buffer writes them.
struct Expect {
    Bytes bytes;
    // Emits the low count bytes of bits, least significant first, whatever the host's byte order:
    // Raw(852, 4) gives 54 03 00 00 in hex. The shift works on a uint64_t, so count can go up to
    // 8.
    void Raw(uint64_t bits, int count)
    {
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
    void S32(int32_t n) { Raw(static_cast<uint32_t>(n), 4); }
    void U32(uint32_t n) { Raw(n, 4); }
    void F32(float f)
    {
        // The bit pattern is copied with memcpy because a cast to an integer would convert the
        // value, and reading a float through an integer pointer is undefined.
        uint32_t bits;
        memcpy(&bits, &f, 4);
        Raw(bits, 4);
    }
    void F64(double d)
    {
        uint64_t bits;
        memcpy(&bits, &d, 8);
        Raw(bits, 8);
    }
    // The text's bytes and one zero, with no length in front. A null pointer counts as the empty
    // text, so either gives a single zero byte.
    void Text(const char* text)
    {
        const std::string s = text != nullptr ? text : "";
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
    }
    // Takes only the used bytes; a growing buffer's storage can be larger than what was written to
    // it.
    void Append(const Buffer_Standard& buffer)
    {
        bytes.insert(bytes.end(), buffer.Data(), buffer.Data() + buffer.UsedSize());
    }
};

// Writes the running game to a fresh buffer and copies the bytes out before the buffer goes out of
// scope. Alignment 1 keeps the values next to each other, as Expect lays them out.
Bytes Save()
{
    Buffer_Standard buffer(0, BUFFER_GROW, 1);
    SavedGame_Write(&buffer);
    return Bytes(buffer.Data(), buffer.Data() + buffer.UsedSize());
}

// Gives the loader exactly these bytes. The copy goes straight into the buffer's storage instead
// of through its write calls, so reading begins at the position of a fresh buffer.
bool Load(const Bytes& bytes)
{
    Buffer_Standard buffer(static_cast<int32_t>(bytes.size()), BUFFER_GROW, 1);
    // An empty vector may hand out a null data pointer, which memcpy must not be given even for
    // zero bytes. The truncation test reaches this with its first cut, at 0.
    if (!bytes.empty())
        memcpy(buffer.Data(), bytes.data(), bytes.size());
    return SavedGame_Read(&buffer);
}

// What a load may change, to compare before and after a refused one.
struct Snapshot {
    CRoom* room;
    int32_t roomIndex, newRoom, score, lastInstance, lastTile, tiles, steps;
    std::vector<int32_t> ids;
    std::vector<float> xs;
    // Addresses, not contents: a refused load that rebuilt an instance with the same id and
    // position would still be caught. For the same reason a successful load is compared field by
    // field and not with ==.
    std::vector<void*> instances;

    // Compares every member, so a field added to the struct joins the check as soon as Take fills
    // it in. The floats are compared exactly, which is right for values that nothing should have
    // touched.
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take()
{
    // The values are matched to the members by position, so this list and the declarations above
    // must keep the same order. Seven of the members are plain int32_t, and swapping two of those
    // would still compile. A missing room gives a tile count of -1, distinct from a room with 0
    // tiles.
    Snapshot s{Run_Room,
               CurrentRoomIndex,
               NewRoom,
               Score,
               Room_LastInstanceId(),
               Room_LastTileId(),
               Run_Room != nullptr ? Run_Room->runtimeTiles.count : -1,
               FrameCounter,
               {},
               {},
               {}};
    // Walks the active list in its own order, so a change in the order of the instances counts as
    // a difference too. Deactivated instances are not seen.
    for (CInstance* instance = RoomActiveInstances.first; instance != nullptr; instance = instance->m_nextInRoom) {
        s.ids.push_back(instance->m_id);
        s.xs.push_back(instance->m_x);
        s.instances.push_back(instance);
    }
    return s;
}

// Runs a small game built from text and keeps the process-wide state that saving and loading touch
// from leaking between tests. Whatever new global a test changes here needs its reset in
// FreeRunning.
class SavedGameTest : public EventLogFixture {
protected:
    void SetUp() override
    {
        EventLogFixture::SetUp();
        FillRoomDataServices();
    }
    // The game and the carried instances are released while the room data services are still
    // filled in. The rest undoes single tests: the virtual key callbacks put into g_RoomServices,
    // the two variable slots, the tile id counter and the score.
    void FreeRunning() override
    {
        Run_EndGame();
        Run_FreePersistentCarryList();
        ClearRoomDataServices();
        g_RoomServices = RoomServices();
        GameData.instanceCount = 0;
        Room_SetLastTileId(0);
        Score = 0;
    }
};

// Builds the whole file by hand, in the order the writer must use, and compares it byte for byte.
// Inserting, dropping or reordering a saved value fails here, so a change to the format has to be
// repeated in this list.
TEST_F(SavedGameTest, TheSectionsFollowEachOtherValueByValue)
{
    LoadGame("game\nobject o_a\nend\nroom rm width=320 height=200 speed=30\n"
             " tile x=4 y=8 background=0 left=1 top=2 width=16 height=12 depth=10 id=3\n"
             " instance o_a x=32 y=48 id=100001\nend\n");
    // Two instance-variable slots, as a game with code has.
    GameData.instanceCount = 2;
    // The slot count is set before the start, because the start creates the instance whose
    // m_slotCount is expected to be 2 further down.
    Run_StartGame();
    CRoom* room = Run_Room;
    ASSERT_NE(room, nullptr);
    Score = 250;
    // The fractions show how each field is stored: a view's x is cut to an integer, so 10.75 is
    // expected as 10, while a background's x stays a float and keeps 7.5.
    room->views[1].x = 10.75f;
    room->backgrounds[2].x = 7.5f;
    CInstance* instance = RoomActiveInstances.first;
    ASSERT_NE(instance, nullptr);
    // One alarm out of twelve is set, so its place in the list is checked and not just its
    // presence.
    instance->m_alarms[3] = 9;
    const Bytes saved = Save();

    Expect e;
    // The run state.
    for (int32_t n : {852, GameId, 0, -1, TransitionKind, 250})
        e.S32(n);
    e.S32(ShowScore);
    e.S32(ScoreDisplaySet);
    e.Text(CaptionScore);
    e.S32(Lives);
    e.S32(ShowLives);
    e.Text(CaptionLives);
    e.F64(Health);
    e.S32(ShowHealth);
    e.Text(CaptionHealth);
    e.S32(CursorSprite);
    e.S32(FrameCounter);
    e.S32(1);
    // The globals and the cameras are their own modules' sections.
    Buffer_Standard globals(0, BUFFER_GROW, 1), cameras(0, BUFFER_GROW, 1);
    // Both expected sections come from the functions the modules themselves provide, so this test
    // fixes where the sections lie in the file, not what is inside them.
    GlobalVariables_Save(&globals);
    g_CameraManager.SaveToBuffer(&cameras);
    e.Append(globals);
    e.Append(cameras);
    // The room table: its length, the two id counters, then the one room.
    e.S32(Run_StoredRoomCount());
    e.S32(Room_LastInstanceId());
    e.S32(Room_LastTileId());
    e.S32(1);
    e.Text(room->caption);
    for (int32_t n : {320, 200, 30, 0})
        e.S32(n);
    e.U32(room->colour);
    e.S32(room->showColour);
    e.Text(room->creationCodeText);
    for (const RoomBackground& b : room->backgrounds) {
        // The braces widen the first two to int32_t because an initializer list needs one element
        // type. In the file each of these takes four bytes.
        for (int32_t n : {int32_t{b.visible}, int32_t{b.foreground}, b.index})
            e.S32(n);
        e.F32(b.x);
        e.F32(b.y);
        e.S32(b.htiled);
        e.S32(b.vtiled);
        for (float f : {b.hspeed, b.vspeed, b.xscale, b.yscale})
            e.F32(f);
        e.S32(static_cast<int32_t>(b.blend));
        e.F32(b.alpha);
    }
    // The expected bytes are read from the live room, so this makes sure that the value set above,
    // and not a default, went into them.
    EXPECT_EQ(room->backgrounds[2].x, 7.5f);
    e.S32(room->viewsEnabled);
    for (const RoomView& v : room->views) {
        // The view's rectangle is held in floats but saved as integers, cut toward zero; view 1
        // with x 10.75 therefore contributes 10. The angle further down stays a float.
        e.S32(v.visible);
        for (float f : {v.x, v.y, v.width, v.height})
            e.S32(static_cast<int32_t>(f));
        for (int32_t n : {v.portX, v.portY, v.portWidth, v.portHeight})
            e.S32(n);
        e.F32(v.angle);
        for (int32_t n : {v.hborder, v.vborder, v.hspeed, v.vspeed, v.object, v.surface, v.camera})
            e.S32(n);
    }
    // One tile, no layers.
    e.S32(1);
    // These repeat the tile line of the game text: position 4, 8, then background 0, left 1, top
    // 2, width 16, height 12, and after them depth 10 as a float and id 3.
    e.F32(4);
    e.F32(8);
    for (int32_t n : {0, 1, 2, 16, 12})
        e.S32(n);
    e.F32(10);
    e.S32(3);
    e.F32(1);
    e.F32(1);
    e.S32(0xFFFFFF);
    e.F32(1);
    e.S32(1);
    e.S32(0);
    // One active instance.
    e.S32(1);
    e.S32(100001);
    // The flags, and the bounding box further down, are taken from the live instance because the
    // engine works them out; the values known from the game text are written as literals.
    e.U32(instance->m_instanceFlags);
    e.S32(0);
    e.S32(-1);
    for (float f : {0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f})
        e.F32(f);
    e.U32(0xFFFFFF);
    e.S32(-1);
    e.F32(0);
    // The instance stands at 32, 48 and has not moved since it was made, so the same pair is
    // expected three times in a row.
    for (float f : {32.0f, 48.0f, 32.0f, 48.0f, 32.0f, 48.0f, 0.0f, 0.0f, 0.0f, 270.0f, 0.0f, 0.0f, 0.0f})
        e.F32(f);
    for (int32_t n : {instance->m_bboxLeft, instance->m_bboxRight, instance->m_bboxTop, instance->m_bboxBottom})
        e.S32(n);
    e.S32(0);
    // An alarm that is not running is stored as -1, and all twelve are written, so the section has
    // a fixed length.
    for (int32_t alarm = 0; alarm < 12; ++alarm)
        e.S32(alarm == 3 ? 9 : -1);
    e.S32(0);
    e.S32(-1);
    // The user variables by slot, each as the value module writes it.
    ASSERT_EQ(instance->m_slotCount, 2);
    e.S32(2);
    Buffer_Standard slots(0, BUFFER_GROW, 1);
    for (int32_t slot = 0; slot < 2; ++slot)
        WriteValueToBuffer(instance->SlotRef(slot), &slots);
    e.Append(slots);
    // No deactivated instances; no virtual keys without their layer.
    e.S32(0);
    // The sizes are compared first, since the loop would otherwise index past the shorter of the
    // two. The loop stops at the first difference, because everything after a shifted value would
    // differ as well.
    ASSERT_EQ(saved.size(), e.bytes.size());
    for (size_t i = 0; i < saved.size(); ++i)
        ASSERT_EQ(saved[i], e.bytes[i]) << "byte " << i;
}

// A version-2 room with layers of every saved kind, a view with its camera
// and instances on the instances layer.
const char* const kLayeredGame =
    "game v2=1 last_tile=20\nobject o\nend\nobject p\nend\n"
    "room r views=1\n"
    " view 0 visible=1 x=0 y=0 width=320 height=200 port_width=320 port_height=200\n"
    " layer Background type=background id=10 depth=100 sprite=0 colour=0x80FF0000\n"
    " layer Instances type=instances id=11 depth=0\n"
    " layer Assets type=assets id=12 depth=50\n"
    " layer Tiles type=tiles id=13 depth=200 tileset=0 width=2 height=2 cells=\"1 2 0x10000003 0\"\n"
    " instance o x=5 y=6 layer=Instances\n"
    " instance p x=15 y=16 layer=Instances\n"
    " tile x=1 y=2 background=3 width=16 height=8 layer=Assets\n"
    " sprite Assets name=S1 index=2 x=7 y=8\n"
    "end\n";

// Saves, changes everything the save covers, loads, and compares with the state before the
// changes. A value left unchanged in between would pass even if the load ignored it, so a new
// check needs a matching change.
TEST_F(SavedGameTest, ALoadPutsBackIdsPositionsLayersCamerasTilesAndCounters)
{
    LoadGame(kLayeredGame);
    Run_StartGame();
    CRoom* room = Run_Room;
    ASSERT_NE(room, nullptr);
    RoomTile tile{3, 4, 0, 0, 0, 8, 8, 7.0f, 0, 1, 1, 0xFFFFFF, 1, 1};
    room->AddRuntimeTile(tile);
    const int32_t tileId = room->runtimeTiles.entries[0].id;
    Score = 40;
    RoomLayer* assets = Layer_FindByName(room, "Assets");
    ASSERT_NE(assets, nullptr);
    assets->x = 12.5f;
    CCamera* camera = g_CameraManager.FindCamera(room->views[0].camera);
    ASSERT_NE(camera, nullptr);
    camera->SetViewX(64);
    const Snapshot before = Take();
    ASSERT_EQ(before.ids.size(), 2u);
    // The id is kept, not the pointer, since the instance is looked up again after the load.
    const int32_t firstId = before.ids[0];
    const Bytes saved = Save();

    // Change it all: move and destroy, make new instances and tiles, scroll.
    RoomActiveInstances.first->m_x = 500;
    // The new instance and the new tile also move the two id counters on, so the counter checks
    // after the load have something to detect.
    room->AddInstance(1, 1, 0);
    room->AddRuntimeTile(tile);
    Score = 99;
    assets->x = 0;
    camera->SetViewX(0);
    ASSERT_TRUE(Load(saved));

    const Snapshot after = Take();
    EXPECT_EQ(after.ids, before.ids);
    EXPECT_EQ(after.xs, before.xs);
    EXPECT_EQ(after.score, 40);
    EXPECT_EQ(after.lastInstance, before.lastInstance) << "new instances continue from the saved counter";
    EXPECT_EQ(after.lastTile, before.lastTile) << "loading tiles hands out no tile id";
    // From here on everything is reached through Run_Room and fresh lookups, because the load may
    // have replaced the objects that the earlier pointers name.
    ASSERT_EQ(Run_Room->runtimeTiles.count, 1);
    EXPECT_EQ(Run_Room->runtimeTiles.entries[0].id, tileId);
    EXPECT_EQ(Run_Room->runtimeTiles.entries[0].depth, 7.0f);
    for (int32_t id : after.ids) {
        // Looking the instance up by id checks that the load also entered it in the id map, not
        // only in the room's list. Layer 11 is the Instances layer of the game text.
        CInstance* instance = InstanceIdMap_Find(id);
        ASSERT_NE(instance, nullptr) << id;
        EXPECT_NE(instance->m_instanceFlags & INSTANCE_ON_LAYER, 0u) << id << " is on its layer";
        EXPECT_EQ(instance->m_layerId, 11);
        EXPECT_NE(instance->m_object, nullptr);
    }
    // The first instance was at x 5 when saved and was moved to 500 afterwards.
    EXPECT_EQ(InstanceIdMap_Find(firstId)->m_x, 5.0f);
    RoomLayer* loaded = Layer_FindByName(Run_Room, "Assets");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->x, 12.5f);
    EXPECT_NE(Layer_FindByName(Run_Room, "Tiles"), nullptr);
    EXPECT_NE(Layer_FindByName(Run_Room, "Background"), nullptr);
    CCamera* restored = g_CameraManager.FindCamera(Run_Room->views[0].camera);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetViewX(), 64.0f);
    EXPECT_EQ(g_CameraManager.FixedSlot(1), restored) << "view 0 shows the loaded camera";
    // The next instance takes the saved counter plus one.
    EXPECT_EQ(Run_Room->AddInstance(0, 0, 0)->m_id, before.lastInstance + 1);
}

// Collects damaged files first and then loads them one after the other into the same running game,
// so each refusal must leave the game fit for the next attempt.
TEST_F(SavedGameTest, TruncatedAndCraftedSavesAreRefusedAndTheGameGoesOnUnchanged)
{
    LoadGame(kLayeredGame);
    Run_StartGame();
    RoomTile tile{3, 4, 0, 0, 0, 8, 8, 7.0f, 0, 1, 1, 0xFFFFFF, 1, 1};
    Run_Room->AddRuntimeTile(tile);
    CaptureConsole console;
    tagIConsole* kept = DebugConsole;
    DebugConsole = &console;
    const Bytes saved = Save();

    // Crafted through the state the save is made from: a room index, a room
    // change and an object the game does not have.
    CInstance* first = RoomActiveInstances.first;
    // Each change to the live game is undone before the next save, so a file carries one fault
    // only. The game has one room and two objects, so room 5, room 777 and object 42 do not exist
    // in it.
    const int32_t object = first->m_objectIndex;
    std::vector<std::pair<const char*, Bytes>> damaged;
    CurrentRoomIndex = 5;
    damaged.push_back({"current room 5", Save()});
    CurrentRoomIndex = 0;
    NewRoom = 777;
    damaged.push_back({"room change to 777", Save()});
    NewRoom = ROOM_NO_CHANGE;
    first->m_objectIndex = 42;
    damaged.push_back({"object 42", Save()});
    first->m_objectIndex = object;
    Bytes marker = saved;
    // The file starts with 852, hex 354, whose low byte comes first and is 54; writing 55 turns
    // the value into 853.
    marker[0] = 0x55;
    damaged.push_back({"marker", marker});
    // A room table of two billion slots, then a tile count past the file.
    const size_t runState = 67 + strlen(CaptionScore != nullptr ? CaptionScore : "") +
                            strlen(CaptionLives != nullptr ? CaptionLives : "") +
                            strlen(CaptionHealth != nullptr ? CaptionHealth : "");
    Buffer_Standard globals(0, BUFFER_GROW, 1), cameras(0, BUFFER_GROW, 1);
    GlobalVariables_Save(&globals);
    g_CameraManager.SaveToBuffer(&cameras);
    // The 67 in runState is the fixed part of the run state: fourteen 32-bit values (56 bytes),
    // Health as a double (8) and the zero bytes that end the three captions (3). The captions' own
    // lengths are added to it. A new value in the run state has to be counted there as well.
    const size_t table = runState + static_cast<size_t>(globals.UsedSize() + cameras.UsedSize());
    ASSERT_LT(table + 4, saved.size());
    // Confirms that the computed offset really lands on the table length, by comparing that
    // number's low byte with the room count.
    ASSERT_EQ(saved[table], Run_StoredRoomCount());
    Bytes rooms = saved;
    // The highest of the four length bytes becomes hex 77, which adds 1,996,488,704 to the real
    // count. The length must be refused before room is made for that many entries.
    rooms[table + 3] = 0x77;
    damaged.push_back({"room table length", rooms});
    // The step grows with the file, so there are at most 40 cuts whatever its size: 1000 bytes
    // give a step of 26 and 39 cuts. The first one is the empty file.
    for (size_t cut = 0; cut < saved.size(); cut += 1 + saved.size() / 40)
        damaged.push_back({"cut", Bytes(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(cut))});
    damaged.push_back({"cut by one", Bytes(saved.begin(), saved.end() - 1)});

    // Set after the damaged files were made, so a load that put back their score before refusing
    // would show in the comparison.
    Score = 17;
    const Snapshot before = Take();
    for (const auto& [what, bytes] : damaged) {
        // Cleared for each file, so that each refusal has to print its own warning.
        console.text.clear();
        EXPECT_FALSE(Load(bytes)) << what << " (" << bytes.size() << " bytes)";
        EXPECT_TRUE(Take() == before) << what << " (" << bytes.size() << " bytes)";
        EXPECT_NE(console.text.find("WARNING: Game load failed"), std::string::npos) << what;
    }
    // The virtual keys come last: a damaged key section still changes
    // nothing before it.
    g_RoomServices.saveVirtualKeys = [](IBuffer* buffer) { SaveWriter{buffer}.S32(1); };
    g_RoomServices.loadVirtualKeys = [](IBuffer*) { return false; };
    EXPECT_FALSE(Load(Save()));
    EXPECT_TRUE(Take() == before);
    // Reads back the 1 that the save callback wrote, which only works if the reader stands exactly
    // at the start of the key section when it calls this.
    g_RoomServices.loadVirtualKeys = [](IBuffer* buffer) { return SaveReader{buffer}.S32() == 1; };
    EXPECT_TRUE(Load(Save()));
    EXPECT_EQ(Score, 17);
    DebugConsole = kept;
}

// Adds a temporary directory as the save area, so the tests can run the file commands and look at
// the result on disk.
class SavedGameFiles : public SavedGameTest {
protected:
    void SetUp() override
    {
        SavedGameTest::SetUp();
        // An array and not a pointer to a literal, because mkdtemp replaces the X characters in
        // place.
        char pattern[] = "/tmp/saved-game-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_top = pattern;
        SaveArea_SetRoot(m_top.c_str());
    }
    // Buffers made by a test are freed first, the game ends while the save area is still set, and
    // the directory goes last.
    void TearDown() override
    {
        Buffer_FreeAll();
        SavedGameTest::TearDown();
        SaveArea_SetRoot(nullptr);
        ASSERT_EQ(system(("rm -rf '" + m_top + "'").c_str()), 0);
    }
    // Asks the file system directly, so the answer does not depend on the save code under test.
    bool Exists(const char* name) const
    {
        struct stat status;
        return stat((m_top + "/" + name).c_str(), &status) == 0;
    }
    std::string m_top;
};

TEST_F(SavedGameFiles, APhysicsRoomIsNotSavedAndALoadWaitsForTheNextStep)
{
    LoadGame(kLayeredGame);
    Run_StartGame();
    ErrorGuard errors;
    Run_Room->physics = true;
    RoomCommand_GameSave("one.sav");
    EXPECT_EQ(errors.Take(), "ERROR: game_save unavailable for rooms using physics");
    EXPECT_FALSE(Exists("one.sav")) << "nothing is written";
    EXPECT_EQ(NewRoom, ROOM_NO_CHANGE) << "the game goes on";
    Run_Room->physics = false;

    Score = 5;
    RoomCommand_GameSave("one.sav");
    ASSERT_TRUE(Exists("one.sav"));
    Score = 6;
    CaptureConsole console;
    tagIConsole* kept = DebugConsole;
    DebugConsole = &console;
    RoomCommand_GameLoad("one.sav");
    RoomCommand_GameLoad("one.sav");
    EXPECT_NE(console.text.find("WARNING: Load game being ignored due to load game already queued"), std::string::npos);
    // A missing file is reported by the call itself, not at the next step, and the load queued
    // before it stays: the score of 5 further down comes from that one.
    RoomCommand_GameLoad("missing.sav");
    EXPECT_NE(console.text.find("WARNING: Game load failed, missing.sav not found"), std::string::npos);
    DebugConsole = kept;
    EXPECT_EQ(Score, 6) << "the load waits for the next step";
    Run_ApplyPendingLoad();
    EXPECT_EQ(Score, 5);
    Score = 7;
    Run_ApplyPendingLoad();
    EXPECT_EQ(Score, 7) << "one load, applied once";
}

TEST_F(SavedGameFiles, BuffersTakeSavedGamesAndQueueThemForTheNextStep)
{
    LoadGame(kLayeredGame);
    Run_StartGame();
    ErrorGuard errors;
    CaptureConsole console;
    tagIConsole* kept = DebugConsole;
    DebugConsole = &console;
    const int32_t first = Buffer_Create(0, BUFFER_GROW, 1);
    const int32_t second = Buffer_Create(0, BUFFER_GROW, 4);
    Score = 5;
    ASSERT_TRUE(RoomCommand_SaveToBuffer(first));
    Score = 8;
    ASSERT_TRUE(RoomCommand_SaveToBuffer(second)) << "a buffer of any alignment";
    EXPECT_FALSE(RoomCommand_SaveToBuffer(9));
    // A load reads from the buffer's current position, and saving has moved it, so both buffers
    // are set back to the start.
    Buffer_Get(first)->Seek(BUFFER_SEEK_START, 0);
    Buffer_Get(second)->Seek(BUFFER_SEEK_START, 0);

    // The second buffer queued replaces the first; deleting it after the
    // call does not reach the load.
    Score = 6;
    EXPECT_TRUE(RoomCommand_QueueLoadBuffer(first));
    EXPECT_TRUE(RoomCommand_QueueLoadBuffer(second));
    Buffer_Free(second);
    EXPECT_FALSE(RoomCommand_QueueLoadBuffer(9));
    EXPECT_NE(console.text.find("WARNING: No buffer available for 9"), std::string::npos);
    EXPECT_EQ(Score, 6) << "the load waits for the next step";
    Run_ApplyPendingLoad();
    // The first buffer holds a score of 5 and the second 8, so the score tells which of them was
    // applied.
    EXPECT_EQ(Score, 8);

    // A queued file load is not replaced by a buffer; a buffer load is
    // replaced by a file.
    RoomCommand_GameSave("one.sav");
    Score = 1;
    RoomCommand_GameLoad("one.sav");
    console.text.clear();
    // The file was saved with score 8 and the first buffer with 5, so a 5 after either of the next
    // two steps would mean that the buffer had been applied.
    EXPECT_FALSE(RoomCommand_QueueLoadBuffer(first));
    EXPECT_NE(console.text.find("WARNING: Load game being ignored due to load game already queued"), std::string::npos);
    Run_ApplyPendingLoad();
    EXPECT_EQ(Score, 8);
    EXPECT_TRUE(RoomCommand_QueueLoadBuffer(first));
    RoomCommand_GameLoad("one.sav");
    Run_ApplyPendingLoad();
    EXPECT_EQ(Score, 8) << "the file's saved game";

    // Reading starts at the buffer's position: past the saved game, nothing
    // loads and nothing changes.
    Buffer_Get(first)->Seek(BUFFER_SEEK_RELATIVE, 4);
    Score = 2;
    // Queueing succeeds although there is no saved game at that position; the contents are only
    // judged when the load is applied.
    EXPECT_TRUE(RoomCommand_QueueLoadBuffer(first));
    Run_ApplyPendingLoad();
    EXPECT_EQ(Score, 2);
    EXPECT_NE(console.text.find("WARNING: Game load failed, not a saved game"), std::string::npos);

    Run_Room->physics = true;
    EXPECT_FALSE(RoomCommand_SaveToBuffer(first));
    EXPECT_EQ(errors.Take(), "ERROR: game_save unavailable for rooms using physics");
    Run_Room->physics = false;
    DebugConsole = kept;
}

}  // namespace
