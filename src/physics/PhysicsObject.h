// The body of one instance: a Box2D body wrapped with the binding offset,
// the previous position the phy_position_*previous variables read, the
// collision-category slot and the binding ids that name its fixtures.
// Binding ids are local to the body, start at 0 and are never reused.
//
// Units: points and lengths in metres, forces in newtons, angles as the
// operation says. Main thread only.
#pragma once

#include <cstdint>
#include <unordered_map>

#include <box2d/box2d.h>

class CInstance;
class CPhysicsWorld;

class CPhysicsObject {
public:
    CPhysicsObject(b2Body* body, int32_t categorySlot, float offsetX, float offsetY);

    // The next binding id, entered when the fixture is one of the body's.
    int32_t AddFixture(b2Fixture* fixture);
    bool RemoveFixture(int32_t binding);
    b2Fixture* Binding(int32_t binding) const;
    float GetDensity(int32_t binding) const;
    float GetFriction(int32_t binding) const;
    float GetRestitution(int32_t binding) const;
    void SetDensity(int32_t binding, float density);
    void SetFriction(int32_t binding, float friction);
    void SetRestitution(int32_t binding, float restitution);
    // False, with nothing changed, for values Box2D cannot take (a negative
    // mass or an inertia not above the mass at the centre's distance).
    bool MassProperties(float mass, float centreX, float centreY, float inertia);
    void ApplyForce(float x, float y, float forceX, float forceY);
    void ApplyImpulse(float x, float y, float impulseX, float impulseY);
    void ApplyLocalForce(float x, float y, float forceX, float forceY);
    void ApplyLocalImpulse(float x, float y, float impulseX, float impulseY);
    void ApplyTorque(float torque);
    void ApplyAngularImpulse(float impulse);
    void SetPosition(float x, float y);
    void SetAngle(float degrees);
    void SetAngularVelocity(float degreesPerSecond);
    void SetLinearVelocity(float vx, float vy);
    // Joints leave the table and the body is destroyed in the world; the
    // bindings are emptied. The wrapper is the caller's to free.
    void Release(CPhysicsWorld* world);
    // Draws the body's circle and polygon fixtures and its joints, k pixels
    // a metre (PhysicsDebugRender.cpp).
    void DrawDebug(float k) const;

    b2Body* body;
    float offsetX;
    float offsetY;
    float previousX;
    float previousY;
    int32_t categorySlot;

private:
    void DrawFixtures(float k) const;
    void DrawJoints(float k) const;
    void Wake();

    int32_t m_nextBinding = 0;
    std::unordered_map<int32_t, b2Fixture*> m_bindings;
};

// The wrapper of an instance (its physics-body field), or null.
CPhysicsObject* PhysicsObject_Of(const CInstance* instance);
// Builds the instance's body from its object's physics settings when the
// object uses physics, its sprite is valid and the world exists.
void PhysicsObject_CreateForInstance(CInstance* instance, CPhysicsWorld* world);
// Releases and frees the instance's body, when it has one (an instance being
// deleted).
void PhysicsObject_ReleaseInstance(CInstance* instance);
// An instance changing object: its body is destroyed in the current room's
// world (the joints on it with it) and rebuilt from the new object.
void PhysicsObject_Recreate(CInstance* instance);
