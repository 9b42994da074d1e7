// Path constraints: bones placed along the path attachment a slot shows,
// spaced by their lengths or fixed steps, and turned along it.
#include "skeleton/SkPathConstraint.h"

#include <algorithm>
#include <cmath>

#include "skeleton/SkAngle.h"
#include "skeleton/SkSkeleton.h"
#include "skeleton/SkVertexAttachment.h"

namespace {

constexpr float kEpsilon = 0.00001f;
// What the positions' world vertices last held: a curve's index, or these.
constexpr int kNoCurve = -1, kBefore = -2, kAfter = -3;

// A point p (negative) before the path's start, along its first handle.
void BeforePosition(float p, const float* temp, float* out)
{
    float x1 = temp[0], y1 = temp[1], r = std::atan2(temp[3] - y1, temp[2] - x1);
    out[0] = x1 + p * std::cos(r);
    out[1] = y1 + p * std::sin(r);
    out[2] = r;
}

// A point p past the path's end, along its last handle.
void AfterPosition(float p, const float* temp, float* out)
{
    float x1 = temp[2], y1 = temp[3], r = std::atan2(y1 - temp[1], x1 - temp[0]);
    out[0] = x1 + p * std::cos(r);
    out[1] = y1 + p * std::sin(r);
    out[2] = r;
}

// The point at parameter p of the cubic segment w[0..7] (start, two
// handles, end), with its tangent's angle when wanted.
void CurvePosition(float p, const float* w, float* out, bool tangents)
{
    float x1 = w[0], y1 = w[1], cx1 = w[2], cy1 = w[3], cx2 = w[4], cy2 = w[5], x2 = w[6], y2 = w[7];
    if (p < kEpsilon || std::isnan(p)) {
        out[0] = x1;
        out[1] = y1;
        out[2] = std::atan2(cy1 - y1, cx1 - x1);
        return;
    }
    float tt = p * p, ttt = tt * p, u = 1 - p, uu = u * u, uuu = uu * u;
    float ut = u * p, ut3 = ut * 3, uut3 = u * ut3, utt3 = ut3 * p;
    float x = x1 * uuu + cx1 * uut3 + cx2 * utt3 + x2 * ttt, y = y1 * uuu + cy1 * uut3 + cy2 * utt3 + y2 * ttt;
    out[0] = x;
    out[1] = y;
    if (tangents) {
        if (p < 0.001f)
            out[2] = std::atan2(cy1 - y1, cx1 - x1);
        else
            out[2] = std::atan2(y - (y1 * uu + cy1 * ut * 2 + cy2 * tt), x - (x1 * uu + cx1 * ut * 2 + cx2 * tt));
    }
}

// The world vertices of part of the path as its slot shows it.
void PathVertices(const SkPathConstraint* c, const SkPathAttachment* path, int start, int count, float* out, int offset)
{
    SkVertexAttachment_ComputeWorldVertices(path, c->target, start, count, out, offset, 2);
}

// Where a distance along the path falls. A closed path wraps it onto
// itself (p changed), so it always falls on the path.
enum class Along { On, Before, After };

Along Place(float* p, float pathLength, bool closed)
{
    if (closed) {
        *p = std::fmod(*p, pathLength);
        if (*p < 0)
            *p += pathLength;
        return Along::On;
    }
    if (*p < 0)
        return Along::Before;
    if (*p > pathLength)
        return Along::After;
    return Along::On;
}

// Moves *index on to the first piece whose end (ends ascending, one per
// piece) the distance p does not pass, stopping at last, and gives p's
// fraction of the way through that piece.
float Locate(const float* ends, int last, int* index, float p)
{
    for (;; ++*index) {
        float end = ends[*index];
        if (p > end && *index < last)
            continue;
        if (*index == 0)
            return end > 0 ? p / end : 0;
        float prev = ends[*index - 1];
        return end > prev ? (p - prev) / (end - prev) : 0;
    }
}

// Spaces given in fractions of the path made distances.
void ScaleSpaces(std::vector<float>& spaces, int spacesCount, float pathLength)
{
    for (int i = 1; i < spacesCount; i++)
        spaces[size_t(i)] *= pathLength;
}

// Positions by the setup lengths of the segments, uneven within each.
void PositionsBySetupLengths(SkPathConstraint* c, const SkPathAttachment* path, int spacesCount, bool tangents,
                             bool percentPosition, bool percentSpacing)
{
    float position = c->position;
    std::vector<float>& spaces = c->spaces;
    std::vector<float>& out = c->positions;
    const std::vector<float>& lengths = path->lengths;
    bool closed = path->closed;
    int verticesLength = path->worldVerticesLength, curveCount = verticesLength / 6 - (closed ? 1 : 2);
    if (curveCount < 0 || size_t(curveCount) >= lengths.size())
        return;
    float pathLength = lengths[size_t(curveCount)];
    if (percentPosition)
        position *= pathLength;
    if (percentSpacing)
        ScaleSpaces(spaces, spacesCount, pathLength);
    float world[8];
    for (int i = 0, o = 0, curve = 0, prevCurve = kNoCurve; i < spacesCount; i++, o += 3) {
        float space = spaces[size_t(i)];
        position += space;
        float p = position;
        Along where = Place(&p, pathLength, closed);
        if (where == Along::Before) {
            if (prevCurve != kBefore) {
                prevCurve = kBefore;
                PathVertices(c, path, 2, 4, world, 0);
            }
            BeforePosition(p, world, &out[size_t(o)]);
            continue;
        }
        if (where == Along::After) {
            if (prevCurve != kAfter) {
                prevCurve = kAfter;
                PathVertices(c, path, verticesLength - 6, 4, world, 0);
            }
            AfterPosition(p - pathLength, world, &out[size_t(o)]);
            continue;
        }
        if (closed)
            curve = 0;
        p = Locate(lengths.data(), curveCount, &curve, p);
        if (curve != prevCurve) {
            prevCurve = curve;
            if (closed && curve == curveCount) {
                PathVertices(c, path, verticesLength - 4, 4, world, 0);
                PathVertices(c, path, 0, 4, world, 4);
            } else {
                PathVertices(c, path, curve * 6 + 2, 8, world, 0);
            }
        }
        CurvePosition(p, world, &out[size_t(o)], tangents || (i > 0 && space == 0));
    }
}

// The path's current world vertices into c->world, without the first
// point's in handle; an open path also without the last point's out handle,
// a closed one with its first point again at the end. Gives the number of
// curves and the floats the vertices take.
int WorldCurves(SkPathConstraint* c, const SkPathAttachment* path, int* verticesLength)
{
    std::vector<float>& world = c->world;
    int length = path->worldVerticesLength, curveCount = length / 6;
    if (path->closed) {
        length += 2;
        world.assign(size_t(length), 0);
        PathVertices(c, path, 2, length - 4, world.data(), 0);
        PathVertices(c, path, 0, 2, world.data(), length - 4);
        world[size_t(length - 2)] = world[0];
        world[size_t(length - 1)] = world[1];
    } else {
        curveCount--;
        length -= 4;
        world.assign(size_t(length), 0);
        PathVertices(c, path, 2, length, world.data(), 0);
    }
    *verticesLength = length;
    return curveCount;
}

// Each curve's end as a distance along the path, into curves, by forward
// differences over four steps; gives the path's length.
float CurveEnds(const std::vector<float>& world, int curveCount, std::vector<float>& curves)
{
    curves.assign(size_t(curveCount), 0);
    float pathLength = 0;
    float x1 = world[0], y1 = world[1];
    for (int i = 0, w = 2; i < curveCount; i++, w += 6) {
        float cx1 = world[size_t(w)], cy1 = world[size_t(w + 1)], cx2 = world[size_t(w + 2)],
              cy2 = world[size_t(w + 3)];
        float x2 = world[size_t(w + 4)], y2 = world[size_t(w + 5)];
        float tmpx = (x1 - cx1 * 2 + cx2) * 0.1875f, tmpy = (y1 - cy1 * 2 + cy2) * 0.1875f;
        float dddfx = ((cx1 - cx2) * 3 - x1 + x2) * 0.09375f, dddfy = ((cy1 - cy2) * 3 - y1 + y2) * 0.09375f;
        float ddfx = tmpx * 2 + dddfx, ddfy = tmpy * 2 + dddfy;
        float dfx = (cx1 - x1) * 0.75f + tmpx + dddfx * 0.16666667f,
              dfy = (cy1 - y1) * 0.75f + tmpy + dddfy * 0.16666667f;
        pathLength += std::sqrt(dfx * dfx + dfy * dfy);
        dfx += ddfx, dfy += ddfy, ddfx += dddfx, ddfy += dddfy;
        pathLength += std::sqrt(dfx * dfx + dfy * dfy);
        dfx += ddfx, dfy += ddfy;
        pathLength += std::sqrt(dfx * dfx + dfy * dfy);
        dfx += ddfx + dddfx, dfy += ddfy + dddfy;
        pathLength += std::sqrt(dfx * dfx + dfy * dfy);
        curves[size_t(i)] = pathLength;
        x1 = x2, y1 = y2;
    }
    return pathLength;
}

// The ends of the ten steps of one curve (seg: start, handles, end) as
// distances along it, into segments[0..9]; gives the curve's length. A
// position then moves at an even speed within the curve.
float StepEnds(const float* seg, float* segments)
{
    float sx1 = seg[0], sy1 = seg[1], cx1 = seg[2], cy1 = seg[3], cx2 = seg[4], cy2 = seg[5], x2 = seg[6], y2 = seg[7];
    float tmpx = (sx1 - cx1 * 2 + cx2) * 0.03f, tmpy = (sy1 - cy1 * 2 + cy2) * 0.03f;
    float dddfx = ((cx1 - cx2) * 3 - sx1 + x2) * 0.006f, dddfy = ((cy1 - cy2) * 3 - sy1 + y2) * 0.006f;
    float ddfx = tmpx * 2 + dddfx, ddfy = tmpy * 2 + dddfy;
    float dfx = (cx1 - sx1) * 0.3f + tmpx + dddfx * 0.16666667f, dfy = (cy1 - sy1) * 0.3f + tmpy + dddfy * 0.16666667f;
    float curveLength = std::sqrt(dfx * dfx + dfy * dfy);
    segments[0] = curveLength;
    for (int k = 1; k < 8; k++) {
        dfx += ddfx, dfy += ddfy, ddfx += dddfx, ddfy += dddfy;
        curveLength += std::sqrt(dfx * dfx + dfy * dfy);
        segments[k] = curveLength;
    }
    dfx += ddfx, dfy += ddfy;
    curveLength += std::sqrt(dfx * dfx + dfy * dfy);
    segments[8] = curveLength;
    dfx += ddfx + dddfx, dfy += ddfy + dddfy;
    curveLength += std::sqrt(dfx * dfx + dfy * dfy);
    segments[9] = curveLength;
    return curveLength;
}

// Positions at an even speed along the path's current world vertices.
void PositionsAtConstantSpeed(SkPathConstraint* c, const SkPathAttachment* path, int spacesCount, bool tangents,
                              bool percentPosition, bool percentSpacing)
{
    float position = c->position;
    std::vector<float>& spaces = c->spaces;
    std::vector<float>& out = c->positions;
    bool closed = path->closed;
    int verticesLength = 0, curveCount = WorldCurves(c, path, &verticesLength);
    if (curveCount <= 0)
        return;
    const std::vector<float>& world = c->world;
    float pathLength = CurveEnds(world, curveCount, c->curves);
    if (percentPosition) {
        position *= pathLength;
    } else if (size_t(curveCount - 1) < path->lengths.size() && path->lengths[size_t(curveCount - 1)] > 0) {
        // A fixed position is along the setup path: scale it to the current one.
        position *= pathLength / path->lengths[size_t(curveCount - 1)];
    }
    if (percentSpacing)
        ScaleSpaces(spaces, spacesCount, pathLength);
    float segments[10] = {}, curveLength = 0, seg[8] = {};
    for (int i = 0, o = 0, curve = 0, prevCurve = kNoCurve, segment = 0; i < spacesCount; i++, o += 3) {
        float space = spaces[size_t(i)];
        position += space;
        float p = position;
        Along where = Place(&p, pathLength, closed);
        if (where == Along::Before) {
            BeforePosition(p, world.data(), &out[size_t(o)]);
            continue;
        }
        if (where == Along::After) {
            AfterPosition(p - pathLength, world.data() + verticesLength - 4, &out[size_t(o)]);
            continue;
        }
        if (closed)
            curve = 0;
        p = Locate(c->curves.data(), curveCount - 1, &curve, p);
        if (curve != prevCurve) {
            prevCurve = curve;
            const float* w = &world[size_t(curve) * 6];
            std::copy(w, w + 8, seg);
            curveLength = StepEnds(seg, segments);
            segment = 0;
        }
        float within = Locate(segments, 9, &segment, p * curveLength);
        CurvePosition((float(segment) + within) * 0.1f, seg, &out[size_t(o)], tangents || (i > 0 && space == 0));
    }
}

// The distance from each bone to the next along the path into c->spaces
// (the first is 0), and with scale each bone's world length into
// c->lengths.
void Spaces(SkPathConstraint* c, int spacesCount, bool scale, bool percentSpacing)
{
    c->spaces.assign(size_t(spacesCount), 0);
    if (scale)
        c->lengths.assign(c->bones.size(), 0);
    float spacing = c->spacing;
    if (scale || !percentSpacing) {
        bool lengthSpacing = c->data->spacingMode == SkSpacingMode::Length;
        for (int i = 0, n = spacesCount - 1; i < n;) {
            const SkBone* bone = c->bones[size_t(i)];
            float setupLength = bone->data->length;
            if (setupLength < kEpsilon) {
                if (scale)
                    c->lengths[size_t(i)] = 0;
                c->spaces[size_t(++i)] = 0;
                continue;
            }
            float x = setupLength * bone->a, y = setupLength * bone->c, length = std::sqrt(x * x + y * y);
            if (scale)
                c->lengths[size_t(i)] = length;
            c->spaces[size_t(++i)] =
                percentSpacing ? spacing : (lengthSpacing ? setupLength + spacing : spacing) * length / setupLength;
        }
    } else {
        for (int i = 1; i < spacesCount; i++)
            c->spaces[size_t(i)] = spacing;
    }
}

// Positions (x, y, angle) along the path for the spaces, into c->positions.
void WorldPositions(SkPathConstraint* c, const SkPathAttachment* path, int spacesCount, bool tangents,
                    bool percentPosition, bool percentSpacing)
{
    c->positions.assign(size_t(spacesCount) * 3 + 2, 0);
    if (path->constantSpeed)
        PositionsAtConstantSpeed(c, path, spacesCount, tangents, percentPosition, percentSpacing);
    else
        PositionsBySetupLengths(c, path, spacesCount, tangents, percentPosition, percentSpacing);
}

}  // namespace

