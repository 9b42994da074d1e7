// IK constraints: a step of the world transform that turns one bone, or
// bends a parent and its child, so that the chain's tip reaches a target
// bone.
#include "skeleton/SkIkConstraint.h"

#include <cmath>

#include "skeleton/SkAngle.h"
#include "skeleton/SkBone.h"
#include "skeleton/SkSkeleton.h"
#include "skeleton/SkSkeletonData.h"

namespace {

// One bone turned (and with compress or stretch, scaled along its length)
// to point at the target.
void ApplyOne(SkBone* bone, float targetX, float targetY, bool compress, bool stretch, bool uniform, float alpha)
{
    // The applied local values read below must be current first, since the whole solve works from
    // them and writes them back through the final update.
    SkBone_EnsureApplied(bone);
    float pa, pb, pc, pd, px, py;
    SkBone_ParentWorld(bone, &pa, &pb, &pc, &pd, &px, &py);
    const SkSkeleton* skeleton = bone->skeleton;
    SkTransformMode mode = bone->parent ? bone->data->transformMode : SkTransformMode::Normal;
    // Starting from minus the bone's own shear and rotation turns the target angle added later
    // into a difference. A bone at 30 whose target lies at 90 gets 60.
    float rotationIK = -bone->ashearX - bone->arotation, tx, ty;
    // Nothing but the parent's translation reaches the bone here, so the plain world offset
    // already is the direction to turn to.
    if (mode == SkTransformMode::OnlyTranslation) {
        tx = targetX - bone->worldX;
        ty = targetY - bone->worldY;
    } else {
        if (mode == SkTransformMode::NoRotationOrReflection) {
            // The parent's rotation is not inherited: measure in a frame
            // that keeps only its scale.
            float sy = SkBone_IsYDown() ? -skeleton->scaleY : skeleton->scaleY;
            // The ratio of the y axis's height to the x axis's length. Axes at right angles with
            // lengths 2 and 3 give 6 / 4 = 1.5, and 2 * 1.5 restores the 3. The absolute value
            // drops any mirroring.
            float s = std::fabs(pa * pd - pb * pc) / (pa * pa + pc * pc);
            float sa = pa / skeleton->scaleX, sc = pc / sy;
            pb = -sc * s * skeleton->scaleX;
            pd = sa * s * sy;
            // The bone's local rotation does not include the parent's, so the parent's angle is
            // added back to the one measured in its frame.
            rotationIK += std::atan2(sc, sa) * kSkRadDeg;
        }
        // The determinant for undoing the parent's matrix, taken after pb and pd may have been
        // replaced above.
        float x = targetX - px, y = targetY - py, det = pa * pd - pb * pc;
        if (det == 0 || !std::isfinite(det) || !std::isfinite(rotationIK))
            return;  // a collapsed parent gives no direction
        // The target in the parent's units, measured from the bone's joint. With an unrotated
        // parent of scale 2, a target 10 units to the right becomes 5 before ax is taken off.
        tx = (x * pd - y * pb) / det - bone->ax;
        ty = (y * pa - x * pc) / det - bone->ay;
    }
    rotationIK += std::atan2(ty, tx) * kSkRadDeg;
    // A negative x scale makes the bone point backwards along its own axis, so half a turn is
    // added to bring its tip round to the target.
    if (bone->ascaleX < 0)
        rotationIK += 180;
    // Wrapping has to come before the mix. Extra full turns do no harm at full mix, but at alpha
    // 0.5 a leftover 350 would turn the bone by 175.
    rotationIK = SkAngle_WrapDegrees(rotationIK);
    float sx = bone->ascaleX, sy = bone->ascaleY;
    if (compress || stretch) {
        // Without the parent's scale, the bone's length is compared with a distance in world
        // units, so the offset is taken again. The angle is already fixed by now.
        if (mode == SkTransformMode::NoScale || mode == SkTransformMode::NoScaleOrReflection) {
            tx = targetX - bone->worldX;
            ty = targetY - bone->worldY;
        }
        float length = bone->data->length * sx, distance = std::sqrt(tx * tx + ty * ty);
        // The length check avoids dividing by almost nothing, and also leaves a bone with a
        // negative x scale unscaled, as its length comes out negative here.
        if (((compress && distance < length) || (stretch && distance > length)) && length > 0.0001f) {
            // The mix blends between no change and an exact fit: length 100, distance 150 and
            // alpha 0.5 give 1.25.
            float s = (distance / length - 1) * alpha + 1;
            sx *= s;
            if (uniform)
                sy *= s;
        }
    }
    SkBone_UpdateWorldTransformWith(bone, bone->ax, bone->ay, bone->arotation + rotationIK * alpha, sx, sy,
                                    bone->ashearX, bone->ashearY);
}

// A parent and its child bent so that the child's tip reaches the target;
// bendDirection picks which of the two bends.
void ApplyTwo(SkBone* parent, SkBone* child, float targetX, float targetY, int bendDirection, bool stretch,
              float softness, float alpha)
{
    if (alpha == 0) {
        SkBone_UpdateWorldTransform(child);
        return;
    }
    SkBone_EnsureApplied(parent);
    SkBone_EnsureApplied(child);
    float px = parent->ax, py = parent->ay, psx = parent->ascaleX, sx = psx, psy = parent->ascaleY,
          csx = child->ascaleX;
    int os1, os2, s2;
    // The solve works with positive scales. Signs are set aside as half turns in os1 and os2, and
    // s2 becomes -1 when exactly one of the parent's scales is negative. The parent's signed x
    // scale lives on in sx.
    if (psx < 0) {
        psx = -psx, os1 = 180, s2 = -1;
    } else {
        os1 = 0, s2 = 1;
    }
    if (psy < 0)
        psy = -psy, s2 = -s2;
    if (csx < 0)
        csx = -csx, os2 = 180;
    else
        os2 = 0;
    float cx = child->ax, cy, cwx, cwy, a = parent->a, b = parent->b, c = parent->c, d = parent->d;
    // With unequal parent scales the child is placed on the parent's axis.
    bool uniformScale = std::fabs(psx - psy) <= 0.0001f;
    if (!uniformScale) {
        cy = 0;
        cwx = a * cx + parent->worldX;
        cwy = c * cx + parent->worldY;
    } else {
        cy = child->ay;
        cwx = a * cx + b * cy + parent->worldX;
        cwy = c * cx + d * cy + parent->worldY;
    }
    float ppx, ppy;
    // From here a to d hold the matrix of the parent's own parent, no longer the parent's, so the
    // child's joint must have been computed above.
    SkBone_ParentWorld(parent, &a, &b, &c, &d, &ppx, &ppy);
    if (a * d - b * c == 0) {
        // A collapsed grandparent gives no plane to bend in.
        SkBone_UpdateWorldTransform(child);
        return;
    }
    float id = 1 / (a * d - b * c), x = cwx - ppx, y = cwy - ppy;
    // The vector from the parent's joint to the child's, in the space where the parent's rotation
    // is set. Its length l1 thus already contains the parent's scale, while l2 contains only the
    // child's own.
    float dx = (x * d - y * b) * id - px, dy = (y * a - x * c) * id - py;
    float l1 = std::sqrt(dx * dx + dy * dy), l2 = child->data->length * csx, a1, a2;
    // With both joints in one place there is no triangle to solve, so the parent alone is aimed
    // and the child is set to rotation 0.
    if (l1 < 0.0001f) {
        ApplyOne(parent, targetX, targetY, false, stretch, false, alpha);
        SkBone_UpdateWorldTransformWith(child, cx, cy, 0, child->ascaleX, child->ascaleY, child->ashearX,
                                        child->ashearY);
        return;
    }
    x = targetX - ppx;
    y = targetY - ppy;
    float tx = (x * d - y * b) * id - px, ty = (y * a - x * c) * id - py;
    float dd = tx * tx + ty * ty;
    if (softness != 0) {
        // Near full reach the target is pulled in along a smooth curve so
        // the chain does not snap straight.
        softness *= psx * (csx + 1) / 2;
        // sd is how far the target lies past the start of the soft zone. With reach 100, softness
        // 10 and distance 100 it is 10, and the pull below is 2.5. From distance 110 on, the
        // pulled target stays at 100.
        float td = std::sqrt(dd), sd = td - l1 - l2 * psx + softness;
        if (sd > 0 && softness > 0 && td > 0) {
            float p = std::fmin(1.0f, sd / (softness * 2)) - 1;
            p = (sd - softness * (1 - p * p)) / td;
            tx -= p * tx;
            ty -= p * ty;
            dd = tx * tx + ty * ty;
        }
    }
    if (uniformScale) {
        l2 *= psx;
        // The law of cosines for the child's angle from the parent's line, where 1 is straight.
        // Lengths of 100 and a squared distance of 20000 give 0, a right angle.
        float cosine = (dd - l1 * l1 - l2 * l2) / (2 * l1 * l2);
        if (cosine < -1) {
            cosine = -1;
        } else if (cosine > 1) {
            cosine = 1;
            // The target is out of reach: the parent's x scale alone takes up the gap. Reach 200
            // and distance 250 at full mix multiply it by 1.25.
            if (stretch)
                sx *= (std::sqrt(dd) / (l1 + l2) - 1) * alpha + 1;
        }
        a2 = std::acos(cosine) * float(bendDirection);
        // (a, b) is the tip with the first bone laid along the x axis, and a1 is the angle from
        // that tip to the target.
        a = l1 + l2 * cosine;
        b = l2 * std::sin(a2);
        a1 = std::atan2(ty * a - tx * b, tx * a + ty * b);
    } else {
        // The child's reach is an ellipse: solve for the point on it at the
        // target's distance, else take the nearest or farthest reach.
        a = psx * l2;
        b = psy * l2;
        float aa = a * a, bb = b * b, ta = std::atan2(ty, tx);
        c = bb * l1 * l1 + aa * dd - aa * bb;
        float c1 = -2 * bb * l1, c2 = bb - aa;
        // The discriminant of c2 * r * r + c1 * r + c = 0, where r is the tip's coordinate along
        // the parent. It comes from equating the ellipse with the circle of the target's distance;
        // when negative, they do not meet.
        d = c1 * c1 - 4 * c2 * c;
        bool solved = false;
        if (d >= 0) {
            float q = std::sqrt(d);
            // Giving q the sign of c1 keeps the sum below from cancelling, which would lose
            // precision in both roots.
            if (c1 < 0)
                q = -q;
            q = -(c1 + q) / 2;
            float r0 = q / c2, r1 = c / q;
            float r = std::fabs(r0) < std::fabs(r1) ? r0 : r1;
            // Only then does a real y exist for this r at the target's distance.
            if (r * r <= dd) {
                y = std::sqrt(dd - r * r) * float(bendDirection);
                a1 = ta - std::atan2(y, r);
                a2 = std::atan2(y / psy, (r - l1) / psx);
                solved = true;
            }
        }
        if (!solved) {
            float minAngle = kSkPi, minX = l1 - a, minDist = minX * minX, minY = 0;
            float maxAngle = 0, maxX = l1 + a, maxDist = maxX * maxX, maxY = 0;
            // Besides the folded and the straight pose, the distance may have an extreme in
            // between, at the angle whose cosine is this. Outside -1 to 1 there is none.
            c = -a * l1 / (aa - bb);
            if (c >= -1 && c <= 1) {
                c = std::acos(c);
                x = a * std::cos(c) + l1;
                y = b * std::sin(c);
                d = x * x + y * y;
                if (d < minDist)
                    minAngle = c, minDist = d, minX = x, minY = y;
                if (d > maxDist)
                    maxAngle = c, maxDist = d, maxX = x, maxY = y;
            }
            // No exact solution exists, so the pose nearer to the target's squared distance is
            // taken, the shortest or the longest reach.
            if (dd <= (minDist + maxDist) / 2) {
                a1 = ta - std::atan2(minY * float(bendDirection), minX);
                a2 = minAngle * float(bendDirection);
            } else {
                a1 = ta - std::atan2(maxY * float(bendDirection), maxX);
                a2 = maxAngle * float(bendDirection);
            }
        }
    }
    if (!std::isfinite(a1) || !std::isfinite(a2)) {
        // Degenerate lengths or scales: point the parent at the target.
        a1 = std::atan2(ty, tx);
        a2 = 0;
    }
    // The solve ran along the line between the joints, which is off the parent's x axis when cy is
    // not 0. This angle is taken from the parent and given back to the child.
    float os = std::atan2(cy, cx) * float(s2);
    float rotation = parent->arotation;
    a1 = SkAngle_WrapDegrees((a1 - os) * kSkRadDeg + float(os1) - rotation);
    // The parent goes first, because the child's world transform builds on it. Its shear is
    // written as 0, whatever the mix.
    SkBone_UpdateWorldTransformWith(parent, px, py, rotation + a1 * alpha, sx, parent->ascaleY, 0, 0);
    rotation = child->arotation;
    a2 = SkAngle_WrapDegrees(((a2 + os) * kSkRadDeg - child->ashearX) * float(s2) + float(os2) - rotation);
    SkBone_UpdateWorldTransformWith(child, cx, cy, rotation + a2 * alpha, child->ascaleX, child->ascaleY,
                                    child->ashearX, child->ashearY);
}

}  // namespace

// The target's world position is read as it stands, so the target must be up to date before this
// call. A mix of 0 leaves the bones untouched. Any bone count other than 1 takes the two-bone
// path, so the list must hold the parent and then the child.
void SkIkConstraint_Apply(SkIkConstraint* constraint)
{
    if (constraint->mix == 0)
        return;
    const SkBone* target = constraint->target;
    const std::vector<SkBone*>& bones = constraint->bones;
    if (bones.size() == 1)
        ApplyOne(bones[0], target->worldX, target->worldY, constraint->compress, constraint->stretch,
                 constraint->data->uniform, constraint->mix);
    else
        ApplyTwo(bones[0], bones[1], target->worldX, target->worldY, constraint->bendDirection, constraint->stretch,
                 constraint->softness, constraint->mix);
}
