// Skeleton data lookups, attachment geometry set-up and the colour helpers.
#include "skeleton/SkData.h"

#include <algorithm>
#include <cmath>

#include "skeleton/SkAtlas.h"
#include "skeleton/SkTimeline.h"

// Places region and mesh attachments on their atlas regions and finds parts of skeleton data by
// name. SkRegionAttachment_CreateFromAtlas shows the full path for a region: find it, take its
// size, then set texture coordinates and corner offsets. Lookups return borrowed pointers or
// indexes, with null or -1 for no match. SkAnimation's constructor and destructor are defined
// here, where SkTimeline.h is included, because destroying its unique_ptrs needs the complete
// timeline type.
SkAnimation::SkAnimation() = default;
SkAnimation::~SkAnimation() = default;

void SkColor_Clamp(SkColor* color) {
    color->r = std::clamp(color->r, 0.0f, 1.0f);
    color->g = std::clamp(color->g, 0.0f, 1.0f);
    color->b = std::clamp(color->b, 0.0f, 1.0f);
    color->a = std::clamp(color->a, 0.0f, 1.0f);
}

// Nothing recomputes the offsets on its own, so call this again after changing the position,
// rotation, scale, size or region.
void SkRegionAttachment_UpdateOffset(SkRegionAttachment* attachment) {
    const SkAtlasRegion* region = attachment->region;
    // The region may have been trimmed: the drawn rectangle is the packed
    // part placed where it sat in the original image.
    float ow = region && region->originalWidth > 0 ? float(region->originalWidth) : attachment->width;
    float oh = region && region->originalHeight > 0 ? float(region->originalHeight) : attachment->height;
    float rw = region ? float(region->width) : attachment->width;
    float rh = region ? float(region->height) : attachment->height;
    float ox = region ? float(region->offsetX) : 0;
    float oy = region ? float(region->offsetY) : 0;
    // Units per original pixel. With width 100, originalWidth 50, offsetX 5, a packed width of 40
    // and scaleX 1, sx is 2, left is -50 + 10 = -40 and right is -40 + 80 = 40. A size of zero
    // gives 0 instead of a division by zero.
    float sx = ow > 0 ? attachment->width / ow : 0;
    float sy = oh > 0 ? attachment->height / oh : 0;
    float left = (-attachment->width / 2 + ox * sx) * attachment->scaleX;
    float bottom = (-attachment->height / 2 + oy * sy) * attachment->scaleY;
    float right = left + rw * sx * attachment->scaleX;
    float top = bottom + rh * sy * attachment->scaleY;
    float radians = attachment->rotation * float(M_PI) / 180;
    float c = std::cos(radians), s = std::sin(radians);
    // Bottom-left, top-left, top-right, bottom-right: the same order as the uvs in
    // SkRegionAttachment_SetRegion, or the image would show turned or mirrored.
    const float corners[8] = {left, bottom, left, top, right, top, right, bottom};
    for (int k = 0; k < 4; k++) {
        float x = corners[k * 2], y = corners[k * 2 + 1];
        // Rotates the scaled corner about the attachment's origin, then moves it. At 90 degrees
        // the corner (-40, 10) goes to (-10, -40) before x and y are added.
        attachment->offset[k * 2] = x * c - y * s + attachment->x;
        attachment->offset[k * 2 + 1] = x * s + y * c + attachment->y;
    }
}

// The region must not be null and is only borrowed. The offsets are left as they were, so
// SkRegionAttachment_UpdateOffset has to follow.
void SkRegionAttachment_SetRegion(SkRegionAttachment* attachment, const SkAtlasRegion* region) {
    attachment->region = region;
    float u = region->u, v = region->v, u2 = region->u2, v2 = region->v2;
    // Corners bottom-left, top-left, top-right, bottom-right; the page's v
    // grows downwards. A rotated region was packed turned a quarter
    // clockwise, so the image's top-left sits at the packed top-right.
    const float plain[8] = {u, v2, u, v, u2, v, u2, v2};
    const float turned[8] = {u, v, u2, v, u2, v2, u, v2};
    std::copy_n(region->rotate ? turned : plain, 8, attachment->uvs);
}

