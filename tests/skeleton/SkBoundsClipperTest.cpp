// Bounding-box polygons (box, containment, segment crossing) and clipping of
// triangles by the tiny skeleton's concave U-shaped clipping polygon.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SkeletonFixture.h"
#include "skeleton/SkBounds.h"
#include "skeleton/SkClipper.h"

namespace {

TEST(SkBoundsTest, BoxContainmentAndSegmentsOfTheHitbox)
{
    TinySkeleton t;
    SkBounds* bounds = SkBounds_Create();
    SkBounds_Update(bounds, t.skeleton.get(), true);
    ASSERT_EQ(bounds->count, 1);
    const SkBoundingBoxAttachment* box = bounds->boundingBoxes[0];
    EXPECT_EQ(box->name, "box");
    EXPECT_FLOAT_EQ(bounds->minX, -10);
    EXPECT_FLOAT_EQ(bounds->maxY, 10);
    EXPECT_EQ(bounds->polygons[0].count, 8);

    const struct {
        float x, y;
        bool inside;
    } points[] = {{0, 0, true}, {9.9f, -9.9f, true}, {11, 0, false}, {0, -10.5f, false}, {-30, 30, false}};
    for (const auto& p : points)
        EXPECT_EQ(SkBounds_ContainsPoint(bounds, p.x, p.y) == box, p.inside) << p.x << "," << p.y;

    const struct {
        float x1, y1, x2, y2;
        bool crosses;
    } segments[] = {
        {-20, 0, 20, 0, true},     // through
        {0, 0, 0, 20, true},       // from inside out
        {-5, 0, 5, 0, false},      // wholly inside
        {-20, 15, 20, 15, false},  // above
        {-20, -20, 20, 20, true},  // diagonal through the corners
        {20, 0, 30, 0, false},     // beside, on the same line
    };
    for (const auto& s : segments)
        EXPECT_EQ(SkBounds_IntersectsSegment(bounds, s.x1, s.y1, s.x2, s.y2) == box, s.crosses)
            << s.x1 << "," << s.y1 << " " << s.x2 << "," << s.y2;

    // Turned with the skeleton: the square's corner reaches 10 * sqrt 2.
    t.Bone("root")->rotation = 45;
    t.skeleton->x = 100;
    SkSkeleton_UpdateWorldTransform(t.skeleton.get());
    SkBounds_Update(bounds, t.skeleton.get(), true);
    EXPECT_NEAR(bounds->maxY, 10 * std::sqrt(2.0f), 1e-4);
    EXPECT_NEAR(bounds->minX, 100 - 10 * std::sqrt(2.0f), 1e-4);
    EXPECT_EQ(SkBounds_ContainsPoint(bounds, 100 + 13, 0), box);
    EXPECT_EQ(SkBounds_ContainsPoint(bounds, 100 + 9, 9), nullptr);

    // No slot showing a box: no polygons, an empty box.
    SkSkeleton_SetAttachment(t.skeleton.get(), "hitbox", "");
    SkBounds_Update(bounds, t.skeleton.get(), true);
    EXPECT_EQ(bounds->count, 0);
    EXPECT_FLOAT_EQ(bounds->maxX, 0);
    EXPECT_EQ(SkBounds_ContainsPoint(bounds, 0, 0), nullptr);
    SkBounds_Dispose(bounds);
}

TEST(SkBoundsTest, OverlappingPolygonsAndEvenOddContainment)
{
    // A bow-tie: even-odd leaves the middle crossing point's lobes inside.
    SkPolygon bow{{0, 0, 10, 10, 10, 0, 0, 10}, 8};
    EXPECT_TRUE(SkPolygon_ContainsPoint(&bow, 1, 5));
    EXPECT_TRUE(SkPolygon_ContainsPoint(&bow, 9, 5));
    EXPECT_FALSE(SkPolygon_ContainsPoint(&bow, 5, 1));
    EXPECT_FALSE(SkPolygon_IntersectsSegment(&bow, 5, -1, 5, 2));
    EXPECT_TRUE(SkPolygon_IntersectsSegment(&bow, 5, -1, 5, 6));
}

float TriangleArea(const std::vector<float>& v, const std::vector<uint16_t>& tri, size_t t)
{
    const float* a = &v[tri[t] * 2u];
    const float* b = &v[tri[t + 1] * 2u];
    const float* c = &v[tri[t + 2] * 2u];
    return std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])) / 2;
}

float PolygonArea(const std::vector<float>& p)
{
    float area = 0;
    size_t n = p.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++)
        area += p[j * 2] * p[i * 2 + 1] - p[i * 2] * p[j * 2 + 1];
    return std::fabs(area) / 2;
}

