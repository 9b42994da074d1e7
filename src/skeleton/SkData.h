// Skeleton data: the immutable description a skeleton is posed from (bones,
// slots, skins with their attachments, events, animations), as read from a
// skeleton's JSON text by SkJsonReader. Skeletons, animation states and
// attachments made later point into it, so it outlives them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct SkAtlas;
struct SkAtlasRegion;
struct SkTimeline;

struct SkColor {
    float r = 1, g = 1, b = 1, a = 1;
};
// Each channel into 0..1.
void SkColor_Clamp(SkColor* color);

enum class SkBlendMode { Normal, Additive, Multiply, Screen };
// How much of the parent's world transform a bone inherits.
enum class SkTransformMode { Normal, OnlyTranslation, NoRotationOrReflection, NoScale, NoScaleOrReflection };
enum class SkAttachmentType { Region, BoundingBox, Mesh, Clipping, Point, Path };

struct SkBoneData {
    int index = 0;
    std::string name;
    SkBoneData* parent = nullptr;     // null for the root (bone 0)
    float length = 0, x = 0, y = 0, rotation = 0;
    float scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    SkTransformMode transformMode = SkTransformMode::Normal;
};

struct SkSlotData {
    int index = 0;
    std::string name;
    SkBoneData* boneData = nullptr;
    std::string attachmentName;       // setup attachment, "" for none
    SkColor color;
    bool hasDarkColor = false;
    SkColor darkColor{0, 0, 0, 1};    // alpha unused
    SkBlendMode blendMode = SkBlendMode::Normal;
};

struct SkAttachment {
    SkAttachmentType type;
    std::string name;
    explicit SkAttachment(SkAttachmentType t) : type(t) {}
    virtual ~SkAttachment() = default;
};

struct SkRegionAttachment : SkAttachment {
    std::string path;                 // region name in the atlas
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 32, height = 32;
    SkColor color;
    const SkAtlasRegion* region = nullptr;
    float offset[8] = {};             // corner positions in bone space (SkRegionAttachment_UpdateOffset)
    float uvs[8] = {};                // corner texture coordinates, same corner order
    SkRegionAttachment() : SkAttachment(SkAttachmentType::Region) {}
};

// Vertices either in bone space of the slot's bone (bones empty, vertices
// x, y pairs) or weighted: bones holds per vertex a count n then n bone
// indexes, vertices per weight a bone-space x, y and the weight.
struct SkVertexAttachment : SkAttachment {
    std::vector<int> bones;
    std::vector<float> vertices;
    int worldVerticesLength = 0;      // floats the world vertices take (vertex count x 2)
    int id = 0;                       // unique within the data, for telling deform timelines apart
    // The attachment whose deform keys move this one: itself, or the parent
    // of a linked mesh that inherits its parent's deforms.
    const SkVertexAttachment* deformAttachment = this;
    using SkAttachment::SkAttachment;
};

struct SkBoundingBoxAttachment : SkVertexAttachment {
    SkColor color;
    SkBoundingBoxAttachment() : SkVertexAttachment(SkAttachmentType::BoundingBox) {}
};

struct SkClippingAttachment : SkVertexAttachment {
    const SkSlotData* endSlot = nullptr;  // clipping ends after this slot (null: at the end)
    SkColor color;
    SkClippingAttachment() : SkVertexAttachment(SkAttachmentType::Clipping) {}
};

struct SkMeshAttachment : SkVertexAttachment {
    std::string path;
    SkColor color;
    const SkAtlasRegion* region = nullptr;
    std::vector<float> regionUVs;     // as in the file: 0..1 within the region
    std::vector<float> uvs;           // in the page (SkMeshAttachment_UpdateUVs)
    std::vector<uint16_t> triangles;  // vertex indexes, three per triangle
    int hullLength = 0;               // floats of the hull's vertices (vertex count x 2)
    float width = 0, height = 0;
    // A linked mesh shares its parent's geometry (copied here) and shows
    // its own region; null for a mesh of its own.
    const SkMeshAttachment* parentMesh = nullptr;
    SkMeshAttachment() : SkVertexAttachment(SkAttachmentType::Mesh) {}
};

// A curve of cubic Bezier segments: per point its in handle, the point and
// its out handle (vertices in threes); lengths holds the length of the path
// up to the end of each segment in the setup pose.
struct SkPathAttachment : SkVertexAttachment {
    bool closed = false, constantSpeed = true;
    std::vector<float> lengths;
    SkColor color;
    SkPathAttachment() : SkVertexAttachment(SkAttachmentType::Path) {}
};

