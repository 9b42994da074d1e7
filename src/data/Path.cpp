// Paths: the polyline computation and the path table.
#include "data/Path.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "data/AssetTable.h"
#include "data/GameDataBlock.h"
#include "render/DrawState.h"
#include "render/GPUTexture.h"
#include "render/VertexBuilder.h"
#include "vm/MemoryManager.h"
#include "vm/Pi.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptString.h"

namespace {

// Turns a path's control points into a polyline with running distances, and answers where a
// traveller is, and how fast, at a fraction of its length. An edit changes the control points and
// then runs Compute, which rebuilds the polyline, the length and the time; the position queries
// and Draw read only that result, through PositionAt. The paths live in one table, reached by
// index through the Path_ functions, which mostly forward to it.
AssetTable<CPath> s_paths;

// Bounds the work of Subdivide: a curve cut to depth n adds at most 2^n - 1 points, so 255 at
// depth 8.
constexpr int32_t kMaxPrecision = 8;
// A curve is cut no further once its control point lies within 4 pixels.
constexpr float kFlatEnough = 16.0f;

// The distance stays 0 here; Compute fills it in once the whole polyline is known.
PathComputedPoint Mid(const PathComputedPoint& a, const PathComputedPoint& b)
{
    return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, (a.speed + b.speed) / 2.0f, 0.0f};
}

// The square of the distance, so that Subdivide can compare it with 16 (4 squared) without a root;
// Compute takes the root itself.
float Distance2(const PathComputedPoint& a, const PathComputedPoint& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

PathComputedPoint FromPoint(const PathPoint& p)
{
    return {p.x, p.y, p.speed, 0.0f};
}

}  // namespace

// Both arrays belong to this path alone, which is why copying is deleted and Assign builds its own
// points.
CPath::~CPath()
{
    MemFree(m_points);
    MemFree(m_computed);
}

void* CPath::operator new(size_t size)
{
    return MemAllocObject(size);
}

void CPath::operator delete(void* block)
{
    MemFree(block);
}

bool CPath::LoadFromChunk(uint32_t record, int32_t index)
{
    DataReader reader("PATH");
    char what[48];
    snprintf(what, sizeof what, "path %d", index);
    // The 20 bytes of the header must be in range before the point count at offset 16 can be read.
    if (!reader.Range(record, 20, what))
        return false;
    const uint32_t count = DataReader::RawU32(record + 16);
    // The product is formed in 64 bits: in 32 bits a count of 357913942 would wrap to 8 bytes and
    // pass the check.
    if (!reader.Range(record + 20, 12ull * count, what))
        return false;
    // The old points go only after both range checks, so a record that fails leaves the path as it
    // was.
    ClearPoints();
    m_kind = DataReader::RawI32(record + 4) == 1 ? 1 : 0;
    m_closed = DataReader::RawU32(record + 8) != 0;
    const int32_t precision = DataReader::RawI32(record + 12);
    m_precision = precision < 0 ? 0 : precision > kMaxPrecision ? kMaxPrecision : precision;
    // With a count of 0 nothing is allocated and m_points stays null.
    if (count > 0) {
        m_points = static_cast<PathPoint*>(MEM_ALLOC(sizeof(PathPoint) * count));
        if (m_points == nullptr)
            FatalOutOfMemory(sizeof(PathPoint) * count);
        m_capacity = static_cast<int32_t>(count);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t at = record + 20 + 12 * i;
            m_points[i] = {DataReader::RawF32(at), DataReader::RawF32(at + 4), DataReader::RawF32(at + 8)};
        }
        m_count = static_cast<int32_t>(count);
    }
    // The points were written straight into the array, not through AddPoint, so the polyline is
    // computed once for the whole record.
    Compute();
    return true;
}

void CPath::Assign(const CPath* other)
{
    // ClearPoints below would free the very points that are to be copied.
    if (other == this)
        return;
    ClearPoints();
    m_kind = other->m_kind;
    m_closed = other->m_closed;
    m_precision = other->m_precision;
    for (int32_t i = 0; i < other->m_count; ++i)
        AddPoint(other->m_points[i].x, other->m_points[i].y, other->m_points[i].speed);
    Compute();
}

