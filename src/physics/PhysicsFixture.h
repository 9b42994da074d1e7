// Fixture definitions: a shape and its material, described by scripts (or by
// an instance's object settings) and then bound to instances' bodies. A
// definition is named by a number from a program-wide table whose ids start
// at 1 and are never reused; it does not belong to a room. Box2D copies the
// shape into every fixture it makes, so changing or deleting a definition
// leaves bound fixtures as they are.
//
// Lengths here are metres; the built-ins convert pixels with the current
// room's scale. Shapes are checked before Box2D sees them: its assertions
// end the process and cannot be hooked.
//
// Main thread only.
#pragma once

#include <cstdint>

#include <box2d/box2d.h>

enum class PhysicsShapeKind { None, Circle, Box, Edge, Polygon, Chain };

class CPhysicsFixture {
public:
    explicit CPhysicsFixture(int32_t id);
    ~CPhysicsFixture();
    CPhysicsFixture(const CPhysicsFixture&) = delete;
    CPhysicsFixture& operator=(const CPhysicsFixture&) = delete;

    // A centred box; a half size not above 0 leaves no shape.
    void SetBoxShape(float halfWidth, float halfHeight);
    void SetCircleShape(float radius);
    // The edge between the points, which are also kept as the collected
    // points.
    void SetEdgeShape(float x1, float y1, float x2, float y2);
    // An empty chain or polygon, collecting points (capacity 8).
    void SetChainShape(bool loop);
    void SetPolygonShape();
    // Appends a point to a polygon (at most 8, convex and clockwise on the
    // screen) or a chain; false when refused.
    bool AddPoint(float x, float y);
    // Appends a point to a polygon without the convexity check (an object's
    // outline, whose order Box2D's hull sorts out); false past 8 points.
    bool AddPointUnchecked(float x, float y);
    // Gives the collected points to the shape before a binding: false (after
    // the report) when a polygon or chain cannot be made of them.
    bool ApplyPoints(const char* objectName);

    PhysicsShapeKind Kind() const { return m_kind; }
    const b2Shape* Shape() const;
    int32_t PointCount() const { return m_pointCount; }
    const b2Vec2* Points() const { return m_points; }

    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    bool awake = true;
    bool kinematic = false;
    bool chainLoop = false;
    int32_t id;
    // The definition copied into every library fixture (its shape pointer is
    // set at binding); the 32-bit filter bits live beside it.
    b2FixtureDef definition;
    uint32_t categoryBits = 1;
    uint32_t maskBits = 0xFFFF;

private:
    void ClearShape();
    void AppendPoint(float x, float y);

    PhysicsShapeKind m_kind = PhysicsShapeKind::None;
    b2CircleShape m_circle;
    b2PolygonShape m_polygon;
    b2EdgeShape m_edge;
    b2ChainShape m_chain;
    bool m_polygonSet = false;
    int32_t m_pointCount = 0;
    int32_t m_pointCapacity = 0;
    b2Vec2* m_points = nullptr;
};

// The table: a new definition with the next id; the definition of an id or
// null; removal (true when it existed); all removed (program end).
CPhysicsFixture* PhysicsFixture_Create();
CPhysicsFixture* PhysicsFixture_Get(int32_t id);
bool PhysicsFixture_Delete(int32_t id);
void PhysicsFixture_DeleteAll();

// True when Box2D can make a polygon of the points: at least 3 that are not
// welded together and a hull of positive area.
bool PhysicsPolygon_Valid(const b2Vec2* points, int32_t count);
