// The legacy tile built-ins on the current room's run-time tile table:
// adding with the defaults, each field read back and written by id, missing
// tiles and backgrounds reported, the table's ids, the tile layers, and
// calls with fewer arguments than a built-in takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/BackgroundTable.h"
#include "draw/TileFunctions.h"
#include "ds/BuiltinCallSupport.h"
#include "instance/CurrentRoom.h"
#include "room/Room.h"
#include "room/RunRoomSwitch.h"
#include "vm/BuiltinFunction.h"
#include "vm/ErrorTestSupport.h"

namespace {

// Drives the tile built-ins by name through CallBuiltin against a room the fixture owns. SetUp
// registers the functions, restarts the tile id counter, adds one background and makes the room
// current, so a test can call Add at once and use the returned id with the getters, setters and
// layer calls. A failed call shows in two places: its return value and the message held by the
// error guard. Take hands over that message and clears it, so an empty string means nothing was
// reported since the last Take.
class TileBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        TileFunctions_Register();
        // Ids are handed out from a counter outside the room, so it is put back to 0 here to make
        // the first tile of each test get id 1.
        Room_SetLastTileId(0);
        m_background = Background_AddEmpty();
        Run_Room = &m_room;
    }
    void TearDown() override
    {
        // Run_Room points at a member of this fixture, so it is cleared before the fixture is
        // destroyed; otherwise the global would dangle into the next test.
        Run_Room = nullptr;
        Background_FreeAll();
        BuiltinFunction_FreeAll();
        Room_SetLastTileId(0);
    }

    // tile_add of a 16 x 8 cut at (1, 2) of the background.
    double Add(double x, double y, double depth)
    {
        // The argument order is background, left, top, width, height, x, y, depth. The four cut
        // values are fixed and differ from one another, so a getter that returned the wrong one
        // would be noticed.
        return CallBuiltin("tile_add", {m_background, 1, 2, 16, 8, x, y, depth}).Real();
    }

    CRoom m_room;
    int32_t m_background = -1;
    ErrorGuard errors;
};

TEST_F(TileBuiltins, AddGivesTheDefaultsAndEachFieldReadsBack)
{
    const double id = Add(10.5, 20, 100);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(CallBuiltin("tile_exists", {id}).Real(), 1);
    // The first eight entries echo what Add passed. The scales, blend, alpha and visibility are
    // not arguments of tile_add, so they must come from its defaults; 16777215 is 0xFFFFFF, white.
    const struct {
        const char* name;
        double value;
    } fields[] = {
        {"tile_get_x", 10.5},
        {"tile_get_y", 20},
        {"tile_get_background", static_cast<double>(m_background)},
        {"tile_get_left", 1},
        {"tile_get_top", 2},
        {"tile_get_width", 16},
        {"tile_get_height", 8},
        {"tile_get_depth", 100},
        {"tile_get_xscale", 1},
        {"tile_get_yscale", 1},
        {"tile_get_blend", 16777215},
        {"tile_get_alpha", 1},
        {"tile_get_visible", 1},
    };
    for (const auto& field : fields)
        EXPECT_EQ(CallBuiltin(field.name, {id}).Real(), field.value) << field.name;
    EXPECT_EQ(errors.Take(), "");
}

TEST_F(TileBuiltins, SettersWriteTheirFieldsAsFloatsOrInts)
{
    const double id = Add(0, 0, 0);
    CallBuiltin("tile_set_position", {id, 3.25, -4});
    // The width 7.9 reads back as 7, so region values are cut to integers and not rounded, while
    // the position above keeps its 3.25.
    CallBuiltin("tile_set_region", {id, 5, 6, 7.9, 8});
    // Only one background was added, yet 42 is stored and no error is expected: the setter does
    // not check the index the way tile_add does.
    CallBuiltin("tile_set_background", {id, 42});
    CallBuiltin("tile_set_scale", {id, -1, 0.5});
    CallBuiltin("tile_set_blend", {id, 0x123456});
    CallBuiltin("tile_set_alpha", {id, 0.1});
    // 0.4 reads back as 0, so a fraction this small hides the tile instead of counting as nonzero.
    CallBuiltin("tile_set_visible", {id, 0.4});
    // The comparison is exact, so alpha is expected as 0.1f widened to double; the double 0.1 is a
    // different number and would fail.
    const struct {
        const char* name;
        double value;
    } fields[] = {
        {"tile_get_x", 3.25},
        {"tile_get_y", -4},
        {"tile_get_left", 5},
        {"tile_get_top", 6},
        {"tile_get_width", 7},
        {"tile_get_height", 8},
        {"tile_get_background", 42},
        {"tile_get_xscale", -1},
        {"tile_get_yscale", 0.5},
        {"tile_get_blend", 0x123456},
        {"tile_get_alpha", static_cast<double>(0.1f)},
        {"tile_get_visible", 0},
    };
    for (const auto& field : fields)
        EXPECT_EQ(CallBuiltin(field.name, {id}).Real(), field.value) << field.name;
    // Depths are floats: 0.1 reads back as the float nearest to it.
    for (double depth : {1000000.5, 0.1}) {
        // 1000000.5 fits a float exactly and comes back unchanged, which rules out storing depths
        // as integers; 0.1 does not fit and comes back rounded.
        CallBuiltin("tile_set_depth", {id, depth});
        EXPECT_EQ(CallBuiltin("tile_get_depth", {id}).Real(), static_cast<double>(static_cast<float>(depth)));
    }
    // tile_get_id takes a position in the table, not a tile id, so 0 asks for the first entry.
    EXPECT_EQ(CallBuiltin("tile_get_id", {0}).Real(), id) << "a new depth does not move the tile";
    EXPECT_EQ(errors.Take(), "");
}

