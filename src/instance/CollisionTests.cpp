// The collision tests of instances (see CollisionTests.h).
#include "instance/CollisionTests.h"

#include <algorithm>
#include <cmath>

#include "data/SkeletonInstance.h"
#include "data/Sprite.h"
#include "instance/BoundingBox.h"
#include "instance/Instance.h"
#include "instance/RotatedBox.h"
#include "vm/ValueConvert.h"
#include "vm/Profiler.h"

namespace {

// Brings the box up to date (a skeleton's every time: it moves with the
// animation); false for a destroyed instance, which collides with nothing.
bool Prologue(CInstance* instance)
{
    // The skeleton is tried first; an instance it gives no box for falls back to the ordinary
    // refresh.
    if (!BoundingBox_FromSkeleton(instance))
        BoundingBox_Refresh(instance);
    // Tested after the update, so the box fields are refreshed even when the answer is false.
    return (instance->m_instanceFlags & INSTANCE_DESTROYED) == 0;
}

// The skeleton state that answers an instance's precise tests: its own
// sprite's, when it has no mask.
CSkeletonInstance* SkeletonOf(CInstance* instance)
{
    // With a mask sprite set the answer is null, and the callers go on to the sprite's own mask
    // test even if the drawn sprite is a skeleton.
    return instance->m_maskIndex < 0 ? instance->GetSkeletonInstance() : nullptr;
}

// The skeleton's pose arguments of an instance: frame, position rounded to
// the nearest integer, scales and angle.
struct SkeletonPose {
    // The position is already rounded here, so the skeleton tests must not be handed m_x and m_y
    // directly.
    float frame, x, y, xScale, yScale, angle;
};
SkeletonPose PoseOf(CInstance* instance)
{
    return {instance->GetImageIndex(),
            static_cast<float>(Nearest32(instance->m_x)),
            static_cast<float>(Nearest32(instance->m_y)),
            instance->m_imageXScale,
            instance->m_imageYScale,
            instance->m_imageAngle};
}

// Whether the x range [lowX, highX] and y range [lowY, highY] miss the box.
bool MissesBox(const CInstance* instance, float lowX, float lowY, float highX, float highY)
{
    // The box holds whole pixels with its right and bottom ones included, hence the + 1. For a box
    // from 10 to 19, x = 19.5 still touches, 20 misses and 9.9 misses. A coordinate that is not a
    // number makes each comparison false and so counts as touching, which is why RunShape turns
    // such shapes away beforehand.
    return lowX >= static_cast<float>(instance->m_bboxRight) + 1.0f ||
           highX < static_cast<float>(instance->m_bboxLeft) ||
           lowY >= static_cast<float>(instance->m_bboxBottom) + 1.0f || highY < static_cast<float>(instance->m_bboxTop);
}

// A skeleton sprite is accepted without frames, since its shape does not come from frame masks. A
// null result means that the instance cannot collide.
CSprite* SpriteWithFrames(const CInstance* instance)
{
    CSprite* sprite = BoundingBox_CollisionSprite(instance);
    return sprite != nullptr && (sprite->frameCount > 0 || sprite->kind == SPRITE_SKELETON) ? sprite : nullptr;
}

// What a sprite's mask test needs to know about one instance: the frame, the box as left, top,
// right, bottom, and the rounded position.
struct MaskPlace {
    int32_t image;
    int32_t box[4];
    int32_t x, y;
};

// The caller rounds the position, because the shape tests use Nearest32 and the instance pair test
// uses BoundingBox_Round. The frame is cut down, not rounded: 2.7 means frame 2. The box must
// already be up to date.
MaskPlace PlaceOf(CInstance* instance, int32_t x, int32_t y)
{
    return {static_cast<int32_t>(instance->GetImageIndex()),
            {instance->m_bboxLeft, instance->m_bboxTop, instance->m_bboxRight, instance->m_bboxBottom},
            x,
            y};
}

}  // namespace

