// Transform constraints: a step of the world transform that moves bones by
// a target bone's transform, in world or local space, absolutely or
// relative to their own.
#include "skeleton/SkTransformConstraint.h"

#include <cmath>

#include "skeleton/SkAngle.h"
#include "skeleton/SkBone.h"
#include "skeleton/SkSkeletonData.h"

namespace {

// Turns the matrix [a b; c d] by r radians.
void Rotate(SkBone* bone, float r)
{
    float cs = std::cos(r), sn = std::sin(r);
    // All four values are copied first because each result needs old ones. The axes (a, c) and (b,
    // d) turn together, so their lengths and the angle between them stay the same.
    float a = bone->a, b = bone->b, c = bone->c, d = bone->d;
    bone->a = cs * a - sn * c;
    bone->b = cs * b - sn * d;
    bone->c = sn * a + cs * c;
    bone->d = sn * b + cs * d;
}

// Moves each bone's world matrix from its own values towards the target's, so a mix of 1 with no
// offsets matches the target. The steps build on each other: scale and shear read the axes that
// rotation has already turned.
void AbsoluteWorld(SkTransformConstraint* t)
{
    const SkTransformConstraintData* data = t->data;
    const SkBone* target = t->target;
    float ta = target->a, tb = target->b, tc = target->c, td = target->d;
    // A reflected target turns the other way.
    float degRadReflect = ta * td - tb * tc > 0 ? kSkDegRad : -kSkDegRad;
    float offsetRotation = data->offsetRotation * degRadReflect, offsetShearY = data->offsetShearY * degRadReflect;
    for (SkBone* bone : t->bones) {
        bool modified = false;
        if (t->rotateMix != 0) {
            // The angle of the x axis (a, c) serves as the rotation. With the target at 90
            // degrees, the bone at 30 and no offset, r is 60 degrees, and a mix of 0.5 turns the
            // bone to 60.
            float r = SkAngle_WrapRadians(std::atan2(tc, ta) - std::atan2(bone->c, bone->a) + offsetRotation);
            Rotate(bone, r * t->rotateMix);
            modified = true;
        }
        if (t->translateMix != 0) {
            float x, y;
            SkBone_LocalToWorld(target, data->offsetX, data->offsetY, &x, &y);
            bone->worldX += (x - bone->worldX) * t->translateMix;
            bone->worldY += (y - bone->worldY) * t->translateMix;
            modified = true;
        }
        if (t->scaleMix > 0) {
            float s = std::sqrt(bone->a * bone->a + bone->c * bone->c);
            // s goes from the axis length to the factor that scales it: length 2, target 4 and mix
            // 0.5 give (2 + 1) / 2 = 1.5, so the axis becomes 3 long. The test avoids dividing by
            // a length near zero.
            if (s > 0.00001f)
                s = (s + (std::sqrt(ta * ta + tc * tc) - s + data->offsetScaleX) * t->scaleMix) / s;
            bone->a *= s;
            bone->c *= s;
            s = std::sqrt(bone->b * bone->b + bone->d * bone->d);
            if (s > 0.00001f)
                s = (s + (std::sqrt(tb * tb + td * td) - s + data->offsetScaleY) * t->scaleMix) / s;
            bone->b *= s;
            bone->d *= s;
            modified = true;
        }
        if (t->shearMix > 0) {
            float b = bone->b, d = bone->d, by = std::atan2(d, b);
            // Shear is the angle between the two axes. If the target's are 90 degrees apart and
            // the bone's 60, r is 30, and a mix of 0.5 turns the y axis by 15. The x axis stays
            // put and the y axis keeps its length.
            float r =
                SkAngle_WrapRadians(std::atan2(td, tb) - std::atan2(tc, ta) - (by - std::atan2(bone->c, bone->a)));
            r = by + (r + offsetShearY) * t->shearMix;
            float s = std::sqrt(b * b + d * d);
            bone->b = std::cos(r) * s;
            bone->d = std::sin(r) * s;
            modified = true;
        }
        // The matrix was edited directly, so the applied local values no longer match it. The
        // local variants call SkBone_EnsureApplied before they read those values.
        if (modified)
            bone->appliedValid = false;
    }
}

// Adds the target's transform on top of the bone's own instead of closing the gap between them, so
// a target with no rotation, unit scale and square axes changes nothing but position.
void RelativeWorld(SkTransformConstraint* t)
{
    const SkTransformConstraintData* data = t->data;
    const SkBone* target = t->target;
    float ta = target->a, tb = target->b, tc = target->c, td = target->d;
    float degRadReflect = ta * td - tb * tc > 0 ? kSkDegRad : -kSkDegRad;
    float offsetRotation = data->offsetRotation * degRadReflect, offsetShearY = data->offsetShearY * degRadReflect;
    for (SkBone* bone : t->bones) {
        bool modified = false;
        if (t->rotateMix != 0) {
            Rotate(bone, SkAngle_WrapRadians(std::atan2(tc, ta) + offsetRotation) * t->rotateMix);
            modified = true;
        }
        if (t->translateMix != 0) {
            float x, y;
            SkBone_LocalToWorld(target, data->offsetX, data->offsetY, &x, &y);
            bone->worldX += x * t->translateMix;
            bone->worldY += y * t->translateMix;
            modified = true;
        }
        if (t->scaleMix > 0) {
            // Only the target's departure from length 1 counts: length 1.5 at mix 0.5 with no
            // offset gives a factor of 1.25.
            float s = (std::sqrt(ta * ta + tc * tc) - 1 + data->offsetScaleX) * t->scaleMix + 1;
            bone->a *= s;
            bone->c *= s;
            s = (std::sqrt(tb * tb + td * td) - 1 + data->offsetScaleY) * t->scaleMix + 1;
            bone->b *= s;
            bone->d *= s;
            modified = true;
        }
        if (t->shearMix > 0) {
            float r = SkAngle_WrapRadians(std::atan2(td, tb) - std::atan2(tc, ta));
            float b = bone->b, d = bone->d;
            // Axes a quarter turn apart mean no shear, so that angle is taken off first: a target
            // at 100 degrees adds 10, times the mix.
            r = std::atan2(d, b) + (r - kSkPi / 2 + offsetShearY) * t->shearMix;
            float s = std::sqrt(b * b + d * d);
            bone->b = std::cos(r) * s;
            bone->d = std::sin(r) * s;
            modified = true;
        }
        if (modified)
            bone->appliedValid = false;
    }
}

void AbsoluteLocal(SkTransformConstraint* t)
{
    const SkTransformConstraintData* data = t->data;
    SkBone* target = t->target;
    // The target's applied values are brought up to date once, before the loop reads them for each
    // bone.
    SkBone_EnsureApplied(target);
    for (SkBone* bone : t->bones) {
        SkBone_EnsureApplied(bone);
        float rotation = bone->arotation;
        // The turn is taken before the mix: from 350 towards 10 it is 20 degrees, so a mix of 0.5
        // gives 360 and not 180.
        if (t->rotateMix != 0)
            rotation += SkAngle_TurnDegrees(target->arotation - rotation + data->offsetRotation) * t->rotateMix;
        float x = bone->ax, y = bone->ay;
        if (t->translateMix != 0) {
            x += (target->ax - x + data->offsetX) * t->translateMix;
            y += (target->ay - y + data->offsetY) * t->translateMix;
        }
        float scaleX = bone->ascaleX, scaleY = bone->ascaleY;
        if (t->scaleMix != 0) {
            scaleX += (target->ascaleX - scaleX + data->offsetScaleX) * t->scaleMix;
            scaleY += (target->ascaleY - scaleY + data->offsetScaleY) * t->scaleMix;
        }
        float shearY = bone->ashearY;
        if (t->shearMix != 0)
            shearY += SkAngle_TurnDegrees(target->ashearY - shearY + data->offsetShearY) * t->shearMix;
        // The world matrix is rebuilt from the mixed local values rather than edited. The x shear
        // passes through unchanged, as the constraint mixes only the y shear.
        SkBone_UpdateWorldTransformWith(bone, x, y, rotation, scaleX, scaleY, bone->ashearX, shearY);
    }
}

void RelativeLocal(SkTransformConstraint* t)
{
    const SkTransformConstraintData* data = t->data;
    SkBone* target = t->target;
    SkBone_EnsureApplied(target);
    for (SkBone* bone : t->bones) {
        SkBone_EnsureApplied(bone);
        float rotation = bone->arotation;
        if (t->rotateMix != 0)
            rotation += (target->arotation + data->offsetRotation) * t->rotateMix;
        float x = bone->ax, y = bone->ay;
        if (t->translateMix != 0) {
            x += (target->ax + data->offsetX) * t->translateMix;
            y += (target->ay + data->offsetY) * t->translateMix;
        }
        float scaleX = bone->ascaleX, scaleY = bone->ascaleY;
        if (t->scaleMix > 0) {
            // A target scale of 3 at mix 0.5 with no offset gives a factor of 2, and a target
            // scale of 1 leaves the bone as it is.
            scaleX *= (target->ascaleX - 1 + data->offsetScaleX) * t->scaleMix + 1;
            scaleY *= (target->ascaleY - 1 + data->offsetScaleY) * t->scaleMix + 1;
        }
        float shearY = bone->ashearY;
        if (t->shearMix > 0)
            shearY += (target->ashearY + data->offsetShearY) * t->shearMix;
        SkBone_UpdateWorldTransformWith(bone, x, y, rotation, scaleX, scaleY, bone->ashearX, shearY);
    }
}

}  // namespace

void SkTransformConstraint_Apply(SkTransformConstraint* constraint)
{
    // The target is read as it stands, so its own transform has to be computed before this step.
    if (constraint->data->local) {
        if (constraint->data->relative)
            RelativeLocal(constraint);
        else
            AbsoluteLocal(constraint);
    } else {
        if (constraint->data->relative)
            RelativeWorld(constraint);
        else
            AbsoluteWorld(constraint);
    }
}