void CPath::InsertPoint(int32_t n, float x, float y, float speed)
{
    if (n < 0 || n > m_count)
        return;
    // Room grows by 6 points at a time. A loaded path has no spare room, so its first insertion
    // grows the array.
    if (m_count == m_capacity) {
        const int32_t capacity = m_count + 6;
        if (MEM_REALLOC_PTR(m_points, sizeof(PathPoint) * static_cast<size_t>(capacity)) == nullptr)
            FatalOutOfMemory(sizeof(PathPoint) * static_cast<size_t>(capacity));
        m_capacity = capacity;
    }
    // The ranges overlap, hence memmove. With 5 points and n = 2, points 2 to 4 move up by one;
    // with n = m_count nothing moves.
    memmove(&m_points[n + 1], &m_points[n], sizeof(PathPoint) * static_cast<size_t>(m_count - n));
    m_points[n] = {x, y, speed};
    ++m_count;
    Compute();
}

// An insertion at m_count is in range by definition, so the point is added and the last index is
// its own.
int32_t CPath::AddPoint(float x, float y, float speed)
{
    InsertPoint(m_count, x, y, speed);
    return m_count - 1;
}

void CPath::ChangePoint(int32_t n, float x, float y, float speed)
{
    if (n < 0 || n >= m_count)
        return;
    m_points[n] = {x, y, speed};
    Compute();
}

void CPath::DeletePoint(int32_t n)
{
    if (n < 0 || n >= m_count)
        return;
    // Closes the gap; the array keeps its capacity for later insertions.
    memmove(&m_points[n], &m_points[n + 1], sizeof(PathPoint) * static_cast<size_t>(m_count - n - 1));
    --m_count;
    Compute();
}

void CPath::Append(const CPath* other)
{
    // A copy first: a path may be appended to itself.
    const int32_t count = other->m_count;
    if (count == 0)
        return;
    PathPoint* points = static_cast<PathPoint*>(MEM_ALLOC(sizeof(PathPoint) * static_cast<size_t>(count)));
    if (points == nullptr)
        FatalOutOfMemory(sizeof(PathPoint) * static_cast<size_t>(count));
    memcpy(points, other->m_points, sizeof(PathPoint) * static_cast<size_t>(count));
    // The count was fixed before the loop, so a path of 3 points appended to itself ends with 6.
    for (int32_t n = 0; n < count; ++n)
        InsertPoint(m_count, points[n].x, points[n].y, points[n].speed);
    MemFree(points);
}

void CPath::Reverse()
{
    if (m_count < 2)
        return;
    // Swaps from both ends towards the middle; with an odd count the middle point stays. Each
    // speed travels with its point.
    for (int32_t a = 0, b = m_count - 1; a < b; ++a, --b) {
        const PathPoint swap = m_points[a];
        m_points[a] = m_points[b];
        m_points[b] = swap;
    }
    Compute();
}

void CPath::Shift(float dx, float dy)
{
    for (int32_t n = 0; n < m_count; ++n) {
        m_points[n].x += dx;
        m_points[n].y += dy;
    }
    Compute();
}

// The centre comes from the control points, not from the polyline, so a smooth path turns about
// the box of its points even where the curve stays inside it.
void CPath::TransformAboutCentre(float xx, float xy, float yx, float yy)
{
    // The starting limits lie outside coordinates within 1e8 of zero, so the first point replaces
    // them all. An empty path keeps them and gets the centre (0, 0), which no point uses.
    float minX = 1e8f, minY = 1e8f, maxX = -1e8f, maxY = -1e8f;
    for (int32_t n = 0; n < m_count; ++n) {
        minX = std::min(minX, m_points[n].x);
        maxX = std::max(maxX, m_points[n].x);
        minY = std::min(minY, m_points[n].y);
        maxY = std::max(maxY, m_points[n].y);
    }
    const float cx = (minX + maxX) / 2.0f;
    const float cy = (minY + maxY) / 2.0f;
    for (int32_t n = 0; n < m_count; ++n) {
        // Both offsets are taken before either coordinate is written, since each result needs
        // both.
        const float x = m_points[n].x - cx;
        const float y = m_points[n].y - cy;
        m_points[n].x = xx * x + xy * y + cx;
        m_points[n].y = yx * x + yy * y + cy;
    }
    Compute();
}

