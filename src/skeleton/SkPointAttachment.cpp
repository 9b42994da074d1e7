// A point attachment's world position and direction for its bone.
#include "skeleton/SkPointAttachment.h"

#include <cmath>

#include "skeleton/SkAngle.h"
#include "skeleton/SkBone.h"

// Takes a point through the bone's whole world transform, but a direction through its 2x2 matrix
// only.
void SkPointAttachment_ComputeWorldPosition(const SkPointAttachment* point, const SkBone* bone, float* x, float* y)
{
    SkBone_LocalToWorld(bone, point->x, point->y, x, y);
}

float SkPointAttachment_ComputeWorldRotation(const SkPointAttachment* point, const SkBone* bone)
{
    float cs = std::cos(point->rotation * kSkDegRad), sn = std::sin(point->rotation * kSkDegRad);
    // Translation is left out because it can't turn a direction; with a = d = 1 and b = c = 0, 90
    // degrees gives (0, 1) and comes back as 90.
    float x = cs * bone->a + sn * bone->b, y = cs * bone->c + sn * bone->d;
    return std::atan2(y, x) / kSkDegRad;
}
