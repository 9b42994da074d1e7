// Bones' world matrices from their local transforms and their parents', per
// transform mode, and the local values back from a world matrix.
#include "skeleton/SkBone.h"

#include <cmath>

#include "skeleton/SkAngle.h"
#include "skeleton/SkSkeleton.h"
#include "skeleton/SkSkeletonData.h"

namespace {

bool g_yDown = false;

// The bone's local matrix from rotation, scale and shear.
void LocalMatrix(const SkBone* bone, float* la, float* lb, float* lc, float* ld)
{
    float rx = (bone->arotation + bone->ashearX) * kSkDegRad;
    float ry = (bone->arotation + 90 + bone->ashearY) * kSkDegRad;
    *la = std::cos(rx) * bone->ascaleX;
    *lb = std::cos(ry) * bone->ascaleY;
    *lc = std::sin(rx) * bone->ascaleX;
    *ld = std::sin(ry) * bone->ascaleY;
}

}  // namespace

void SkBone_SetYDown(bool yDown)
{
    g_yDown = yDown;
}
bool SkBone_IsYDown()
{
    return g_yDown;
}

void SkBone_SetToSetupPose(SkBone* bone)
{
    const SkBoneData* d = bone->data;
    bone->x = d->x;
    bone->y = d->y;
    bone->rotation = d->rotation;
    bone->scaleX = d->scaleX;
    bone->scaleY = d->scaleY;
    bone->shearX = d->shearX;
    bone->shearY = d->shearY;
}

void SkBone_ParentWorld(const SkBone* bone, float* pa, float* pb, float* pc, float* pd, float* px, float* py)
{
    if (const SkBone* p = bone->parent) {
        *pa = p->a, *pb = p->b, *pc = p->c, *pd = p->d, *px = p->worldX, *py = p->worldY;
        return;
    }
    // The root's parent is the skeleton: its position, its flips and the
    // y-down switch; children inherit them through the root's matrix.
    const SkSkeleton* skeleton = bone->skeleton;
    *pa = skeleton->scaleX, *pb = 0, *pc = 0;
    *pd = g_yDown ? -skeleton->scaleY : skeleton->scaleY;
    *px = skeleton->x, *py = skeleton->y;
}

void SkBone_UpdateWorldTransform(SkBone* bone)
{
    SkBone_UpdateWorldTransformWith(bone, bone->x, bone->y, bone->rotation, bone->scaleX, bone->scaleY, bone->shearX,
                                    bone->shearY);
}

void SkBone_UpdateWorldTransformWith(SkBone* bone, float x, float y, float rotation, float scaleX, float scaleY,
                                     float shearX, float shearY)
{
    bone->ax = x;
    bone->ay = y;
    bone->arotation = rotation;
    bone->ascaleX = scaleX;
    bone->ascaleY = scaleY;
    bone->ashearX = shearX;
    bone->ashearY = shearY;
    bone->appliedValid = true;
    float la, lb, lc, ld;
    LocalMatrix(bone, &la, &lb, &lc, &ld);
    const SkSkeleton* skeleton = bone->skeleton;
    float sx = skeleton->scaleX;
    float sy = g_yDown ? -skeleton->scaleY : skeleton->scaleY;
    float pa, pb, pc, pd, px, py;
    SkBone_ParentWorld(bone, &pa, &pb, &pc, &pd, &px, &py);
    bone->worldX = pa * x + pb * y + px;
    bone->worldY = pc * x + pd * y + py;
    // The parent matrix the local one is multiplied by, per transform mode
    // (the root's parent is the skeleton, which every mode inherits).
    switch (bone->parent ? bone->data->transformMode : SkTransformMode::Normal) {
    case SkTransformMode::Normal:
        break;
    case SkTransformMode::OnlyTranslation:
        pa = sx, pb = 0, pc = 0, pd = sy;
        break;
    case SkTransformMode::NoRotationOrReflection: {
        // The parent's scale along its axes, without its rotation; the
        // skeleton's flips still apply.
        float psx = std::sqrt(pa * pa + pc * pc), psy = std::sqrt(pb * pb + pd * pd);
        pa = psx * (sx < 0 ? -1.0f : 1.0f), pb = 0, pc = 0, pd = psy * (sy < 0 ? -1.0f : 1.0f);
        break;
    }
    case SkTransformMode::NoScale:
    case SkTransformMode::NoScaleOrReflection: {
        // The parent's rotation without its scale; NoScale keeps a reflection.
        float angle = std::atan2(pc, pa);
        float cs = std::cos(angle), sn = std::sin(angle);
        bool reflected = pa * pd - pb * pc < 0;
        pa = cs, pc = sn, pb = -sn, pd = cs;
        if (bone->data->transformMode == SkTransformMode::NoScale && reflected)
            pb = -pb, pd = -pd;
        break;
    }
    }
    bone->a = pa * la + pb * lc;
    bone->b = pa * lb + pb * ld;
    bone->c = pc * la + pd * lc;
    bone->d = pc * lb + pd * ld;
}

void SkBone_UpdateAppliedTransform(SkBone* bone)
{
    bone->appliedValid = true;
    float pa, pb, pc, pd, px, py;
    SkBone_ParentWorld(bone, &pa, &pb, &pc, &pd, &px, &py);
    float det = pa * pd - pb * pc;
    float pid = det != 0 ? 1 / det : 0;  // a collapsed parent: everything at its origin
    float dx = bone->worldX - px, dy = bone->worldY - py;
    bone->ax = (dx * pd - dy * pb) * pid;
    bone->ay = (dy * pa - dx * pc) * pid;
    // The local matrix: the inverse of the parent's times the world one.
    float ia = pid * pd, id = pid * pa, ib = pid * pb, ic = pid * pc;
    float ra = ia * bone->a - ib * bone->c, rb = ia * bone->b - ib * bone->d;
    float rc = id * bone->c - ic * bone->a, rd = id * bone->d - ic * bone->b;
    bone->ashearX = 0;
    bone->ascaleX = std::sqrt(ra * ra + rc * rc);
    if (bone->ascaleX > 0.0001f) {
        float det = ra * rd - rb * rc;
        bone->ascaleY = det / bone->ascaleX;
        bone->ashearY = std::atan2(ra * rb + rc * rd, det) / kSkDegRad;
        bone->arotation = std::atan2(rc, ra) / kSkDegRad;
    } else {
        bone->ascaleX = 0;
        bone->ascaleY = std::sqrt(rb * rb + rd * rd);
        bone->ashearY = 0;
        bone->arotation = 90 - std::atan2(rd, rb) / kSkDegRad;
    }
}

void SkBone_EnsureApplied(SkBone* bone)
{
    if (!bone->appliedValid)
        SkBone_UpdateAppliedTransform(bone);
}

void SkBone_LocalToWorld(const SkBone* bone, float localX, float localY, float* worldX, float* worldY)
{
    *worldX = bone->a * localX + bone->b * localY + bone->worldX;
    *worldY = bone->c * localX + bone->d * localY + bone->worldY;
}
