// CSkeletonInstance's bounds and collision tests (see SkeletonInstance.h):
// the polygons of the bounding-box attachments the slots show, posed with
// the skeleton, tested against points, lines, rectangles, ellipses, sprite
// masks and other skeletons. The box tests come first, so instances far
// apart cost a comparison.
#include "data/SkeletonInstance.h"

#include <algorithm>
#include <cmath>

#include "data/Sprite.h"
#include "data/SpriteDraw.h"
#include "data/SpriteTable.h"
#include "skeleton/SkBounds.h"
#include "skeleton/SkSkeleton.h"
#include "vm/InstanceRecord.h"
#include "vm/Pi.h"

namespace {

// A null pointer counts as having no polygons, so callers can test m_bounds with this one check
// before reading its box or handing it to the SkBounds functions.
bool HasPolygons(const SkBounds* bounds)
{
    return bounds != nullptr && bounds->count > 0;
}

// The overlap of the bounds' box and a rectangle in whole pixels, both ends
// included; false when empty.
bool ScanArea(const SkBounds* bounds, const int32_t box[4], int32_t* left, int32_t* top, int32_t* right,
              int32_t* bottom)
{
    *left = static_cast<int32_t>(std::max(bounds->minX, static_cast<float>(box[0])));
    *right = static_cast<int32_t>(std::min(bounds->maxX, static_cast<float>(box[2])));
    *top = static_cast<int32_t>(std::max(bounds->minY, static_cast<float>(box[1])));
    *bottom = static_cast<int32_t>(std::min(bounds->maxY, static_cast<float>(box[3])));
    // The casts cut fractions off before this comparison. Bounds from 10.6 to 20.4 against a box
    // from 15 to 40 give columns 15 to 20, and two areas that share a single column or row still
    // overlap.
    return *left <= *right && *top <= *bottom;
}

// ((d / r)^2) for the ellipse test; a radius of 0 admits only d = 0.
bool EllipseTerm(int32_t d, int32_t r, double* term)
{
    if (r == 0) {
        *term = 0.0;
        // The term stays 0 on this axis, so the other axis alone decides and an ellipse without
        // width shrinks to a line of pixels.
        return d == 0;
    }
    // Dividing as doubles keeps the fraction: d = 3 with r = 5 gives 0.36, where integer division
    // would give 0 and let the whole box pass as ellipse.
    const double q = static_cast<double>(d) / static_cast<double>(r);
    *term = q * q;
    return true;
}

}  // namespace

// Writes box only on success. The sides are all checked before the first one is stored, so a
// caller's values survive a false return.
bool CSkeletonInstance::GetBoundingBox(int32_t box[4], float f, float x, float y, float xScale, float yScale,
                                       float angle)
{
    if (m_bounds == nullptr)
        return false;
    // The animation update event belongs to the pose that is drawn: posing
    // for the box performs none. The drawn instance's sprite still gives
    // the track rate, so that the box shows the frame drawing shows.
    CInstance* drawn = DrawnInstance;
    // Without a drawn instance the sprite stays null, and UpdatePose then gets neither an instance
    // nor a sprite.
    CSprite* sprite = drawn != nullptr ? Sprite_Get(Instance_Record(drawn)->m_spriteIndex) : nullptr;
    UpdatePose(f, x, y, xScale, yScale, angle, nullptr, sprite);
    if (!HasPolygons(m_bounds))
        return false;
    // A pose that collapsed or ran off to no number gives no box.
    const float sides[4] = {m_bounds->minX, m_bounds->minY, m_bounds->maxX, m_bounds->maxY};
    for (int i = 0; i < 4; ++i) {
        // The test is written as a negated "less than" because every comparison with NaN is false,
        // so NaN is turned down along with huge values. The limit lies below the int32_t maximum
        // of 2147483647, which keeps the casts below in range.
        if (!(std::fabs(sides[i]) < 2.0e9f))
            return false;
    }
    // Adding a half before the cast rounds positive sides to the nearest pixel: 12.4 becomes 12
    // and 12.6 becomes 13.
    for (int i = 0; i < 4; ++i)
        box[i] = static_cast<int32_t>(sides[i] + 0.5f);
    return true;
}

bool CSkeletonInstance::CollisionPoint(float f, float x, float y, float xScale, float yScale, float angle, float px,
                                       float py)
{
    // Posing comes first because the polygons tested next belong to the pose. The null instance
    // keeps the animation update event from running for a mere collision query, as in the other
    // collision tests here.
    UpdatePose(f, x, y, xScale, yScale, angle, nullptr, nullptr);
    return HasPolygons(m_bounds) && SkBounds_ContainsPoint(m_bounds, px, py) != nullptr;
}