// Negates the offsets in y: in a box from y = 0 to 10, a point at 2 goes to 8.
void CPath::Flip()
{
    TransformAboutCentre(1.0f, 0.0f, 0.0f, -1.0f);
}

void CPath::Mirror()
{
    TransformAboutCentre(-1.0f, 0.0f, 0.0f, 1.0f);
}

void CPath::Rotate(float degrees)
{
    // Counter-clockwise on a screen whose y grows downwards.
    const double a = degrees * PI_DOUBLE / 180.0;
    const auto c = static_cast<float>(cos(a));
    const auto s = static_cast<float>(sin(a));
    // For 90 degrees c is about 0 and s is 1: the right end of (0, 0)-(10, 0) has the offset (5,
    // 0) and goes to (5, -5), which is up on the screen.
    TransformAboutCentre(c, s, -s, c);
}

// A factor of 1 leaves its axis alone; a negative one also mirrors it.
void CPath::Rescale(float xscale, float yscale)
{
    TransformAboutCentre(xscale, 0.0f, 0.0f, yscale);
}

// Kind, closed flag and precision are kept. The results are zeroed by hand, so no Compute is
// needed, and the null pointers keep the destructor from freeing a block twice.
void CPath::ClearPoints()
{
    MemFree(m_points);
    MemFree(m_computed);
    m_points = nullptr;
    m_computed = nullptr;
    m_count = m_capacity = 0;
    m_computedCount = m_computedCapacity = 0;
    m_length = 0.0f;
    m_time = 0.0f;
}

void CPath::SetKind(int32_t kind)
{
    m_kind = kind == 1 ? 1 : 0;
    Compute();
}

void CPath::SetClosed(bool closed)
{
    m_closed = closed;
    Compute();
}

// The clamp limits how deep Subdivide recurses. At 0 a smooth path gets no curve points at all.
void CPath::SetPrecision(int32_t precision)
{
    m_precision = precision < 0 ? 0 : precision > kMaxPrecision ? kMaxPrecision : precision;
    Compute();
}

PathPoint CPath::GetPoint(int32_t n) const
{
    if (n < 0 || n >= m_count)
        return {0.0f, 0.0f, 0.0f};
    return m_points[n];
}

void CPath::AddComputed(const PathComputedPoint& point)
{
    if (m_computedCount == m_computedCapacity) {
        // Doubles from 16, so long curves cause few reallocations. Compute resets only the count,
        // and the next rebuild reuses the buffer.
        const int32_t capacity = m_computedCapacity > 0 ? m_computedCapacity * 2 : 16;
        if (MEM_REALLOC_PTR(m_computed, sizeof(PathComputedPoint) * static_cast<size_t>(capacity)) == nullptr)
            FatalOutOfMemory(sizeof(PathComputedPoint) * static_cast<size_t>(capacity));
        m_computedCapacity = capacity;
    }
    m_computed[m_computedCount++] = point;
}

void CPath::ComputeStraight()
{
    for (int32_t i = 0; i < m_count; ++i)
        AddComputed(FromPoint(m_points[i]));
    // Repeats the first point so that the closing side has a length: a closed square of side 10
    // gives 5 computed points and a length of 40.
    if (m_closed && m_count > 0)
        AddComputed(FromPoint(m_points[0]));
}

