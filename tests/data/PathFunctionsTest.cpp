// The path built-ins through the registry: defaults of missing paths, point
// edits with their index rules, the transforms about the centre and the
// refusals.
#include <gtest/gtest.h>

#include "data/Path.h"
#include "data/PathFunctions.h"
#include "ds/BuiltinCallSupport.h"
#include "vm/ErrorTestSupport.h"

namespace {

// The registry and the path table are emptied after each test, so path indices start afresh; one
// test below relies on this when it expects a copy at index 2.
class PathFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override { PathFunctions_Register(); }
    void TearDown() override
    {
        Path_FreeAll();
        BuiltinFunction_FreeAll();
    }
    // For built-ins with a numeric result; the call goes by name through the registry, as a
    // script's would.
    static double Real(const char* name, std::vector<Value> args) { return CallBuiltin(name, args).Real(); }
    // A new path with the points {x, y, 100}.
    static int NewPath(std::initializer_list<std::pair<float, float>> points)
    {
        // Every point gets speed 100, which keeps travel time proportional to the distance along
        // the path.
        const int path = static_cast<int>(Real("path_add", {}));
        for (const auto& [x, y] : points)
            CallBuiltin("path_add_point", {path, x, y, 100});
        return path;
    }
    // Reads the points back through the built-ins. A missing path has the count -1, so the loop
    // does not run and the list is empty.
    static std::vector<std::pair<double, double>> Points(int path)
    {
        std::vector<std::pair<double, double>> points;
        const int count = static_cast<int>(Real("path_get_number", {path}));
        for (int n = 0; n < count; ++n)
            points.emplace_back(Real("path_get_point_x", {path, n}), Real("path_get_point_y", {path, n}));
        return points;
    }
};

TEST_F(PathFunctionsTest, MissingPathsAndPointsGiveTheirDefaults)
{
    // The only path of this test, so index 7 is certainly missing.
    const int path = NewPath({{0, 0}, {10, 0}});
    struct Case {
        const char* name;
        std::vector<Value> args;
        double expected;
    };
    // A missing path answers -1 to most getters but 0 to path_exists and path_get_closed. A
    // missing point of an existing path answers differently: x is 0 and the speed 1, where the
    // real point 0 has 100.
    const Case cases[] = {
        {"path_exists", {path}, 1},
        {"path_exists", {7}, 0},
        {"path_get_length", {7}, -1},
        {"path_get_closed", {7}, 0},
        {"path_get_number", {7}, -1},
        {"path_get_kind", {7}, -1},
        {"path_get_x", {7, 0.5}, -1},
        {"path_get_point_x", {7, 0}, -1},
        {"path_get_point_speed", {path, 2}, 1},
        {"path_get_point_x", {path, -1}, 0},
        {"path_get_point_x", {path, 1}, 10},
        {"path_get_point_speed", {path, 0}, 100},
    };
    for (const Case& test : cases)
        EXPECT_EQ(Real(test.name, test.args), test.expected) << test.name;
    EXPECT_EQ(CallBuiltin("path_get_name", {7}).Text(), "<undefined>");
}

TEST_F(PathFunctionsTest, SettingsAreMappedOrClamped)
{
    const int path = NewPath({{0, 0}, {10, 0}});
    // Each row sets a value and reads it back on the same path, so the order counts: kind 5
    // follows kind 1, and the 0 read afterwards shows that an unknown kind really replaced the 1.
    // Precision is held to 0 to 8.
    const struct {
        const char* setter;
        double value;
        const char* getter;
        double expected;
    } cases[] = {
        {"path_set_kind", 1, "path_get_kind", 1},
        {"path_set_kind", 5, "path_get_kind", 0},
        {"path_set_precision", 20, "path_get_precision", 8},
        {"path_set_precision", -3, "path_get_precision", 0},
        {"path_set_closed", 0, "path_get_closed", 0},
        {"path_set_closed", 1, "path_get_closed", 1},
    };
    for (const auto& test : cases) {
        CallBuiltin(test.setter, {path, test.value});
        EXPECT_EQ(Real(test.getter, {path}), test.expected) << test.setter << " " << test.value;
    }
}

