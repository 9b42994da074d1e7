// The world polygons of the bounding-box attachments a skeleton's slots show,
// with their axis-aligned box, and the hit tests on them.
#pragma once

#include <vector>

#include "skeleton/SkPolygon.h"
#include "skeleton/SkVertexAttachment.h"

struct SkSkeleton;

struct SkBounds {
    std::vector<const SkBoundingBoxAttachment*> boundingBoxes;  // one per polygon
    std::vector<SkPolygon> polygons;                            // only the first count are in use
    int count = 0;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
};

SkBounds* SkBounds_Create();
void SkBounds_Dispose(SkBounds* bounds);
// The polygons of every slot showing a bounding box (world transform must be
// current); with updateAabb the box too (all zero when there is none).
void SkBounds_Update(SkBounds* bounds, const SkSkeleton* skeleton, bool updateAabb);
// Even-odd test: the first polygon containing the point, its attachment,
// null when none.
const SkBoundingBoxAttachment* SkBounds_ContainsPoint(const SkBounds* bounds, float x, float y);
// The first polygon with an edge the segment crosses, its attachment, null
// when none.
const SkBoundingBoxAttachment* SkBounds_IntersectsSegment(const SkBounds* bounds, float x1, float y1, float x2,
                                                          float y2);
