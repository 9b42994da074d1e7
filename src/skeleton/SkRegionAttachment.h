// Region attachments: an atlas region drawn as a rectangle placed, scaled
// and turned in the slot's bone's space. Its corner offsets and texture
// coordinates are set once (SkRegionAttachment_UpdateOffset,
// SkRegionAttachment_SetRegion) and turned into world corners each pose.
#pragma once

#include <string>
#include <string_view>

#include "skeleton/SkAttachment.h"
#include "skeleton/SkColor.h"

struct SkAtlas;
struct SkAtlasRegion;
struct SkBone;

struct SkRegionAttachment : SkAttachment {
    std::string path;  // region name in the atlas
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 32, height = 32;
    SkColor color;
    const SkAtlasRegion* region = nullptr;
    float offset[8] = {};  // corner positions in bone space (SkRegionAttachment_UpdateOffset)
    float uvs[8] = {};     // corner texture coordinates, same corner order
    SkRegionAttachment() : SkAttachment(SkAttachmentType::Region) {}
};

// The corner offsets of a region attachment from its position, scale,
// rotation, size and its region's offsets.
void SkRegionAttachment_UpdateOffset(SkRegionAttachment* attachment);
// The corner texture coordinates from the region (rotation honoured).
void SkRegionAttachment_SetRegion(SkRegionAttachment* attachment, const SkAtlasRegion* region);
// A region attachment named name showing the atlas region named path
// (null when the atlas has no such region); offsets and uvs set.
SkRegionAttachment* SkRegionAttachment_CreateFromAtlas(const SkAtlas* atlas, std::string_view name,
                                                       std::string_view path);
// The four corners of a region attachment in world space for the bone:
// out[offset + k * stride] gets x and the next float y, corners in the
// order bottom-left, top-left, top-right, bottom-right (as uvs).
void SkRegionAttachment_ComputeWorldVertices(const SkRegionAttachment* attachment, const SkBone* bone, float* out,
                                             int offset, int stride);
