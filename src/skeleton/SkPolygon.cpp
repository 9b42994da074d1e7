// Hit tests on a polygon of world vertices.
#include "skeleton/SkPolygon.h"

#include <cstddef>

bool SkPolygon_ContainsPoint(const SkPolygon* polygon, float x, float y)
{
    // Even-odd: count the edges a ray to the left of the point crosses.
    const std::vector<float>& v = polygon->vertices;
    int n = polygon->count / 2;
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        float xi = v[size_t(i) * 2], yi = v[size_t(i) * 2 + 1];
        float xj = v[size_t(j) * 2], yj = v[size_t(j) * 2 + 1];
        if ((yi < y) != (yj < y) && xi + (y - yi) / (yj - yi) * (xj - xi) < x)
            inside = !inside;
    }
    return inside;
}

bool SkPolygon_IntersectsSegment(const SkPolygon* polygon, float x1, float y1, float x2, float y2)
{
    const std::vector<float>& v = polygon->vertices;
    int n = polygon->count / 2;
    float dx = x2 - x1, dy = y2 - y1;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        float ax = v[size_t(j) * 2], ay = v[size_t(j) * 2 + 1];
        float bx = v[size_t(i) * 2], by = v[size_t(i) * 2 + 1];
        float ex = bx - ax, ey = by - ay;
        float denom = dx * ey - dy * ex;
        if (denom == 0)
            continue;  // parallel edges never cross
        // Where along each segment the two lines meet; both within 0..1
        // means the segments cross.
        float s = ((ax - x1) * ey - (ay - y1) * ex) / denom;
        float t = ((ax - x1) * dy - (ay - y1) * dx) / denom;
        if (s >= 0 && s <= 1 && t >= 0 && t <= 1)
            return true;
    }
    return false;
}
