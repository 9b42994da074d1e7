// Motion and path following: friction and gravity, motion_add, starting a
// path relative or absolute, advancing along it with each end action, and
// the speeds a path step leaves behind.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "data/Path.h"
#include "instance/CollisionTree.h"
#include "instance/Instance.h"

namespace {

// Moves instances step by step and compares their positions, speeds and directions with values
// worked out by hand. Make creates an instance and keeps it for clean-up, MakePath builds a path
// in the global table, and Step runs the movement of one step: friction and gravity, then the
// path, then the shift by hspeed and vspeed. That order shows in the expected numbers, since
// changed speeds already count in the same step. Instances, the collision tree and paths are
// global, so they are released after each test.
class Motion : public ::testing::Test {
protected:
    // Instances go first, while the collision tree and the paths they may be using still exist.
    void TearDown() override
    {
        for (CInstance* instance : m_instances)
            Instance_Delete(instance);
        CollisionTree_Delete();
        Path_FreeAll();
    }

    CInstance* Make(float x, float y)
    {
        // The ids count up from 100001 with the list's length, so they stay distinct within a
        // test.
        CInstance* instance = Instance_Create(x, y, 100001 + static_cast<int32_t>(m_instances.size()), -1, false);
        m_instances.push_back(instance);
        return instance;
    }

    // The movement pass of one step for one instance.
    static bool Step(CInstance* instance)
    {
        // Speeds change before the position does: with speed 4 and friction 1 the first move is 3,
        // not 4.
        instance->ApplyFrictionAndGravity();
        // The result is true in a step that reaches an end of the path, and is handed on so tests
        // can see when that happened.
        const bool end = instance->AdvancePath();
        instance->SetPosition(instance->m_x + instance->m_hspeed, instance->m_y + instance->m_vspeed);
        return end;
    }

    // A straight open path through the points, each at speed 100.
    static int32_t MakePath(const std::vector<std::pair<float, float>>& points, bool closed = false)
    {
        const int32_t index = Path_Add();
        CPath* path = Path_Get(index);
        path->SetClosed(closed);
        // With the points' speed at 100, an instance covers exactly the speed given to StartPath:
        // 4 means 4 pixels a step.
        for (const auto& [x, y] : points)
            path->AddPoint(x, y, 100);
        return index;
    }

