// The room built-ins on loaded room records: existence, and view settings
// written into the record by index, with missing rooms, view slots outside
// 0..7 and short argument lists changing nothing.
#include <gtest/gtest.h>

#include <vector>

#include "data/BackgroundTable.h"
#include "room/Room.h"
#include "room/RoomDataServices.h"
#include "room/RoomFunctions.h"
#include "datafile/DescriptionText.h"
#include "data/LoadTestSupport.h"
#include "vm/Results.h"
#include "ds/BuiltinCallSupport.h"
#include "vm/ErrorTestSupport.h"

namespace {

// Loads a game of two rooms, r_a as index 0 and r_b as index 1, calls the room built-ins by name,
// and reads the effect from the record that Room_Get returns. Call passes numbers only and returns
// a number; CallBuiltin serves the calls with texts or array results. Room 9 stands for a missing
// room in most tests, and each test starts from freshly loaded records.
class RoomBuiltins : public LoadTest {
protected:
    void SetUp() override
    {
        // Must come before Load: the table keeps no room while these slots are empty, and every
        // index below would be missing.
        FillRoomDataServices();
        GameDescription game;
        DescError error;
        ASSERT_TRUE(Desc_ParseText("room r_a\nend\nroom r_b\nend\n", &game, &error)) << error.text;
        Write(game);
        ASSERT_TRUE(Load()) << GameData_FailureText();
        RoomFunctions_Register(true);
    }
    void TearDown() override
    {
        // The loaded data is torn down first; ClearRoomDataServices then frees the rooms before it
        // empties the slots.
        LoadTest::TearDown();
        ClearRoomDataServices();
    }

    static double Call(const char* name, const std::vector<double>& numbers)
    {
        std::vector<ScriptValue> args(numbers.size());
        for (size_t i = 0; i < numbers.size(); ++i)
            Result_SetReal(&args[i], numbers[i]);
        int32_t id = -1;
        EXPECT_TRUE(BuiltinFunction_FindByName(name, &id)) << name;
        ScriptValue result;
        // A value no built-in here gives, so a result still at -99 means the routine returned
        // without answering.
        Result_SetReal(&result, -99);
        BuiltinFunctions[id].routine(&result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return result.real;
    }
};

TEST_F(RoomBuiltins, ExistsForEveryRoomOfTheTable)
{
    struct Case {
        double room, exists;
    };
    // Two rooms are loaded, so 2 is the first index past the end; -1 and 1e9 lie far outside on
    // either side.
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{2, 0}, Case{-1, 0}, Case{1e9, 0}})
        EXPECT_EQ(Call("room_exists", {c.room}), c.exists) << c.room;
    EXPECT_EQ(Call("room_exists", {}), -99) << "no argument, no answer";
}

TEST_F(RoomBuiltins, ViewSettingsGoIntoTheRoomRecord)
{
    Call("room_set_view_enabled", {1, 1});
    // After the room and the view slot come visibility, port position and port size.
    Call("room_set_viewport", {1, 0, 1, 4, 6, 640, 360});
    Call("room_set_camera", {1, 0, 12});
    // The pointer is kept across the later calls and reads the live record, so the second round of
    // checks sees anything they changed.
    const CRoom* room = Room_Get(1);
    ASSERT_NE(room, nullptr);
    EXPECT_TRUE(room->viewsEnabled);
    EXPECT_TRUE(room->views[0].visible);
    EXPECT_EQ(room->views[0].portX, 4);
    EXPECT_EQ(room->views[0].portY, 6);
    EXPECT_EQ(room->views[0].portWidth, 640);
    EXPECT_EQ(room->views[0].portHeight, 360);
    EXPECT_EQ(room->views[0].camera, 12);
    EXPECT_FALSE(Room_Get(0)->viewsEnabled) << "only the room named";

    // Missing rooms, slots outside 0..7 and short calls change nothing.
    Call("room_set_camera", {1, 8, 99});
    Call("room_set_camera", {1, -1, 99});
    Call("room_set_camera", {5, 0, 99});
    Call("room_set_camera", {1, 0});
    // Six numbers where seven are needed. Had they been applied, the view would be hidden and its
    // port moved to 1, 1, which the checks on visible and portWidth would partly show.
    Call("room_set_viewport", {1, 0, 0, 1, 1, 2});
    Call("room_set_view_enabled", {1});
    EXPECT_EQ(room->views[0].camera, 12);
    EXPECT_TRUE(room->views[0].visible);
    EXPECT_EQ(room->views[0].portWidth, 640);
    EXPECT_TRUE(room->viewsEnabled);
}

TEST_F(RoomBuiltins, BackgroundSlotsOutsideTheEightChangeNothing)
{
    // The valid slots 0 and 7 and the invalid 8 and -1 get the same values, so a stray write would
    // look like a real one.
    for (double slot : {0.0, 7.0, 8.0, -1.0})
        Call("room_set_background", {0, slot, 1, 1, 3, 10, 20, 0, 0, 2, 3, 0.5});
    const CRoom* room = Room_Get(0);
    for (int slot : {0, 7}) {
        EXPECT_TRUE(room->backgrounds[slot].visible);
        EXPECT_EQ(room->backgrounds[slot].index, 3);
        EXPECT_FLOAT_EQ(room->backgrounds[slot].alpha, 0.5f);
        EXPECT_EQ(room->backgrounds[slot].xscale, 1.0f);
    }
    // Slots 1 to 6 were never named, so a visible one would mean that a call reached the wrong
    // slot.
    for (int slot = 1; slot < 7; ++slot)
        EXPECT_FALSE(room->backgrounds[slot].visible) << slot;
}