TEST_F(TileBuiltins, MissingTilesAndBackgroundsAreReported)
{
    // One past the only background names nothing. The call returns -1, and the count of 0 below
    // shows that no tile was added before the check failed.
    EXPECT_EQ(CallBuiltin("tile_add", {m_background + 1, 0, 0, 8, 8, 0, 0, 0}).Real(), -1);
    EXPECT_EQ(errors.Take(), "Background does not exist.");
    EXPECT_EQ(CallBuiltin("tile_get_count", {}).Real(), 0);

    const double id = Add(0, 0, 0);
    // id is the newest id handed out, so id + 1 cannot exist. The getters return 0 for it, which
    // is also a valid field value, so only the message tells the two apart.
    for (const char* getter : {"tile_get_x", "tile_get_depth", "tile_get_visible"}) {
        EXPECT_EQ(CallBuiltin(getter, {id + 1}).Real(), 0) << getter;
        EXPECT_EQ(errors.Take(), "Tile does not exist.") << getter;
    }
    CallBuiltin("tile_set_position", {id + 1, 5, 5});
    EXPECT_EQ(errors.Take(), "Tile does not exist.");
    CallBuiltin("tile_delete", {id + 1});
    EXPECT_EQ(errors.Take(), "Tile does not exist.");
    EXPECT_EQ(CallBuiltin("tile_exists", {id + 1}).Real(), 0);
    EXPECT_EQ(errors.Take(), "") << "an existence test reports nothing";
    EXPECT_EQ(CallBuiltin("tile_get_x", {id}).Real(), 0) << "the other tile is untouched";

    CallBuiltin("tile_delete", {id});
    EXPECT_EQ(CallBuiltin("tile_exists", {id}).Real(), 0);
    EXPECT_EQ(CallBuiltin("tile_get_count", {}).Real(), 0);
}

TEST_F(TileBuiltins, TheTablesIdsByIndexAndByDepth)
{
    // tile_get_ids takes no arguments, yet the extra 5 draws no complaint here: the empty table is
    // noticed before the argument count is checked. With tiles present, the same mistake is
    // reported at the end of this test.
    for (const char* name : {"tile_get_ids", "tile_get_ids_at_depth"})
        EXPECT_EQ(CallBuiltin(name, {5}).Real(), 0) << name << ": an empty table leaves the preset";
    EXPECT_EQ(errors.Take(), "");

    const double a = Add(0, 0, 10);
    const double b = Add(0, 0, 20);
    const double c = Add(0, 0, 10);
    EXPECT_EQ(CallBuiltin("tile_get_count", {}).Real(), 3);
    // Positions run from 0 to 2 for three tiles. Both -1 and 3 fall outside and give -1 without a
    // report.
    struct {
        double index, id;
    } byIndex[] = {{0, a}, {2, c}, {-1, -1}, {3, -1}};
    for (const auto& entry : byIndex)
        EXPECT_EQ(CallBuiltin("tile_get_id", {entry.index}).Real(), entry.id) << entry.index;
    EXPECT_EQ(CallBuiltin("tile_get_ids", {}).Row(), (std::vector<double>{a, b, c}));
    EXPECT_EQ(CallBuiltin("tile_get_ids_at_depth", {10}).Row(), (std::vector<double>{a, c}));
    // The result is a one-element array and not an empty one, so a caller has to treat the id 0 as
    // no tile; ids here start at 1.
    EXPECT_EQ(CallBuiltin("tile_get_ids_at_depth", {15}).Row(), (std::vector<double>{0})) << "no match gives [0]";
    EXPECT_EQ(errors.Take(), "");
    EXPECT_EQ(CallBuiltin("tile_get_ids", {1}).Real(), 0);
    EXPECT_EQ(errors.Take(), "Incorrect argument count");
}

