// Rotated-box geometry: the separating-axis tests of quads against quads,
// rectangles, ellipses, lines and points, touching counting as apart.
#include <gtest/gtest.h>

#include <cmath>

#include "instance/RotatedBox.h"

namespace {

// A square of side s centred on (cx, cy), turned by degrees.
Quad Square(double cx, double cy, double s, double degrees)
{
    const double a = degrees * M_PI / 180.0;
    const double c = std::cos(a), sn = std::sin(a);
    const double u[4] = {-s / 2, s / 2, s / 2, -s / 2};
    const double v[4] = {-s / 2, -s / 2, s / 2, s / 2};
    Quad q;
    for (int i = 0; i < 4; ++i) {
        q.x[i] = cx + c * u[i] - sn * v[i];
        q.y[i] = cy + c * v[i] + sn * u[i];
    }
    return q;
}

TEST(RotatedBox, QuadsCollideOnlyWhenNoAxisSeparatesThem)
{
    struct Case {
        Quad b;
        bool collide;
        const char* what;
    };
    const Quad a = RotatedBox_QuadFromRectangle(0, 0, 16, 16);
    const Case cases[] = {
        {RotatedBox_QuadFromRectangle(16, 0, 32, 16), false, "edge to edge"},
        {RotatedBox_QuadFromRectangle(15, 0, 31, 16), true, "one pixel over"},
        {Square(8, 8, 4, 30), true, "inside"},
        // A diamond whose corner would reach into the box's corner region
        // only along the diagonal: apart on the diamond's own axes.
        {Square(16 + 5.0, 16 + 5.0, 12, 45), false, "turned corner near the box's corner"},
        {Square(16 + 3.0, 8, 8, 45), true, "turned corner poking in"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RotatedBox_QuadsOverlap(a, c.b), c.collide) << c.what;
        EXPECT_EQ(RotatedBox_QuadsOverlap(c.b, a), c.collide) << c.what << " (swapped)";
    }
}

TEST(RotatedBox, RectangleCornersMayComeInAnyOrder)
{
    const Quad a = Square(10, 10, 10, 45);
    EXPECT_TRUE(RotatedBox_QuadsOverlap(a, RotatedBox_QuadFromRectangle(10, 10, 12, 12)));
    EXPECT_TRUE(RotatedBox_QuadsOverlap(a, RotatedBox_QuadFromRectangle(12, 12, 10, 10)));
    EXPECT_FALSE(RotatedBox_QuadsOverlap(a, RotatedBox_QuadFromRectangle(3, 3, 5, 5)))
        << "the corner region of the diamond";
    EXPECT_FALSE(RotatedBox_QuadsOverlap(a, RotatedBox_QuadFromRectangle(5, 5, 3, 3)));
}

TEST(RotatedBox, PointsOnTheEdgeAreOutside)
{
    const Quad q = RotatedBox_QuadFromRectangle(0, 0, 10, 10);
    EXPECT_TRUE(RotatedBox_QuadPoint(q, 5, 5));
    EXPECT_FALSE(RotatedBox_QuadPoint(q, 10, 5));
    EXPECT_FALSE(RotatedBox_QuadPoint(q, 0, 0));
    EXPECT_FALSE(RotatedBox_QuadPoint(q, 11, 5));
    const Quad d = Square(0, 0, 10, 45);
    EXPECT_TRUE(RotatedBox_QuadPoint(d, 0, 6.5f)) << "inside the diamond's top corner";
    EXPECT_FALSE(RotatedBox_QuadPoint(d, 4.5f, 4.5f)) << "inside the unturned square, outside the diamond";
}

TEST(RotatedBox, LinesCrossWhenNeitherTheQuadsAxesNorTheLinesNormalSeparate)
{
    const Quad q = RotatedBox_QuadFromRectangle(0, 0, 10, 10);
    EXPECT_TRUE(RotatedBox_QuadLine(q, -5, 5, 15, 5));
    EXPECT_TRUE(RotatedBox_QuadLine(q, 5, 5, 6, 6)) << "wholly inside";
    EXPECT_FALSE(RotatedBox_QuadLine(q, -5, 12, 15, 12)) << "below";
    EXPECT_FALSE(RotatedBox_QuadLine(q, 10, -5, 10, 15)) << "along the edge";
    EXPECT_FALSE(RotatedBox_QuadLine(q, 8, -3, 14, 3)) << "diagonal past the corner";
    EXPECT_TRUE(RotatedBox_QuadLine(q, 6, -3, 12, 3)) << "diagonal through the corner";
}

TEST(RotatedBox, EllipsesBecomeCirclesForTheTest)
{
    const Quad q = RotatedBox_QuadFromRectangle(0, 0, 10, 10);
    EXPECT_TRUE(RotatedBox_QuadEllipse(q, 8, 2, 28, 8)) << "a wide ellipse reaching in";
    EXPECT_FALSE(RotatedBox_QuadEllipse(q, 10, 2, 30, 8)) << "touching the edge";
    EXPECT_TRUE(RotatedBox_QuadEllipse(q, -5, -5, 15, 15)) << "around the box";
    const Quad d = Square(0, 0, 10, 45);
    // Its corner reaches 7.07 along x; a circle of radius 2 at x 8 reaches
    // to 6 on the x axis. Only the quad's axes are tried, so a circle just
    // past the corner still counts; one further off does not.
    EXPECT_TRUE(RotatedBox_QuadEllipse(d, 6, -2, 10, 2));
    EXPECT_TRUE(RotatedBox_QuadEllipse(d, 7.5f, -2, 11.5f, 2)) << "the quad's axes alone do not separate it";
    EXPECT_FALSE(RotatedBox_QuadEllipse(d, 9, -2, 13, 2));
}

}  // namespace
