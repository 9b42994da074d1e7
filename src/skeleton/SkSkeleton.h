// A skeleton: one pose of skeleton data. Bones hold their local transform
// and, after SkSkeleton_UpdateWorldTransform, their world matrix; slots hold
// their colours and the attachment they show; the draw order lists slots.
// The world transform visits bones and constraints in the order
// SkSkeleton_UpdateCache sets.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "skeleton/SkBone.h"
#include "skeleton/SkColor.h"
#include "skeleton/SkIkConstraint.h"
#include "skeleton/SkPathConstraint.h"
#include "skeleton/SkSkeletonData.h"
#include "skeleton/SkSlot.h"
#include "skeleton/SkTransformConstraint.h"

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
    std::vector<std::unique_ptr<SkIkConstraint>> ikConstraints;  // data order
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
    float scaleX = 1, scaleY = 1;  // -1 flips
};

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
