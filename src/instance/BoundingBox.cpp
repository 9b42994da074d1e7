// The instance's bounding box and point test (see BoundingBox.h).
#include "instance/BoundingBox.h"

#include <algorithm>
#include <cmath>

#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "vm/Instance.h"
#include "vm/ValueConvert.h"

namespace {

constexpr double kPi = 3.1415927;

CSprite* CollisionSprite(const CInstance* instance)
{
    CSprite* mask = Sprite_Get(instance->m_maskIndex);
    return mask != nullptr ? mask : Sprite_Get(instance->m_spriteIndex);
}

// The current rounding mode: nearest, halves to even.
int32_t R(double value)
{
    return Trunc32(std::nearbyint(value));
}

}  // namespace

void Compute_BoundingBox(CInstance* instance)
{
    instance->m_instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    const CSprite* sprite = CollisionSprite(instance);
    if (sprite == nullptr) {
        instance->m_instanceFlags &= ~INSTANCE_PRECISE;
        instance->m_bboxLeft = instance->m_bboxRight = Trunc32(instance->m_x);
        instance->m_bboxTop = instance->m_bboxBottom = Trunc32(instance->m_y);
        return;
    }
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
        left = R((l - sprite->xOrigin) * xscale + x);
        right = R((r - l + 1) * xscale + left);
        if (right < left)
            std::swap(left, right);
        top = R((t - sprite->yOrigin) * yscale + y);
        bottom = R((b - t + 1) * yscale + top);
        if (bottom < top)
            std::swap(top, bottom);
        right -= 1;
        bottom -= 1;
    } else {
        const double L = (std::min(l, r) - sprite->xOrigin) * xscale;
        const double Rr = (std::max(l, r) - sprite->xOrigin + 1) * xscale;
        const double T = (std::min(t, b) - sprite->yOrigin) * yscale;
        const double B = (std::max(t, b) - sprite->yOrigin + 1) * yscale;
        const double a = instance->m_imageAngle * kPi / 180.0;
        const double c = std::cos(a);
        const double s = std::sin(a);
        left = R(x + std::min(c * L, c * Rr) + std::min(s * T, s * B));
        right = R(x + std::max(c * L, c * Rr) + std::max(s * T, s * B)) - 1;
        top = R(y + std::min(c * T, c * B) - std::max(s * L, s * Rr));
        bottom = R(y + std::max(c * T, c * B) - std::min(s * L, s * Rr)) - 1;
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

void BoundingBox_Refresh(CInstance* instance)
{
    if ((instance->m_instanceFlags & INSTANCE_BBOX_DIRTY) != 0)
        Compute_BoundingBox(instance);
}

bool Instance_CollisionPoint(CInstance* instance, float x, float y, bool precise)
{
    BoundingBox_Refresh(instance);
    if (x >= static_cast<float>(instance->m_bboxRight) + 1.0f || x < static_cast<float>(instance->m_bboxLeft) ||
        y >= static_cast<float>(instance->m_bboxBottom) + 1.0f || y < static_cast<float>(instance->m_bboxTop) ||
        (instance->m_instanceFlags & INSTANCE_DESTROYED) != 0)
        return false;
    CSprite* sprite = CollisionSprite(instance);
    if (sprite == nullptr || sprite->frameCount <= 0)
        return false;
    if (!precise || !sprite->precise)
        return true;
    const int32_t box[4] = {instance->m_bboxLeft, instance->m_bboxTop, instance->m_bboxRight, instance->m_bboxBottom};
    return sprite->CollisionPoint(static_cast<int32_t>(instance->GetImageIndex()), box, R(instance->m_x),
                                  R(instance->m_y), instance->m_imageXScale, instance->m_imageYScale,
                                  instance->m_imageAngle, R(x), R(y));
}
