// Bounding-box polygons in world space and the hit tests on them.
#include "skeleton/SkBounds.h"

#include <algorithm>
#include <cfloat>

#include "skeleton/SkSkeleton.h"

SkBounds* SkBounds_Create() { return new SkBounds(); }

void SkBounds_Dispose(SkBounds* bounds) { delete bounds; }

void SkBounds_Update(SkBounds* bounds, const SkSkeleton* skeleton, bool updateAabb) {
    bounds->count = 0;
    bounds->boundingBoxes.clear();
    for (const auto& slot : skeleton->slots) {
        const SkAttachment* attachment = slot->attachment;
        if (!attachment || attachment->type != SkAttachmentType::BoundingBox) continue;
        const auto* box = static_cast<const SkBoundingBoxAttachment*>(attachment);
        // The polygons are kept across updates so their buffers are reused.
        if (bounds->polygons.size() <= size_t(bounds->count)) bounds->polygons.emplace_back();
        SkPolygon& polygon = bounds->polygons[size_t(bounds->count++)];
        polygon.count = box->worldVerticesLength;
        if (polygon.vertices.size() < size_t(polygon.count)) polygon.vertices.resize(size_t(polygon.count));
        SkVertexAttachment_ComputeWorldVertices(box, slot.get(), 0, polygon.count, polygon.vertices.data(), 0, 2);
        bounds->boundingBoxes.push_back(box);
    }
    if (!updateAabb) return;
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
    if (minX > maxX) minX = minY = maxX = maxY = 0;
    bounds->minX = minX, bounds->minY = minY, bounds->maxX = maxX, bounds->maxY = maxY;
}

bool SkPolygon_ContainsPoint(const SkPolygon* polygon, float x, float y) {
    // Even-odd: count the edges a ray to the left of the point crosses.
    const std::vector<float>& v = polygon->vertices;
    int n = polygon->count / 2;
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        float xi = v[size_t(i) * 2], yi = v[size_t(i) * 2 + 1];
        float xj = v[size_t(j) * 2], yj = v[size_t(j) * 2 + 1];
        if ((yi < y) != (yj < y) && xi + (y - yi) / (yj - yi) * (xj - xi) < x) inside = !inside;
    }
    return inside;
}

const SkBoundingBoxAttachment* SkBounds_ContainsPoint(const SkBounds* bounds, float x, float y) {
    for (int p = 0; p < bounds->count; p++)
        if (SkPolygon_ContainsPoint(&bounds->polygons[size_t(p)], x, y)) return bounds->boundingBoxes[size_t(p)];
    return nullptr;
}

bool SkPolygon_IntersectsSegment(const SkPolygon* polygon, float x1, float y1, float x2, float y2) {
    const std::vector<float>& v = polygon->vertices;
    int n = polygon->count / 2;
    float dx = x2 - x1, dy = y2 - y1;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        float ax = v[size_t(j) * 2], ay = v[size_t(j) * 2 + 1];
        float bx = v[size_t(i) * 2], by = v[size_t(i) * 2 + 1];
        float ex = bx - ax, ey = by - ay;
        float denom = dx * ey - dy * ex;
        if (denom == 0) continue;  // parallel edges never cross
        // Where along each segment the two lines meet; both within 0..1
        // means the segments cross.
        float s = ((ax - x1) * ey - (ay - y1) * ex) / denom;
        float t = ((ax - x1) * dy - (ay - y1) * dx) / denom;
        if (s >= 0 && s <= 1 && t >= 0 && t <= 1) return true;
    }
    return false;
}

const SkBoundingBoxAttachment* SkBounds_IntersectsSegment(const SkBounds* bounds, float x1, float y1, float x2, float y2) {
    for (int p = 0; p < bounds->count; p++)
        if (SkPolygon_IntersectsSegment(&bounds->polygons[size_t(p)], x1, y1, x2, y2)) return bounds->boundingBoxes[size_t(p)];
    return nullptr;
}
