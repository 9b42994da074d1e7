// Rotated-box geometry (see RotatedBox.h).
#include "instance/RotatedBox.h"

#include <algorithm>
#include <cmath>

#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "instance/Instance.h"
#include "vm/Pi.h"

namespace {

struct Axis {
    double x, y;
};

// The stretch a shape covers on one axis, with min <= max in whatever order its corners come.
struct Span {
    float min, max;
};

// The unit normal of the edge (dx, dy); its length is taken in single
// precision.
Axis NormalOf(double dx, double dy)
{
    const float len = std::sqrt(static_cast<float>(dx * dx + dy * dy));
    // A quarter turn of the edge, divided by its length: the edge (3, 4) has length 5 and gives
    // (-0.8, 0.6).
    return {-dy / len, dx / len};
}

float Project(const Axis& axis, double x, double y)
{
    return static_cast<float>(axis.x * x + axis.y * y);
}

Span ProjectQuad(const Axis& axis, const Quad& quad)
{
    // The span starts as corner 0 alone, not as 0 .. 0, so that a quad far from the origin does
    // not get the origin counted in.
    Span span{Project(axis, quad.x[0], quad.y[0]), 0.0f};
    span.max = span.min;
    for (int i = 1; i < 4; ++i) {
        const float p = Project(axis, quad.x[i], quad.y[i]);
        span.min = std::min(span.min, p);
        span.max = std::max(span.max, p);
    }
    return span;
}

// The quad's two axes: the normals of its edges 0 -> 1 and 1 -> 2.
void AxesOf(const Quad& quad, Axis axes[2])
{
    // Opposite edges are parallel, so two of the four edges give all the directions there are to
    // test.
    axes[0] = NormalOf(quad.x[1] - quad.x[0], quad.y[1] - quad.y[0]);
    axes[1] = NormalOf(quad.x[2] - quad.x[1], quad.y[2] - quad.y[1]);
}

bool Apart(const Span& a, const Span& b)
{
    // On an axis of NaN, which an edge of no length gives, both comparisons fail, so that axis
    // separates nothing.
    return a.max <= b.min || b.max <= a.min;
}

}  // namespace

Quad RotatedBox_QuadFromRectangle(float x1, float y1, float x2, float y2)
{
    return {{x1, x2, x2, x1}, {y1, y1, y2, y2}};
}

// Two rectangles are disjoint when the normal of some edge separates them, so one such axis
// answers no, while yes needs all four tried.
bool RotatedBox_QuadsOverlap(const Quad& a, const Quad& b)
{
    Axis axes[4];
    AxesOf(a, axes);
    AxesOf(b, axes + 2);
    for (const Axis& axis : axes) {
        if (Apart(ProjectQuad(axis, a), ProjectQuad(axis, b)))
            return false;
    }
    return true;
}

bool RotatedBox_QuadEllipse(const Quad& quad, float x1, float y1, float x2, float y2)
{
    const double cx = (static_cast<double>(x1) + x2) / 2.0;
    const double cy = (static_cast<double>(y1) + y2) / 2.0;
    const double rx = std::fabs(static_cast<double>(x1) - x2) / 2.0;
    const double ry = std::fabs(static_cast<double>(y2) - y1) / 2.0;
    // Squeezing x by ry / rx turns the ellipse into a circle of radius ry.
    const double k = std::fabs(ry / rx);
    // The ellipse in the box (0, 0)-(20, 10) has rx 10 and ry 5, so k is 0.5 and its centre's x
    // goes from 10 to 5. The quad takes the same scaling, which can skew it, so its axes are
    // computed from the scaled corners.
    Quad scaled = quad;
    for (double& x : scaled.x)
        x *= k;
    const double scx = cx * k;
    Axis axes[2];
    AxesOf(scaled, axes);
    const auto radius = static_cast<float>(ry);
    for (const Axis& axis : axes) {
        const Span span = ProjectQuad(axis, scaled);
        const float p = Project(axis, scx, cy);
        // A circle reaches equally far from its centre in every direction, so its span needs only
        // the projected centre and the radius.
        if (span.max <= p - radius || p + radius <= span.min)
            return false;
    }
    return true;
}