void SkPathConstraint_Apply(SkPathConstraint* c)
{
    const SkAttachment* attachment = c->target->attachment;
    if (!attachment || attachment->type != SkAttachmentType::Path)
        return;
    const auto* path = static_cast<const SkPathAttachment*>(attachment);
    float rotateMix = c->rotateMix, translateMix = c->translateMix;
    bool translate = translateMix > 0, rotate = rotateMix > 0;
    if ((!translate && !rotate) || c->bones.empty())
        return;
    const SkPathConstraintData* data = c->data;
    bool percentSpacing = data->spacingMode == SkSpacingMode::Percent;
    bool tangents = data->rotateMode == SkRotateMode::Tangent, scale = data->rotateMode == SkRotateMode::ChainScale;
    int boneCount = int(c->bones.size()), spacesCount = tangents ? boneCount : boneCount + 1;
    Spaces(c, spacesCount, scale, percentSpacing);
    WorldPositions(c, path, spacesCount, tangents, data->positionMode == SkPositionMode::Percent, percentSpacing);
    const std::vector<float>& positions = c->positions;
    float boneX = positions[0], boneY = positions[1], offsetRotation = data->offsetRotation;
    bool tip;
    if (offsetRotation == 0) {
        tip = data->rotateMode == SkRotateMode::Chain;
    } else {
        tip = false;
        const SkBone* p = c->target->bone;
        offsetRotation *= p->a * p->d - p->b * p->c > 0 ? kSkDegRad : -kSkDegRad;
    }
    for (int i = 0, p = 3; i < boneCount; i++, p += 3) {
        SkBone* bone = c->bones[size_t(i)];
        bone->worldX += (boneX - bone->worldX) * translateMix;
        bone->worldY += (boneY - bone->worldY) * translateMix;
        float x = positions[size_t(p)], y = positions[size_t(p + 1)], dx = x - boneX, dy = y - boneY;
        if (scale) {
            float length = c->lengths[size_t(i)];
            if (length != 0) {
                float s = (std::sqrt(dx * dx + dy * dy) / length - 1) * rotateMix + 1;
                bone->a *= s;
                bone->c *= s;
            }
        }
        boneX = x;
        boneY = y;
        if (rotate) {
            float a = bone->a, b = bone->b, cc = bone->c, d = bone->d, r;
            if (tangents)
                r = positions[size_t(p - 1)];
            else if (c->spaces[size_t(i + 1)] == 0)
                r = positions[size_t(p + 2)];
            else
                r = std::atan2(dy, dx);
            r -= std::atan2(cc, a);
            if (tip) {
                // The next bone starts where this one's tip lands.
                float cs = std::cos(r), sn = std::sin(r), length = bone->data->length;
                boneX += (length * (cs * a - sn * cc) - dx) * rotateMix;
                boneY += (length * (sn * a + cs * cc) - dy) * rotateMix;
            } else {
                r += offsetRotation;
            }
            r = SkAngle_WrapRadians(r) * rotateMix;
            float cs = std::cos(r), sn = std::sin(r);
            bone->a = cs * a - sn * cc;
            bone->b = cs * b - sn * d;
            bone->c = sn * a + cs * cc;
            bone->d = sn * b + cs * d;
        }
        bone->appliedValid = false;
    }
}
