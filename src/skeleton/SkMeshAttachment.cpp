// A mesh's texture coordinates within its atlas page.
#include "skeleton/SkMeshAttachment.h"

#include "skeleton/SkAtlas.h"

void SkMeshAttachment_UpdateUVs(SkMeshAttachment* attachment)
{
    const SkAtlasRegion* region = attachment->region;
    attachment->uvs.resize(attachment->regionUVs.size());
    float u = region ? region->u : 0, v = region ? region->v : 0;
    float w = region ? region->u2 - u : 1, h = region ? region->v2 - v : 1;
    for (size_t i = 0; i + 1 < attachment->regionUVs.size(); i += 2) {
        float x = attachment->regionUVs[i], y = attachment->regionUVs[i + 1];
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