bool RotatedBox_QuadLine(const Quad& quad, float x1, float y1, float x2, float y2)
{
    Axis axes[2];
    AxesOf(quad, axes);
    auto ends = [&](const Axis& axis) {
        const float a = Project(axis, x1, y1);
        const float b = Project(axis, x2, y2);
        return Span{std::min(a, b), std::max(a, b)};
    };
    for (const Axis& axis : axes) {
        if (Apart(ProjectQuad(axis, quad), ends(axis)))
            return false;
    }
    // The third direction is the line's own normal, on which both ends fall on one value. For the
    // line (0, 0)-(10, 0) that is y = 0: a quad over y -5 .. 5 is hit, one over 0 .. 5 is not.
    const Axis normal = NormalOf(static_cast<double>(x2) - x1, static_cast<double>(y2) - y1);
    const Span span = ProjectQuad(normal, quad);
    const Span line = ends(normal);
    return line.min < span.max && span.min < line.max;
}

bool RotatedBox_QuadPoint(const Quad& quad, float x, float y)
{
    Axis axes[2];
    AxesOf(quad, axes);
    for (const Axis& axis : axes) {
        const Span span = ProjectQuad(axis, quad);
        const float p = Project(axis, x, y);
        if (!(span.min < p && p < span.max))
            return false;
    }
    return true;
}

Quad RotatedBox_InstanceQuad(const CInstance* instance)
{
    const CSprite* sprite = Sprite_Get(instance->m_maskIndex >= 0 ? instance->m_maskIndex : instance->m_spriteIndex);
    const double ox = sprite->xOrigin;
    const double oy = sprite->yOrigin;
    const double xscale = instance->m_imageXScale;
    const double yscale = instance->m_imageYScale;
    // The far sides get + 1 because the box includes its right and bottom pixels: left 0, right
    // 15, origin 8 and scale 2 give -16 .. 16. A negative scale swaps the sides, which the tests
    // allow for by taking minimum and maximum.
    const double L = (std::min(sprite->bboxLeft, sprite->bboxRight) - ox) * xscale;
    const double R = (std::max(sprite->bboxLeft, sprite->bboxRight) - ox + 1) * xscale;
    const double T = (std::min(sprite->bboxTop, sprite->bboxBottom) - oy) * yscale;
    const double B = (std::max(sprite->bboxTop, sprite->bboxBottom) - oy + 1) * yscale;
    // The sign is turned because y grows downwards: at an angle of 90 a point right of the origin
    // ends up above it.
    const double a = -static_cast<double>(instance->m_imageAngle) * PI_DECIMAL / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    // Pixel centres: the box's corner pixel (0, 0) covers -0.5 .. 0.5.
    const double x0 = instance->m_x - 0.5;
    const double y0 = instance->m_y - 0.5;
    const double u[4] = {L, R, R, L};
    const double v[4] = {T, T, B, B};
    Quad quad;
    for (int i = 0; i < 4; ++i) {
        quad.x[i] = x0 + c * u[i] - s * v[i];
        quad.y[i] = y0 + c * v[i] + s * u[i];
    }
    return quad;
}

bool RotatedBox_Instances(const CInstance* a, const CInstance* b)
{
    return RotatedBox_QuadsOverlap(RotatedBox_InstanceQuad(a), RotatedBox_InstanceQuad(b));
}

bool RotatedBox_Rectangle(const CInstance* instance, float x1, float y1, float x2, float y2)
{
    return RotatedBox_QuadsOverlap(RotatedBox_InstanceQuad(instance), RotatedBox_QuadFromRectangle(x1, y1, x2, y2));
}

bool RotatedBox_Ellipse(const CInstance* instance, float x1, float y1, float x2, float y2)
{
    return RotatedBox_QuadEllipse(RotatedBox_InstanceQuad(instance), x1, y1, x2, y2);
}

bool RotatedBox_Line(const CInstance* instance, float x1, float y1, float x2, float y2)
{
    return RotatedBox_QuadLine(RotatedBox_InstanceQuad(instance), x1, y1, x2, y2);
}

bool RotatedBox_Point(const CInstance* instance, float x, float y)
{
    return RotatedBox_QuadPoint(RotatedBox_InstanceQuad(instance), x, y);
}
