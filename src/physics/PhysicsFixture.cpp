// Fixture definitions and their table (see PhysicsFixture.h).
#include "physics/PhysicsFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "vm/RuntimeError.h"

namespace {

// Holding the map as a local static means it is built on first use, so a definition can be created
// during start-up of other globals without finding an unbuilt table. The table owns the
// definitions: they are freed in PhysicsFixture_Delete and PhysicsFixture_DeleteAll.
std::unordered_map<int32_t, CPhysicsFixture*>& Table()
{
    static std::unordered_map<int32_t, CPhysicsFixture*> table;
    return table;
}
// Raised before use, so the first id is 1 and 0 names no definition. PhysicsFixture_DeleteAll
// leaves it alone, which keeps old ids from coming back to life.
int32_t s_lastId = 0;

constexpr int32_t kPolygonPoints = 8;

// Twice the signed area of triangle o, a, b: above 0 when b lies to the left of o to a with y
// pointing up, 0 when the three are in line.
float Cross(b2Vec2 o, b2Vec2 a, b2Vec2 b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

}  // namespace

// Repeats Box2D's own tests ahead of b2PolygonShape::Set: weld near points, wrap the rest in a
// convex hull and measure its area. The input order does not matter, because the points are sorted
// first.
bool PhysicsPolygon_Valid(const b2Vec2* points, int32_t count)
{
    if (count < 3 || count > kPolygonPoints)
        return false;
    // Box2D welds points closer than half its linear slop, then wraps a
    // hull; it asserts when fewer than 3 points or no area are left.
    std::vector<b2Vec2> unique;
    for (int32_t i = 0; i < count; ++i) {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y))
            return false;
        const bool welded = std::any_of(unique.begin(), unique.end(), [&](b2Vec2 u) {
            return b2DistanceSquared(u, points[i]) < (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
        });
        if (!welded)
            unique.push_back(points[i]);
    }
    if (unique.size() < 3)
        return false;
    // The hull walk below needs the points ordered by x, with ties broken by y.
    std::sort(unique.begin(), unique.end(), [](b2Vec2 a, b2Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<b2Vec2> hull(2 * unique.size());
    size_t k = 0;
    for (size_t i = 0; i < unique.size(); ++i) {
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], unique[i]) <= 0.0f)
            --k;
        hull[k++] = unique[i];
    }
    // The second half of the hull goes back from right to left. Setting lower to k + 1 keeps it
    // from popping points of the first half. The start point is added again at the end, so a
    // triangle gives k = 4.
    for (size_t i = unique.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && Cross(hull[k - 2], hull[k - 1], unique[i]) <= 0.0f)
            --k;
        hull[k++] = unique[i];
    }
    // With the repeated start point, k below 4 means fewer than 3 corners: the points all lie on
    // one line.
    if (k < 4)
        return false;
    // A fan of triangles from hull[0], each counted double by Cross. For (0,0), (1,0), (0,1) the
    // sum is 1 and the area 0.5.
    float area = 0.0f;
    for (size_t i = 1; i + 1 < k - 1; ++i)
        area += Cross(hull[0], hull[i], hull[i + 1]);
    return 0.5f * area > b2_epsilon;
}

CPhysicsFixture::CPhysicsFixture(int32_t fixtureId) : id(fixtureId)
{
    definition.friction = 0.2f;
    definition.restitution = 0.0f;
    definition.density = 0.0f;
    definition.isSensor = false;
    definition.filter.groupIndex = 0;
}

CPhysicsFixture::~CPhysicsFixture()
{
    delete[] m_points;
}

// Each shape setter calls this first, so a definition has one shape at a time and points collected
// for an earlier one are gone.
void CPhysicsFixture::ClearShape()
{
    m_kind = PhysicsShapeKind::None;
    m_polygonSet = false;
    m_chain.Clear();
    delete[] m_points;
    m_points = nullptr;
    m_pointCount = 0;
    m_pointCapacity = 0;
}