// Recomputes all of uvs from regionUVs, which stay unchanged, so it can be repeated after a change
// of region. Without a region the coordinates are copied as they are (origin 0, size 1).
void SkMeshAttachment_UpdateUVs(SkMeshAttachment* attachment) {
    const SkAtlasRegion* region = attachment->region;
    attachment->uvs.resize(attachment->regionUVs.size());
    float u = region ? region->u : 0, v = region ? region->v : 0;
    float w = region ? region->u2 - u : 1, h = region ? region->v2 - v : 1;
    for (size_t i = 0; i + 1 < attachment->regionUVs.size(); i += 2) {
        float x = attachment->regionUVs[i], y = attachment->regionUVs[i + 1];
        // The same turn as in SkRegionAttachment_SetRegion: the image's top-left (0, 0) lands on
        // (u2, v) and its top-right (1, 0) on (u2, v2).
        if (region && region->rotate) {
            // The image's x runs down the packed rectangle, its y leftwards.
            attachment->uvs[i] = u + (1 - y) * w;
            attachment->uvs[i + 1] = v + x * h;
        } else {
            attachment->uvs[i] = u + x * w;
            attachment->uvs[i + 1] = v + y * h;
        }
    }
}

// The caller owns the result and frees it with SkAttachment_Dispose. It points into the atlas,
// which must outlive it.
SkRegionAttachment* SkRegionAttachment_CreateFromAtlas(const SkAtlas* atlas, std::string_view name, std::string_view path) {
    const SkAtlasRegion* region = atlas ? SkAtlas_FindRegion(atlas, path) : nullptr;
    if (!region) return nullptr;
    auto* attachment = new SkRegionAttachment();
    attachment->name = std::string(name);
    attachment->path = std::string(path);
    // Taking the untrimmed size makes one original pixel one unit. Size and region must be set
    // before the offsets, which are computed from both.
    attachment->width = float(region->originalWidth);
    attachment->height = float(region->originalHeight);
    SkRegionAttachment_SetRegion(attachment, region);
    SkRegionAttachment_UpdateOffset(attachment);
    return attachment;
}

// The virtual destructor frees the derived type. An attachment held by a skin must not be passed,
// as the skin's unique_ptr deletes it as well.
void SkAttachment_Dispose(SkAttachment* attachment) { delete attachment; }

SkAttachment* SkSkin_GetAttachment(const SkSkin* skin, int slotIndex, std::string_view name) {
    if (!skin) return nullptr;
    // SkSkinKeyLess compares across key types, so the string_view key is searched without building
    // a std::string.
    auto it = skin->attachments.find(std::pair<int, std::string_view>(slotIndex, name));
    return it == skin->attachments.end() ? nullptr : it->second.get();
}

namespace {
// Linear scan; with duplicate names the first one wins. The items keep ownership.
template <typename T>
T* FindByName(const std::vector<std::unique_ptr<T>>& items, std::string_view name) {
    for (const auto& item : items)
        if (item->name == name) return item.get();
    return nullptr;
}
}  // namespace

SkBoneData* SkSkeletonData_FindBone(const SkSkeletonData* data, std::string_view name) { return FindByName(data->bones, name); }
SkSlotData* SkSkeletonData_FindSlot(const SkSkeletonData* data, std::string_view name) { return FindByName(data->slots, name); }
// Gives the index stored in the slot data, not a position counted here.
int SkSkeletonData_FindSlotIndex(const SkSkeletonData* data, std::string_view name) {
    const SkSlotData* slot = FindByName(data->slots, name);
    return slot ? slot->index : -1;
}
SkSkin* SkSkeletonData_FindSkin(const SkSkeletonData* data, std::string_view name) { return FindByName(data->skins, name); }
SkEventData* SkSkeletonData_FindEvent(const SkSkeletonData* data, std::string_view name) { return FindByName(data->events, name); }
SkAnimation* SkSkeletonData_FindAnimation(const SkSkeletonData* data, std::string_view name) { return FindByName(data->animations, name); }

namespace {
// Gives the position in the vector, as constraint data store no index. It is not their order
// value, which sets the posing sequence.
template <typename T>
int IndexByName(const std::vector<std::unique_ptr<T>>& items, std::string_view name) {
    for (size_t i = 0; i < items.size(); i++)
        if (items[i]->name == name) return int(i);
    return -1;
}
}  // namespace

int SkSkeletonData_FindIkConstraintIndex(const SkSkeletonData* data, std::string_view name) { return IndexByName(data->ikConstraints, name); }
int SkSkeletonData_FindTransformConstraintIndex(const SkSkeletonData* data, std::string_view name) { return IndexByName(data->transformConstraints, name); }
int SkSkeletonData_FindPathConstraintIndex(const SkSkeletonData* data, std::string_view name) { return IndexByName(data->pathConstraints, name); }

// Frees the bones, slots, skins with their attachments, events, animations and constraints it
// owns; pointers from the lookups above dangle afterwards.
void SkSkeletonData_Dispose(SkSkeletonData* data) { delete data; }
