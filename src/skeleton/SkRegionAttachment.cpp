// Region attachments: their corners and texture coordinates from the atlas
// region, and their world corners for a bone.
#include "skeleton/SkRegionAttachment.h"

#include <algorithm>
#include <cmath>

#include "skeleton/SkAngle.h"
#include "skeleton/SkAtlas.h"
#include "skeleton/SkBone.h"

void SkRegionAttachment_UpdateOffset(SkRegionAttachment* attachment)
{
    const SkAtlasRegion* region = attachment->region;
    // The region may have been trimmed: the drawn rectangle is the packed
    // part placed where it sat in the original image.
    float ow = region && region->originalWidth > 0 ? float(region->originalWidth) : attachment->width;
    float oh = region && region->originalHeight > 0 ? float(region->originalHeight) : attachment->height;
    float rw = region ? float(region->width) : attachment->width;
    float rh = region ? float(region->height) : attachment->height;
    float ox = region ? float(region->offsetX) : 0;
    float oy = region ? float(region->offsetY) : 0;
    float sx = ow > 0 ? attachment->width / ow : 0;
    float sy = oh > 0 ? attachment->height / oh : 0;
    float left = (-attachment->width / 2 + ox * sx) * attachment->scaleX;
    float bottom = (-attachment->height / 2 + oy * sy) * attachment->scaleY;
    float right = left + rw * sx * attachment->scaleX;
    float top = bottom + rh * sy * attachment->scaleY;
    float radians = attachment->rotation * kSkPi / 180;
    float c = std::cos(radians), s = std::sin(radians);
    const float corners[8] = {left, bottom, left, top, right, top, right, bottom};
    for (int k = 0; k < 4; k++) {
        float x = corners[k * 2], y = corners[k * 2 + 1];
        attachment->offset[k * 2] = x * c - y * s + attachment->x;
        attachment->offset[k * 2 + 1] = x * s + y * c + attachment->y;
    }
}

void SkRegionAttachment_SetRegion(SkRegionAttachment* attachment, const SkAtlasRegion* region)
{
    attachment->region = region;
    float u = region->u, v = region->v, u2 = region->u2, v2 = region->v2;
    // Corners bottom-left, top-left, top-right, bottom-right; the page's v
    // grows downwards. A rotated region was packed turned a quarter
    // clockwise, so the image's top-left sits at the packed top-right.
    const float plain[8] = {u, v2, u, v, u2, v, u2, v2};
    const float turned[8] = {u, v, u2, v, u2, v2, u, v2};
    std::copy_n(region->rotate ? turned : plain, 8, attachment->uvs);
}

SkRegionAttachment* SkRegionAttachment_CreateFromAtlas(const SkAtlas* atlas, std::string_view name,
                                                       std::string_view path)
{
    const SkAtlasRegion* region = atlas ? SkAtlas_FindRegion(atlas, path) : nullptr;
    if (!region)
        return nullptr;
    auto* attachment = new SkRegionAttachment();
    attachment->name = std::string(name);
    attachment->path = std::string(path);
    attachment->width = float(region->originalWidth);
    attachment->height = float(region->originalHeight);
    SkRegionAttachment_SetRegion(attachment, region);
    SkRegionAttachment_UpdateOffset(attachment);
    return attachment;
}

void SkRegionAttachment_ComputeWorldVertices(const SkRegionAttachment* attachment, const SkBone* bone, float* out,
                                             int offset, int stride)
{
    for (int k = 0; k < 4; k++) {
        float x = attachment->offset[k * 2], y = attachment->offset[k * 2 + 1];
        out[offset] = bone->a * x + bone->b * y + bone->worldX;
        out[offset + 1] = bone->c * x + bone->d * y + bone->worldY;
        offset += stride;
    }
}
