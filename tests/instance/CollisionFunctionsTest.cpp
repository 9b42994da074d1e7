// The collision built-ins on instances' boxes: meeting at a position (never
// oneself, descendants included), which instance is met, and the instances a
// line crosses, optionally nearest first and without the caller.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/Objects.h"
#include "data/Options.h"
#include "data/RoomTable.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "ds/DsContainers.h"
#include "ds/DsHelpers.h"
#include "ds/DsTables.h"
#include "instance/CollisionFunctions.h"
#include "instance/CurrentRoom.h"
#include "instance/EventLogFixture.h"
#include "instance/ObjectLists.h"
#include "vm/InstanceIdMap.h"
#include "vm/Results.h"
#include "vm/RoomState.h"

namespace {

// Calls the collision built-ins by name, as a script would, on a small room of walls, doors and
// ships. SetUp defines the objects, with the door a child of the wall, and a one-pixel sprite, so
// two instances touch only at the same whole position. Place puts an instance into the room's
// active list and into the id map, and Call turns plain numbers into script values and hands back
// the number the routine wrote. Objects and sprite must exist before the first Place.
class CollisionBuiltins : public EventLogFixture {
protected:
    void SetUp() override
    {
        EventLogFixture::SetUp();
        OpenRunningRoom();
        LoadGame("object o_wall\nend\nobject o_door parent=o_wall\nend\nobject o_ship\nend\n");
        ObjectLists_Build();
        CollisionFunctions_Register();
        // One pixel at the origin: each instance's box is the pixel it
        // stands on.
        m_pixel = Sprite_AddEmpty();
        Sprite_Get(m_pixel)->frameCount = 1;
        Sprite_Get(m_pixel)->precise = false;
    }

    void FreeRunning() override { FreeRunningRoom(); }

    CInstance* Place(const char* object, float x, float y)
    {
        // The counter goes up before use, so the first instance gets id 100001 and later ones
        // higher ids.
        CInstance* instance = Instance_Create(x, y, ++m_lastId, Object_FindByName(object), true);
        instance->SetSpriteIndex(m_pixel);
        RoomActiveInstances.InsertByDepth(instance);
        InstanceIdMap.Insert(instance->m_id, instance);
        return instance;
    }

    static double Call(CInstance* self, const char* name, const std::vector<double>& numbers)
    {
        std::vector<ScriptValue> args(numbers.size());
        for (size_t i = 0; i < numbers.size(); ++i)
            Result_SetReal(&args[i], numbers[i]);
        int32_t id = -1;
        // An EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(BuiltinFunction_FindByName(name, &id)) << name;
        ScriptValue result;
        // A marker: a routine that returns without writing a result leaves -99, which a test can
        // tell from 0 and from -4.
        Result_SetReal(&result, -99);
        BuiltinFunctions[id].routine(&result, self, self, static_cast<int>(args.size()), args.data());
        return result.real;
    }