TEST(SkClipperTest, ConcavePolygonSplitsIntoConvexPartsOfTheSameArea)
{
    const std::vector<float> u = {0, 0, 30, 0, 30, 30, 20, 30, 20, 10, 10, 10, 10, 30, 0, 30};
    // The same U with a point along its bottom, one along the notch's floor
    // and a repeated corner.
    const std::vector<float> flat = {0, 0, 15, 0, 30, 0, 30, 30, 20, 30, 20, 10, 15, 10, 10, 10, 10, 10, 10, 30, 0, 30};
    // And that one turned: rounding leaves its straight corners almost
    // straight, either way.
    std::vector<float> turned;
    for (size_t i = 0; i < flat.size(); i += 2) {
        float c = std::cos(0.6f), s = std::sin(0.6f);
        turned.insert(turned.end(), {flat[i] * c - flat[i + 1] * s + 3.3f, flat[i] * s + flat[i + 1] * c - 7.1f});
    }
    for (int variant = 0; variant < 4; variant++) {
        bool reversed = variant == 1;
        std::vector<float> polygon = variant == 3 ? turned : variant == 2 ? flat : u;
        if (reversed) {
            polygon.clear();
            for (size_t i = u.size(); i >= 2; i -= 2)
                polygon.insert(polygon.end(), {u[i - 2], u[i - 1]});
        }
        auto parts = SkClipper_DecomposeConvex(polygon);
        EXPECT_GE(parts.size(), 2u);
        EXPECT_LT(parts.size(), 6u);  // merged back beyond bare triangles
        float total = 0;
        for (const auto& part : parts) {
            total += PolygonArea(part);
            // Convex and counter-clockwise: every corner turns left.
            size_t n = part.size() / 2;
            for (size_t i = 0; i < n; i++) {
                const float *a = &part[i * 2], *b = &part[(i + 1) % n * 2], *c = &part[(i + 2) % n * 2];
                EXPECT_GE((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]), -1e-3);
            }
        }
        EXPECT_NEAR(total, 700, 1e-2) << variant;
    }
}

TEST(SkClipperTest, TrianglesClippedAgainstTheSkeletonsConcaveClip)
{
    TinySkeleton t;
    SkClipper* clipper = SkClipper_Create();
    const SkSlot* clipSlot = t.Slot("clip");
    auto* clip = static_cast<const SkClippingAttachment*>(clipSlot->attachment);
    ASSERT_EQ(clip->type, SkAttachmentType::Clipping);
    EXPECT_GE(SkClipper_ClipStart(clipper, clipSlot, clip), 2);
    EXPECT_TRUE(SkClipper_IsClipping(clipper));
    EXPECT_EQ(SkClipper_ClipStart(clipper, clipSlot, clip), 0);  // already clipping

    // A quad from (-5, -5) to (35, 35), u = (x + 5) / 40 and v = (y + 5) / 40,
    // one triangle each way round.
    const float vertices[8] = {-5, -5, 35, -5, 35, 35, -5, 35};
    const float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    const uint16_t triangles[6] = {0, 1, 2, 0, 3, 2};
    SkClipper_ClipTriangles(clipper, vertices, 8, triangles, 6, uvs, 2);
    const auto& v = clipper->clippedVertices;
    const auto& tri = clipper->clippedTriangles;
    ASSERT_EQ(tri.size() % 3, 0u);
    ASSERT_EQ(clipper->clippedUVs.size(), v.size());
    float area = 0;
    for (size_t i = 0; i < tri.size(); i += 3)
        area += TriangleArea(v, tri, i);
    EXPECT_NEAR(area, 700, 1e-2);  // the U's area, nothing lost or doubled
    for (size_t i = 0; i < v.size(); i += 2) {
        EXPECT_NEAR(clipper->clippedUVs[i], (v[i] + 5) / 40, 1e-5);
        EXPECT_NEAR(clipper->clippedUVs[i + 1], (v[i + 1] + 5) / 40, 1e-5);
        EXPECT_GE(v[i], -1e-4);
        EXPECT_LE(v[i], 30 + 1e-4);
    }

    // A triangle inside the U's notch is clipped away entirely.
    const float notch[6] = {12, 15, 18, 15, 15, 25};
    const float notchUVs[6] = {};
    const uint16_t one[3] = {0, 1, 2};
    SkClipper_ClipTriangles(clipper, notch, 6, one, 3, notchUVs, 2);
    EXPECT_TRUE(clipper->clippedTriangles.empty());

    // Clipping ends at the end slot ("arm"), not before.
    SkClipper_ClipEndSlot(clipper, t.Slot("body"));
    EXPECT_TRUE(SkClipper_IsClipping(clipper));
    SkClipper_ClipEndSlot(clipper, t.Slot("arm"));
    EXPECT_FALSE(SkClipper_IsClipping(clipper));
    SkClipper_ClipStart(clipper, clipSlot, clip);
    SkClipper_ClipEnd(clipper);
    EXPECT_FALSE(SkClipper_IsClipping(clipper));
    SkClipper_Dispose(clipper);
}

}  // namespace
