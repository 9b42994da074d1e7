// The base of every attachment a slot may show; the kinds are in
// SkRegionAttachment.h, SkVertexAttachment.h (bounding boxes, clipping
// polygons and paths), SkMeshAttachment.h and SkPointAttachment.h.
#pragma once

#include <string>

enum class SkAttachmentType { Region, BoundingBox, Mesh, Clipping, Point, Path };

struct SkAttachment {
    SkAttachmentType type;
    std::string name;
    explicit SkAttachment(SkAttachmentType t) : type(t) {}
    virtual ~SkAttachment() = default;
};

// Frees an attachment made outside skeleton data (null: nothing).
inline void SkAttachment_Dispose(SkAttachment* attachment)
{
    delete attachment;
}
