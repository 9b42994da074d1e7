// Bounding-box polygons in world space and the hit tests on them.
#include "skeleton/SkBounds.h"

#include <algorithm>
#include <cfloat>

#include "skeleton/SkSkeleton.h"

// Takes a snapshot of the bounding boxes a skeleton's slots currently show, as world-space
// polygons, and answers hit tests from it. The update fills a polygon list and an attachment list
// in step, so an index into one fits the other, and the tests return the attachment behind the
// first polygon hit. Posing the skeleton afterwards changes nothing here until the next update.
SkBounds* SkBounds_Create()
{
    return new SkBounds();
}

void SkBounds_Dispose(SkBounds* bounds)
{
    delete bounds;
}

void SkBounds_Update(SkBounds* bounds, const SkSkeleton* skeleton, bool updateAabb)
{
    bounds->count = 0;
    bounds->boundingBoxes.clear();
    for (const auto& slot : skeleton->slots) {
        const SkAttachment* attachment = slot->attachment;
        if (!attachment || attachment->type != SkAttachmentType::BoundingBox)
            continue;
        const auto* box = static_cast<const SkBoundingBoxAttachment*>(attachment);
        // The polygons are kept across updates so their buffers are reused.
        if (bounds->polygons.size() <= size_t(bounds->count))
            bounds->polygons.emplace_back();
        // Only the first count polygons belong to this update; later ones are leftovers kept for
        // their buffers.
        SkPolygon& polygon = bounds->polygons[size_t(bounds->count++)];
        polygon.count = box->worldVerticesLength;
        // The buffer grows but never shrinks, so loops must stop at polygon.count, which counts
        // floats: a four-cornered box has 8.
        if (polygon.vertices.size() < size_t(polygon.count))
            polygon.vertices.resize(size_t(polygon.count));
        SkVertexAttachment_ComputeWorldVertices(box, slot.get(), 0, polygon.count, polygon.vertices.data(), 0, 2);
        bounds->boundingBoxes.push_back(box);
    }
    // The box around all polygons then keeps its earlier values, which may no longer fit them.
    if (!updateAabb)
        return;
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    for (int p = 0; p < bounds->count; p++) {
        const SkPolygon& polygon = bounds->polygons[size_t(p)];
        for (int i = 0; i + 1 < polygon.count; i += 2) {
            minX = std::min(minX, polygon.vertices[size_t(i)]);
            maxX = std::max(maxX, polygon.vertices[size_t(i)]);
            minY = std::min(minY, polygon.vertices[size_t(i) + 1]);
            maxY = std::max(maxY, polygon.vertices[size_t(i) + 1]);
        }
    }
    // The minimum still exceeds the maximum only if no vertex was seen, so an empty result becomes
    // a box of zeros.
    if (minX > maxX)
        minX = minY = maxX = maxY = 0;
    bounds->minX = minX, bounds->minY = minY, bounds->maxX = maxX, bounds->maxY = maxY;
}

const SkBoundingBoxAttachment* SkBounds_ContainsPoint(const SkBounds* bounds, float x, float y)
{
    // Polygons follow slot order, so where boxes overlap the earliest slot wins.
    for (int p = 0; p < bounds->count; p++)
        if (SkPolygon_ContainsPoint(&bounds->polygons[size_t(p)], x, y))
            return bounds->boundingBoxes[size_t(p)];
    return nullptr;
}

const SkBoundingBoxAttachment* SkBounds_IntersectsSegment(const SkBounds* bounds, float x1, float y1, float x2,
                                                          float y2)
{
    for (int p = 0; p < bounds->count; p++)
        if (SkPolygon_IntersectsSegment(&bounds->polygons[size_t(p)], x1, y1, x2, y2))
            return bounds->boundingBoxes[size_t(p)];
    return nullptr;
}
