// The legacy 3D shapes (see D3DShape.h).
#include "render/D3DShape.h"

#include <cmath>

#include "render/D3DPrim.h"
#include "render/GraphicsState.h"
#include "render/VertexBuilder.h"
#include "vm/Pi.h"

namespace {

// Shapes draw alone and with texture repeat on.
class ShapeScope {
public:
    // The old repeat setting is read before the body changes it. The flush comes first, so that
    // vertices already queued are drawn with the setting they were queued under.
    ShapeScope() : m_repeat(Graphics_GetTextureRepeat())
    {
        VertexBuilder_Flush();
        Graphics_SetTextureRepeat(true);
    }
    // Flushes before restoring; the other way round, the shape's own vertices would be drawn with
    // the caller's repeat setting.
    ~ShapeScope()
    {
        VertexBuilder_Flush();
        Graphics_SetTextureRepeat(m_repeat);
    }
    // A copy would flush and restore a second time when it is destroyed.
    ShapeScope(const ShapeScope&) = delete;
    ShapeScope& operator=(const ShapeScope&) = delete;

private:
    bool m_repeat;
};

// The circle of s steps: s + 1 points, the last equal to the first.
struct Circle {
    // 128 steps at most, plus the closing point.
    float cosine[129], sine[129];
    int steps;
};
Circle MakeCircle(int steps)
{
    Circle c;
    c.steps = steps < 3 ? 3 : steps > 128 ? 128 : steps;
    // Runs to c.steps inclusive: the extra point at the full turn closes the ring and carries the
    // texture's right edge, where u equals h.
    for (int k = 0; k <= c.steps; ++k) {
        const double a = k * 2.0 * PI_DECIMAL / c.steps;
        c.cosine[k] = static_cast<float>(std::cos(a));
        c.sine[k] = static_cast<float>(std::sin(a));
    }
    return c;
}

// Walks the rim backwards, against the order of the cylinder's top cap, because this cap is seen
// from below and would otherwise have the opposite facing. All its texture coordinates are (0, 0).
void BottomFan(const Circle& c, int64_t texture, float cx, float cy, float z, float rx, float ry)
{
    D3DPrim_Begin(6, texture);
    D3DPrim_VertexNormalTexture(cx, cy, z, 0, 0, -1, 0, 0);
    for (int k = c.steps; k >= 0; --k)
        D3DPrim_VertexNormalTexture(cx + rx * c.cosine[k], cy + ry * c.sine[k], z, 0, 0, -1, 0, 0);
    D3DPrim_End();
}

}  // namespace

// Sends all six faces as one triangle list of 36 vertices. Faces do not share corners, since each
// needs its own normal and texture coordinates.
void D3DShape_Block(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v)
{
    ShapeScope scope;
    D3DPrim_Begin(4, texture);
    struct Face {
        float n[3];
        float p[4][3];
        bool top;  // the z = z2 face swaps the coordinates of b and d
    };
    const Face faces[6] = {
        {{0, 0, -1}, {{x1, y1, z1}, {x1, y2, z1}, {x2, y2, z1}, {x2, y1, z1}}, false},
        {{0, 0, 1}, {{x1, y1, z2}, {x2, y1, z2}, {x2, y2, z2}, {x1, y2, z2}}, true},
        {{0, 1, 0}, {{x1, y2, z1}, {x1, y2, z2}, {x2, y2, z2}, {x2, y2, z1}}, false},
        {{1, 0, 0}, {{x2, y2, z1}, {x2, y2, z2}, {x2, y1, z2}, {x2, y1, z1}}, false},
        {{0, -1, 0}, {{x2, y1, z1}, {x2, y1, z2}, {x1, y1, z2}, {x1, y1, z1}}, false},
        {{-1, 0, 0}, {{x1, y1, z1}, {x1, y1, z2}, {x1, y2, z2}, {x1, y2, z1}}, false},
    };
    for (const Face& f : faces) {
        // The z = z2 face lists its corners in the other direction, so its b is (x2, y1) where the
        // z = z1 face has (x1, y2). Swapping the coordinates makes h run along x and v along y on
        // both.
        const float uv[4][2] = {{0, 0}, {f.top ? h : 0, f.top ? 0 : v}, {h, v}, {f.top ? 0 : h, f.top ? v : 0}};
        // Splits the corners a, b, c, d into the triangles a b c and c d a, which keep the same
        // facing.
        static constexpr int kOrder[6] = {0, 1, 2, 2, 3, 0};
        for (int i : kOrder)
            D3DPrim_VertexNormalTexture(f.p[i][0], f.p[i][1], f.p[i][2], f.n[0], f.n[1], f.n[2], uv[i][0], uv[i][1]);
    }
    D3DPrim_End();
}

void D3DShape_Cylinder(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v,
                       int closed, int steps)
{
    ShapeScope scope;
    const Circle c = MakeCircle(steps);
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    const float rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    // Compared with 1 exactly: any other value leaves the ends open.
    if (closed == 1) {
        D3DPrim_Begin(6, texture);
        D3DPrim_VertexNormalTexture(cx, cy, z2, 0, 0, 1, 0, v);
        for (int k = 0; k <= c.steps; ++k)
            D3DPrim_VertexNormalTexture(cx + rx * c.cosine[k], cy + ry * c.sine[k], z2, 0, 0, 1, 0, v);
        D3DPrim_End();
    }
    D3DPrim_Begin(5, texture);
    // The side alternates top and bottom points, u growing from 0 to h around the circle. 128
    // steps give 258 vertices, well within one primitive. The normals are those of a unit circle,
    // even when rx and ry differ.
    for (int k = 0; k <= c.steps; ++k) {
        const float px = cx + rx * c.cosine[k], py = cy + ry * c.sine[k];
        const float u = k * h / c.steps;
        D3DPrim_VertexNormalTexture(px, py, z2, c.cosine[k], c.sine[k], 0, u, v);
        D3DPrim_VertexNormalTexture(px, py, z1, c.cosine[k], c.sine[k], 0, u, 0);
    }
    D3DPrim_End();
    if (closed == 1)
        BottomFan(c, texture, cx, cy, z1, rx, ry);
}

