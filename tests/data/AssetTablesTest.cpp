// The asset tables' run-time operations: the room order's neighbours and
// ends, objects added and removed with their heirs'
// inherited events, time lines deleted from the middle, paths duplicated and
// assigned.
#include "LoadTestSupport.h"

#include "data/Objects.h"
#include "data/Path.h"
#include "data/RoomTable.h"
#include "data/TimeLine.h"
#include "vm/ErrorTestSupport.h"
#include "vm/GameObject.h"

namespace {

// Works on four kinds of asset on top of the LoadTest fixture. A room order is written straight
// into the array that Room_ResizeOrder returns, then queried; the object test describes a game,
// writes and loads it, and changes the loaded objects. Time lines and paths are made by add calls
// alone and expect their tables to start empty, since the first index must be 0. A refused call
// shows in its result, false or -1.
struct OrderCase {
    const char* name;
    std::vector<int32_t> order;
    int32_t room;
    int32_t next;
    int32_t previous;
};

// The last room has no next room and the first no previous one, as the
// room_next and room_previous built-ins expect; a room outside the order
// has neither.
const OrderCase kOrders[] = {
    {"middle room", {3, 1, 4}, 1, 4, 3}, {"first room", {3, 1, 4}, 3, 1, -1},
    {"last room", {3, 1, 4}, 4, -1, 1},  {"room outside the order", {3, 1, 4}, 9, -1, -1},
    {"single room", {5}, 5, -1, -1},     {"empty order", {}, 0, -1, -1},
    {"two rooms", {0, 1}, 0, 1, -1},
};

class RoomOrderTest : public LoadTest, public testing::WithParamInterface<OrderCase> {};

TEST_P(RoomOrderTest, NeighboursAndEnds)
{
    const OrderCase& c = GetParam();
    // The array must be sized before it is filled. For the empty order the size is 0 and the loop
    // below never touches the pointer.
    int32_t* order = Room_ResizeOrder(static_cast<int32_t>(c.order.size()));
    for (size_t i = 0; i < c.order.size(); ++i)
        order[i] = c.order[i];
    // In the order 3, 1, 4 room 1 stands in the middle, so 4 follows and 3 precedes it; neighbours
    // go by position, not by room number.
    EXPECT_EQ(Room_Next(c.room), c.next);
    EXPECT_EQ(Room_Previous(c.room), c.previous);
    // front() and back() are undefined on an empty vector, so the empty order is answered with -1
    // here.
    EXPECT_EQ(Room_First(), c.order.empty() ? -1 : c.order.front());
    EXPECT_EQ(Room_Last(), c.order.empty() ? -1 : c.order.back());
}

INSTANTIATE_TEST_SUITE_P(Orders, RoomOrderTest, testing::ValuesIn(kOrders),
                         [](const testing::TestParamInfo<OrderCase>& info) {
                             std::string name = info.param.name;
                             // Test names may hold only letters, digits and underscores, so
                             // "middle room" becomes "middle_room". The cast is needed because
                             // isalnum is undefined for negative char values.
                             for (char& c : name)
                                 c = isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST_F(LoadTest, ObjectsAddedAndRemovedKeepTheirHeirsSound)
{
    GameDescription game;
    Code(&game, ".entry parent_step\n    exit.i\n.entry child_step\n    exit.i\n");
    const int32_t parent = Desc_AddObject(&game, "obj_parent");
    // The parent handles step events 0 and 1 and the child only 1, so the child inherits 0 and
    // overrides 1.
    Desc_AddEvent(&game, parent, DESC_EVENT_STEP, 0, "parent_step");
    Desc_AddEvent(&game, parent, DESC_EVENT_STEP, 1, "parent_step");
    const int32_t child = Desc_AddObject(&game, "obj_child");
    Desc_GetObject(&game, child)->parent = "obj_parent";
    Desc_AddEvent(&game, child, DESC_EVENT_STEP, 1, "child_step");
    // An object without a name still takes index 2, so the object added at run time below gets 3.
    Desc_AddObject(&game, nullptr);
    Write(game);
    ASSERT_TRUE(Load()) << GameData_FailureText();

    CObject* heir = ObjectIndexMap_Find(1);
    ASSERT_NE(heir, nullptr);
    ASSERT_NE(heir->GetEventAny(DESC_EVENT_STEP, 0), nullptr);
    // Its own event wins over the parent's.
    EXPECT_EQ(heir->GetEventAny(DESC_EVENT_STEP, 1)->owner, 1);

    EXPECT_EQ(Object_Add(), 3);
    EXPECT_STREQ(Object_GetName(3), "__newobject3");
    EXPECT_EQ(ObjectIndexMap_Find(3)->m_flags, 0x12u);
    EXPECT_EQ(Object_Count(), 4);

    // Removing the parent takes its events from the heir, which keeps its own.
    EXPECT_TRUE(Object_Delete(0));
    EXPECT_FALSE(Object_IsValid(0));
    EXPECT_EQ(heir->m_parent, nullptr);
    EXPECT_EQ(heir->GetEventAny(DESC_EVENT_STEP, 0), nullptr);
    ASSERT_NE(heir->GetEventAny(DESC_EVENT_STEP, 1), nullptr);
    EXPECT_EQ(heir->GetEventAny(DESC_EVENT_STEP, 1)->owner, 1);
    // A second delete of the same index finds nothing and fails.
    EXPECT_FALSE(Object_Delete(0));
    EXPECT_EQ(Object_FindByName("obj_parent"), -1);
}

TEST_F(LoadTest, ATimeLineDeletedFromTheMiddleMovesTheLaterOnesDown)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(TimeLine_Add(), i);
    // Names travel with their time lines: 0, 1, 2, 3 without 1 leaves 0, 2, 3 at indices 0 to 2.
    EXPECT_TRUE(TimeLine_Delete(1));
    EXPECT_STREQ(TimeLine_GetName(0), "__newtimeline0");
    EXPECT_STREQ(TimeLine_GetName(1), "__newtimeline2");
    EXPECT_STREQ(TimeLine_GetName(2), "__newtimeline3");
    EXPECT_STREQ(TimeLine_GetName(3), "<undefined>");
    // The slots do not shrink with the count: four slots hold three time lines, index 3 is empty,
    // and the next add appends at 4 instead of filling it.
    EXPECT_EQ(TimeLine_SlotCount(), 4);
    EXPECT_EQ(TimeLine_Count(), 3);
    EXPECT_FALSE(TimeLine_Delete(3));
    EXPECT_EQ(TimeLine_Add(), 4);
}

TEST_F(LoadTest, PathsDuplicatedAndAssigned)
{
    const int32_t path = Path_Add();
    EXPECT_STREQ(Path_GetName(path), "__newpath0");
    for (int i = 0; i < 5; ++i)
        Path_Get(path)->AddPoint(static_cast<float>(10 * i), 0.0f, 100.0f);
    // Left open, the path runs from x = 0 to x = 40 in four steps of 10, which gives the length of
    // 40 expected of the copy.
    Path_Get(path)->SetClosed(false);

    const int32_t copy = Path_Duplicate(path);
    EXPECT_EQ(copy, 1);
    EXPECT_STREQ(Path_GetName(copy), "__newpath1");
    EXPECT_EQ(Path_Get(copy)->GetNumber(), 5);
    EXPECT_EQ(Path_Get(copy)->GetLength(), 40.0f);
    EXPECT_EQ(Path_Duplicate(7), -1);

    // The deleted slot stays in the table, so it can be the target of an assign; index 5 further
    // down lies outside and cannot.
    EXPECT_TRUE(Path_Delete(copy));
    EXPECT_TRUE(Path_Assign(copy, path));
    EXPECT_EQ(Path_Get(copy)->GetNumber(), 5);

    ErrorGuard errors;
    EXPECT_FALSE(Path_Assign(path, path));
    EXPECT_NE(errors.Report().find("ERROR: Can not assign a path to itself!"), std::string::npos);
    EXPECT_FALSE(Path_Assign(5, path));
}

}  // namespace