TEST_F(PathFunctionsTest, PointEditsFollowTheirIndexRules)
{
    const int path = NewPath({{0, 0}, {10, 0}});
    // The points start as (0, 0), (10, 0), and the insert at index 2 adds (20, 0) at the end.
    CallBuiltin("path_insert_point", {path, 2, 20, 0, 100});   // count appends
    CallBuiltin("path_insert_point", {path, 4, 99, 99, 100});  // count + 1: nothing
    // Index 0 puts the point in front, making the x values -10, 0, 10, 20.
    CallBuiltin("path_insert_point", {path, 0, -10, 0, 100});
    // Index 3 is the last of four points, (20, 0), which becomes (30, 5); index 4 on the next line
    // is past the end and changes nothing.
    CallBuiltin("path_change_point", {path, 3, 30, 5, 100});
    CallBuiltin("path_change_point", {path, 4, 99, 99, 100});
    // Removes (0, 0). Three points remain, so the delete at index 3 that follows finds none.
    CallBuiltin("path_delete_point", {path, 1});
    CallBuiltin("path_delete_point", {path, 3});
    EXPECT_EQ(Points(path), (std::vector<std::pair<double, double>>{{-10, 0}, {10, 0}, {30, 5}}));
    CallBuiltin("path_reverse", {path});
    EXPECT_EQ(Points(path), (std::vector<std::pair<double, double>>{{30, 5}, {10, 0}, {-10, 0}}));
    CallBuiltin("path_clear_points", {path});
    EXPECT_EQ(Real("path_get_number", {path}), 0);
}

TEST_F(PathFunctionsTest, TransformsWorkAboutTheCentreOfTheBoundingBox)
{
    using Points_t = std::vector<std::pair<double, double>>;
    // Mirroring about x = 15 takes x to 30 - x, and flipping about y = 20 takes y to 40 - y.
    // Rescaling by 2 and 0.5 takes (10, 10) to 15 - 5 x 2 = 5 and 20 - 10 x 0.5 = 15. The shift
    // alone does not use the centre.
    const struct {
        const char* name;
        std::vector<double> args;
        Points_t expected;
    } cases[] = {
        {"path_mirror", {}, {{20, 10}, {10, 10}, {20, 30}}},
        {"path_flip", {}, {{10, 30}, {20, 30}, {10, 10}}},
        {"path_shift", {5, -10}, {{15, 0}, {25, 0}, {15, 20}}},
        {"path_rescale", {2, 0.5}, {{5, 15}, {25, 15}, {5, 25}}},
        // 90 degrees: a point right of the centre ends above it.
        {"path_rotate", {90}, {{5, 25}, {5, 15}, {25, 25}}},
    };
    for (const auto& test : cases) {
        // The transforms change the path in place, so each case needs a new one.
        const int path = NewPath({{10, 10}, {20, 10}, {10, 30}});  // centre (15, 20)
        std::vector<Value> args{path};
        for (double a : test.args)
            args.emplace_back(a);
        CallBuiltin(test.name, args);
        const Points_t got = Points(path);
        ASSERT_EQ(got.size(), test.expected.size()) << test.name;
        for (size_t n = 0; n < got.size(); ++n) {
            // Compared with a tolerance because the points are floats and a rotation does not come
            // out exact.
            EXPECT_NEAR(got[n].first, test.expected[n].first, 1e-4) << test.name << " " << n;
            EXPECT_NEAR(got[n].second, test.expected[n].second, 1e-4) << test.name << " " << n;
        }
    }
}

TEST_F(PathFunctionsTest, CopiesAppendsAndDeletesReportMissingPaths)
{
    ErrorGuard errors;
    // Both indices passed to the append below, 8 and 9, are missing; a and b are the only paths.
    const int a = NewPath({{0, 0}, {10, 0}});
    const int b = NewPath({{0, 0}});
    CallBuiltin("path_append", {8, 9});
    EXPECT_EQ(errors.Take(), "Appending a non-existing path.");  // the later of the two reports
    CallBuiltin("path_append", {a, a});                          // onto itself: the points twice
    EXPECT_EQ(Real("path_get_number", {a}), 4);
    // b takes the four points a has by now, after its own one: 1 + 4 = 5.
    CallBuiltin("path_append", {b, a});
    EXPECT_EQ(Real("path_get_number", {b}), 5);
    // The refused copy returns 0 and takes no slot, so the next copy still lands at index 2, right
    // after a and b.
    EXPECT_EQ(Real("path_duplicate", {9}), 0);
    EXPECT_EQ(errors.Take(), "Trying to duplicate non-existing path.");
    const double copy = Real("path_duplicate", {b});
    EXPECT_EQ(copy, 2);
    EXPECT_EQ(Real("path_get_number", {copy}), 5);
    // Assigning a path to itself is refused, although appending it to itself is allowed.
    CallBuiltin("path_assign", {a, a});
    EXPECT_EQ(errors.Take(), "Error assigning a path.");
    EXPECT_EQ(Real("path_delete", {9}), 0);
    EXPECT_EQ(errors.Take(), "Trying to delete non-existing path.");
    EXPECT_EQ(Real("path_delete", {a}), 1);
    EXPECT_EQ(Real("path_exists", {a}), 0);
    // b still has its points after a is deleted, so the append copied them. With one speed
    // throughout, half the way takes half the time.
    EXPECT_NEAR(Real("path_get_time", {b, 0.5}), Real("path_get_time", {b, 1}) / 2, 1e-4);
}

}  // namespace
