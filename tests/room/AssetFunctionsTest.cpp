// asset_get_index and asset_get_type: each looks through the tables in its
// own order, and the index falls back to a constant of the name. Here, as
// the rooms they look through are read by the room layer.
#include <gtest/gtest.h>

#include "data/AssetFunctions.h"
#include "data/LoadTestSupport.h"
#include "datafile/DescriptionText.h"
#include "ds/BuiltinCallSupport.h"
#include "room/RoomDataServices.h"

namespace {

const char* const kGame = "constant LIVES \"3\"\n"
                          "code\n.entry s\n    exit.i\nend\n"
                          "object o_first\nend\n"
                          "object shared\nend\n"
                          "path other\n  point 0 0 100\nend\n"
                          "path shared\n  point 0 0 100\nend\n"
                          "script twin code=s\n"
                          "room twin\nend\n"
                          "room r_only\nend\n"
                          "order twin r_only\n";

class AssetFunctionsTest : public LoadTest {
protected:
    void SetUp() override { FillRoomDataServices(); }
    void TearDown() override
    {
        LoadTest::TearDown();
        ClearRoomDataServices();
    }
};

TEST_F(AssetFunctionsTest, IndexAndTypeLookInTheirOwnOrder)
{
    GameDescription game;
    DescError error;
    ASSERT_TRUE(Desc_ParseText(kGame, &game, &error)) << error.text;
    Write(game);
    ASSERT_TRUE(Load()) << GameData_FailureText();
    ASSERT_TRUE(Code_Constant_Prepare());
    AssetFunctions_Register();
    const struct {
        const char* name;
        double index;
        double type;
    } cases[] = {
        {"shared", 1, 0},                       // object and path: the object's both ways
        {"other", 0, 5},                        // a path only
        {"twin", 0, 6},                         // script before room
        {"r_only", 1, 3},    {"LIVES", 3, -1},  // a constant has an index but no asset type
        {"nothing", -1, -1},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(CallBuiltin("asset_get_index", {test.name}).Real(), test.index) << test.name;
        EXPECT_EQ(CallBuiltin("asset_get_type", {test.name}).Real(), test.type) << test.name;
    }
}

}  // namespace