bool CSkeletonInstance::CollisionLine(float f, float x, float y, float xScale, float yScale, float angle, float x1,
                                      float y1, float x2, float y2)
{
    UpdatePose(f, x, y, xScale, yScale, angle, nullptr, nullptr);
    return HasPolygons(m_bounds) && SkBounds_IntersectsSegment(m_bounds, x1, y1, x2, y2) != nullptr;
}

bool CSkeletonInstance::CollisionRectangle(float f, float x, float y, float xScale, float yScale, float angle, float x1,
                                           float y1, float x2, float y2)
{
    UpdatePose(f, x, y, xScale, yScale, angle, nullptr, nullptr);
    if (!HasPolygons(m_bounds))
        return false;
    // The rectangle is tested as five segments: the diagonal from (x1, y1) to (x2, y2), then the
    // four sides in order round the corners. The first segment that meets a polygon ends the
    // search.
    const float segments[5][4] = {
        {x1, y1, x2, y2}, {x1, y1, x2, y1}, {x2, y1, x2, y2}, {x2, y2, x1, y2}, {x1, y2, x1, y1},
    };
    for (const auto& s : segments) {
        if (SkBounds_IntersectsSegment(m_bounds, s[0], s[1], s[2], s[3]) != nullptr)
            return true;
    }
    return false;
}

// Walks the pixels shared by the box and the bounds, column by column, and reports a hit at the
// first one that lies both in the ellipse and in a polygon. The cost grows with the shared area,
// so the ellipse is tried before the dearer polygon test.
bool CSkeletonInstance::CollisionBox(float f, float x, float y, float xScale, float yScale, float angle,
                                     const int32_t box[4])
{
    UpdatePose(f, x, y, xScale, yScale, angle, nullptr, nullptr);
    if (!HasPolygons(m_bounds))
        return false;
    int32_t left, top, right, bottom;
    if (!ScanArea(m_bounds, box, &left, &top, &right, &bottom))
        return false;
    // For a box {10, 20, 30, 40} the centre is (20, 30) and both radii are 10. Pixel (26, 37)
    // gives 0.36 + 0.49 = 0.85 and is inside; pixel (28, 38) gives 0.64 + 0.64 = 1.28 and is not.
    const int32_t cx = (box[0] + box[2]) / 2;
    const int32_t cy = (box[1] + box[3]) / 2;
    const int32_t rx = (box[2] - box[0]) / 2;
    const int32_t ry = (box[3] - box[1]) / 2;
    for (int32_t i = left; i <= right; ++i) {
        double tx;
        // This fails only for a radius of 0. A box from 10 to 11 has cx = 10 and rx = 0, so column
        // 10 is scanned and column 11 skipped.
        if (!EllipseTerm(i - cx, rx, &tx))
            continue;
        for (int32_t j = top; j <= bottom; ++j) {
            double ty;
            if (!EllipseTerm(j - cy, ry, &ty) || tx + ty > 1.0)
                continue;
            if (SkBounds_ContainsPoint(m_bounds, static_cast<float>(i), static_cast<float>(j)) != nullptr)
                return true;
        }
    }
    return false;
}

// Tests each whole pixel of the overlap by carrying it back into the other sprite's image,
// checking the mask there, and then asking whether the pixel lies in a polygon of this skeleton.
bool CSkeletonInstance::CollisionSprite(float f, float x, float y, float xScale, float yScale, float angle,
                                        CSprite* other, const int32_t otherBox[4], float otherFrame, float ox, float oy,
                                        float otherXScale, float otherYScale, float otherAngle)
{
    UpdatePose(f, x, y, xScale, yScale, angle, nullptr, nullptr);
    if (other == nullptr || other->frameCount < 1 || !HasPolygons(m_bounds))
        return false;
    // Must come before the mask fields are read below.
    other->UnpackMasks();
    const SpriteMask* mask = nullptr;
    // The frame wraps by the number of masks, not of frames, so the index stays valid when several
    // frames share fewer masks. With no mask chosen, the sprite's whole width x height rectangle
    // counts as solid.
    if (other->precise && other->maskCount > 0 && other->masks != nullptr)
        mask = &other->masks[Sprite_WrapFrame(static_cast<int32_t>(std::floor(otherFrame)), other->maskCount)];
    int32_t left, top, right, bottom;
    if (!ScanArea(m_bounds, otherBox, &left, &top, &right, &bottom))
        return false;
    // The negated angle undoes the sprite's rotation.
    const double a = -static_cast<double>(otherAngle) * PI_DOUBLE / 180.0;
    const double s = std::sin(a);
    const double c = std::cos(a);
    for (int32_t i = left; i <= right; ++i) {
        for (int32_t j = top; j <= bottom; ++j) {
            // Room pixel to image pixel: take off the position, turn back, divide by the scale,
            // add the origin. At 90 degrees and scale 1, a pixel 10 above (ox, oy) lands about 10
            // to the right of the sprite's origin; at scale 2 it lands about 5 to the right.
            const int32_t u = static_cast<int32_t>(((j - oy) * s + (i - ox) * c) / otherXScale + other->xOrigin);
            const int32_t w = static_cast<int32_t>(((j - oy) * c - (i - ox) * s) / otherYScale + other->yOrigin);
            if (u < 0 || u >= other->width || w < 0 || w >= other->height)
                continue;
            // The mask holds one byte per pixel, row by row: with a width of 64, u = 5 and w = 2
            // read byte 133. The index is computed in 64 bits so a large image cannot overflow it,
            // and the null and length checks must stay ahead of the read.
            if (mask != nullptr &&
                (mask->bytes == nullptr || static_cast<int64_t>(w) * other->width + u >= mask->byteCount ||
                 mask->bytes[static_cast<int64_t>(w) * other->width + u] == 0))
                continue;
            if (SkBounds_ContainsPoint(m_bounds, static_cast<float>(i), static_cast<float>(j)) != nullptr)
                return true;
        }
    }
    return false;
}

