// Bones of a posed skeleton: the local transform animations set, the values
// the last world transform was computed from, and the world matrix.
#pragma once

struct SkBoneData;
struct SkSkeleton;

struct SkBone {
    const SkBoneData* data = nullptr;
    SkSkeleton* skeleton = nullptr;
    SkBone* parent = nullptr;
    // Local transform (the pose animations set).
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    // The local transform the last world transform was computed from.
    float ax = 0, ay = 0, arotation = 0, ascaleX = 1, ascaleY = 1, ashearX = 0, ashearY = 0;
    // World matrix [a b; c d] and world position.
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
    // False once a constraint changed the world matrix directly: the
    // applied values are then recomputed from it before they are read.
    bool appliedValid = true;
    bool sorted = false;  // internal to SkSkeleton_UpdateCache
};

// Whether world transforms make y point down (screen) rather than up
// (the data's convention). Process-wide, off at start.
void SkBone_SetYDown(bool yDown);
bool SkBone_IsYDown();
// Bone local values back to the bone's setup values.
void SkBone_SetToSetupPose(SkBone* bone);
// Computes this bone's world matrix from its local values and its parent's.
void SkBone_UpdateWorldTransform(SkBone* bone);
// The same from the values given, which become the applied values.
void SkBone_UpdateWorldTransformWith(SkBone* bone, float x, float y, float rotation, float scaleX, float scaleY,
                                     float shearX, float shearY);
// The applied values that give the bone's current world matrix and position.
void SkBone_UpdateAppliedTransform(SkBone* bone);
// The applied values brought back in step with the world matrix when a
// constraint changed it since (nothing otherwise).
void SkBone_EnsureApplied(SkBone* bone);
// The parent's world matrix and position as the bone sees them; for the root
// the skeleton's position, flips and y direction.
void SkBone_ParentWorld(const SkBone* bone, float* pa, float* pb, float* pc, float* pd, float* px, float* py);
void SkBone_LocalToWorld(const SkBone* bone, float localX, float localY, float* worldX, float* worldY);
