// Skeleton data: the immutable description a skeleton is posed from (bones,
// slots, skins with their attachments, events, animations, constraints), as
// read from a skeleton's JSON text by SkJsonReader. Skeletons, animation
// states and attachments made later point into it, so it outlives them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "skeleton/SkColor.h"
#include "skeleton/SkSkin.h"

struct SkTimeline;

enum class SkBlendMode { Normal, Additive, Multiply, Screen };
// How much of the parent's world transform a bone inherits.
enum class SkTransformMode { Normal, OnlyTranslation, NoRotationOrReflection, NoScale, NoScaleOrReflection };

struct SkBoneData {
    int index = 0;
    std::string name;
    SkBoneData* parent = nullptr;  // null for the root (bone 0)
    float length = 0, x = 0, y = 0, rotation = 0;
    float scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    SkTransformMode transformMode = SkTransformMode::Normal;
};

struct SkSlotData {
    int index = 0;
    std::string name;
    SkBoneData* boneData = nullptr;
    std::string attachmentName;  // setup attachment, "" for none
    SkColor color;
    bool hasDarkColor = false;
    SkColor darkColor{0, 0, 0, 1};  // alpha unused
    SkBlendMode blendMode = SkBlendMode::Normal;
};

struct SkEventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    std::string audioPath;  // "" for no sound
    float volume = 1, balance = 0;
};

// An event key's values (its own, or its data's where the key has none).
struct SkEvent {
    const SkEventData* data = nullptr;
    float time = 0;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;  // "" when neither key nor data has one
    float volume = 1, balance = 0;
};

struct SkAnimation {
    std::string name;
    float duration = 0;  // seconds: the last key's time
    std::vector<std::unique_ptr<SkTimeline>> timelines;
    std::vector<uint64_t> propertyIds;  // sorted: what the timelines key
    SkAnimation();
    ~SkAnimation();
};

// Constraints, posed in the order their "order" values give.
struct SkIkConstraintData {
    std::string name;
    int order = 0;
    std::vector<SkBoneData*> bones;  // one, or a parent and its child
    SkBoneData* target = nullptr;
    int bendDirection = 1;  // +1 or -1
    bool compress = false, stretch = false, uniform = false;
    float mix = 1, softness = 0;
};

struct SkTransformConstraintData {
    std::string name;
    int order = 0;
    std::vector<SkBoneData*> bones;
    SkBoneData* target = nullptr;
    float rotateMix = 1, translateMix = 1, scaleMix = 1, shearMix = 1;
    float offsetRotation = 0, offsetX = 0, offsetY = 0, offsetScaleX = 0, offsetScaleY = 0, offsetShearY = 0;
    bool relative = false, local = false;
};

enum class SkPositionMode { Fixed, Percent };
enum class SkSpacingMode { Length, Fixed, Percent };
enum class SkRotateMode { Tangent, Chain, ChainScale };

struct SkPathConstraintData {
    std::string name;
    int order = 0;
    std::vector<SkBoneData*> bones;
    SkSlotData* target = nullptr;  // the slot showing the path attachment
    SkPositionMode positionMode = SkPositionMode::Percent;
    SkSpacingMode spacingMode = SkSpacingMode::Length;
    SkRotateMode rotateMode = SkRotateMode::Tangent;
    float offsetRotation = 0, position = 0, spacing = 0, rotateMix = 1, translateMix = 1;
};

struct SkSkeletonData {
    std::string hash, imagesPath, audioPath;
    float x = 0, y = 0, width = 0, height = 0, fps = 30;
    std::vector<std::unique_ptr<SkBoneData>> bones;  // parents before children
    std::vector<std::unique_ptr<SkSlotData>> slots;  // setup draw order
    std::vector<std::unique_ptr<SkSkin>> skins;
    SkSkin* defaultSkin = nullptr;  // the skin named "default", null when none
    std::vector<std::unique_ptr<SkEventData>> events;
    std::vector<std::unique_ptr<SkAnimation>> animations;
    std::vector<std::unique_ptr<SkIkConstraintData>> ikConstraints;
    std::vector<std::unique_ptr<SkTransformConstraintData>> transformConstraints;
    std::vector<std::unique_ptr<SkPathConstraintData>> pathConstraints;
};

SkBoneData* SkSkeletonData_FindBone(const SkSkeletonData* data, std::string_view name);
SkSlotData* SkSkeletonData_FindSlot(const SkSkeletonData* data, std::string_view name);
// The slot's index, -1 when none.
int SkSkeletonData_FindSlotIndex(const SkSkeletonData* data, std::string_view name);
SkSkin* SkSkeletonData_FindSkin(const SkSkeletonData* data, std::string_view name);
SkEventData* SkSkeletonData_FindEvent(const SkSkeletonData* data, std::string_view name);
SkAnimation* SkSkeletonData_FindAnimation(const SkSkeletonData* data, std::string_view name);
int SkSkeletonData_FindIkConstraintIndex(const SkSkeletonData* data, std::string_view name);
int SkSkeletonData_FindTransformConstraintIndex(const SkSkeletonData* data, std::string_view name);
int SkSkeletonData_FindPathConstraintIndex(const SkSkeletonData* data, std::string_view name);
// Frees the data (null: nothing).
void SkSkeletonData_Dispose(SkSkeletonData* data);
