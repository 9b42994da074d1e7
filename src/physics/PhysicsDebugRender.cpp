// The physics debug view (see PhysicsDebugRender.h).
#include "physics/PhysicsDebugRender.h"

#include <algorithm>
#include <cmath>

#include "physics/PhysicsJoint.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsServices.h"
#include "physics/PhysicsWorld.h"
#include "render/DrawState.h"

// Draws the physics world for debugging. CPhysicsDebugRender turns Box2D's drawing calls into
// lines, triangles and ellipses, while CPhysicsObject draws the fixtures and joints of its own
// body. Both multiply world coordinates by a factor k to get screen pixels, and both draw through
// the functions in this shared object, so its line, ellipse and triangle entries must be set
// first. The renderer sets a colour before drawing; the body's methods use whatever colour is
// current.
PhysicsServices g_PhysicsServices;

namespace {

void Line(float x1, float y1, float x2, float y2)
{
    g_PhysicsServices.line(x1, y1, x2, y2);
}

void Ellipse(float cx, float cy, float r, bool outline)
{
    // The service takes the bounding box: centre (10, 10) with radius 4 becomes (6, 6) to (14,
    // 14).
    g_PhysicsServices.ellipse(cx - r, cy - r, cx + r, cy + r, outline);
}

// Adding a half rounds to the nearest byte, so 0.5 becomes 128. The clamp comes before the
// conversion because a negative float has no defined unsigned value.
uint32_t Byte(float component)
{
    // Kept below 256: the byte of 1.0 is 255, not 0.
    return static_cast<uint32_t>(std::clamp(component * 255.0f + 0.5f, 0.0f, 255.0f));
}

}  // namespace

uint32_t PhysicsDebug_Colour(const b2Color& colour)
{
    // Red is the lowest byte: red 1, green 0.5 and blue 0 give 0x0080FF.
    return Byte(colour.r) | (Byte(colour.g) << 8) | (Byte(colour.b) << 16);
}

float CPhysicsDebugRender::K() const
{
    // The scale is world units per pixel: at 0.1, k is 10 and a length of 2 covers 20 pixels. The
    // world must be set and its scale must not be zero.
    return 1.0f / m_world->Scale();
}

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour)
{
    Draw_SetColour(PhysicsDebug_Colour(colour));
    const float k = K();
    for (int32 i = 0; i < count; ++i) {
        const b2Vec2& a = vertices[i];
        // The remainder closes the outline: with four vertices the last edge runs from 3 back to
        // 0. A count of 0 never reaches the division.
        const b2Vec2& b = vertices[(i + 1) % count];
        Line(a.x * k, a.y * k, b.x * k, b.y * k);
    }
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour)
{
    Draw_SetColour(PhysicsDebug_Colour(colour));
    const float k = K();
    // A fan around vertex 0: four vertices give the triangles 0-1-2 and 0-2-3. It relies on the
    // polygon being convex, and fewer than three vertices draw nothing.
    for (int32 i = 1; i + 1 < count; ++i)
        g_PhysicsServices.triangle(vertices[0].x * k, vertices[0].y * k, vertices[i].x * k, vertices[i].y * k,
                                   vertices[i + 1].x * k, vertices[i + 1].y * k, false);
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour)
{
    Draw_SetColour(PhysicsDebug_Colour(colour));
    const float k = K();
    Ellipse(centre.x * k, centre.y * k, radius * k, true);
}

// The axis argument is ignored, so a filled circle does not show its rotation.
void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2&, const b2Color& colour)
{
    Draw_SetColour(PhysicsDebug_Colour(colour));
    const float k = K();
    Ellipse(centre.x * k, centre.y * k, radius * k, false);
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour)
{
    Draw_SetColour(PhysicsDebug_Colour(colour));
    const float k = K();
    Line(p1.x * k, p1.y * k, p2.x * k, p2.y * k);
}

void CPhysicsDebugRender::DrawTransform(const b2Transform& transform)
{
    const float k = K();
    const b2Vec2 p = transform.p;
    // The axes are 0.4 world units long, so their length on screen follows the scale: 4 pixels
    // when k is 10.
    const b2Vec2 xAxis = p + 0.4f * transform.q.GetXAxis();
    const b2Vec2 yAxis = p + 0.4f * transform.q.GetYAxis();
    // With red in the low byte, the x axis is red and the y axis below is blue.
    Draw_SetColour(0x0000FF);
    Line(p.x * k, p.y * k, xAxis.x * k, xAxis.y * k);
    Draw_SetColour(0xFF0000);
    Line(p.x * k, p.y * k, yAxis.x * k, yAxis.y * k);
}