TEST_F(TileBuiltins, TileLayersActOnEveryTileOfOneDepth)
{
    // a and c share depth 10 with b between them in the table, so the layer calls must pick tiles
    // by depth and not by a run of neighbours. c starts at x 100 to keep it clear of a.
    const double a = Add(0, 0, 10);
    const double b = Add(0, 0, 20);
    const double c = Add(100, 0, 10);
    CallBuiltin("tile_layer_hide", {10});
    EXPECT_EQ(CallBuiltin("tile_get_visible", {a}).Real(), 0);
    EXPECT_EQ(CallBuiltin("tile_get_visible", {b}).Real(), 1);
    CallBuiltin("tile_layer_show", {10});
    EXPECT_EQ(CallBuiltin("tile_get_visible", {c}).Real(), 1);
    // The shift is added to the position: c goes from x 100 to 105 and a from y 0 to 6, while b at
    // depth 20 stays put.
    CallBuiltin("tile_layer_shift", {10, 5, 6});
    EXPECT_EQ(CallBuiltin("tile_get_x", {c}).Real(), 105);
    EXPECT_EQ(CallBuiltin("tile_get_y", {a}).Real(), 6);
    EXPECT_EQ(CallBuiltin("tile_get_x", {b}).Real(), 0);

    // Arguments are depth, x, y. After the shift c covers x from 105 to 121 and y from 6 to 14, so
    // (110, 10) hits it; a ends at x 21, so x 50 hits neither.
    EXPECT_EQ(CallBuiltin("tile_layer_find", {10, 110, 10}).Real(), c);
    EXPECT_EQ(CallBuiltin("tile_layer_find", {10, 50, 10}).Real(), -1) << "no tile of the depth under the point";
    EXPECT_EQ(CallBuiltin("tile_layer_find", {30, 110, 10}).Real(), -1);
    CallBuiltin("tile_layer_delete_at", {10, 110, 10});
    EXPECT_EQ(CallBuiltin("tile_exists", {c}).Real(), 0);
    // Moves what is left at depth 10, which is a, to depth 20. The ids then come in table order, a
    // before b, although b was at that depth first.
    CallBuiltin("tile_layer_depth", {10, 20});
    EXPECT_EQ(CallBuiltin("tile_get_ids_at_depth", {20}).Row(), (std::vector<double>{a, b}));
    CallBuiltin("tile_layer_delete", {20});
    EXPECT_EQ(CallBuiltin("tile_get_count", {}).Real(), 0);
    EXPECT_EQ(errors.Take(), "");
}

TEST_F(TileBuiltins, ShortCallsReadNothingAndChangeNothing)
{
    const double id = Add(0, 0, 10);
    // Each call is exactly one argument short, so a check that is off by one would let it through.
    const struct {
        const char* name;
        std::vector<Value> args;
    } calls[] = {
        {"tile_add", {m_background, 0, 0, 8, 8, 0, 0}},
        {"tile_set_position", {id, 5}},
        {"tile_set_region", {id, 1, 1, 1}},
        {"tile_set_scale", {id, 2}},
        {"tile_set_depth", {id}},
        {"tile_layer_shift", {10, 5}},
        {"tile_layer_delete_at", {10, 0}},
        {"tile_layer_depth", {10}},
        {"tile_layer_find", {10, 0}},
        {"tile_get_x", {}},
        {"tile_delete", {}},
        {"tile_layer_delete", {}},
    };
    // tile_add and tile_layer_find answer -1 when they fail on their data; 0 here shows that they
    // stopped before looking at any of it.
    for (const auto& call : calls)
        EXPECT_EQ(CallBuiltin(call.name, call.args).Real(), 0) << call.name << ": the preset stays";
    EXPECT_EQ(errors.Take(), "");
    // Still one tile: the short tile_add added none and the short deletes removed none. Position,
    // depth and width below also differ from the values the short setters were given.
    EXPECT_EQ(CallBuiltin("tile_get_count", {}).Real(), 1);
    EXPECT_EQ(CallBuiltin("tile_get_x", {id}).Real(), 0);
    EXPECT_EQ(CallBuiltin("tile_get_depth", {id}).Real(), 10);
    EXPECT_EQ(CallBuiltin("tile_get_width", {id}).Real(), 16);
}

}  // namespace