// A position and direction in the slot's bone's space.
struct SkPointAttachment : SkAttachment {
    float x = 0, y = 0, rotation = 0;
    SkColor color;
    SkPointAttachment() : SkAttachment(SkAttachmentType::Point) {}
};

// The corner offsets of a region attachment from its position, scale,
// rotation, size and its region's offsets.
void SkRegionAttachment_UpdateOffset(SkRegionAttachment* attachment);
// The corner texture coordinates from the region (rotation honoured).
void SkRegionAttachment_SetRegion(SkRegionAttachment* attachment, const SkAtlasRegion* region);
// The page texture coordinates of a mesh from its region coordinates.
void SkMeshAttachment_UpdateUVs(SkMeshAttachment* attachment);
// A region attachment named name showing the atlas region named path
// (null when the atlas has no such region); offsets and uvs set.
SkRegionAttachment* SkRegionAttachment_CreateFromAtlas(const SkAtlas* atlas, std::string_view name, std::string_view path);
// Frees an attachment made outside skeleton data (null: nothing).
void SkAttachment_Dispose(SkAttachment* attachment);

// Orders skin keys; looks up by (slot index, string_view) without a copy.
struct SkSkinKeyLess {
    using is_transparent = void;
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
        if (a.first != b.first) return a.first < b.first;
        return std::string_view(a.second) < std::string_view(b.second);
    }
};

struct SkSkin {
    std::string name;
    // (slot index, attachment name) -> attachment, owned.
    std::map<std::pair<int, std::string>, std::unique_ptr<SkAttachment>, SkSkinKeyLess> attachments;
};
// The skin's attachment of that name for the slot, null when none.
SkAttachment* SkSkin_GetAttachment(const SkSkin* skin, int slotIndex, std::string_view name);

struct SkEventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    std::string audioPath;            // "" for no sound
    float volume = 1, balance = 0;
};

// An event key's values (its own, or its data's where the key has none).
struct SkEvent {
    const SkEventData* data = nullptr;
    float time = 0;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;          // "" when neither key nor data has one
    float volume = 1, balance = 0;
};

struct SkAnimation {
    std::string name;
    float duration = 0;               // seconds: the last key's time
    std::vector<std::unique_ptr<SkTimeline>> timelines;
    std::vector<uint64_t> propertyIds; // sorted: what the timelines key
    SkAnimation();
    ~SkAnimation();
};

// Constraints, posed in the order their "order" values give.
struct SkIkConstraintData {
    std::string name;
    int order = 0;
    std::vector<SkBoneData*> bones;   // one, or a parent and its child
    SkBoneData* target = nullptr;
    int bendDirection = 1;            // +1 or -1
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
    SkSlotData* target = nullptr;     // the slot showing the path attachment
    SkPositionMode positionMode = SkPositionMode::Percent;
    SkSpacingMode spacingMode = SkSpacingMode::Length;
    SkRotateMode rotateMode = SkRotateMode::Tangent;
    float offsetRotation = 0, position = 0, spacing = 0, rotateMix = 1, translateMix = 1;
};

struct SkSkeletonData {
    std::string hash, imagesPath, audioPath;
    float x = 0, y = 0, width = 0, height = 0, fps = 30;
    std::vector<std::unique_ptr<SkBoneData>> bones;   // parents before children
    std::vector<std::unique_ptr<SkSlotData>> slots;   // setup draw order
    std::vector<std::unique_ptr<SkSkin>> skins;
    SkSkin* defaultSkin = nullptr;                    // the skin named "default", null when none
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

// Reads skeleton JSON texts; region and mesh attachments take their regions
// from the atlas it is bound to (not owned). The text of the last failure
// stays in error.
struct SkJsonReader {
    const SkAtlas* atlas = nullptr;
    float scale = 1;                  // applied to lengths and positions
    std::string error;
    // What the last text read holds that posing does not apply, one line
    // each (e.g. "event 'step': audio"), in the order met.
    std::vector<std::string> notApplied;
};

SkJsonReader* SkJsonReader_Create(const SkAtlas* atlas);
// The data read from length bytes of JSON text; null on failure, the reason
// in reader->error.
SkSkeletonData* SkJsonReader_ReadSkeletonData(SkJsonReader* reader, const char* json, size_t length);
void SkJsonReader_Dispose(SkJsonReader* reader);
