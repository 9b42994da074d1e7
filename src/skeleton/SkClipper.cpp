// Clipping triangles to a clipping polygon. The polygon is turned
// counter-clockwise and, when concave, cut into triangles by ear clipping
// which are then merged back into as few convex parts as stay convex; each
// triangle is clipped against each part (Sutherland-Hodgman), its texture
// coordinates interpolated at the new corners.
#include "skeleton/SkClipper.h"

#include <algorithm>
#include <cmath>

#include "skeleton/SkSkeleton.h"

namespace {

// Cuts triangles down to the inside of a polygon that may be concave. SkClipper_ClipStart takes
// the world polygon and stores it as convex counter-clockwise parts, SkClipper_ClipTriangles cuts
// triangles with those parts into the clipped buffers, and SkClipper_ClipEnd clears that state
// again. The geometry rests on the sign of Cross: positive when p lies left of the line a->b (y
// upwards), zero on it, negative to its right. With a (0, 0), b (1, 0) and p (0, 1) it gives 1.
float Cross(float ax, float ay, float bx, float by, float px, float py)
{
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Shoelace sum, positive for counter-clockwise corners. For (0, 0), (4, 0), (4, 3) the one
// non-zero term is 4 * 3 - 4 * 0 = 12, so the area is 6.
float SignedArea(const std::vector<float>& p)
{
    float area = 0;
    size_t n = p.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++)
        area += p[j * 2] * p[i * 2 + 1] - p[i * 2] * p[j * 2 + 1];
    return area / 2;
}

// A counter-clockwise polygon of point indexes is convex when no corner
// turns clockwise.
bool IsConvex(const std::vector<float>& points, const std::vector<int>& poly)
{
    size_t n = poly.size();
    for (size_t i = 0; i < n; i++) {
        const float* a = &points[size_t(poly[i]) * 2];
        const float* b = &points[size_t(poly[(i + 1) % n]) * 2];
        const float* c = &points[size_t(poly[(i + 2) % n]) * 2];
        // A straight corner gives 0 and passes, so merged parts may keep points along an edge.
        if (Cross(a[0], a[1], b[0], b[1], c[0], c[1]) < 0)
            return false;
    }
    return true;
}

// For a counter-clockwise triangle. Points on an edge or corner count as inside, so in Triangulate
// a point that merely touches a candidate ear blocks it.
bool InTriangle(const float* a, const float* b, const float* c, const float* p)
{
    return Cross(a[0], a[1], b[0], b[1], p[0], p[1]) >= 0 && Cross(b[0], b[1], c[0], c[1], p[0], p[1]) >= 0 &&
           Cross(c[0], c[1], a[0], a[1], p[0], p[1]) >= 0;
}

// Ear clipping of a counter-clockwise polygon into index triangles.
std::vector<std::vector<int>> Triangulate(const std::vector<float>& points)
{
    std::vector<int> remaining;
    for (int i = 0; i < int(points.size() / 2); i++)
        remaining.push_back(i);
    std::vector<std::vector<int>> triangles;
    // A pass removes exactly one index, by an ear or by the flattest corner, so the loop ends
    // after n - 3 passes. The order of the rest is kept, which keeps the triangles
    // counter-clockwise.
    while (remaining.size() > 3) {
        size_t n = remaining.size();
        bool found = false;
        for (size_t i = 0; i < n && !found; i++) {
            int ia = remaining[(i + n - 1) % n], ib = remaining[i], ic = remaining[(i + 1) % n];
            const float *a = &points[size_t(ia) * 2], *b = &points[size_t(ib) * 2], *c = &points[size_t(ic) * 2];
            if (Cross(a[0], a[1], b[0], b[1], c[0], c[1]) <= 0)
                continue;  // reflex or flat corner
            bool blocked = false;
            for (int other : remaining) {
                if (other == ia || other == ib || other == ic)
                    continue;
                // A corner whose triangle holds another remaining point cannot be cut off, as the
                // triangle would reach outside the polygon.
                if (InTriangle(a, b, c, &points[size_t(other) * 2])) {
                    blocked = true;
                    break;
                }
            }
            if (blocked)
                continue;
            triangles.push_back({ia, ib, ic});
            remaining.erase(remaining.begin() + long(i));
            found = true;
        }
        // Rounding (corners all but straight) or a self-crossing polygon can
        // leave no ear: the flattest corner goes, losing the least area.
        if (!found) {
            size_t flattest = 0;
            float least = INFINITY;
            for (size_t i = 0; i < n; i++) {
                const float* a = &points[size_t(remaining[(i + n - 1) % n]) * 2];
                const float* b = &points[size_t(remaining[i]) * 2];
                const float* c = &points[size_t(remaining[(i + 1) % n]) * 2];
                float turn = std::fabs(Cross(a[0], a[1], b[0], b[1], c[0], c[1]));
                if (turn < least)
                    least = turn, flattest = i;
            }
            remaining.erase(remaining.begin() + long(flattest));
        }
    }
    // The last three corners count only when they turn left; a flat or clockwise rest is dropped,
    // since ClipPolygon needs counter-clockwise parts.
    if (remaining.size() == 3) {
        const float *a = &points[size_t(remaining[0]) * 2], *b = &points[size_t(remaining[1]) * 2],
                    *c = &points[size_t(remaining[2]) * 2];
        if (Cross(a[0], a[1], b[0], b[1], c[0], c[1]) > 0)
            triangles.push_back(remaining);
    }
    return triangles;
}

// Merges triangles sharing an edge while the result stays convex.
std::vector<std::vector<int>> MergeConvex(const std::vector<float>& points, std::vector<std::vector<int>> parts)
{
    // Greedy: the first pair that fits is merged and the scan starts over, because the erase
    // shifts the parts and the grown part may now join others. It ends after a full scan without a
    // merge.
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t p = 0; p < parts.size() && !merged; p++) {
            for (size_t q = 0; q < parts.size() && !merged; q++) {
                if (p == q)
                    continue;
                std::vector<int>& a = parts[p];
                const std::vector<int>& b = parts[q];
                // An edge u->v of a is v->u in b.
                for (size_t i = 0; i < a.size() && !merged; i++) {
                    int u = a[i], v = a[(i + 1) % a.size()];
                    for (size_t j = 0; j < b.size(); j++) {
                        if (b[j] != v || b[(j + 1) % b.size()] != u)
                            continue;
                        // Joins a up to u, then b's corners other than u and v, then a from v on.
                        // With a = {0, 1, 2} and b = {0, 2, 3} the shared edge is 2->0, i = 2 and
                        // j = 0, giving {0, 1, 2, 3}.
                        std::vector<int> joined(a.begin(), a.begin() + long(i) + 1);
                        for (size_t k = 2; k < b.size(); k++)
                            joined.push_back(b[(j + k) % b.size()]);
                        joined.insert(joined.end(), a.begin() + long(i) + 1, a.end());
                        if (IsConvex(points, joined)) {
                            a = std::move(joined);
                            parts.erase(parts.begin() + long(q));
                            merged = true;
                        }
                        break;
                    }
                }
            }
        }
    }
    return parts;
}

