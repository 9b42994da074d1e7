// Polygons of world vertices (a bounding box as posed) and the hit tests
// on them.
#pragma once

#include <vector>

struct SkPolygon {
    std::vector<float> vertices;  // x, y pairs in world space
    int count = 0;                // floats used (vertex count x 2)
};

// Even-odd test of the point.
bool SkPolygon_ContainsPoint(const SkPolygon* polygon, float x, float y);
// Whether the segment crosses an edge of the polygon.
bool SkPolygon_IntersectsSegment(const SkPolygon* polygon, float x1, float y1, float x2, float y2);
