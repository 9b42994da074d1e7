// The instance's bounding box (see BoundingBox.h).
#include "instance/BoundingBox.h"

#include <algorithm>
#include <cmath>

#include "data/Options.h"
#include "data/SkeletonInstance.h"
#include "data/Sprite.h"
#include "data/SpriteDraw.h"
#include "data/SpriteTable.h"
#include "instance/CollisionTree.h"
#include "instance/Instance.h"
#include "vm/Pi.h"
#include "vm/ValueConvert.h"
#include "vm/Profiler.h"

// A mask index of 0 or more decides alone: the instance's own sprite is not consulted, whatever
// the lookup gives.
CSprite* BoundingBox_CollisionSprite(const CInstance* instance)
{
    if (instance->m_maskIndex >= 0)
        return Sprite_Get(instance->m_maskIndex);
    return Sprite_Get(instance->m_spriteIndex);
}

// To nearest, 2.5 gives 2, 3.5 gives 4 and 2.7 gives 3; truncated, 2.7 gives 2 and -2.7 gives -2.
int32_t BoundingBox_Round(double value)
{
    if (RunnerOptions.UseCollisionTree && !RunnerOptions.CollisionCompatibility)
        return Trunc32(value);
    return Trunc32(std::nearbyint(value));
}

bool BoundingBox_FromSkeleton(CInstance* instance)
{
    // A mask overrides the skeleton, so the box then comes from the mask sprite.
    if (instance->m_maskIndex >= 0)
        return false;
    CSkeletonInstance* skeleton = instance->GetSkeletonInstance();
    if (skeleton == nullptr)
        return false;
    int32_t box[4];
    CInstance* drawn = DrawnInstance;
    DrawnInstance = instance;
    const bool found =
        skeleton->GetBoundingBox(box, instance->GetImageIndex(), instance->m_x, instance->m_y, instance->m_imageXScale,
                                 instance->m_imageYScale, instance->m_imageAngle);
    // Restored before the result is looked at, so a skeleton without a box also leaves the drawn
    // instance as it was.
    DrawnInstance = drawn;
    if (!found)
        return false;
    instance->m_bboxLeft = box[0];
    instance->m_bboxTop = box[1];
    instance->m_bboxRight = box[2];
    instance->m_bboxBottom = box[3];
    instance->m_instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    instance->m_instanceFlags |= INSTANCE_PRECISE;
    return true;
}

void Compute_BoundingBox(CInstance* instance, bool updateTree)
{
    ProfilePhaseScope mark(PHASE_COMPUTE_BOUNDING_BOX);
    // Taken before anything below overwrites the box; the collision tree needs the old edges to
    // find the entry.
    const int32_t previous[4] = {instance->m_bboxLeft, instance->m_bboxTop, instance->m_bboxRight,
                                 instance->m_bboxBottom};
    if (BoundingBox_FromSkeleton(instance)) {
        if (updateTree)
            CollisionTree_UpdateInstance(instance, previous);
        return;
    }
    instance->m_instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    const CSprite* sprite = BoundingBox_CollisionSprite(instance);
    if (sprite == nullptr) {
        instance->m_instanceFlags &= ~INSTANCE_PRECISE;
        // Edges are inclusive, so equal edges still cover one pixel.
        instance->m_bboxLeft = instance->m_bboxRight = Trunc32(instance->m_x);
        instance->m_bboxTop = instance->m_bboxBottom = Trunc32(instance->m_y);
    } else {
        const double x = instance->m_x;
        const double y = instance->m_y;
        const double xscale = instance->m_imageXScale;
        const double yscale = instance->m_imageYScale;
        const double l = sprite->bboxLeft;
        const double t = sprite->bboxTop;
        const double r = sprite->bboxRight;
        const double b = sprite->bboxBottom;
        int32_t left, right, top, bottom;
        if (instance->m_imageAngle == 0.0f) {
            left = BoundingBox_Round((l - sprite->xOrigin) * xscale + x);
            // Measured from the rounded left, so at scale 1 the width does not vary with the
            // fraction of x. For columns 0 to 31, origin 16 and x 100, left is 84 and right 116,
            // made the inclusive 115 below. At scale -1 the two come out as 116 and 84, and the
            // swap gives the same box.
            right = BoundingBox_Round((r - l + 1) * xscale + left);
            if (right < left)
                std::swap(left, right);
            top = BoundingBox_Round((t - sprite->yOrigin) * yscale + y);
            bottom = BoundingBox_Round((b - t + 1) * yscale + top);
            if (bottom < top)
                std::swap(top, bottom);
            right -= 1;
            bottom -= 1;
        } else {
            const double L = (std::min(l, r) - sprite->xOrigin) * xscale;
            // The added 1 takes the far edge to the outer side of its last pixel; the final
            // subtraction makes it inclusive again.
            const double Rr = (std::max(l, r) - sprite->xOrigin + 1) * xscale;
            const double T = (std::min(t, b) - sprite->yOrigin) * yscale;
            const double B = (std::max(t, b) - sprite->yOrigin + 1) * yscale;
            const double a = instance->m_imageAngle * PI_DECIMAL / 180.0;
            const double c = std::cos(a);
            const double s = std::sin(a);
            // A corner (X, Y) turns to (c*X + s*Y, c*Y - s*X), with y pointing down. X and Y vary
            // independently, so adding the extremes of each term gives the outer box without
            // visiting four corners. A 32 x 8 box with its origin at the top left, at (100, 100)
            // and 90 degrees, covers 100 to 107 across and 68 to 99 down.
            left = BoundingBox_Round(x + std::min(c * L, c * Rr) + std::min(s * T, s * B));
            right = BoundingBox_Round(x + std::max(c * L, c * Rr) + std::max(s * T, s * B)) - 1;
            top = BoundingBox_Round(y + std::min(c * T, c * B) - std::max(s * L, s * Rr));
            bottom = BoundingBox_Round(y + std::max(c * T, c * B) - std::min(s * L, s * Rr)) - 1;
        }
        instance->m_bboxLeft = left;
        instance->m_bboxRight = right;
        instance->m_bboxTop = top;
        instance->m_bboxBottom = bottom;
        if (sprite->precise)
            instance->m_instanceFlags |= INSTANCE_PRECISE;
        else
            instance->m_instanceFlags &= ~INSTANCE_PRECISE;
    }
    // Runs after the new edges are stored, since only the old ones are passed along.
    if (updateTree)
        CollisionTree_UpdateInstance(instance, previous);
}

// The first call after a change recomputes and clears the flag; further calls cost only this test.
void BoundingBox_Refresh(CInstance* instance)
{
    if ((instance->m_instanceFlags & INSTANCE_BBOX_DIRTY) != 0)
        Compute_BoundingBox(instance, false);
}
