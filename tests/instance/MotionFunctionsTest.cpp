// The motion built-ins of the calling instance: random placement inside the
// room (also in a room no wider than the instance, and in a room of absurd
// size), wrapping across the room's edges, and calls with too few arguments.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <vector>

#include "instance/MotionFunctions.h"
#include "instance/RoomInstancesFixture.h"
#include "vm/Random.h"

namespace {

class MotionBuiltins : public RoomInstancesFixture {
protected:
    void SetUp() override
    {
        RoomInstancesFixture::SetUp();
        MotionFunctions_Register();
        Random_SetSeed(7);
    }
};

TEST_F(MotionBuiltins, MoveRandomKeepsTheBoxInsideTheRoom)
{
    CInstance* ship = Place("o_ship", 0, 0);
    std::set<float> xs;
    for (int n = 0; n < 30; ++n) {
        Call(ship, "move_random", {0, 0});
        // The box reaches 10 left and 9 right of the position.
        EXPECT_GE(ship->m_x, 10);
        EXPECT_LE(ship->m_x, 390);
        EXPECT_GE(ship->m_y, 10);
        EXPECT_LE(ship->m_y, 390);
        xs.insert(ship->m_x);
    }
    EXPECT_GT(xs.size(), 10u) << "the places differ";
}

TEST_F(MotionBuiltins, MoveRandomSnapsDownToTheGrid)
{
    CInstance* ship = Place("o_ship", 0, 0);
    std::set<float> xs;
    for (int n = 0; n < 30; ++n) {
        Call(ship, "move_random", {32, 0});
        EXPECT_EQ(std::fmod(ship->m_x, 32.0f), 0) << ship->m_x;
        EXPECT_GE(ship->m_x, 0) << "10 .. 31 snap down to 0";
        EXPECT_LE(ship->m_x, 384);
        xs.insert(ship->m_x);
    }
    EXPECT_GT(xs.size(), 3u);
}

TEST_F(MotionBuiltins, MoveRandomInARoomNoWiderThanTheBoxTakesTheRangeStart)
{
    // The box spans x - 10 .. x + 9: in a room of 19 the horizontal range
    // 10 .. 10 is empty.
    m_room->width = 19;
    CInstance* ship = Place("o_ship", 3, 3);
    for (int n = 0; n < 5; ++n) {
        Call(ship, "move_random", {0, 0});
        EXPECT_EQ(ship->m_x, 10);
        EXPECT_GE(ship->m_y, 10);
    }
    // Without a sprite the range is the room itself: 0 .. 0 here.
    m_room->width = 0;
    CInstance* dot = Place("o_ship", 3, 3, -1);
    Call(dot, "move_random", {0, 0});
    EXPECT_EQ(dot->m_x, 0);
}

TEST_F(MotionBuiltins, MoveRandomInARoomOfAbsurdSizeStaysDefined)
{
    // The range's ends lie more than 32 bits apart.
    m_room->width = INT_MIN;
    m_room->height = INT_MAX;
    CInstance* ship = Place("o_ship", 0, 0);
    Call(ship, "move_random", {0, 0});
    EXPECT_TRUE(std::isfinite(ship->m_x));
    EXPECT_TRUE(std::isfinite(ship->m_y));
}

TEST_F(MotionBuiltins, MoveRandomStaysWhereNothingIsFree)
{
    Place("o_wall", 200, 200, MakeSprite(400, false));
    CInstance* ship = Place("o_ship", 50, 60);
    Call(ship, "move_random", {0, 0});
    EXPECT_EQ(ship->m_x, 50);
    EXPECT_EQ(ship->m_y, 60);
}

TEST_F(MotionBuiltins, MoveWrapCrossesOnlyPastTheMargin)
{
    struct Case {
        float x, y;
        double horizontal, vertical, margin;
        float wrappedX, wrappedY;
    };
    const Case cases[] = {
        {-0.5f, 50, 1, 0, 0, 399.5f, 50}, {400, 50, 1, 0, 0, 400, 50},   // on the edge: stays
        {400.5f, 50, 1, 0, 0, 0.5f, 50},  {-10, 50, 1, 0, 10, -10, 50},  // on the margin: stays
        {-11, 50, 1, 0, 10, 409, 50},     {-11, -11, 0, 1, 10, -11, 409}, {-0.5f, 401, 0, 0, 0, -0.5f, 401},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " margin " << c.margin);
        CInstance* ship = Place("o_ship", c.x, c.y);
        Call(ship, "move_wrap", {c.horizontal, c.vertical, c.margin});
        EXPECT_EQ(ship->m_x, c.wrappedX);
        EXPECT_EQ(ship->m_y, c.wrappedY);
    }
}

TEST_F(MotionBuiltins, TooFewArgumentsMoveNothing)
{
    const int32_t path = Path_Add();
    Path_Get(path)->AddPoint(0, 0, 100);
    Path_Get(path)->AddPoint(100, 0, 100);
    struct Short {
        const char* name;
        std::vector<double> args;  // one fewer than the built-in reads
    };
    const Short shorts[] = {
        {"move_random", {8}},
        {"move_snap", {32}},
        {"move_towards_point", {0, 0}},
        {"move_contact", {}},
        {"move_contact_solid", {90}},
        {"move_contact_all", {90}},
        {"move_outside_solid", {90}},
        {"move_outside_all", {90}},
        {"move_bounce", {}},
        {"move_bounce_all", {}},
        {"move_wrap", {1, 1}},
        {"motion_set", {90}},
        {"motion_add", {90}},
        {"path_start", {static_cast<double>(path), 4, 0}},
    };
    Place("o_wall", 35, 35);
    for (const Short& s : shorts) {
        SCOPED_TRACE(s.name);
        CInstance* ship = Place("o_ship", 45, 47);
        ship->SetHSpeed(3);
        Call(ship, s.name, s.args);
        EXPECT_EQ(ship->m_x, 45);
        EXPECT_EQ(ship->m_y, 47);
        EXPECT_EQ(ship->m_hspeed, 3);
        EXPECT_EQ(ship->m_vspeed, 0);
        EXPECT_EQ(ship->m_pathState, nullptr) << "no path started";
    }
}

// Stepping out of or up to a solid with extreme numbers: a direction that
// is not a number moves nothing; a maximum that is not a number is the
// default of 1000 steps, and one past the int range is held to it (both once
// converted unchecked).
TEST_F(MotionBuiltins, StepwiseMovesTakeExtremeNumbers)
{
    Place("o_wall", 100, 100);
    for (double direction : {double(NAN), double(INFINITY), -double(INFINITY)}) {
        CInstance* ship = Place("o_ship", 105, 100);
        Call(ship, "move_outside_solid", {direction, 50});
        Call(ship, "move_contact_all", {direction, 50});
        EXPECT_EQ(ship->m_x, 105) << direction;
        EXPECT_EQ(ship->m_y, 100) << direction;
    }
    for (double maximum : {double(NAN), 1e10, 4294967296.0}) {
        SCOPED_TRACE(maximum);
        CInstance* inside = Place("o_ship", 105, 100);
        Call(inside, "move_outside_solid", {0, maximum});
        EXPECT_EQ(inside->m_x, 120) << "just clear of the wall's box";
        CInstance* outside = Place("o_ship", 200, 100);
        Call(outside, "move_contact_solid", {180, maximum});
        EXPECT_EQ(outside->m_x, 120) << "up to the wall";
    }
}

}  // namespace
