// The room built-ins on loaded room records: existence, and view settings
// written into the record by index, with missing rooms, view slots outside
// 0..7 and short argument lists changing nothing.
#include <gtest/gtest.h>

#include <vector>

#include "data/Room.h"
#include "data/RoomFunctions.h"
#include "datafile/DescriptionText.h"
#include "data/LoadTestSupport.h"
#include "vm/Results.h"

namespace {

class RoomBuiltins : public LoadTest {
protected:
    void SetUp() override
    {
        GameDescription game;
        DescError error;
        ASSERT_TRUE(Desc_ParseText("room r_a\nend\nroom r_b\nend\n", &game, &error)) << error.text;
        Write(game);
        ASSERT_TRUE(Load()) << GameData_FailureText();
        Function_RoomAsset_Init();
    }

    static double Call(const char* name, const std::vector<double>& numbers)
    {
        std::vector<ScriptValue> args(numbers.size());
        for (size_t i = 0; i < numbers.size(); ++i)
            Result_SetReal(&args[i], numbers[i]);
        int32_t id = -1;
        EXPECT_TRUE(BuiltinFunction_FindByName(name, &id)) << name;
        ScriptValue result;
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
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{2, 0}, Case{-1, 0}, Case{1e9, 0}})
        EXPECT_EQ(Call("room_exists", {c.room}), c.exists) << c.room;
    EXPECT_EQ(Call("room_exists", {}), -99) << "no argument, no answer";
}

TEST_F(RoomBuiltins, ViewSettingsGoIntoTheRoomRecord)
{
    Call("room_set_view_enabled", {1, 1});
    Call("room_set_viewport", {1, 0, 1, 4, 6, 640, 360});
    Call("room_set_camera", {1, 0, 12});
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
    Call("room_set_viewport", {1, 0, 0, 1, 1, 2});
    Call("room_set_view_enabled", {1});
    EXPECT_EQ(room->views[0].camera, 12);
    EXPECT_TRUE(room->views[0].visible);
    EXPECT_EQ(room->views[0].portWidth, 640);
    EXPECT_TRUE(room->viewsEnabled);
}

}  // namespace