// Adds the inner points of the quadratic Bezier curve from s to e with control c, in order along
// the curve. The left half is done by recursion, the right half by the next pass of the loop; s
// and e themselves are not added.
void CPath::Subdivide(PathComputedPoint s, PathComputedPoint c, PathComputedPoint e, int32_t depth)
{
    for (int32_t passes = 0; passes < depth; ++passes) {
        // The curve's point at its half: for (0, 0), (10, 0), (10, 10) it is (7.5, 2.5).
        const PathComputedPoint m = {(s.x + 2.0f * c.x + e.x) / 4.0f, (s.y + 2.0f * c.y + e.y) / 4.0f,
                                     (s.speed + 2.0f * c.speed + e.speed) / 4.0f, 0.0f};
        // The left half must be added before m to keep the order. It gets depth - passes - 1
        // levels, as many as the loop has left for the right half.
        if (Distance2(c, s) > kFlatEnough)
            Subdivide(s, Mid(s, c), m, depth - passes - 1);
        AddComputed(m);
        const PathComputedPoint oldControl = c;
        s = m;
        c = Mid(c, e);
        // Tests the control point from before the cut against e, as the left half was tested
        // against s.
        if (Distance2(oldControl, e) <= kFlatEnough)
            break;
    }
}

// Each curve runs between the midpoints of two neighbouring sides, with the control point between
// them as its control. The path therefore passes near its inner points, not through them.
void CPath::ComputeSmooth()
{
    if (m_count == 0)
        return;
    if (!m_closed)
        AddComputed(FromPoint(m_points[0]));
    // An open path of 4 points has curves at points 1 and 2 only, its ends being added as they
    // are; a closed one has curves at 1, 2, 3 and, by the remainder, 0. An open path of 2 points
    // has none and stays a straight line.
    const int32_t last = m_closed ? m_count : m_count - 2;
    for (int32_t i = 1; i <= last; ++i) {
        const PathComputedPoint before = FromPoint(m_points[(i - 1) % m_count]);
        const PathComputedPoint at = FromPoint(m_points[i % m_count]);
        const PathComputedPoint after = FromPoint(m_points[(i + 1) % m_count]);
        Subdivide(Mid(before, at), at, Mid(at, after), m_precision);
    }
    if (!m_closed)
        AddComputed(FromPoint(m_points[m_count - 1]));
    else if (m_computedCount > 0)
        AddComputed(m_computed[0]);
}

void CPath::Compute()
{
    m_computedCount = 0;
    if (m_kind == 1)
        ComputeSmooth();
    else
        ComputeStraight();
    m_length = 0.0f;
    m_time = 0.0f;
    if (m_computedCount == 0)
        return;
    m_computed[0].distance = 0.0f;
    for (int32_t i = 1; i < m_computedCount; ++i) {
        const PathComputedPoint& a = m_computed[i - 1];
        PathComputedPoint& b = m_computed[i];
        const float piece = std::sqrt(Distance2(a, b));
        b.distance = a.distance + piece;
        m_length = b.distance;
        // A piece whose two speeds are 0 is never travelled: it adds no time.
        const float speed = (a.speed + b.speed) * 0.5f / 100.0f;
        // A speed of 100 means one unit of length per unit of time: a piece of 50 between speeds
        // 100 and 300 has the mean 2 and takes 25.
        if (speed != 0.0f)
            m_time += piece / speed;
    }
}

PathComputedPoint CPath::PositionAt(float t) const
{
    if (m_computedCount == 0)
        return {0.0f, 0.0f, 100.0f, 0.0f};
    // Here the points coincide or there is only one, so there is no piece to interpolate.
    if (m_computedCount == 1 || m_length == 0.0f)
        return m_computed[0];
    // Written as a negation so that a NaN fraction also ends at the start.
    if (!(t > 0.0f))
        return m_computed[0];
    if (t >= 1.0f)
        return m_computed[m_computedCount - 1];
    const float d = m_length * t;
    int32_t i = 0;
    // The limit keeps i + 1 inside the array. With distances 0, 10, 30 and t = 0.5, d is 15, so i
    // stops at 1 and f becomes 0.25.
    while (i < m_computedCount - 2 && m_computed[i + 1].distance <= d)
        ++i;
    const PathComputedPoint& a = m_computed[i];
    const PathComputedPoint& b = m_computed[i + 1];
    const float span = b.distance - a.distance;
    if (span == 0.0f)
        return a;
    const float f = (d - a.distance) / span;
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.speed + (b.speed - a.speed) * f, d};
}

