// The geometry built-ins (see GeometryFunctions.h).
#include "instance/GeometryFunctions.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include "vm/BuiltinApi.h"

namespace {

// Answers script questions about how a point or a rectangle lies against a rectangle, circle or
// triangle. A built-in first unpacks its arguments into a float array with GetArgFloats and
// returns without writing a result when that fails. The point tests then answer 0 or 1, and the
// rectangle tests answer with one of the three codes below. The triangle case counts corners first
// and falls back on separating axes. Nothing is kept between calls, and the table at the end ties
// the functions to their script names.
constexpr int kApart = 0;
constexpr int kInside = 1;
constexpr int kOverlapping = 2;

struct Point {
    float x;
    float y;
};

// Points on an edge count as inside. The corners must come in order: with x1 = 10 and x2 = 0 no px
// can pass both comparisons.
bool InRectangle(float px, float py, float x1, float y1, float x2, float y2)
{
    return x1 <= px && px <= x2 && y1 <= py && py <= y2;
}

// The corners of a rectangle, clockwise from (x1, y1).
void Corners(float x1, float y1, float x2, float y2, Point (&corners)[4])
{
    corners[0] = {x1, y1};
    corners[1] = {x2, y1};
    corners[2] = {x2, y2};
    corners[3] = {x1, y2};
}

// Whether the axis separates the rectangle's corners from the triangle's;
// shapes that only touch count as apart.
bool Separates(Point axis, const Point (&rectangle)[4], const Point (&triangle)[3])
{
    // The axis need not have length 1, because both shapes are scaled by the same factor and only
    // the order of the projections matters.
    auto project = [&](Point p) { return p.x * axis.x + p.y * axis.y; };
    // The range starts from a real corner, not from 0, which would wrongly widen it when all
    // projections lie on one side of 0.
    float rectangleLow = project(rectangle[0]);
    float rectangleHigh = rectangleLow;
    for (const Point& corner : rectangle) {
        rectangleLow = std::min(rectangleLow, project(corner));
        rectangleHigh = std::max(rectangleHigh, project(corner));
    }
    float triangleLow = project(triangle[0]);
    float triangleHigh = triangleLow;
    for (const Point& corner : triangle) {
        triangleLow = std::min(triangleLow, project(corner));
        triangleHigh = std::max(triangleHigh, project(corner));
    }
    // Ranges 0 to 10 and 10 to 20 meet only at 10, so they are separated.
    return rectangleHigh <= triangleLow || rectangleLow >= triangleHigh;
}

void F_PointInRectangle(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    float v[6];
    if (GetArgFloats(argCount, args, 0, std::size(v), v))
        Result_SetReal(result, InRectangle(v[0], v[1], v[2], v[3], v[4], v[5]) ? 1.0 : 0.0);
}

void F_PointInTriangle(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    float v[8];
    if (GetArgFloats(argCount, args, 0, std::size(v), v))
        Result_SetReal(result, PointInTriangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]) ? 1.0 : 0.0);
}

void F_PointInCircle(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    float v[5];
    if (!GetArgFloats(argCount, args, 0, std::size(v), v))
        return;
    const float dx = v[0] - v[2];
    const float dy = v[1] - v[3];
    // A point on the rim is inside: (3, 4) against centre (0, 0) and radius 5 gives 5 <= 5, so 1.
    Result_SetReal(result, std::sqrt(dx * dx + dy * dy) <= v[4] ? 1.0 : 0.0);
}

// Both rectangles are put in order first; touching edges overlap.
void F_RectangleInRectangle(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    float v[8];
    if (!GetArgFloats(argCount, args, 0, std::size(v), v))
        return;
    // These are the positions of x1 and y1 in each rectangle; the opposite corner's coordinate
    // lies two places further on.
    for (int i : {0, 1, 4, 5}) {
        if (v[i] > v[i + 2])
            std::swap(v[i], v[i + 2]);
    }
    const float sx1 = v[0], sy1 = v[1], sx2 = v[2], sy2 = v[3];
    const float dx1 = v[4], dy1 = v[5], dx2 = v[6], dy2 = v[7];
    int answer = kApart;
    // This test comes first because a rectangle that is wholly inside would pass the overlap test
    // too. Only the first rectangle inside the second counts: 0 to 10 against 2 to 5 on both axes
    // gives 2, not 1.
    if (dx1 <= sx1 && sx2 <= dx2 && dy1 <= sy1 && sy2 <= dy2)
        answer = kInside;
    else if (sx1 <= dx2 && dx1 <= sx2 && sy1 <= dy2 && dy1 <= sy2)
        answer = kOverlapping;
    Result_SetReal(result, answer);
}

