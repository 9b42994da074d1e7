// The run-time tile table of a running room: growth, deletion (one tile, a
// point, a layer), look-ups by id and by point, the tile-layer changes and
// the sort by depth; and a running room's tiles and instances taken from
// its asset's records, those of the file and those added at run time.
#include <gtest/gtest.h>

#include <vector>

#include "data/Header.h"
#include "instance/EventLogFixture.h"
#include "room/Room.h"
#include "room/RoomDataServices.h"
#include "room/RunRoomSwitch.h"
#include "vm/InstanceIdMap.h"

namespace {

// The values are positional, so they must follow the order of RoomTile's fields. The id is passed
// as 0 because AddRuntimeTile assigns the real one.
RoomTile Tile(float x, float y, int32_t width, int32_t height, float depth, float xscale = 1.0f, float yscale = 1.0f)
{
    return {x, y, 0, 0, 0, width, height, depth, 0, xscale, yscale, 0xFFFFFF, 1.0f, 1};
}

// Reads up to count, not capacity, since the table grows in blocks and can have unused entries at
// its end.
std::vector<float> Depths(const CRoom& room)
{
    std::vector<float> depths;
    for (int32_t i = 0; i < room.runtimeTiles.count; ++i)
        depths.push_back(room.runtimeTiles.entries[i].depth);
    return depths;
}

std::vector<int32_t> Ids(const CRoom& room)
{
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < room.runtimeTiles.count; ++i)
        ids.push_back(room.runtimeTiles.entries[i].id);
    return ids;
}

// The last tile id lives outside the room and would carry over between tests. With it reset to 0,
// the first tile added gets id 1, which the id lists expected below depend on.
class RoomTileTable : public ::testing::Test {
protected:
    void SetUp() override { Room_SetLastTileId(0); }
    void TearDown() override { Room_SetLastTileId(0); }
    CRoom room;
};

TEST_F(RoomTileTable, GrowsByTenAndGivesEachTileTheNextId)
{
    // Starting from 100 shows that ids continue from the shared counter and not from the index:
    // index 0 gets 101 and index 10 gets 111.
    Room_SetLastTileId(100);
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(room.AddRuntimeTile(Tile(0, 0, 8, 8, 0)), n);
    EXPECT_EQ(room.runtimeTiles.capacity, 10);
    EXPECT_EQ(room.AddRuntimeTile(Tile(0, 0, 8, 8, 0)), 10);
    EXPECT_EQ(room.runtimeTiles.capacity, 20) << "the 11th tile grows the table to 20";
    EXPECT_EQ(room.runtimeTiles.entries[0].id, 101);
    EXPECT_EQ(room.runtimeTiles.entries[10].id, 111);
    EXPECT_EQ(Room_LastTileId(), 111);
    // Adding a tile also makes it the last found one, here index 10.
    EXPECT_EQ(room.lastFoundTile, 10);
}

TEST_F(RoomTileTable, DeletingTheOnlyTileFreesTheTableAndAddingWorksAgain)
{
    room.AddRuntimeTile(Tile(0, 0, 8, 8, 0));
    // The two indices on either side of 0, the only valid one.
    for (int32_t index : {-1, 1})
        room.DeleteTileAt(index);
    EXPECT_EQ(room.runtimeTiles.count, 1) << "an index outside the table deletes nothing";
    room.DeleteTileAt(0);
    EXPECT_EQ(room.runtimeTiles.count, 0);
    EXPECT_EQ(room.runtimeTiles.capacity, 0);
    EXPECT_EQ(room.runtimeTiles.entries, nullptr);
    EXPECT_EQ(room.AddRuntimeTile(Tile(1, 2, 8, 8, 0)), 0);
    EXPECT_EQ(room.runtimeTiles.entries[0].x, 1.0f);
}

