// Paths: the polyline made from the control points (straight or smoothed,
// open or closed, at each precision), its length and travel time, the
// position along it, and the records of the PATH chunk.
#include "LoadTestSupport.h"

#include <cmath>

#include "data/Path.h"

namespace {

// One path and what its polyline must come to: computed is the number of points in the line made
// from the control points, length its total length.
struct ShapeCase {
    const char* name;
    int32_t kind;
    bool closed;
    int32_t precision;
    std::vector<PathPoint> points;
    int32_t computed;
    float length;
};

// The straight sides measure 50 and 40, so the open path is 90 long; closing it adds the side of
// 30 and a fourth point. At precision 1 the inner point (100, 100) yields (100, 75), because (50 +
// 2 x 100 + 50) / 4 = 75, and two sides of 125 make 250. At precision 0 only the ends remain, 200
// apart.
const ShapeCase kShapes[] = {
    {"open straight", 0, false, 4, {{0, 0, 100}, {30, 40, 100}, {30, 0, 100}}, 3, 90.0f},
    {"closed straight returns to its start", 0, true, 4, {{0, 0, 100}, {30, 40, 100}, {30, 0, 100}}, 4, 120.0f},
    {"open smooth of two points is the line", 1, false, 4, {{0, 0, 100}, {30, 40, 100}}, 2, 50.0f},
    {"smooth at precision 0 joins the ends", 1, false, 0, {{0, 0, 100}, {100, 100, 100}, {200, 0, 100}}, 2, 200.0f},
    {"smooth at precision 1 adds one point per inner point",
     1,
     false,
     1,
     {{0, 0, 100}, {100, 100, 100}, {200, 0, 100}},
     3,
     250.0f},
    {"no points", 1, true, 4, {}, 0, 0.0f},
};

class PathShapeTest : public testing::TestWithParam<ShapeCase> {};

// Runs once for each entry of kShapes, on a path built through the setters.
TEST_P(PathShapeTest, ComputedPointsAndLength)
{
    const ShapeCase& c = GetParam();
    CPath path;
    path.SetKind(c.kind);
    path.SetClosed(c.closed);
    path.SetPrecision(c.precision);
    for (const PathPoint& p : c.points)
        path.AddPoint(p.x, p.y, p.speed);
    EXPECT_EQ(path.GetComputedCount(), c.computed);
    EXPECT_NEAR(path.GetLength(), c.length, 1e-3);
}

// Test names may hold only letters, digits and underscores, so the spaces of the case names are
// replaced. Two names must not become equal this way. The cast is there because isalnum is
// undefined for negative chars.
INSTANTIATE_TEST_SUITE_P(Shapes, PathShapeTest, testing::ValuesIn(kShapes),
                         [](const testing::TestParamInfo<ShapeCase>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 c = isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(PathTest, ASmoothClosedPathCurvesThroughTheMidpointsAndCloses)
{
    CPath path;
    path.SetKind(1);
    path.SetClosed(true);
    for (const PathPoint& p :
         {PathPoint{0, 0, 100}, PathPoint{200, 0, 100}, PathPoint{200, 200, 100}, PathPoint{0, 200, 100}})
        path.AddPoint(p.x, p.y, p.speed);
    // More than twice the four control points, so the corners have really been subdivided.
    ASSERT_GT(path.GetComputedCount(), 8);
    // Ends where it starts; never leaves the control points' square; shorter
    // than its square's perimeter, longer than the circle inside it.
    EXPECT_EQ(path.GetX(0.0f), path.GetX(1.0f));
    EXPECT_EQ(path.GetY(0.0f), path.GetY(1.0f));
    for (float t = 0.0f; t <= 1.0f; t += 0.05f) {
        EXPECT_GE(path.GetX(t), 0.0f);
        EXPECT_LE(path.GetX(t), 200.0f);
    }
    // The bounds are 4 x 200 = 800 and, for radius 100, about 628.
    EXPECT_LT(path.GetLength(), 800.0f);
    EXPECT_GT(path.GetLength(), 2.0f * 3.14159f * 100.0f);
}

TEST(PathTest, PositionSpeedAndTimeAlongTheLine)
{
    CPath path;
    path.SetClosed(false);
    path.AddPoint(0, 0, 100);
    path.AddPoint(100, 0, 50);
    // Positions are fractions of the length: a quarter of 100 pixels is x = 25. The speed runs
    // evenly from 100 to 50, giving 75 half-way, and fractions outside 0 to 1 are held to the
    // ends.
    EXPECT_EQ(path.GetX(0.25f), 25.0f);
    EXPECT_EQ(path.GetSpeed(0.5f), 75.0f);
    EXPECT_EQ(path.GetX(-1.0f), 0.0f);
    EXPECT_EQ(path.GetX(2.0f), 100.0f);
    // 100 pixels at an average speed of 75 %.
    EXPECT_NEAR(path.GetTime(), 100.0f / 0.75f, 1e-3);

    // Two equal points make a line of length zero, where dividing by the length would give no
    // number; the position must still be the point.
    CPath still;
    still.AddPoint(7, 8, 100);
    still.AddPoint(7, 8, 100);
    EXPECT_EQ(still.GetX(0.5f), 7.0f);
    EXPECT_EQ(still.GetY(0.5f), 8.0f);

    // Without points the speed along the path is 100, yet asking for a point that does not exist
    // gives one with speed 0.
    CPath empty;
    EXPECT_EQ(empty.GetSpeed(0.5f), 100.0f);
    EXPECT_EQ(empty.GetPoint(0).speed, 0.0f);
}

TEST(PathTest, PrecisionIsClampedAndOddKindsAreStraight)
{
    CPath path;
    path.SetPrecision(20);
    EXPECT_EQ(path.GetPrecision(), 8);
    path.SetPrecision(-3);
    EXPECT_EQ(path.GetPrecision(), 0);
    // Only kind 1 is smooth; another value becomes 0.
    path.SetKind(2);
    EXPECT_EQ(path.GetKind(), 0);
}

TEST_F(LoadTest, PathRecordsAreRead)
{
    GameDescription game;
    const int32_t smooth = Desc_AddPath(&game, "pth_smooth");
    DescPath* record = Desc_GetPath(&game, smooth);
    record->kind = 1;
    record->closed = true;
    record->precision = 99;
    Desc_AddPathPoint(&game, smooth, 0, 0, 100);
    Desc_AddPathPoint(&game, smooth, 50, 50, 20);
    // A record without a name leaves an empty slot, so the path after it keeps index 2. This is
    // why three slots but only two paths are expected.
    Desc_AddPath(&game, nullptr);
    const int32_t odd = Desc_AddPath(&game, "pth_kind2");
    Desc_GetPath(&game, odd)->kind = 2;
    Desc_AddPathPoint(&game, odd, 1, 2, 3);
    Write(game);
    ASSERT_TRUE(Load()) << GameData_FailureText();

    EXPECT_EQ(Path_SlotCount(), 3);
    EXPECT_EQ(Path_Count(), 2);
    EXPECT_FALSE(Path_IsValid(1));
    ASSERT_EQ(Path_FindByName("pth_smooth"), 0);
    const CPath* path = Path_Get(0);
    EXPECT_EQ(path->GetKind(), 1);
    EXPECT_TRUE(path->GetClosed());
    // A precision beyond the range is kept to it.
    EXPECT_EQ(path->GetPrecision(), 8);
    ASSERT_EQ(path->GetNumber(), 2);
    EXPECT_EQ(path->GetPoint(1).x, 50.0f);
    EXPECT_EQ(path->GetPoint(1).speed, 20.0f);
    // Kind 2 in the file is mapped to 0, just as SetKind does.
    EXPECT_EQ(Path_Get(2)->GetKind(), 0);
    EXPECT_EQ(Path_Get(2)->GetPoint(0).y, 2.0f);
}

}  // namespace