// Sutherland-Hodgman: the part of `input` (x, y pairs) inside the convex
// counter-clockwise polygon `clip`, into `output`.
void ClipPolygon(const std::vector<float>& clip, std::vector<float>* input, std::vector<float>* output)
{
    size_t n = clip.size() / 2;
    // An edge cuts what the previous edges left. Once fewer than three corners remain there is
    // nothing to cut, and the caller recognises the short output. Both buffers are overwritten, so
    // they must be different vectors.
    for (size_t e = 0; e < n && input->size() >= 6; e++) {
        float ax = clip[e * 2], ay = clip[e * 2 + 1];
        float bx = clip[(e + 1) % n * 2], by = clip[(e + 1) % n * 2 + 1];
        output->clear();
        size_t m = input->size() / 2;
        for (size_t i = 0; i < m; i++) {
            float px = (*input)[i * 2], py = (*input)[i * 2 + 1];
            float qx = (*input)[(i + 1) % m * 2], qy = (*input)[(i + 1) % m * 2 + 1];
            float sp = Cross(ax, ay, bx, by, px, py), sq = Cross(ax, ay, bx, by, qx, qy);
            if (sp >= 0)
                output->insert(output->end(), {px, py});
            // p and q lie on different sides, so sp - sq cannot be zero. With sp = 3 and sq = -1,
            // t is 0.75: the crossing is three quarters of the way from p to q. A p exactly on the
            // line with q outside gives t = 0 and is added twice, which only makes a triangle
            // without area.
            if ((sp >= 0) != (sq >= 0)) {
                float t = sp / (sp - sq);
                output->insert(output->end(), {px + (qx - px) * t, py + (qy - py) * t});
            }
        }
        // The result becomes the input of the next edge; the swap after the loop then hands the
        // final corners to output, also when the loop ended early or never ran.
        std::swap(*input, *output);
    }
    std::swap(*input, *output);
}