    std::vector<CInstance*> m_instances;
};

TEST_F(Motion, FrictionSlowsToAStopAndNeverTurnsRound)
{
    CInstance* instance = Make(0, 0);
    instance->SetHSpeed(4);
    instance->m_friction = 1;
    std::vector<float> xs;
    for (int n = 0; n < 5; ++n) {
        // Recorded before the step, so the list begins with the start position. Speeds of 3, 2, 1
        // and 0 then give 3, 5, 6 and 6.
        xs.push_back(instance->m_x);
        Step(instance);
    }
    EXPECT_EQ(xs, (std::vector<float>{0, 3, 5, 6, 6}));
    EXPECT_EQ(instance->m_speed, 0);

    CInstance* slow = Make(0, 0);
    slow->SetSpeed(0.2f);
    slow->m_friction = 0.3f;
    slow->ApplyFrictionAndGravity();
    // Plain subtraction would give -0.1 and send the instance backwards; the speed is held at 0
    // instead.
    EXPECT_EQ(slow->m_speed, 0) << "stops in one step";
    CInstance* backwards = Make(0, 0);
    backwards->SetSpeed(-1);
    backwards->m_friction = 0.25f;
    backwards->ApplyFrictionAndGravity();
    EXPECT_FLOAT_EQ(backwards->m_speed, -0.75f) << "towards 0 from below";
}

TEST_F(Motion, GravityAndMotionAddAddVectors)
{
    CInstance* instance = Make(0, 0);
    instance->m_gravity = 0.5f;  // direction 270: down
    for (int n = 0; n < 3; ++n)
        Step(instance);
    EXPECT_EQ(instance->m_vspeed, 1.5f);
    // Gravity acts before the move, so the three moves are 0.5, 1 and 1.5.
    EXPECT_FLOAT_EQ(instance->m_y, 3.0f);
    EXPECT_EQ(instance->m_direction, 270);
    // The cosine of 270 degrees is not exactly 0 in floating point, hence the tolerance.
    EXPECT_NEAR(instance->m_hspeed, 0, 1e-6);
    instance->AddMotion(0, 2);
    EXPECT_NEAR(instance->m_hspeed, 2, 1e-6);
    // Now 2 across and 1.5 down, which makes a length of 2.5.
    EXPECT_EQ(instance->m_speed, 2.5f);
    CInstance* diagonal = Make(0, 0);
    diagonal->SetHSpeed(3);
    diagonal->SetVSpeed(4);
    EXPECT_EQ(diagonal->m_speed, 5);
    // Directions run counter-clockwise while y grows downwards, so 3 right and 4 down is 360 -
    // 53.13 degrees.
    EXPECT_NEAR(diagonal->m_direction, 306.8699, 1e-3);
    diagonal->SetDirection(-90);
    EXPECT_EQ(diagonal->m_direction, -90) << "a negative direction stays negative";
    EXPECT_EQ(diagonal->m_hspeed, 0);
    EXPECT_EQ(diagonal->m_vspeed, 5);
}

TEST_F(Motion, StartingAPathRelativeOrAbsolute)
{
    const int32_t path = MakePath({{100, 100}, {200, 100}});
    CInstance* relative = Make(10, 20);
    // The fifth argument chooses the placing: true lays the path from where the instance stands,
    // false puts the instance on the path's own coordinates.
    relative->StartPath(path, 4, 1, 0, true, 0);
    EXPECT_EQ(relative->m_x, 10) << "stays where it is";
    Step(relative);
    EXPECT_EQ(relative->m_x, 14);
    EXPECT_EQ(relative->m_y, 20);
    EXPECT_EQ(relative->m_speed, 0) << "a path step leaves no speed";
    EXPECT_EQ(relative->m_hspeed, 0);
    EXPECT_EQ(relative->m_direction, 0) << "but the direction of the step";

    CInstance* absolute = Make(10, 20);
    absolute->StartPath(path, -4, 1, 0, false, 0);
    EXPECT_EQ(absolute->m_x, 200) << "backwards from the last point";
    EXPECT_EQ(absolute->m_y, 100);
    Step(absolute);
    EXPECT_EQ(absolute->m_x, 196);
    EXPECT_EQ(absolute->m_direction, 180);

    CInstance* none = Make(0, 0);
    // A single point has no length to travel along, so the start is refused and pathIndex stays at
    // -1.
    none->StartPath(MakePath({{5, 5}}), 4, 1, 0, true, 0);
    EXPECT_EQ(none->m_pathState->pathIndex, -1) << "a path of no length";
    none->StartPath(path, 4, -1, 0, true, 0);
    EXPECT_EQ(none->m_pathState->pathIndex, -1) << "a negative scale";
    none->StartPath(-1, 0, 1, 0, false, 0);
    EXPECT_EQ(none->m_pathState->pathIndex, -1);
}

TEST_F(Motion, EndActionsAtEachEnd)
{
    // 0 .. 8 along x: two steps of speed 4 reach the end.
    const int32_t path = MakePath({{0, 0}, {8, 0}});
    struct Case {
        int32_t action;
        std::vector<float> xs;
        std::vector<bool> ends;
        const char* what;
    };
    // Restart puts the instance back at 0 within the step that reaches 8, so 8 never shows.
    // Continue lays the second lap from 8 and ends at 16. Reverse walks back to 0 and reports an
    // end there too.
    const Case cases[] = {
        {0, {4, 8, 8, 8}, {false, true, false, false}, "stop"},
        {1, {4, 0, 4, 0}, {false, true, false, true}, "restart: the end reported each lap"},
        {2, {4, 8, 12, 16}, {false, true, false, true}, "continue from the end point"},
        {3, {4, 8, 4, 0}, {false, true, false, true}, "reverse"},
        {7, {4, 8, 8, 8}, {false, true, false, false}, "anything above 3 stops"},
    };
    for (const Case& c : cases) {
        CInstance* instance = Make(0, 0);
        instance->StartPath(path, 4, 1, 0, false, c.action);
        std::vector<float> xs;
        std::vector<bool> ends;
        for (int n = 0; n < 4; ++n) {
            ends.push_back(Step(instance));
            xs.push_back(instance->m_x);
        }
        EXPECT_EQ(xs, c.xs) << c.what;
        EXPECT_EQ(ends, c.ends) << c.what;
    }
}

TEST_F(Motion, ScaleAndOrientationTurnThePathButNotTheSpeed)
{
    const int32_t path = MakePath({{0, 0}, {100, 0}});
    CInstance* instance = Make(50, 50);
    instance->StartPath(path, 5, 2, 90, true, 0);
    Step(instance);
    // Turned a quarter counter-clockwise: up the screen, 5 pixels a step
    // whatever the scale.
    EXPECT_NEAR(instance->m_x, 50, 1e-4);
    // The scale doubles the path to 200 pixels; had it doubled the speed as well, y would be 40.
    EXPECT_NEAR(instance->m_y, 45, 1e-4);
    EXPECT_NEAR(instance->m_direction, 90, 1e-3);
}

}  // namespace