// The corners are taken as given (x1 <= x2, y1 <= y2 expected).
void F_RectangleInCircle(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    float v[7];
    if (!GetArgFloats(argCount, args, 0, std::size(v), v))
        return;
    const float x1 = v[0], y1 = v[1], x2 = v[2], y2 = v[3], cx = v[4], cy = v[5], r = v[6];
    const float r2 = r * r;
    auto distance2 = [&](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy); };
    int answer = kApart;
    // Clamping the centre to the rectangle gives the rectangle's nearest point. For 0, 0, 10, 10
    // and a circle at (13, 5) of radius 3 that is (10, 5), with squared distance 9 <= 9, so
    // touching counts as overlapping.
    if (distance2(std::min(x2, std::max(x1, cx)), std::min(y2, std::max(y1, cy))) <= r2) {
        // A circle is convex, so four corners within it mean the whole rectangle is within it.
        const bool all =
            distance2(x1, y1) <= r2 && distance2(x2, y1) <= r2 && distance2(x2, y2) <= r2 && distance2(x1, y2) <= r2;
        answer = all ? kInside : kOverlapping;
    }
    Result_SetReal(result, answer);
}

void F_RectangleInTriangle(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    float v[10];
    if (!GetArgFloats(argCount, args, 0, std::size(v), v))
        return;
    Point rectangle[4];
    Corners(v[0], v[1], v[2], v[3], rectangle);
    const Point triangle[3] = {{v[4], v[5]}, {v[6], v[7]}, {v[8], v[9]}};
    int inside = 0;
    for (const Point& corner : rectangle)
        inside += PointInTriangle(corner.x, corner.y, v[4], v[5], v[6], v[7], v[8], v[9]) ? 1 : 0;
    // A triangle is convex too, so four corners settle "inside" and one to three settle
    // "overlapping". With none, the shapes may still cross, or the triangle may lie within the
    // rectangle, so the axes must decide.
    if (inside > 0) {
        Result_SetReal(result, inside == 4 ? kInside : kOverlapping);
        return;
    }
    Point axes[5] = {{0.0f, 1.0f}, {1.0f, 0.0f}};
    for (int edge = 0; edge < 3; ++edge) {
        const Point& a = triangle[edge];
        const Point& b = triangle[(edge + 1) % 3];
        // The edge turned by a right angle: from (0, 0) to (4, 2) it gives (-2, 4), whose dot
        // product with the edge is 0.
        axes[2 + edge] = {-(b.y - a.y), b.x - a.x};
    }
    // Convex shapes overlap unless one of their edge normals separates them, so one separating
    // axis is enough to stop.
    int answer = kOverlapping;
    for (const Point& axis : axes) {
        if (Separates(axis, rectangle, triangle)) {
            answer = kApart;
            break;
        }
    }
    Result_SetReal(result, answer);
}

}  // namespace

void GeometryFunctions_Register()
{
    // The number after each function is its argument count and equals the size of that function's
    // float array; change the two together.
    static const BuiltinRow kRows[] = {
        {"point_in_rectangle", F_PointInRectangle, 6, 1},
        {"point_in_triangle", F_PointInTriangle, 8, 1},
        {"point_in_circle", F_PointInCircle, 5, 1},
        {"rectangle_in_rectangle", F_RectangleInRectangle, 8, 1},
        {"rectangle_in_triangle", F_RectangleInTriangle, 10, 1},
        {"rectangle_in_circle", F_RectangleInCircle, 7, 1},
    };
    BuiltinFunction_RegisterRows(kRows);
}