void D3DShape_Cone(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v,
                   int closed, int steps)
{
    ShapeScope scope;
    const Circle c = MakeCircle(steps);
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    const float rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    D3DPrim_Begin(5, texture);
    // The apex is repeated for each step, so that it has its own u above each rim point. Its
    // normal points straight up while the rim's point outward, so lighting blends between the two
    // along the side.
    for (int k = 0; k <= c.steps; ++k) {
        const float u = k * h / c.steps;
        D3DPrim_VertexNormalTexture(cx, cy, z2, 0, 0, 1, u, v);
        D3DPrim_VertexNormalTexture(cx + rx * c.cosine[k], cy + ry * c.sine[k], z1, c.cosine[k], c.sine[k], 0, u, 0);
    }
    D3DPrim_End();
    if (closed == 1)
        BottomFan(c, texture, cx, cy, z1, rx, ry);
}

// Stacks strips from z2 down to z1. There are half as many bands as steps, rounded up: 24 steps
// give 12 bands of 15 degrees, 5 give 3. The texture's v is 0 at z2, while the cylinder and the
// cone have it at z1.
void D3DShape_Ellipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v,
                        int steps)
{
    ShapeScope scope;
    const Circle c = MakeCircle(steps);
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, cz = (z1 + z2) / 2;
    const float rx = (x2 - x1) / 2, ry = (y2 - y1) / 2, rz = (z2 - z1) / 2;
    const int bands = (c.steps + 1) / 2;
    for (int j = 0; j < bands; ++j) {
        const double a0 = j * PI_DECIMAL / bands;
        // The lower angle of one band is computed as the upper angle of the next, so neighbouring
        // strips meet without gaps.
        const double a1 = (j + 1) * PI_DECIMAL / bands;
        const float s0 = static_cast<float>(std::sin(a0)), c0 = static_cast<float>(std::cos(a0));
        const float s1 = static_cast<float>(std::sin(a1)), c1 = static_cast<float>(std::cos(a1));
        D3DPrim_Begin(5, texture);
        for (int k = 0; k <= c.steps; ++k) {
            const float u = k * h / c.steps;
            // At the first band s0 is 0: the upper ring shrinks to the pole and half of the
            // strip's triangles are empty.
            D3DPrim_VertexNormalTexture(cx + rx * s0 * c.cosine[k], cy + ry * s0 * c.sine[k], cz + rz * c0,
                                        c.cosine[k] * s0, c.sine[k] * s0, c0, u, j * v / bands);
            D3DPrim_VertexNormalTexture(cx + rx * s1 * c.cosine[k], cy + ry * s1 * c.sine[k], cz + rz * c1,
                                        c.cosine[k] * s1, c.sine[k] * s1, c1, u, (j + 1) * v / bands);
        }
        D3DPrim_End();
    }
}

// Draws a rectangle that may slope along x: the edge at x1 lies at z1, the edge at x2 at z2. The
// normal is the slope turned a quarter: from x 0, z 0 to x 3, z 4, m is 5 and the normal (-0.8, 0,
// 0.6).
void D3DShape_Floor(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v)
{
    const float m = std::sqrt((z2 - z1) * (z2 - z1) + (x2 - x1) * (x2 - x1));
    // Without length there is no normal, and the division below would be by zero. Returning before
    // the scope also spares the batch two flushes.
    if (m == 0.0f)
        return;
    ShapeScope scope;
    const float nx = -(z2 - z1) / m, nz = (x2 - x1) / m;
    D3DPrim_Begin(6, texture);
    D3DPrim_VertexNormalTexture(x1, y1, z1, nx, 0, nz, 0, 0);
    D3DPrim_VertexNormalTexture(x1, y2, z1, nx, 0, nz, 0, v);
    D3DPrim_VertexNormalTexture(x2, y2, z2, nx, 0, nz, h, v);
    D3DPrim_VertexNormalTexture(x2, y1, z2, nx, 0, nz, h, 0);
    D3DPrim_End();
}

// Draws an upright rectangle over the line from (x1, y1) to (x2, y2), between z1 and z2. The
// normal lies flat and square to the line: from (0, 0) to (3, 4) it is (0.8, -0.6, 0), so swapping
// the ends turns it round.
void D3DShape_Wall(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v)
{
    const float m = std::sqrt((y2 - y1) * (y2 - y1) + (x2 - x1) * (x2 - x1));
    // Tested before the scope, as in D3DShape_Floor: a wall whose ends coincide draws nothing and
    // leaves the batch alone.
    if (m == 0.0f)
        return;
    ShapeScope scope;
    const float nx = (y2 - y1) / m, ny = -(x2 - x1) / m;
    D3DPrim_Begin(6, texture);
    D3DPrim_VertexNormalTexture(x1, y1, z1, nx, ny, 0, 0, 0);
    D3DPrim_VertexNormalTexture(x2, y2, z1, nx, ny, 0, h, 0);
    D3DPrim_VertexNormalTexture(x2, y2, z2, nx, ny, 0, h, v);
    D3DPrim_VertexNormalTexture(x1, y1, z2, nx, ny, 0, 0, v);
    D3DPrim_End();
}