// Drops corners that do not turn (repeated points, points along a straight
// edge): they hold no area, and ear clipping finds no ear at them.
std::vector<float> WithoutFlatCorners(const std::vector<float>& polygon)
{
    // Rounds the length down to whole x, y pairs, so 7 floats become 6.
    std::vector<float> points(polygon.begin(), polygon.begin() + long(polygon.size() / 2 * 2));
    bool dropped = true;
    while (dropped && points.size() >= 6) {
        dropped = false;
        size_t n = points.size() / 2;
        for (size_t i = 0; i < n; i++) {
            const float* a = &points[(i + n - 1) % n * 2];
            const float* b = &points[i * 2];
            const float* c = &points[(i + 1) % n * 2];
            // Exact zero only: nearly straight corners stay and are left to Triangulate. In (0,
            // 0), (2, 0), (4, 0), (4, 3) the point (2, 0) goes. The scan restarts after a drop, as
            // the neighbours have a new corner to form and may now be flat themselves.
            if (Cross(a[0], a[1], b[0], b[1], c[0], c[1]) == 0) {
                points.erase(points.begin() + long(i * 2), points.begin() + long(i * 2 + 2));
                dropped = true;
                break;
            }
        }
    }
    return points;
}

}  // namespace

// Returns an empty list when fewer than three turning corners are left. A polygon that is already
// convex comes back as one part without being triangulated.
std::vector<std::vector<float>> SkClipper_DecomposeConvex(const std::vector<float>& polygon)
{
    std::vector<float> points = WithoutFlatCorners(polygon);
    size_t n = points.size() / 2;
    if (n < 3)
        return {};
    // Reverses a clockwise polygon pair by pair, keeping x before y. With 5 points, 0 swaps with 4
    // and 1 with 3, while 2 stays. The convexity test, the ear search and ClipPolygon all depend
    // on this winding.
    if (SignedArea(points) < 0) {
        for (size_t i = 0; i < n / 2; i++) {
            std::swap(points[i * 2], points[(n - 1 - i) * 2]);
            std::swap(points[i * 2 + 1], points[(n - 1 - i) * 2 + 1]);
        }
    }
    std::vector<int> all;
    for (int i = 0; i < int(n); i++)
        all.push_back(i);
    std::vector<std::vector<int>> parts =
        IsConvex(points, all) ? std::vector<std::vector<int>>{all} : MergeConvex(points, Triangulate(points));
    std::vector<std::vector<float>> result;
    for (const auto& part : parts) {
        std::vector<float> p;
        for (int i : part)
            p.insert(p.end(), {points[size_t(i) * 2], points[size_t(i) * 2 + 1]});
        result.push_back(std::move(p));
    }
    return result;
}

SkClipper* SkClipper_Create()
{
    return new SkClipper();
}

void SkClipper_Dispose(SkClipper* clipper)
{
    delete clipper;
}

// A running clip is left untouched by a second start, and a polygon of fewer than three points (6
// floats) starts none. The attachment is kept as a borrowed pointer, so it must live until
// clipping ends.
int SkClipper_ClipStart(SkClipper* clipper, const SkSlot* slot, const SkClippingAttachment* clip)
{
    if (clipper->clipAttachment || !clip || clip->worldVerticesLength < 6)
        return 0;
    clipper->polygonVertices.resize(size_t(clip->worldVerticesLength));
    SkVertexAttachment_ComputeWorldVertices(clip, slot, 0, clip->worldVerticesLength, clipper->polygonVertices.data(),
                                            0, 2);
    clipper->convexPolygons = SkClipper_DecomposeConvex(clipper->polygonVertices);
    // Set even when the polygon had no area and gave no parts. Clipping is then active with
    // nothing inside it, so SkClipper_ClipTriangles yields no triangles. A return of 0 therefore
    // does not tell whether clipping began; SkClipper_IsClipping does.
    clipper->clipAttachment = clip;
    return int(clipper->convexPolygons.size());
}