TEST_F(RoomTileTable, DeletingKeepsTheOrderOfTheRest)
{
    // Ids 1 to 5 get the depths 1, 2, 1, 3 and 1. Deleting index 1 removes id 2 and moves the
    // later tiles down by one, so entry 1 is then id 3.
    for (float depth : {1.0f, 2.0f, 1.0f, 3.0f, 1.0f})
        room.AddRuntimeTile(Tile(0, 0, 10, 10, depth));
    room.DeleteTileAt(1);
    EXPECT_EQ(Ids(room), (std::vector<int32_t>{1, 3, 4, 5}));
    // Tile 4 at depth 3 does not contain (20, 0): only tiles of depth 1 there.
    room.runtimeTiles.entries[1].x = 15;
    // Tile 3, moved to x 15, spans 15 up to 25 and so holds the point. Tiles 1 and 5 share its
    // depth but end at x 10, so they stay.
    room.DeleteTilesAtPoint(1, 20, 0);
    EXPECT_EQ(Ids(room), (std::vector<int32_t>{1, 4, 5})) << "only the depth-1 tile under the point goes";
    // Tiles 1 and 5 go in one call although tile 4 stands between them.
    room.DeleteTileLayer(1);
    EXPECT_EQ(Ids(room), (std::vector<int32_t>{4}));
    room.DeleteTileLayer(3);
    EXPECT_EQ(room.runtimeTiles.entries, nullptr) << "an empty result frees the table";
}

TEST_F(RoomTileTable, ATileContainsItsScaledRectangleWithTheLeftAndTopEdges)
{
    // The tile is at (10, 20) and measures 10 x 10. The low edge is inside and the high edge
    // outside, whatever the sign of the scale. An x scale of 2 spans 10 up to 30; -1 mirrors it to
    // 0 up to 10, so 0 is in and 10 is out; a y scale of -2 spans -0 up to 20 in the same way. A
    // scale of 0 leaves no area to hit.
    struct Case {
        float xscale, yscale, px, py;
        bool contained;
    } cases[] = {
        {1, 1, 10, 20, true},    {1, 1, 19.9f, 29.9f, true}, {1, 1, 20, 25, false},  {1, 1, 15, 30, false},
        {1, 1, 9.9f, 25, false}, {2, 1, 29, 25, true},       {-1, 1, 5, 25, true},   {-1, 1, 10, 25, false},
        {-1, 1, 0, 25, true},    {1, -2, 15, 0, true},       {1, -2, 15, 20, false}, {0, 1, 10, 25, false},
    };
    for (const Case& c : cases) {
        // Each case needs a room of its own, because the deletion at the end may empty the table.
        CRoom probe;
        probe.AddRuntimeTile(Tile(10, 20, 10, 10, 5, c.xscale, c.yscale));
        EXPECT_EQ(probe.FindTileAt(5, c.px, c.py), c.contained ? 0 : -1)
            << "scale " << c.xscale << "," << c.yscale << " point " << c.px << "," << c.py;
        EXPECT_EQ(probe.FindTileAt(6, c.px, c.py), -1) << "another depth";
        // Deleting by point must agree with the look-up on which points a tile contains.
        probe.DeleteTilesAtPoint(5, c.px, c.py);
        EXPECT_EQ(probe.runtimeTiles.count, c.contained ? 0 : 1);
    }
}