TEST_F(RoomBuiltins, ViewportAndCameraQueriesGiveDefaultsForMissingRoomsAndSlots)
{
    Call("room_set_viewport", {1, 2, 1, 4, 6, 320, 200});
    const Value port = CallBuiltin("room_get_viewport", {1, 2});
    ASSERT_EQ(port.Length(), 5);
    // The result lists visibility first, then x, y, width and height.
    const double expected[] = {1, 4, 6, 320, 200};
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(port.At(n).real, expected[n]) << n;
    // The first pair names a missing room, the second a slot past 7. Both still give an array of
    // five, so a caller can index it without checking the length.
    for (const auto& args : {std::vector<Value>{9, 0}, std::vector<Value>{1, 8}}) {
        const Value none = CallBuiltin("room_get_viewport", args);
        ASSERT_EQ(none.Length(), 5);
        for (int n = 0; n < 5; ++n)
            EXPECT_EQ(none.At(n).real, 0);
        EXPECT_EQ(CallBuiltin("room_get_camera", args).Real(), -1);
    }
    EXPECT_EQ(CallBuiltin("room_get_name", {9}).Text(), "<undefined>");
    EXPECT_EQ(CallBuiltin("room_name", {1}).Text(), "r_b");
}

TEST_F(RoomBuiltins, TextsAndRecordsOfTheAsset)
{
    CallBuiltin("room_set_code", {0, "x = 1"});
    CallBuiltin("room_set_caption", {0, "Hello"});
    EXPECT_STREQ(Room_Get(0)->creationCodeText, "x = 1");
    EXPECT_EQ(Room_Get(0)->creationCode, nullptr) << "the code that runs stays as it was";
    EXPECT_STREQ(Room_Get(0)->caption, "Hello");

    const double id = CallBuiltin("room_instance_add", {0, 16, 32, 0}).Real();
    EXPECT_GT(id, 0);
    EXPECT_EQ(CallBuiltin("room_instance_add", {9, 16, 32, 0}).Real(), -1);
    CallBuiltin("room_instance_clear", {0});
    // The instance added above must survive the clear, with its id and position intact.
    ASSERT_EQ(Room_Get(0)->addedInstanceCount, 1) << "clearing instance records does nothing";
    EXPECT_EQ(Room_Get(0)->addedInstances[0].id, id);
    EXPECT_EQ(Room_Get(0)->addedInstances[0].x, 16);

    // The copy goes to the end of the table: after rooms 0 and 1 it gets index 2.
    EXPECT_EQ(CallBuiltin("room_duplicate", {0}).Real(), 2);
    EXPECT_EQ(CallBuiltin("room_duplicate", {9}).Real(), -1);
}

TEST_F(RoomBuiltins, TilesNeedABackgroundFirstAndPackTheirAlpha)
{
    // Take hands over the error text and leaves it empty, so each check below sees only the errors
    // raised since the last one.
    ErrorGuard errors;
    // The background is checked before the room.
    EXPECT_EQ(CallBuiltin("room_tile_add", {9, 0, 0, 0, 16, 16, 0, 0, 0}).Real(), -1);
    EXPECT_EQ(errors.Take(), "Background does not exist.");
    EXPECT_EQ(CallBuiltin("room_tile_add_ext", {0, 5, 0, 0, 16, 16, 0, 0, 0, 1, 1, 0.5}).Real(), -1);
    EXPECT_EQ(errors.Take(), "Background does not exist.");

    // From here on the background exists, which leaves the missing room as the only reason for -1.
    const int32_t background = Background_AddEmpty();
    EXPECT_EQ(CallBuiltin("room_tile_add", {9, background, 0, 0, 16, 16, 0, 0, 0}).Real(), -1);
    EXPECT_EQ(errors.Take(), "") << "a missing room alone is silent";
    // Alpha is limited to 0..1, scaled by 255 and cut to a whole number for the top byte: 0.5
    // gives 127.5 and so 0x7F, 2 counts as 1, and -1 as 0. The lower three bytes stay white.
    const struct {
        double alpha;
        uint32_t blend;
    } cases[] = {{0.5, 0x7FFFFFFFu}, {2, 0xFFFFFFFFu}, {-1, 0x00FFFFFFu}, {1, 0xFFFFFFFFu}};
    for (const auto& test : cases)
        CallBuiltin("room_tile_add_ext", {1, background, 0, 0, 16, 16, 32, 48, 5, 2, 3, test.alpha});
    const double plain = CallBuiltin("room_tile_add", {1, background, 1, 2, 16, 16, 0, 0, 0}).Real();
    const CRoom* room = Room_Get(1);
    // Four tiles from the table and the plain one. The calls that returned -1 added nothing.
    ASSERT_EQ(room->addedTileCount, 5);
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(room->addedTiles[n].blend, cases[n].blend) << cases[n].alpha;
    EXPECT_EQ(room->addedTiles[0].x, 32);
    EXPECT_EQ(room->addedTiles[0].xscale, 2.0f);
    EXPECT_EQ(room->addedTiles[4].blend, 0xFFFFFFFFu);
    EXPECT_EQ(room->addedTiles[4].id, plain);
    EXPECT_EQ(room->addedTiles[4].id, room->addedTiles[3].id + 1) << "ids follow one another";
    CallBuiltin("room_tile_clear", {1});
    // Unlike room_instance_clear, this one does empty the added records.
    EXPECT_EQ(room->addedTileCount, 0);
    EXPECT_EQ(room->tiles.count, 0);
}

}  // namespace
