// Clipping of a skeleton's triangles by a clipping attachment's polygon:
// from the slot showing it up to its end slot, each slot's triangles are cut
// to the polygon (made clockwise and split into convex parts when concave).
#pragma once

#include <cstdint>
#include <vector>

#include "skeleton/SkVertexAttachment.h"

struct SkSlot;

struct SkClipper {
    const SkClippingAttachment* clipAttachment = nullptr;  // non-null while clipping
    std::vector<std::vector<float>> convexPolygons;        // world x, y pairs each
    std::vector<float> clippedVertices;                    // x, y pairs
    std::vector<float> clippedUVs;                         // u, v pairs, one per vertex
    std::vector<uint16_t> clippedTriangles;
    std::vector<float> scratch, clipOutput, polygonVertices;  // reused buffers
};

SkClipper* SkClipper_Create();
void SkClipper_Dispose(SkClipper* clipper);
// Starts clipping with the attachment shown by the slot (world polygon from
// the slot's bone); nothing when already clipping. Returns the number of
// convex parts.
int SkClipper_ClipStart(SkClipper* clipper, const SkSlot* slot, const SkClippingAttachment* clip);
// Ends clipping when the slot is the clip's end slot.
void SkClipper_ClipEndSlot(SkClipper* clipper, const SkSlot* slot);
// Ends clipping (after the last slot).
void SkClipper_ClipEnd(SkClipper* clipper);
bool SkClipper_IsClipping(const SkClipper* clipper);
// Clips the triangles (vertex indexes into vertices and uvs, x, y and u, v
// at stride floats apart) into clippedVertices/UVs/Triangles.
void SkClipper_ClipTriangles(SkClipper* clipper, const float* vertices, int verticesLength, const uint16_t* triangles,
                             int trianglesLength, const float* uvs, int stride);
// Splits a polygon (x, y pairs) into convex polygons; exposed for tests.
std::vector<std::vector<float>> SkClipper_DecomposeConvex(const std::vector<float>& polygon);