// To be called after the slot's own triangles are clipped, since the end slot still belongs to the
// clip. The comparison is by slot data pointer, so a clip with a null endSlot runs on until
// SkClipper_ClipEnd.
void SkClipper_ClipEndSlot(SkClipper* clipper, const SkSlot* slot)
{
    if (clipper->clipAttachment && clipper->clipAttachment->endSlot == slot->data)
        SkClipper_ClipEnd(clipper);
}

// Also empties the clipped results, so they must be used before this call. Calling it while not
// clipping is harmless.
void SkClipper_ClipEnd(SkClipper* clipper)
{
    clipper->clipAttachment = nullptr;
    clipper->convexPolygons.clear();
    clipper->clippedVertices.clear();
    clipper->clippedUVs.clear();
    clipper->clippedTriangles.clear();
}

bool SkClipper_IsClipping(const SkClipper* clipper)
{
    return clipper->clipAttachment != nullptr;
}

// Replaces the results of the previous call. Vertices are not shared between source triangles or
// parts: a triangle reaching into two parts adds two separate polygons.
void SkClipper_ClipTriangles(SkClipper* clipper, const float* vertices, int verticesLength, const uint16_t* triangles,
                             int trianglesLength, const float* uvs, int stride)
{
    clipper->clippedVertices.clear();
    clipper->clippedUVs.clear();
    clipper->clippedTriangles.clear();
    // The last vertex needs only its x and y, not a full stride: 12 floats at stride 5 hold (12 +
    // 3) / 5 = 3 vertices, at 0, 5 and 10. Only vertices is measured, so uvs must reach as far.
    int vertexCount = stride > 0 ? (verticesLength + stride - 2) / stride : 0;
    for (int t = 0; t + 2 < trianglesLength; t += 3) {
        int i0 = triangles[t], i1 = triangles[t + 1], i2 = triangles[t + 2];
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
            continue;
        const float *p0 = vertices + i0 * stride, *p1 = vertices + i1 * stride, *p2 = vertices + i2 * stride;
        const float *t0 = uvs + i0 * stride, *t1 = uvs + i1 * stride, *t2 = uvs + i2 * stride;
        // Signed, so clockwise triangles work too: their weights divide one negative area by
        // another.
        float area = Cross(p0[0], p0[1], p1[0], p1[1], p2[0], p2[1]);
        for (const auto& part : clipper->convexPolygons) {
            // Refilled for each part because ClipPolygon overwrites its input.
            clipper->scratch.assign({p0[0], p0[1], p1[0], p1[1], p2[0], p2[1]});
            ClipPolygon(part, &clipper->scratch, &clipper->clipOutput);
            const std::vector<float>& out = clipper->clipOutput;
            size_t m = out.size() / 2;
            if (m < 3)
                continue;
            size_t base = clipper->clippedVertices.size() / 2;
            // Stops the whole call, keeping the polygons added so far.
            if (base + m > 65535)
                return;  // the indexes are 16-bit
            for (size_t k = 0; k < m; k++) {
                float x = out[k * 2], y = out[k * 2 + 1];
                // Barycentric weights of the corner in the source triangle.
                float w0 = area != 0 ? Cross(p1[0], p1[1], p2[0], p2[1], x, y) / area : 1;
                float w1 = area != 0 ? Cross(p2[0], p2[1], p0[0], p0[1], x, y) / area : 0;
                float w2 = 1 - w0 - w1;
                clipper->clippedVertices.insert(clipper->clippedVertices.end(), {x, y});
                clipper->clippedUVs.insert(clipper->clippedUVs.end(), {t0[0] * w0 + t1[0] * w1 + t2[0] * w2,
                                                                       t0[1] * w0 + t1[1] * w1 + t2[1] * w2});
            }
            // A convex polygon of m corners becomes a fan of m - 2 triangles around its first
            // corner: base 8 and m = 4 give 8, 9, 10 and 8, 10, 11.
            for (size_t k = 1; k + 1 < m; k++) {
                clipper->clippedTriangles.push_back(uint16_t(base));
                clipper->clippedTriangles.push_back(uint16_t(base + k));
                clipper->clippedTriangles.push_back(uint16_t(base + k + 1));
            }
        }
    }
}
