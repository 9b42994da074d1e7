// The geometry built-ins: points in rectangles, circles and triangles, and
// rectangles against rectangles, circles and triangles (0 apart, 1 inside,
// 2 overlapping), edges and corners included.
#include <gtest/gtest.h>

#include <vector>

#include "instance/GeometryFunctions.h"
#include "vm/BuiltinFunction.h"
#include "vm/Results.h"

namespace {

// The built-in's result, preset to -99 so that "no result" shows.
double Number(const char* name, const std::vector<double>& numbers)
{
    // Turns plain numbers into script values and calls the routine through the built-in table, as
    // a script call would be given them.
    std::vector<ScriptValue> args(numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i)
        Result_SetReal(&args[i], numbers[i]);
    // Stays -1 if the name is unknown; the check below then keeps it from being used as an index,
    // and -99 is returned.
    int32_t id = -1;
    EXPECT_TRUE(BuiltinFunction_FindByName(name, &id)) << name;
    ScriptValue result;
    Result_SetReal(&result, -99);
    // Self and other are null because these built-ins work from their arguments alone. The count
    // passed is the vector's size, which is how a call with too few arguments is made.
    if (id >= 0)
        BuiltinFunctions[id].routine(&result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    return result.real;
}

// Registers the built-ins for each test and empties the table afterwards, so no registration
// carries over.
class GeometryBuiltins : public ::testing::Test {
protected:
    void SetUp() override { GeometryFunctions_Register(); }
    void TearDown() override { BuiltinFunction_FreeAll(); }
};

// The arguments stand in call order: first the point or rectangle being tested, then the shape it
// is tested against.
struct GeometryCase {
    const char* what;
    const char* name;
    std::vector<double> args;
    double expected;
};

// Runs one table through all the shape built-ins. A rectangle gives 1 when it lies wholly within
// the other shape and 2 when they merely meet, so a rectangle around a circle or triangle gives 2
// although none of its corners is inside.
TEST_F(GeometryBuiltins, AnswerEachShapeTest)
{
    // Border rows are picked to be exact. The point 3, 4 is on a circle of radius 5 as 9 + 16 =
    // 25, while 3, 4.01 gives 25.0801 and is out. The triangle's far edge is x + y = 10, so 5, 5
    // lies on it and counts as outside, unlike points on the edge from corner 1 to 2.
    // point_in_rectangle does not sort its corners, but rectangle_in_rectangle does.
    const GeometryCase cases[] = {
        {"inside", "point_in_rectangle", {5, 5, 0, 0, 10, 10}, 1},
        {"on the corner", "point_in_rectangle", {10, 10, 0, 0, 10, 10}, 1},
        {"right of it", "point_in_rectangle", {10.5, 5, 0, 0, 10, 10}, 0},
        {"corners taken as given", "point_in_rectangle", {5, 5, 10, 10, 0, 0}, 0},

        {"on the circle", "point_in_circle", {3, 4, 0, 0, 5}, 1},
        {"just outside", "point_in_circle", {3, 4.01, 0, 0, 5}, 0},

        {"inside", "point_in_triangle", {2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"on the edge from corner 1 to 2", "point_in_triangle", {5, 0, 0, 0, 10, 0, 0, 10}, 1},
        {"on corner 1", "point_in_triangle", {0, 0, 0, 0, 10, 0, 0, 10}, 1},
        {"on the far edge from corner 2 to 3", "point_in_triangle", {5, 5, 0, 0, 10, 0, 0, 10}, 0},
        {"beyond the far edge", "point_in_triangle", {6, 6, 0, 0, 10, 0, 0, 10}, 0},
        {"left of it", "point_in_triangle", {-1, 1, 0, 0, 10, 0, 0, 10}, 0},
        {"a triangle without area", "point_in_triangle", {5, 5, 0, 0, 5, 5, 10, 10}, 0},

        {"itself", "rectangle_in_rectangle", {0, 0, 10, 10, 0, 0, 10, 10}, 1},
        {"inside", "rectangle_in_rectangle", {2, 2, 4, 4, 0, 0, 10, 10}, 1},
        {"corners in any order", "rectangle_in_rectangle", {10, 10, 0, 0, 0, 10, 10, 0}, 1},
        {"around the other", "rectangle_in_rectangle", {0, 0, 10, 10, 2, 2, 4, 4}, 2},
        {"sharing an edge", "rectangle_in_rectangle", {0, 0, 10, 10, 10, 0, 20, 10}, 2},
        {"wide and short through tall and narrow", "rectangle_in_rectangle", {0, 4, 10, 6, 4, 0, 6, 10}, 2},
        {"apart", "rectangle_in_rectangle", {0, 0, 10, 10, 10.5, 0, 20, 10}, 0},

        {"inside", "rectangle_in_circle", {-1, -1, 1, 1, 0, 0, 5}, 1},
        {"corners on the circle", "rectangle_in_circle", {-3, -4, 3, 4, 0, 0, 5}, 1},
        {"over the edge", "rectangle_in_circle", {0, 0, 10, 10, 0, 0, 5}, 2},
        {"touching at a corner", "rectangle_in_circle", {3, 4, 10, 10, 0, 0, 5}, 2},
        {"around the centre", "rectangle_in_circle", {-10, -10, 10, 10, 0, 0, 5}, 2},
        {"apart", "rectangle_in_circle", {6, 6, 10, 10, 0, 0, 5}, 0},

        {"inside", "rectangle_in_triangle", {1, 1, 2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"one corner in", "rectangle_in_triangle", {-5, -5, 1, 1, 0, 0, 10, 0, 0, 10}, 2},
        {"around it, no corner in", "rectangle_in_triangle", {-5, -5, 20, 20, 0, 0, 10, 0, 0, 10}, 2},
        {"across an edge, no corner in", "rectangle_in_triangle", {-5, 2, 20, 3, 0, 0, 10, 0, 0, 10}, 2},
        {"apart", "rectangle_in_triangle", {20, 20, 30, 30, 0, 0, 10, 0, 0, 10}, 0},
        {"beside the far edge", "rectangle_in_triangle", {6, 6, 8, 8, 0, 0, 10, 0, 0, 10}, 0},
        // The corner on the far edge counts as outside and the shapes'
        // projections on that edge's axis only touch.
        {"a corner on the far edge", "rectangle_in_triangle", {5, 5, 8, 8, 0, 0, 10, 0, 0, 10}, 0},
    };
    for (const GeometryCase& c : cases) {
        // Names the built-in as well, since labels such as "inside" occur under several of them.
        SCOPED_TRACE(testing::Message() << c.name << ": " << c.what);
        EXPECT_EQ(Number(c.name, c.args), c.expected);
        // One argument fewer: no result.
        std::vector<double> shorter(c.args.begin(), c.args.end() - 1);
        // The preset -99 must survive; it cannot be mistaken for an answer, as those are 0, 1 or
        // 2.
        EXPECT_EQ(Number(c.name, shorter), -99);
    }
}

// Calls the function directly, without the built-in table. For the first triangle the far edge is
// x + y = 4: 1, 1 sums to 2 and is inside, 2, 2 sums to 4 and is on the edge, so outside. The last
// call lists the corners the other way round and must agree with the first.
TEST(PointInTriangle, IsTheTestTheRuntimeUses)
{
    EXPECT_TRUE(PointInTriangle(1, 1, 0, 0, 4, 0, 0, 4));
    EXPECT_FALSE(PointInTriangle(2, 2, 0, 0, 4, 0, 0, 4));
    EXPECT_TRUE(PointInTriangle(1, 1, 0, 4, 4, 0, 0, 0)) << "either winding";
}

}  // namespace
