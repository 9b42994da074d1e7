// A skeleton: one pose of skeleton data. Bones hold their local transform
// and, after SkSkeleton_UpdateWorldTransform, their world matrix; slots hold
// their colours and the attachment they show; the draw order lists slots.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "skeleton/SkData.h"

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
    bool sorted = false;                  // internal to SkSkeleton_UpdateCache
};

struct SkSlot {
    const SkSlotData* data = nullptr;
    SkBone* bone = nullptr;
    SkColor color;
    bool hasDarkColor = false;
    SkColor darkColor{0, 0, 0, 1};
    SkAttachment* attachment = nullptr;   // not owned; null shows nothing
    // Deformed vertices of the vertex attachment shown (offsets from the
    // bone-space weights for a weighted one, whole positions otherwise);
    // empty for none. Emptied when an attachment with other deforms is set.
    std::vector<float> deform;
};

struct SkIkConstraint {
    const SkIkConstraintData* data = nullptr;
    std::vector<SkBone*> bones;
    SkBone* target = nullptr;
    int bendDirection = 1;
    bool compress = false, stretch = false;
    float mix = 1, softness = 0;
};

struct SkTransformConstraint {
    const SkTransformConstraintData* data = nullptr;
    std::vector<SkBone*> bones;
    SkBone* target = nullptr;
    float rotateMix = 1, translateMix = 1, scaleMix = 1, shearMix = 1;
};

struct SkPathConstraint {
    const SkPathConstraintData* data = nullptr;
    std::vector<SkBone*> bones;
    SkSlot* target = nullptr;
    float position = 0, spacing = 0, rotateMix = 1, translateMix = 1;
    // Scratch kept between poses.
    std::vector<float> spaces, positions, world, curves, lengths;
};

// One step of the world transform: a bone, or a constraint.
struct SkUpdateStep {
    enum class Kind : uint8_t { Bone, Ik, Transform, Path } kind;
    int index;
};

struct SkSkeleton {
    const SkSkeletonData* data = nullptr;
    std::vector<std::unique_ptr<SkBone>> bones;  // data order; bones[0] is the root
    std::vector<std::unique_ptr<SkSlot>> slots;  // data order
    std::vector<SkSlot*> drawOrder;
    std::vector<std::unique_ptr<SkIkConstraint>> ikConstraints;          // data order
    std::vector<std::unique_ptr<SkTransformConstraint>> transformConstraints;
    std::vector<std::unique_ptr<SkPathConstraint>> pathConstraints;
    // Bones and constraints in the order the world transform visits them
    // (SkSkeleton_UpdateCache), and the bones whose applied values go back
    // to their local ones first (children of two-bone chains).
    std::vector<SkUpdateStep> updateCache;
    std::vector<SkBone*> bonesToReset;
    const SkSkin* skin = nullptr;
    SkColor color;
    float x = 0, y = 0;
    float scaleX = 1, scaleY = 1;                // -1 flips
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
void SkBone_UpdateWorldTransformWith(SkBone* bone, float x, float y, float rotation, float scaleX, float scaleY, float shearX, float shearY);
// The applied values that give the bone's current world matrix and position.
void SkBone_UpdateAppliedTransform(SkBone* bone);
// The parent's world matrix and position as the bone sees them; for the root
// the skeleton's position, flips and y direction.
void SkBone_ParentWorld(const SkBone* bone, float* pa, float* pb, float* pc, float* pd, float* px, float* py);
void SkBone_LocalToWorld(const SkBone* bone, float localX, float localY, float* worldX, float* worldY);

// Constraint steps of the world transform.
void SkIkConstraint_Apply(SkIkConstraint* constraint);
void SkTransformConstraint_Apply(SkTransformConstraint* constraint);
void SkPathConstraint_Apply(SkPathConstraint* constraint);
// Constraint values back to their data's.
void SkSkeleton_SetConstraintsToSetupPose(SkSkeleton* skeleton);
// Orders bones and constraints for the world transform: constraints in
// their order, each after the bones it reads, the bones it moves after it.
void SkSkeleton_UpdateCache(SkSkeleton* skeleton);

// A skeleton in the setup pose (null data: null).
SkSkeleton* SkSkeleton_Create(const SkSkeletonData* data);
void SkSkeleton_Dispose(SkSkeleton* skeleton);
void SkSkeleton_UpdateWorldTransform(SkSkeleton* skeleton);
void SkSkeleton_SetToSetupPose(SkSkeleton* skeleton);
void SkSkeleton_SetBonesToSetupPose(SkSkeleton* skeleton);
// Slot colours, attachments and the draw order back to the setup.
void SkSkeleton_SetSlotsToSetupPose(SkSkeleton* skeleton);
SkBone* SkSkeleton_GetRootBone(const SkSkeleton* skeleton);
SkBone* SkSkeleton_FindBone(const SkSkeleton* skeleton, std::string_view name);
SkSlot* SkSkeleton_FindSlot(const SkSkeleton* skeleton, std::string_view name);
int SkSkeleton_FindSlotIndex(const SkSkeleton* skeleton, std::string_view name);
// Sets the skin (null: none). With no skin before, every slot whose setup
// attachment the new skin has shows it; otherwise the attachments shown stay.
void SkSkeleton_SetSkin(SkSkeleton* skeleton, const SkSkin* skin);
// Sets the skin of that name; false (skin unchanged) when the data has none.
bool SkSkeleton_SetSkinByName(SkSkeleton* skeleton, std::string_view name);
// The attachment of that name for the slot: from the skin, else the data's
// default skin; null when neither has it.
SkAttachment* SkSkeleton_GetAttachmentForSlotIndex(const SkSkeleton* skeleton, int slotIndex, std::string_view name);
// Shows the named attachment in the named slot ("" empties it); false when
// the slot or the attachment is unknown (nothing changed then).
bool SkSkeleton_SetAttachment(SkSkeleton* skeleton, std::string_view slotName, std::string_view attachmentName);
void SkSlot_SetAttachment(SkSlot* slot, SkAttachment* attachment);
void SkSlot_SetToSetupPose(SkSlot* slot);

// The four corners of a region attachment in world space for the bone:
// out[offset + k * stride] gets x and the next float y, corners in the
// order bottom-left, top-left, top-right, bottom-right (as uvs).
void SkRegionAttachment_ComputeWorldVertices(const SkRegionAttachment* attachment, const SkBone* bone, float* out, int offset, int stride);
// count floats of world vertices of a vertex attachment shown by the slot,
// from float start of its world vertices, written from out[offset] on with
// stride floats between vertices.
// A point attachment's world position, and its direction in world degrees.
void SkPointAttachment_ComputeWorldPosition(const SkPointAttachment* point, const SkBone* bone, float* x, float* y);
float SkPointAttachment_ComputeWorldRotation(const SkPointAttachment* point, const SkBone* bone);
// Uses the slot's deformed vertices when it has some for this attachment.
void SkVertexAttachment_ComputeWorldVertices(const SkVertexAttachment* attachment, const SkSlot* slot, int start, int count, float* out, int offset, int stride);