float CPath::GetX(float t) const
{
    return PositionAt(t).x;
}

float CPath::GetY(float t) const
{
    return PositionAt(t).y;
}

// n + 1 vertices at the fractions i / n, so the strip reaches the path's
// end (and comes back to its start when closed). A path so long that its
// strip would not fit one batch is drawn with the batch's share of pieces,
// so no length a script gives can make the request unbounded.
void CPath::Draw(float x, float y, bool absolute) const
{
    // A NaN length fails this test too.
    if (!(m_length >= 4.0f) || m_computedCount < 1)
        return;
    const double most = static_cast<double>(VertexBuilder_MaxBatchVertices() - 1);
    // The minimum is taken before the cast, so a huge length cannot overflow the integer. A length
    // of 10 gives 2 pieces, with vertices at 0, 0.5 and 1.
    const int32_t pieces = static_cast<int32_t>(std::min(static_cast<double>(m_length) / 4.0, most));
    if (pieces <= 0)
        return;
    const PathComputedPoint start = PositionAt(0.0f);
    const float dx = absolute ? 0.0f : x - start.x;
    const float dy = absolute ? 0.0f : y - start.y;
    const int32_t count = pieces + 1;
    auto* vertices = static_cast<Vertex16*>(
        VertexBuilder_AllocVertices(PR_LINESTRIP, GPUTexture_GetWhiteFallback(), VERTEX_FORMAT_COLOUR, count));
    if (vertices == nullptr)
        return;
    const uint32_t colour = Draw_GetColour();
    const float depth = Draw_GetDepth();
    for (int32_t i = 0; i < count; ++i) {
        const PathComputedPoint point = PositionAt(static_cast<float>(i) / static_cast<float>(pieces));
        vertices[i] = {point.x + dx, point.y + dy, depth, colour};
    }
}

float CPath::GetSpeed(float t) const
{
    return PositionAt(t).speed;
}

// ---------------------------------------------------------------------------
// The path table

void Path_Reset()
{
    Path_FreeAll();
}

void Path_FreeAll()
{
    s_paths.FreeAll();
}

bool PATH_Load(uint32_t payload, uint32_t length)
{
    return s_paths.LoadChunk("PATH", "path", payload, length, [](CPath* path, uint32_t record, int32_t index) {
        return path->LoadFromChunk(record, index);
    });
}

CPath* Path_Get(int32_t index)
{
    return s_paths.Get(index);
}

bool Path_IsValid(int32_t index)
{
    return s_paths.Get(index) != nullptr;
}

int32_t Path_FindByName(const char* name)
{
    return s_paths.FindByName(name);
}

const char* Path_GetName(int32_t index)
{
    return s_paths.GetName(index);
}

int32_t Path_SlotCount()
{
    return s_paths.SlotCount();
}

int32_t Path_Count()
{
    return s_paths.Count();
}

int32_t Path_Add()
{
    return s_paths.AddNew("path");
}

int32_t Path_Duplicate(int32_t index)
{
    if (!Path_IsValid(index))
        return -1;
    const int32_t copy = Path_Add();
    // Both paths are looked up after the add, so no pointer is held while the table changes.
    s_paths.Get(copy)->Assign(s_paths.Get(index));
    return copy;
}

bool Path_Assign(int32_t target, int32_t source)
{
    // The target slot may be empty, but it must exist; only the source has to hold a path.
    if (!Path_IsValid(source) || target < 0 || target >= s_paths.SlotCount())
        return false;
    if (target == source) {
        ReportRuntimeError("ERROR: Can not assign a path to itself!", false);
        return false;
    }
    s_paths.MakeAt(target)->Assign(s_paths.Get(source));
    return true;
}

bool Path_Delete(int32_t index)
{
    return s_paths.Delete(index);
}