    int32_t m_pixel = -1;
    int32_t m_lastId = 100000;
};

TEST_F(CollisionBuiltins, MeetingAtAPositionCountsDescendantsButNeverOneself)
{
    CInstance* ship = Place("o_ship", 0, 0);
    CInstance* door = Place("o_door", 16, 0);
    const double wall = Object_FindByName("o_wall");
    const double shipObject = Object_FindByName("o_ship");
    EXPECT_EQ(Call(ship, "place_meeting", {16, 0, wall}), 1) << "the door is a wall";
    // One pixel beyond the door at 16 is already a miss.
    EXPECT_EQ(Call(ship, "place_meeting", {17, 0, wall}), 0);
    EXPECT_EQ(Call(ship, "place_meeting", {0, 0, shipObject}), 0) << "the caller never meets itself";
    EXPECT_EQ(Call(ship, "instance_place", {16, 0, wall}), door->m_id);
    // -4 is the value for no instance.
    EXPECT_EQ(Call(ship, "instance_place", {32, 0, wall}), -4);
    EXPECT_EQ(ship->m_x, 0) << "the test moves nothing";
    EXPECT_EQ(Call(ship, "place_meeting", {16, 0}), 0) << "a short call meets nothing";
}

TEST_F(CollisionBuiltins, LineListsWhatItCrossesNearestFirst)
{
    CInstance* ship = Place("o_ship", 0, 10);
    // The far wall is created before the near door, so an order by creation or by id would be the
    // reverse of the one expected below.
    CInstance* far = Place("o_wall", 30, 10);
    CInstance* near = Place("o_door", 10, 10);
    // The line runs along y = 10 and this pixel lies at y = 11; if it were hit, the count would be
    // 3.
    Place("o_wall", 20, 11);  // beside the line
    const double wall = Object_FindByName("o_wall");
    const int32_t list = Ds_ListCreate();
    // The last three arguments are leave out the caller, the list to fill, and sort by distance.
    EXPECT_EQ(Call(ship, "collision_line_list", {0, 10, 40, 10, wall, 0, 1, static_cast<double>(list), 1}), 2);
    CDS_List* entries = DsList_GetById(list);
    ASSERT_EQ(entries->Size(), 2);
    EXPECT_EQ(entries->GetItem(0)->real, near->m_id);
    EXPECT_EQ(entries->GetItem(1)->real, far->m_id);
    // The ship lies on the line: listed unless left out.
    const double shipObject = Object_FindByName("o_ship");
    EXPECT_EQ(Call(ship, "collision_line_list", {0, 10, 40, 10, shipObject, 0, 1, static_cast<double>(list), 0}), 0);
    EXPECT_EQ(Call(ship, "collision_line_list", {0, 10, 40, 10, shipObject, 0, 0, static_cast<double>(list), 0}), 1);
    // The list is added to, not cleared: 2 entries from the first call, 0 from the second and 1
    // from the third. Each return value counts only what its own call found.
    EXPECT_EQ(entries->Size(), 3);
    EXPECT_EQ(Call(ship, "collision_line_list", {0, 10, 40, 10, wall, 0, 1, -7, 0}), -99) << "no such list: no result";
}

// Numbers past the int range, infinities and not-a-number meet nothing and
// find nothing, with the collision tree and without it (the tree's integer
// box was once converted from them unchecked).
TEST_F(CollisionBuiltins, ExtremeNumbersMeetNothing)
{
    // Comes on top of the registration in SetUp and before the first query, because Call looks the
    // routines up by name.
    CollisionFunctions_RegisterQueries();
    CInstance* ship = Place("o_ship", 0, 0);
    Place("o_wall", 16, 0);
    for (bool tree : {false, true}) {
        RunnerOptions.UseCollisionTree = tree;
        for (double e : {double(NAN), double(INFINITY), -double(INFINITY), 1e10, -1e10}) {
            SCOPED_TRACE(testing::Message() << "tree " << tree << " number " << e);
            // The object -3 stands for all instances, so a miss here cannot be put down to the
            // choice of object.
            EXPECT_EQ(Call(ship, "position_meeting", {e, e, -3}), 0);
            EXPECT_EQ(Call(ship, "position_meeting", {e, 0, static_cast<double>(Object_FindByName("o_wall"))}), 0);
            // The opposite answer to position_meeting: a position that meets nothing is empty, so
            // 1 is expected.
            EXPECT_EQ(Call(ship, "position_empty", {e, 0}), 1);
            EXPECT_EQ(Call(ship, "collision_circle", {e, e, 4, -3, 1, 0}), -4);
            EXPECT_EQ(Call(ship, "collision_ellipse", {e, e, e, e, -3, 1, 0}), -4);
        }
        // Still found where it stands.
        EXPECT_EQ(Call(ship, "position_meeting", {16, 0, -3}), 1);
    }
    // The option is global and this fixture's FreeRunning does not reset it, so it would carry
    // over into later tests.
    RunnerOptions.UseCollisionTree = false;
}

}  // namespace