TEST_F(RoomTileTable, FindTileAtTakesTheNearestCentreAndTheEarlierOnATie)
{
    room.AddRuntimeTile(Tile(0, 0, 100, 100, 0));  // centre (50, 50)
    room.AddRuntimeTile(Tile(20, 20, 20, 20, 0));  // centre (30, 30)
    room.AddRuntimeTile(Tile(40, 40, 20, 20, 0));  // centre (50, 50), after the first
    room.AddRuntimeTile(Tile(25, 25, 10, 10, 1));  // another depth
    // At (39, 39) tile 1 wins, its centre being 9 away on each axis against 11 for the others. At
    // (45, 45) tile 1 no longer contains the point, and tiles 0 and 2 tie on the same centre, so
    // the earlier is taken. (100, 50) lies on the excluded right edge.
    struct Case {
        float px, py;
        int32_t index;
    } cases[] = {{30, 30, 1}, {39, 39, 1}, {50, 50, 0}, {45, 45, 0}, {90, 90, 0}, {100, 50, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(room.FindTileAt(0, c.px, c.py), c.index) << c.px << "," << c.py;
}

TEST_F(RoomTileTable, FindTileIndexTriesTheLastFoundFirstAndFollowsDeletions)
{
    for (int n = 0; n < 3; ++n)
        room.AddRuntimeTile(Tile(0, 0, 8, 8, 0));
    // The argument is a tile id and the result an index: id 2 is at index 1.
    EXPECT_EQ(room.FindTileIndex(2), 1);
    EXPECT_EQ(room.lastFoundTile, 1);
    // Ids 2 and 3 move down to indices 0 and 1, so an index found before a deletion can stand for
    // a different tile afterwards.
    room.DeleteTileAt(0);
    EXPECT_EQ(room.FindTileIndex(3), 1) << "the last-found index now holds another tile";
    EXPECT_EQ(room.FindTileIndex(2), 0);
    EXPECT_EQ(room.FindTileIndex(1), -1);
    room.DeleteTileAt(1);
    EXPECT_EQ(room.FindTileIndex(3), -1) << "a last-found index past the end is not read";
}

TEST_F(RoomTileTable, TileLayersAreDepthsComparedExactly)
{
    // A float still holds halves exactly at this size, so the two depths are distinct layers.
    // Truncating them to int or comparing with a tolerance of a half or more would merge them.
    room.AddRuntimeTile(Tile(0, 0, 8, 8, 1000000.0f));
    room.AddRuntimeTile(Tile(0, 0, 8, 8, 1000000.5f));
    room.HideTileLayer(1000000.5f);
    EXPECT_EQ(room.runtimeTiles.entries[0].visible, 1);
    EXPECT_EQ(room.runtimeTiles.entries[1].visible, 0);
    room.ShowTileLayer(1000000.5f);
    EXPECT_EQ(room.runtimeTiles.entries[1].visible, 1);
    room.ShiftTileLayer(1000000.0f, 3, -4);
    EXPECT_EQ(room.runtimeTiles.entries[0].x, 3.0f);
    EXPECT_EQ(room.runtimeTiles.entries[0].y, -4.0f);
    EXPECT_EQ(room.runtimeTiles.entries[1].x, 0.0f);
    room.SetTileLayerDepth(1000000.0f, 7.0f);
    EXPECT_EQ(Depths(room), (std::vector<float>{7.0f, 1000000.5f}));
    room.DeleteTileLayer(1000000.5f);
    EXPECT_EQ(Depths(room), (std::vector<float>{7.0f}));
}

TEST_F(RoomTileTable, SortByDepthIsStableAndDescending)
{
    // Depth 10 belongs to ids 2 and 5, depth 5 to ids 1 and 3, and -1 to id 4.
    for (float depth : {5.0f, 10.0f, 5.0f, -1.0f, 10.0f})
        room.AddRuntimeTile(Tile(0, 0, 8, 8, depth));
    room.SortTilesByDepth();
    EXPECT_EQ(Depths(room), (std::vector<float>{10, 10, 5, 5, -1}));
    EXPECT_EQ(Ids(room), (std::vector<int32_t>{2, 5, 1, 3, 4})) << "equal depths keep their order";
    // Sorting a table already in order must not swap tiles of equal depth.
    room.SortTilesByDepth();
    EXPECT_EQ(Ids(room), (std::vector<int32_t>{2, 5, 1, 3, 4}));
}

// A running room built from an asset.
class RunningRoomTiles : public EventLogFixture {
protected:
    void SetUp() override
    {
        EventLogFixture::SetUp();
        FillRoomDataServices();
        // An earlier test's game may have counted tile ids on.
        Room_StartTileIds();
    }
    void TearDown() override
    {
        EventLogFixture::TearDown();
        ClearRoomDataServices();
    }
    // The tile id counter outlives the game, so it is put back to 0 once the game has ended and
    // the carried instances are freed.
    void FreeRunning() override
    {
        Run_EndGame();
        Run_FreePersistentCarryList();
        Room_SetLastTileId(0);
    }
};

TEST_F(RunningRoomTiles, TakeTheAssetsRecordsAndTheRecordsAddedAtRunTime)
{
    // The empty rm_first is the starting room, so rm is still only an asset when records are added
    // to it. The next ids follow last_tile and last_instance: 41 and 100011, not 8 and 100002 from
    // the records present.
    LoadGame("game last_tile=40 last_instance=100010\ncode\n" + LogEntry("made_code", "made") +
             "end\nobject o_a\n event create code=made_code\nend\nroom rm_first\nend\n"
             "room rm\n tile x=4 y=8 background=0 left=2 top=3 width=16 height=12 depth=50 id=7 scale_x=2 "
             "colour=0x80112233\n instance o_a x=0 y=0 id=100001\nend\n");
    Run_StartGame();
    CRoom* asset = Room_Get(1);
    ASSERT_NE(asset, nullptr);
    RoomTileRecord added{};
    added.background = 0;
    added.x = 1;
    added.width = added.height = 8;
    added.depth = -3;
    added.xscale = added.yscale = 1.0f;
    added.blend = 0xFFFFFFFFu;
    EXPECT_EQ(asset->AddTileRecord(added), 41) << "after the highest tile id of the file";
    // The fractions show the cut to whole pixels checked below: 32.75 becomes 32, where rounding
    // would give 33.
    EXPECT_EQ(asset->AddInstanceRecord(32.75f, 16.5f, 0), 100011);
    EXPECT_EQ(asset->runtimeTiles.count, 0) << "an asset has no run-time tiles";

    // Entering the room builds its run-time tiles from the asset's records, so the additions have
    // to come before this.
    Run_GotoRoom(1);
    const CRoom* running = Run_GetStoredRoom(1);
    ASSERT_NE(running, nullptr);
    ASSERT_EQ(running->runtimeTiles.count, 2);
    // The file's records come first, then those added at run time.
    const RoomTile& file = running->runtimeTiles.entries[0];
    EXPECT_EQ(file.x, 4.0f);
    EXPECT_EQ(file.y, 8.0f);
    EXPECT_EQ(file.left, 2);
    EXPECT_EQ(file.top, 3);
    EXPECT_EQ(file.width, 16);
    EXPECT_EQ(file.depth, 50.0f);
    EXPECT_EQ(file.id, 7);
    EXPECT_EQ(file.xscale, 2.0f);
    // The record's 0x80112233 is split: the low 24 bits become the blend colour and the top byte,
    // 0x80 or 128, the alpha out of 255.
    EXPECT_EQ(file.blend, 0x112233);
    EXPECT_EQ(file.alpha, 128.0f / 255.0f);
    EXPECT_EQ(file.visible, 1);
    const RoomTile& more = running->runtimeTiles.entries[1];
    EXPECT_EQ(more.id, 41);
    EXPECT_EQ(more.depth, -3.0f);
    EXPECT_EQ(more.blend, 0xFFFFFF);
    EXPECT_EQ(more.alpha, 1.0f);

    // The added instance: the next instance id, a whole-pixel place and no
    // creation code.
    ASSERT_EQ(RoomActiveInstances.count, 2);
    const CInstance* instance = InstanceIdMap_Find(100011);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->m_x, 32.0f);
    EXPECT_EQ(instance->m_y, 16.0f);
    EXPECT_EQ(instance->m_creationCode, nullptr);
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"made", "made"})) << "both ran their object's Create";
}

}  // namespace