bool PointInEllipse(const int32_t rectangle[4], int32_t px, int32_t py)
{
    // Centre and radii are whole numbers, so an odd width loses its last half: {0, 0, 11, 6} has
    // centre x 5 and radius 5, and x = 11 lies outside.
    const int32_t cx = (rectangle[0] + rectangle[2]) / 2;
    const int32_t rx = (rectangle[2] - rectangle[0]) / 2;
    const int32_t cy = (rectangle[1] + rectangle[3]) / 2;
    const int32_t ry = (rectangle[3] - rectangle[1]) / 2;
    // The difference is made a double first, or the integer division would drop the fraction. In
    // {0, 0, 10, 6} the point (8, 5) gives 0.6 and about 0.67, whose squares add up to about 0.80,
    // so it is inside; the corner (0, 0) gives 2 and is outside.
    const double dx = static_cast<double>(px - cx) / rx;
    const double dy = static_cast<double>(py - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

bool CollisionTests_Point(CInstance* instance, float x, float y, bool precise)
{
    // The order matters: the box must be refreshed before it is compared. A point is passed as a
    // range whose two ends are equal.
    if (!Prologue(instance) || MissesBox(instance, x, y, x, y))
        return false;
    CSprite* sprite = SpriteWithFrames(instance);
    if (sprite == nullptr)
        return false;
    // The upright box around a turned sprite has empty corners, which this test rules out before a
    // hit is accepted.
    if (sprite->rotatedBox && !RotatedBox_Point(instance, x, y))
        return false;
    if (CSkeletonInstance* skeleton = SkeletonOf(instance)) {
        // A skeleton goes by the instance's precise flag, while the mask branch below goes by the
        // sprite's.
        if (!precise || (instance->m_instanceFlags & INSTANCE_PRECISE) == 0)
            return true;
        const SkeletonPose p = PoseOf(instance);
        return skeleton->CollisionPoint(p.frame, p.x, p.y, p.xScale, p.yScale, p.angle,
                                        static_cast<float>(Nearest32(x)), static_cast<float>(Nearest32(y)));
    }
    if (!precise || !sprite->precise)
        return true;
    MaskPlace at = PlaceOf(instance, Nearest32(instance->m_x), Nearest32(instance->m_y));
    return sprite->CollisionPoint(at.image, at.box, at.x, at.y, instance->m_imageXScale, instance->m_imageYScale,
                                  instance->m_imageAngle, Nearest32(x), Nearest32(y));
}

bool CollisionTests_Rectangle(CInstance* instance, float x1, float y1, float x2, float y2, bool precise)
{
    // The corners are sorted because the box rejection needs a low and a high end; the rotated-box
    // test gets them as they were passed.
    const float lowX = std::min(x1, x2), highX = std::max(x1, x2);
    const float lowY = std::min(y1, y2), highY = std::max(y1, y2);
    if (!Prologue(instance) || MissesBox(instance, lowX, lowY, highX, highY))
        return false;
    CSprite* sprite = SpriteWithFrames(instance);
    if (sprite == nullptr)
        return false;
    if (sprite->rotatedBox && !RotatedBox_Rectangle(instance, x1, y1, x2, y2))
        return false;
    // Without precise checking the box stages that were passed are the whole answer.
    if (!precise || (instance->m_instanceFlags & INSTANCE_PRECISE) == 0)
        return true;
    // Built from the sorted ends, so left never exceeds right, nor top bottom, in the skeleton and
    // mask tests.
    const int32_t rectangle[4] = {Nearest32(lowX), Nearest32(lowY), Nearest32(highX), Nearest32(highY)};
    if (CSkeletonInstance* skeleton = SkeletonOf(instance)) {
        const SkeletonPose p = PoseOf(instance);
        return skeleton->CollisionRectangle(p.frame, p.x, p.y, p.xScale, p.yScale, p.angle,
                                            static_cast<float>(rectangle[0]), static_cast<float>(rectangle[1]),
                                            static_cast<float>(rectangle[2]), static_cast<float>(rectangle[3]));
    }
    MaskPlace at = PlaceOf(instance, Nearest32(instance->m_x), Nearest32(instance->m_y));
    return sprite->CollisionRectangle(at.image, at.box, at.x, at.y, instance->m_imageXScale, instance->m_imageYScale,
                                      instance->m_imageAngle, rectangle);
}

bool CollisionTests_Line(CInstance* instance, float x1, float y1, float x2, float y2, bool precise)
{
    if (!Prologue(instance) ||
        MissesBox(instance, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)))
        return false;
    // Both coordinates swap together, so the line keeps its slope. With x1 no greater than x2, the
    // divisors below are at least 1, even for a vertical line.
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    // Clip the line to the box's columns; the second clip uses the values
    // after the first.
    const auto left = static_cast<float>(instance->m_bboxLeft);
    const float right1 = static_cast<float>(instance->m_bboxRight) + 1.0f;
    // For a line from (0, 0) to (9, 9) and a box starting at column 5, the slope is 10 / 10 and
    // the start moves to (5, 5).
    if (left > x1) {
        y1 += (y2 - y1 + 1.0f) / (x2 - x1 + 1.0f) * (left - x1);
        x1 = left;
    }
    // If the same box ends at column 6, right1 is 7; the slope is now 5 / 5 and the end moves from
    // (9, 9) to (7, 7).
    if (right1 < x2) {
        y2 += (y2 - y1 + 1.0f) / (x2 - x1 + 1.0f) * (right1 - x2);
        x2 = right1;
    }
    const auto top = static_cast<float>(instance->m_bboxTop);
    const float bottom1 = static_cast<float>(instance->m_bboxBottom) + 1.0f;
    // A slanted line can pass the first rejection and still run above or below the box. That shows
    // only once the ends are clipped to the box's columns, so this check must follow both clips.
    if ((y1 < top && y2 < top) || (y1 >= bottom1 && y2 >= bottom1))
        return false;
    CSprite* sprite = SpriteWithFrames(instance);
    if (sprite == nullptr)
        return false;
    // From here on the clipped ends are used, not the ones the caller passed.
    if (sprite->rotatedBox && !RotatedBox_Line(instance, x1, y1, x2, y2))
        return false;
    if (!precise || (instance->m_instanceFlags & INSTANCE_PRECISE) == 0)
        return true;
    if (CSkeletonInstance* skeleton = SkeletonOf(instance)) {
        const SkeletonPose p = PoseOf(instance);
        return skeleton->CollisionLine(p.frame, p.x, p.y, p.xScale, p.yScale, p.angle,
                                       static_cast<float>(Nearest32(x1)), static_cast<float>(Nearest32(y1)),
                                       static_cast<float>(Nearest32(x2)), static_cast<float>(Nearest32(y2)));
    }
    MaskPlace at = PlaceOf(instance, Nearest32(instance->m_x), Nearest32(instance->m_y));
    return sprite->CollisionLine(at.image, at.box, at.x, at.y, instance->m_imageXScale, instance->m_imageYScale,
                                 instance->m_imageAngle, Nearest32(x1), Nearest32(y1), Nearest32(x2), Nearest32(y2));
}

bool CollisionTests_Ellipse(CInstance* instance, float x1, float y1, float x2, float y2, bool precise)
{
    const float lowX = std::min(x1, x2), highX = std::max(x1, x2);
    const float lowY = std::min(y1, y2), highY = std::max(y1, y2);
    if (!Prologue(instance) || MissesBox(instance, lowX, lowY, highX, highY))
        return false;
    // A flat ellipse is its rectangle.
    if (Nearest32(x1) == Nearest32(x2) || Nearest32(y1) == Nearest32(y2))
        return CollisionTests_Rectangle(instance, x1, y1, x2, y2, precise);
    // The flat case has returned above, so both sides of this rectangle are at least 1 long.
    const int32_t ellipse[4] = {Nearest32(lowX), Nearest32(lowY), Nearest32(highX), Nearest32(highY)};
    const float cx = (x1 + x2) / 2.0f;
    const float cy = (y1 + y2) / 2.0f;
    const int32_t l = instance->m_bboxLeft, t = instance->m_bboxTop;
    const int32_t r = instance->m_bboxRight, b = instance->m_bboxBottom;
    // With the centre off the box in both axes only a corner of the box can
    // reach into the ellipse.
    if ((cx < static_cast<float>(l) || cx > static_cast<float>(r)) &&
        (cy < static_cast<float>(t) || cy > static_cast<float>(b))) {
        // For the ellipse {0, 0, 100, 100} and a box whose nearest corner is (90, 90), the sum is
        // 0.64 + 0.64 = 1.28, a miss although the rectangles overlap; a corner at (80, 80) gives
        // 0.72 and touches.
        if (!PointInEllipse(ellipse, l, t) && !PointInEllipse(ellipse, l, b) && !PointInEllipse(ellipse, r, t) &&
            !PointInEllipse(ellipse, r, b))
            return false;
    }
    CSprite* sprite = SpriteWithFrames(instance);
    if (sprite == nullptr)
        return false;
    if (sprite->rotatedBox && !RotatedBox_Ellipse(instance, x1, y1, x2, y2))
        return false;
    if (!precise || (instance->m_instanceFlags & INSTANCE_PRECISE) == 0)
        return true;
    if (CSkeletonInstance* skeleton = SkeletonOf(instance)) {
        const SkeletonPose p = PoseOf(instance);
        // The skeleton is handed the ellipse as its bounding rectangle of low and high ends.
        return skeleton->CollisionBox(p.frame, p.x, p.y, p.xScale, p.yScale, p.angle, ellipse);
    }
    MaskPlace at = PlaceOf(instance, Nearest32(instance->m_x), Nearest32(instance->m_y));
    return sprite->CollisionEllipse(at.image, at.box, at.x, at.y, instance->m_imageXScale, instance->m_imageYScale,
                                    instance->m_imageAngle, ellipse);
}

namespace {

// An instance with skeleton state (s) against another (o): the boxes, then,
// when precise masks are asked for, s's polygons against o's skeleton or
// o's sprite's mask.
bool SkeletonPair(CInstance* s, CSkeletonInstance* skeleton, CInstance* o, bool precise)
{
    // Called for the box update alone; Collision_Instance has already turned destroyed instances
    // away.
    Prologue(s);
    Prologue(o);
    // Both boxes include their last pixel: one ending at column 19 meets one starting at 19, but
    // not one starting at 20.
    if (!(o->m_bboxLeft < s->m_bboxRight + 1 && s->m_bboxLeft <= o->m_bboxRight && o->m_bboxTop < s->m_bboxBottom + 1 &&
          s->m_bboxTop <= o->m_bboxBottom))
        return false;
    // May be null without ending the test, because s is tested through its skeleton. Only o must
    // have a usable sprite.
    CSprite* own = SpriteWithFrames(s);
    CSprite* other = SpriteWithFrames(o);
    if (other == nullptr)
        return false;
    // One precise side is enough to go on to the polygons.
    if (!precise || !((own != nullptr && own->precise) || other->precise))
        return true;
    const SkeletonPose p = PoseOf(s);
    const SkeletonPose q = PoseOf(o);
    // Two skeletons are compared directly; otherwise o takes part with its sprite's mask, placed
    // by its box and pose.
    if (CSkeletonInstance* otherSkeleton = SkeletonOf(o))
        return skeleton->CollisionSkeleton(p.frame, p.x, p.y, p.xScale, p.yScale, p.angle, otherSkeleton, q.frame, q.x,
                                           q.y, q.xScale, q.yScale, q.angle);
    const int32_t box[4] = {o->m_bboxLeft, o->m_bboxTop, o->m_bboxRight, o->m_bboxBottom};
    return skeleton->CollisionSprite(p.frame, p.x, p.y, p.xScale, p.yScale, p.angle, other, box, q.frame, q.x, q.y,
                                     q.xScale, q.yScale, q.angle);
}

}  // namespace

bool Collision_Instance(CInstance* a, CInstance* b, bool precise)
{
    // Lives until the function returns, so the skeleton branches count towards this phase too.
    ProfilePhaseScope mark(PHASE_COLLISION_INSTANCE);
    if (a == b || (a->m_instanceFlags & INSTANCE_DESTROYED) != 0 || (b->m_instanceFlags & INSTANCE_DESTROYED) != 0)
        return false;
    // SkeletonPair wants the skeleton first, so b's case swaps the two. A yes or no answer does
    // not depend on the order.
    if (CSkeletonInstance* skeleton = SkeletonOf(a))
        return SkeletonPair(a, skeleton, b, precise);
    if (CSkeletonInstance* skeleton = SkeletonOf(b))
        return SkeletonPair(b, skeleton, a, precise);
    BoundingBox_Refresh(a);
    BoundingBox_Refresh(b);
    if (!(b->m_bboxLeft < a->m_bboxRight + 1 && a->m_bboxLeft <= b->m_bboxRight && b->m_bboxTop < a->m_bboxBottom + 1 &&
          a->m_bboxTop <= b->m_bboxBottom))
        return false;
    CSprite* sa = SpriteWithFrames(a);
    CSprite* sb = SpriteWithFrames(b);
    if (sa == nullptr || sb == nullptr)
        return false;
    // One precise sprite suffices, and the other then takes part with whatever mask it has.
    const bool masks = precise && (sa->precise || sb->precise);
    // Also run for upright sprites when masks will follow, so that pairs whose boxes do not meet
    // never reach the costlier mask comparison.
    if ((sa->rotatedBox || sb->rotatedBox || masks) && !RotatedBox_Instances(a, b))
        return false;
    if (!masks)
        return true;
    MaskPlace pa = PlaceOf(a, BoundingBox_Round(a->m_x), BoundingBox_Round(a->m_y));
    MaskPlace pb = PlaceOf(b, BoundingBox_Round(b->m_x), BoundingBox_Round(b->m_y));
    return sa->PreciseCollision(pa.image, pa.box, pa.x, pa.y, a->m_imageXScale, a->m_imageYScale, a->m_imageAngle, sb,
                                pb.image, pb.box, pb.x, pb.y, b->m_imageXScale, b->m_imageYScale, b->m_imageAngle);
}