// Poses both skeletons, then tries each edge of the other's polygons as a segment against this
// one's bounds. Both poses must be done before either set of polygons is read.
bool CSkeletonInstance::CollisionSkeleton(float f, float x, float y, float xScale, float yScale, float angle,
                                          CSkeletonInstance* other, float of, float ox, float oy, float otherXScale,
                                          float otherYScale, float otherAngle)
{
    if (other == nullptr)
        return false;
    UpdatePose(f, x, y, xScale, yScale, angle, nullptr, nullptr);
    other->UpdatePose(of, ox, oy, otherXScale, otherYScale, otherAngle, nullptr, nullptr);
    if (!HasPolygons(m_bounds) || !HasPolygons(other->m_bounds))
        return false;
    for (int p = 0; p < other->m_bounds->count; ++p) {
        const SkPolygon& polygon = other->m_bounds->polygons[static_cast<size_t>(p)];
        // count is the number of floats, two to a vertex, so 8 floats make 4 vertices.
        const int n = polygon.count / 2;
        for (int k = 0; k < n; ++k) {
            // The last vertex joins back to the first, which closes the polygon: with n = 4, k = 3
            // pairs with 0.
            const int next = (k + 1) % n;
            const float* v = polygon.vertices.data();
            if (SkBounds_IntersectsSegment(m_bounds, v[2 * k], v[2 * k + 1], v[2 * next], v[2 * next + 1]) != nullptr)
                return true;
        }
    }
    return false;
}

// Reports the box of the pose as it stands; unlike the collision tests it takes no frame or
// position and does not advance the animation.
bool CSkeletonInstance::GetMinMax(float* minX, float* minY, float* maxX, float* maxY)
{
    if (!HasPolygons(m_bounds) || m_skeleton == nullptr)
        return false;
    // The world transform has to be brought up to date first, since the bounds are built from it.
    SkSkeleton_UpdateWorldTransform(m_skeleton);
    SkBounds_Update(m_bounds, m_skeleton, true);
    *minX = m_bounds->minX;
    *minY = m_bounds->minY;
    *maxX = m_bounds->maxX;
    *maxY = m_bounds->maxY;
    return true;
}

int32_t CSkeletonInstance::GetNumBounds()
{
    if (m_bounds == nullptr || m_skeleton == nullptr)
        return 0;
    SkSkeleton_UpdateWorldTransform(m_skeleton);
    SkBounds_Update(m_bounds, m_skeleton, true);
    return m_bounds->count;
}

bool CSkeletonInstance::GetBounds(int32_t index, const char** name, int32_t* count, float* values)
{
    // This first check uses the count from the last update, while GetNumBounds refreshes that
    // count. Calling GetNumBounds before walking the indices keeps the two in step.
    if (m_bounds == nullptr || m_skeleton == nullptr || index < 0 || index >= m_bounds->count)
        return false;
    SkSkeleton_UpdateWorldTransform(m_skeleton);
    SkBounds_Update(m_bounds, m_skeleton, true);
    // The update above can change the number of polygons, so the index is checked again before it
    // is used.
    if (index >= m_bounds->count)
        return false;
    // polygons and boundingBoxes run in parallel, one index serving both. The name handed out is a
    // pointer into the attachment's own string, so it must not be freed or kept beyond that
    // attachment.
    const SkPolygon& polygon = m_bounds->polygons[static_cast<size_t>(index)];
    *name = m_bounds->boundingBoxes[static_cast<size_t>(index)]->name.c_str();
    *count = polygon.count / 2;
    if (values != nullptr) {
        for (int i = 0; i < polygon.count; ++i)
            values[i] = polygon.vertices[static_cast<size_t>(i)];
    }
    return true;
}