// Points into this definition, so the pointer lasts only as long as the definition does. A polygon
// or chain gives null until ApplyPoints has built it.
const b2Shape* CPhysicsFixture::Shape() const
{
    switch (m_kind) {
    case PhysicsShapeKind::Circle:
        return &m_circle;
    case PhysicsShapeKind::Box:
        return &m_polygon;
    case PhysicsShapeKind::Polygon:
        return m_polygonSet ? &m_polygon : nullptr;
    case PhysicsShapeKind::Edge:
        return &m_edge;
    case PhysicsShapeKind::Chain:
        return m_chain.m_count > 0 ? &m_chain : nullptr;
    default:
        return nullptr;
    }
}

void CPhysicsFixture::SetBoxShape(float halfWidth, float halfHeight)
{
    ClearShape();
    // A box of no size has no area: Box2D would assert on its mass.
    if (!(halfWidth > 0.0f) || !(halfHeight > 0.0f) || !std::isfinite(halfWidth) || !std::isfinite(halfHeight))
        return;
    m_polygon.SetAsBox(halfWidth, halfHeight);
    m_kind = PhysicsShapeKind::Box;
}

void CPhysicsFixture::SetCircleShape(float radius)
{
    ClearShape();
    m_circle.m_p.SetZero();
    m_circle.m_radius = radius;
    m_kind = PhysicsShapeKind::Circle;
}

void CPhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2)
{
    ClearShape();
    m_edge.SetTwoSided(b2Vec2(x1, y1), b2Vec2(x2, y2));
    m_kind = PhysicsShapeKind::Edge;
    // Exactly two points are stored, so AppendPoint does not have to grow this array.
    m_pointCapacity = 2;
    m_points = new b2Vec2[2];
    AppendPoint(x1, y1);
    AppendPoint(x2, y2);
}

void CPhysicsFixture::SetChainShape(bool loop)
{
    ClearShape();
    chainLoop = loop;
    m_kind = PhysicsShapeKind::Chain;
    m_pointCapacity = kPolygonPoints;
    m_points = new b2Vec2[kPolygonPoints];
}

void CPhysicsFixture::SetPolygonShape()
{
    ClearShape();
    m_kind = PhysicsShapeKind::Polygon;
    m_pointCapacity = kPolygonPoints;
    m_points = new b2Vec2[kPolygonPoints];
}

// Grows by half when full: 8, 12, 18. Only chains get that far, as polygons stop at 8. The
// starting capacity matters, because 1 * 3 / 2 is still 1 and would make no room.
void CPhysicsFixture::AppendPoint(float x, float y)
{
    if (m_pointCount == m_pointCapacity) {
        const int32_t capacity = m_pointCount * 3 / 2;
        auto* grown = new b2Vec2[capacity];
        std::copy(m_points, m_points + m_pointCount, grown);
        delete[] m_points;
        m_points = grown;
        m_pointCapacity = capacity;
    }
    m_points[m_pointCount++] = b2Vec2(x, y);
}

bool CPhysicsFixture::AddPoint(float x, float y)
{
    if (m_kind == PhysicsShapeKind::Chain) {
        AppendPoint(x, y);
        return true;
    }
    if (m_kind != PhysicsShapeKind::Polygon || m_pointCount >= kPolygonPoints)
        return false;
    AppendPoint(x, y);
    // One or two points have no turning direction yet. From the third on, every edge is tested
    // against every other point, since a new point also replaces the closing edge.
    const int32_t n = m_pointCount;
    if (n <= 2)
        return true;
    for (int32_t i = 0; i < n; ++i) {
        const b2Vec2 a = m_points[i];
        const b2Vec2 b = m_points[(i + 1) % n];
        for (int32_t j = 0; j < n; ++j) {
            if (j == i || j == (i + 1) % n)
                continue;
            const b2Vec2 p = m_points[j];
            // With y pointing down, a positive value puts p on the clockwise side. For a (0,0) and
            // b (1,0), p (1,1) gives 1 and passes, while p (1,-1) gives -1 and fails. The small
            // tolerance lets points in line through.
            if ((p.y - a.y) * (b.x - a.x) - (p.x - a.x) * (b.y - a.y) <= -0.00001f) {
                ReportError("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", id);
                return false;
            }
        }
    }
    return true;
}

