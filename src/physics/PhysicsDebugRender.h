// The physics debug view: a b2Draw that turns what Box2D walks in a world
// into the runtime's primitives (PhysicsServices.h) in room pixels, and the
// drawing of one body's fixtures and joints without Box2D's walk.
//
// Main thread only, inside drawing.
#pragma once

#include <cstdint>

#include <box2d/box2d.h>

class CPhysicsParticleSystem;
class CPhysicsWorld;

class CPhysicsDebugRender : public b2Draw {
public:
    explicit CPhysicsDebugRender(CPhysicsWorld* world) : m_world(world) {}

    void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
    void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis, const b2Color& colour) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
    void DrawTransform(const b2Transform& transform) override;
    // Box2D 2.4's point (contact points, pairs): a small filled circle.
    void DrawPoint(const b2Vec2& p, float size, const b2Color& colour) override;

    // Each particle an outline circle of the system's radius in its own
    // colour.
    void DrawParticles(const CPhysicsParticleSystem& particles);

private:
    float K() const;

    CPhysicsWorld* m_world;
};

// A library colour as the engine's (red in the low byte): each component
// 0..1 to min(255, c × 255 + 0.5), so 1.0 is 255.
uint32_t PhysicsDebug_Colour(const b2Color& colour);