void CPhysicsDebugRender::DrawPoint(const b2Vec2& p, float size, const b2Color& colour)
{
    // The size is in screen pixels already.
    Draw_SetColour(PhysicsDebug_Colour(colour));
    const float k = K();
    // Only the position is scaled. The size is a diameter, so it is halved: size 4 gives a radius
    // of 2 pixels.
    Ellipse(p.x * k, p.y * k, size * 0.5f, false);
}

void CPhysicsDebugRender::DrawParticles(const CPhysicsParticleSystem& particles)
{
    const float k = K();
    for (int32_t i = 0; i < particles.Count(); ++i) {
        // The top byte is masked off, leaving the 24 colour bits.
        Draw_SetColour(particles.colours[i] & 0xFFFFFF);
        Ellipse(particles.positions[i].x * k, particles.positions[i].y * k, particles.radius * k, true);
    }
}

// ---- One body

void CPhysicsObject::DrawDebug(float k) const
{
    // The two methods below use the body unchecked, so this test must come first.
    if (body == nullptr)
        return;
    DrawFixtures(k);
    DrawJoints(k);
}

void CPhysicsObject::DrawFixtures(float k) const
{
    const b2Vec2 position = body->GetPosition();
    const float a = body->GetAngle();
    const float c = std::cos(a);
    const float s = std::sin(a);
    for (const b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext()) {
        const b2Shape* shape = fixture->GetShape();
        if (shape->GetType() == b2Shape::e_circle) {
            const float r = shape->m_radius;
            g_PhysicsServices.ellipse((position.x - r) * k, (position.y - r) * k, (position.x + r) * k,
                                      (position.y + r) * k, true);
        } else if (shape->GetType() == b2Shape::e_polygon) {
            const auto* polygon = static_cast<const b2PolygonShape*>(shape);
            const int32 n = polygon->m_count;
            for (int32 i = 0; i < n; ++i) {
                const b2Vec2& v = polygon->m_vertices[i];
                const b2Vec2& w = polygon->m_vertices[(i + 1) % n];
                // Each vertex is rotated, moved to the body's position and then scaled. At 90
                // degrees, local (1, 0) turns to (0, 1); with the body at (2, 3) and k 10 it lands
                // on (20, 40).
                Line((v.x * c - v.y * s + position.x) * k, (v.x * s + v.y * c + position.y) * k,
                     (w.x * c - w.y * s + position.x) * k, (w.x * s + w.y * c + position.y) * k);
            }
        }
    }
}

void CPhysicsObject::DrawJoints(float k) const
{
    // A joint is in the lists of both bodies it connects, so it is drawn once for each of them
    // that is drawn.
    for (const b2JointEdge* edge = body->GetJointList(); edge != nullptr; edge = edge->next) {
        b2Joint* joint = edge->joint;
        const PhysicsJoint* record = PhysicsJoint_FindByJoint(joint);
        // The record's kind takes precedence; without a record, Box2D's own type number is matched
        // against the same cases.
        const int32_t kind =
            record != nullptr ? static_cast<int32_t>(record->kind) : static_cast<int32_t>(joint->GetType());
        const b2Vec2 a = k * joint->GetAnchorA();
        const b2Vec2 b = k * joint->GetAnchorB();
        switch (kind) {
        case PHYSICS_JOINT_REVOLUTE:
            // The offsets are added after scaling, so the cross stays 4 pixels wide at any scale.
            Line(a.x - 2.0f, a.y - 2.0f, a.x + 2.0f, a.y + 2.0f);
            Line(a.x - 2.0f, a.y + 2.0f, a.x + 2.0f, a.y - 2.0f);
            break;
        case PHYSICS_JOINT_PRISMATIC: {
            // The line ends at this body's position, so the joint's two bodies draw different
            // lines.
            const b2Vec2 p = k * body->GetPosition();
            Line(a.x, a.y, p.x, p.y);
            break;
        }
        case PHYSICS_JOINT_DISTANCE:
            Line(a.x, a.y, b.x, b.y);
            break;
        case PHYSICS_JOINT_PULLEY: {
            const auto* pulley = static_cast<const b2PulleyJoint*>(joint);
            const b2Vec2 ga = k * pulley->GetGroundAnchorA();
            const b2Vec2 gb = k * pulley->GetGroundAnchorB();
            // Only this body's side of the rope is drawn, from its anchor to the ground anchor;
            // the other body adds its own. The line joining the two ground anchors is drawn for
            // either.
            if (joint->GetBodyA() == body)
                Line(a.x, a.y, ga.x, ga.y);
            else
                Line(b.x, b.y, gb.x, gb.y);
            Line(gb.x, gb.y, ga.x, ga.y);
            break;
        }
        // Other joint kinds are left undrawn.
        default:
            break;
        }
    }
}