bool CPhysicsFixture::AddPointUnchecked(float x, float y)
{
    if (m_kind != PhysicsShapeKind::Polygon || m_pointCount >= kPolygonPoints)
        return false;
    AppendPoint(x, y);
    return true;
}

bool CPhysicsFixture::ApplyPoints(const char* objectName)
{
    // Circles, boxes and definitions without a shape collect no points, so there is nothing to
    // build. Edges do have points but fall through to the final return, because SetEdgeShape has
    // already built them.
    if (m_points == nullptr)
        return true;
    if (m_kind == PhysicsShapeKind::Polygon) {
        if (PhysicsPolygon_Valid(m_points, m_pointCount)) {
            m_polygon.Set(m_points, m_pointCount);
            m_polygonSet = true;
            return true;
        }
        // Too few points (or none that make an area): the binding stops here
        // rather than hand Box2D a polygon it cannot take.
        char text[512];
        snprintf(text, sizeof text, "Too few vertices in polygon shape fixture for %s", objectName);
        ReportRuntimeError(text, true);
        return false;
    }
    if (m_kind == PhysicsShapeKind::Chain) {
        const int32_t n = m_pointCount;
        // Box2D asserts a loop of at least 3 points, a chain of 2, and no
        // two neighbours closer than its linear slop.
        bool spaced = n >= (chainLoop ? 3 : 2);
        for (int32_t i = 1; spaced && i < n; ++i)
            spaced = b2DistanceSquared(m_points[i - 1], m_points[i]) > b2_linearSlop * b2_linearSlop;
        if (spaced && chainLoop)
            spaced = b2DistanceSquared(m_points[n - 1], m_points[0]) > b2_linearSlop * b2_linearSlop;
        if (!spaced) {
            char text[512];
            snprintf(text, sizeof text, "Too few vertices in chain shape fixture for %s", objectName);
            ReportRuntimeError(text, true);
            return false;
        }
        // The same definition can be bound again after more points were added. Box2D asserts that
        // a chain is empty when it is created, so the previous one must go first.
        m_chain.Clear();
        if (chainLoop) {
            m_chain.CreateLoop(m_points, n);
        } else {
            // The ghost vertices continue the end segments straight on, so
            // a body slides off an open end as off a straight edge.
            const b2Vec2 previous = m_points[0] + (m_points[0] - m_points[1]);
            // For the points (0,0) and (2,0) the ghosts are (-2,0) and (4,0).
            const b2Vec2 next = m_points[n - 1] + (m_points[n - 1] - m_points[n - 2]);
            m_chain.CreateChain(m_points, n, previous, next);
        }
    }
    return true;
}

CPhysicsFixture* PhysicsFixture_Create()
{
    auto* fixture = new CPhysicsFixture(++s_lastId);
    Table()[fixture->id] = fixture;
    return fixture;
}

CPhysicsFixture* PhysicsFixture_Get(int32_t id)
{
    auto found = Table().find(id);
    return found != Table().end() ? found->second : nullptr;
}

bool PhysicsFixture_Delete(int32_t id)
{
    auto found = Table().find(id);
    if (found == Table().end())
        return false;
    delete found->second;
    Table().erase(found);
    return true;
}

void PhysicsFixture_DeleteAll()
{
    // Frees the definitions without erasing inside the loop, which would invalidate the iterator;
    // the map is emptied afterwards.
    for (auto& [id, fixture] : Table())
        delete fixture;
    Table().clear();
}
