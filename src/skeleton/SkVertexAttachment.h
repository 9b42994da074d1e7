// Attachments made of vertices, and the kinds that are nothing more:
// bounding boxes, clipping polygons and paths (meshes, which also carry
// texture coordinates and triangles, are in SkMeshAttachment.h).
#pragma once

#include <vector>

#include "skeleton/SkAttachment.h"
#include "skeleton/SkColor.h"

struct SkSlot;
struct SkSlotData;

// Vertices either in bone space of the slot's bone (bones empty, vertices
// x, y pairs) or weighted: bones holds per vertex a count n then n bone
// indexes, vertices per weight a bone-space x, y and the weight.
struct SkVertexAttachment : SkAttachment {
    std::vector<int> bones;
    std::vector<float> vertices;
    int worldVerticesLength = 0;  // floats the world vertices take (vertex count x 2)
    int id = 0;                   // unique within the data, for telling deform timelines apart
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

// A curve of cubic Bezier segments: per point its in handle, the point and
// its out handle (vertices in threes); lengths holds the length of the path
// up to the end of each segment in the setup pose.
struct SkPathAttachment : SkVertexAttachment {
    bool closed = false, constantSpeed = true;
    std::vector<float> lengths;
    SkColor color;
    SkPathAttachment() : SkVertexAttachment(SkAttachmentType::Path) {}
};

// count floats of world vertices of a vertex attachment shown by the slot,
// from float start of its world vertices, written from out[offset] on with
// stride floats between vertices. Uses the slot's deformed vertices when it
// has some for this attachment.
void SkVertexAttachment_ComputeWorldVertices(const SkVertexAttachment* attachment, const SkSlot* slot, int start,
                                             int count, float* out, int offset, int stride);
