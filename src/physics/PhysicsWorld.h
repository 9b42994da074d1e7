// A room's physics world: one Box2D world in the engine's units (pixels,
// degrees, steps outside; metres, radians, seconds inside), stepped a whole
// number of sub-steps per frame, with the contacts Box2D reports gathered per
// touching pair and turned into collision events after the step, the bodies'
// places written back into their instances, and the 32 collision categories
// that decide which bodies collide at all.
//
// Box2D's own filter bits are 16 bits wide; ours are 32. Each library
// fixture keeps its category and mask in its user data word (category in the
// high half, mask in the low) and the world's contact filter decides from
// those; the library's filter keeps only the group index.
//
// Invariants: the contact stack is empty between frames; a category slot,
// once taken, keeps its object while the world lives; a body's user data is
// its instance, whose wrapper points back at the body.
//
// Main thread only: the listener's calls arrive from inside b2World::Step.
#pragma once

#include <cstdint>
#include <vector>

#include <box2d/box2d.h>

#include "physics/PhysicsParticles.h"

class CInstance;
class CPhysicsFixture;
class CPhysicsObject;
class CPhysicsWorld;
struct PhysicsJoint;

struct CollisionCategorySlot {
    int32_t objectIndex = -1;
    uint32_t categoryBits = 0;
    uint32_t maskBits = 0;
};

constexpr int32_t PHYSICS_MAX_MANIFOLDS = 8;
constexpr int32_t PHYSICS_CATEGORY_SLOTS = 32;
// The most library steps one frame runs, whatever the update speed asks.
constexpr int32_t kMostSubSteps = 100;

// One touching pair of a frame, with up to 8 of the library's reports.
struct PhysicsContact {
    int32_t manifoldCount = 0;
    b2Fixture* fixtureA = nullptr;
    b2Fixture* fixtureB = nullptr;
    b2Manifold manifolds[PHYSICS_MAX_MANIFOLDS];
    // Per report: normal x, y, then world points 0 and 1 (metres).
    float worldPoints[PHYSICS_MAX_MANIFOLDS][6];
};

// Records sensor pairs when they begin to touch and solid pairs after every
// solve.
class CRunnerContactListener : public b2ContactListener {
public:
    explicit CRunnerContactListener(CPhysicsWorld* world) : m_world(world) {}
    void BeginContact(b2Contact* contact) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

private:
    CPhysicsWorld* m_world;
};

// The 32-bit category and mask test (see the file's header comment).
class CPhysicsContactFilter : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};

// The 32-bit filter of a library fixture, kept in its user data word.
void PhysicsFilter_Set(b2Fixture* fixture, uint32_t categoryBits, uint32_t maskBits);
uint32_t PhysicsFilter_Category(const b2Fixture* fixture);
uint32_t PhysicsFilter_Mask(const b2Fixture* fixture);

class CPhysicsDebugRender;
class Buffer_Standard;

class CPhysicsWorld {
public:
    // Gravity (0, 10), iterations 10.
    CPhysicsWorld(float scale, int32_t updateSpeed);
    // The source's gravity, iterations, update speed and scale; no bodies.
    explicit CPhysicsWorld(const CPhysicsWorld* source);
    // Releases every body (clearing its instance's wrapper), the joints'
    // records and the library world.
    ~CPhysicsWorld();
    CPhysicsWorld(const CPhysicsWorld&) = delete;
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    // Gravity in metres per second squared, as given; a non-zero gravity
    // wakes every sleeping dynamic body.
    void SetGravity(float x, float y);
    // Binds the fixture to the instance (offset in pixels); the binding id,
    // or -1.
    int32_t CreateFixtureForInstance(CPhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY);
    // The library destroys the wrapper's body (and the joints on it); the
    // wrapper stays the caller's.
    void DestroyBody(CPhysicsObject* object);
    // The object's category slot, or -1 (see the algorithm in the .cpp).
    int32_t GetCollisionCategory(int32_t objectIndex);
    // Every bound fixture takes its body's slot's present bits.
    void RefreshFilters();
    // Contact queries of the collision event being performed.
    int32_t GetCollisionPointCount(const CInstance* instance) const;
    bool GetCollisionPoint(const CInstance* instance, int32_t index, float* x, float* y) const;
    bool GetCollisionNormal(const CInstance* instance, int32_t index, float* x, float* y) const;
    // A fixture of the instance's body placed at (x, y) metres and angle
    // radians overlaps one of the other's body where it is.
    bool TestOverlap(const CInstance* instance, const CInstance* other, float x, float y, float angle) const;
    // Clears the fixture from the contacts gathered this frame.
    void ForgetFixtureContacts(const b2Fixture* fixture);
    // Called by the listener during the step.
    void PushContact(b2Contact* contact);
    // Collision events of the gathered contacts, last first.
    void DispatchContacts();
    // One frame: sub-steps, write-back and events (see PhysicsWorldUpdate).
    void Update(int32_t framesPerSecond, bool somePath);
    // The library's debug drawing with the engine's flags.
    void DrawDebug(uint32_t flags);

    // Joints: each answers the joint id, or -1 (PhysicsJoint.cpp).
    int32_t CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2, float y2,
                                bool collide);
    int32_t CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2, float y2,
                            float maxLength, bool collide);
    int32_t CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float lower, float upper,
                                bool limit, float maxTorque, float speed, bool motor, bool collide);
    int32_t CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX, float axisY,
                                 float lower, float upper, bool limit, float maxForce, float speed, bool motor,
                                 bool collide);
    int32_t CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, float groundX1, float groundY1, float groundX2,
                              float groundY2, float localX1, float localY1, float localX2, float localY2, float ratio,
                              bool collide);
    int32_t CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, PhysicsJoint* joint1, PhysicsJoint* joint2,
                            float ratio);
    int32_t CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float referenceAngle,
                            float frequency, float dampingRatio, bool collide);
    int32_t CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX, float axisY,
                             bool motor, float maxTorque, float speed, float frequency, float dampingRatio,
                             bool collide);
    int32_t CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float maxForce, float maxTorque,
                                bool collide);
    bool DeleteJoint(int32_t id);

    // Particles and particle groups (PhysicsWorldParticles.cpp); lengths in
    // pixels, angles in degrees unless said otherwise.
    int32_t CreateParticle(uint32_t flags, float x, float y, float vx, float vy, uint32_t colour, float alpha,
                           int32_t category);
    void DeleteParticle(int32_t index);
    void DeleteParticlesInBox(float x, float y, float halfWidth, float halfHeight);
    void DeleteParticlesInCircle(float x, float y, float radius);
    // Points as x, y pairs; the first 8 are used.
    void DeleteParticlesInPolygon(const float* points, int32_t count);
    void BeginParticleGroup(uint32_t flags, uint32_t groupFlags, float x, float y, float angle, float vx, float vy,
                            float angularVelocity, uint32_t colour, float alpha, float strength, int32_t category);
    void SetGroupCircleShape(float radius);
    void SetGroupBoxShape(float halfWidth, float halfHeight);
    void SetGroupPolygonShape();
    void AddGroupPoint(float x, float y);
    // The new group's index, or -1 when no group could be made.
    int32_t EndParticleGroup();
    void DeleteParticleGroup(int32_t group);
    void JoinParticleGroups(int32_t a, int32_t b);
    void SetParticleFlags(int32_t index, uint32_t flags);
    void SetCategoryParticleFlags(int32_t category, uint32_t flags);
    void SetGroupFlags(int32_t group, uint32_t flags);
    // The group of an index, or null.
    PhysicsParticleGroup* ParticleGroup(int32_t group) const;
    // Writes the data flags' values of particles first .. end - 1 at the
    // buffer's position, which is left where it was.
    void WriteParticleData(Buffer_Standard* buffer, uint32_t dataFlags, int32_t first, int32_t end);
    // Each particle whose flags are 0 or meet the mask, of the category (0:
    // any), as the sprite's frame; with its own colour, or the given one.
    void DrawParticles(uint32_t typeMask, int32_t category, int32_t sprite, int32_t frame);
    void DrawParticlesExt(uint32_t typeMask, int32_t category, int32_t sprite, int32_t frame, float xScale,
                          float yScale, float angle, uint32_t colour, float alpha);
    CPhysicsParticleSystem& Particles() { return m_particles; }

    b2World* World() const { return m_world; }
    float Scale() const { return m_scale; }
    void SetScale(float scale) { m_scale = scale; }
    int32_t UpdateSpeed() const { return m_updateSpeed; }
    void SetUpdateSpeed(int32_t speed)
    {
        m_updateSpeed = speed;
        m_stepsCutSaid = false;
    }
    int32_t Iterations() const { return m_iterations; }
    void SetIterations(int32_t iterations) { m_iterations = iterations; }
    bool Paused() const { return m_paused; }
    void SetPaused(bool paused) { m_paused = paused; }
    const CollisionCategorySlot& CategorySlot(int32_t slot) const { return m_categories[slot]; }
    int32_t ContactCount() const { return m_contactCount; }
    CPhysicsDebugRender* DebugRender() const { return m_debugRender; }

private:
    void Init(float scale, int32_t updateSpeed, int32_t iterations, b2Vec2 gravity);
    int32_t ResolveCategoryOwner(int32_t objectIndex, int32_t partnerCount) const;
    int32_t AssignCollisionCategory(int32_t objectIndex);
    const PhysicsContact* CurrentContactOf(const CInstance* instance) const;
    // Walks the current contact's manifolds to the one holding point index;
    // its place, and the index within it.
    int32_t ManifoldOfPoint(const PhysicsContact* contact, int32_t index, int32_t* within) const;
    void PathPass();
    void PreStepPass();
    void WriteBackPass();

    // The entry of a fixture pair: index + 1 by an open-addressed hash of
    // the pair (0 empty), at most half full; emptied with the stack.
    int32_t FindContact(const b2Fixture* a, const b2Fixture* b, uint32_t* slot) const;
    void GrowContactIndex();

    PhysicsContact* m_contacts = nullptr;
    int32_t* m_contactIndex = nullptr;
    uint32_t m_contactIndexSize = 0;
    int32_t m_contactCount = 0;
    int32_t m_contactCapacity = 0;
    PhysicsContact* m_currentContact = nullptr;
    b2World* m_world = nullptr;
    CPhysicsDebugRender* m_debugRender = nullptr;
    CRunnerContactListener* m_listener = nullptr;
    CPhysicsContactFilter m_filter;
    int32_t m_updateSpeed = 0;
    int32_t m_iterations = 10;
    // The cut of the sub-steps to kMostSubSteps has been reported for this
    // update speed.
    bool m_stepsCutSaid = false;
    float m_scale = 0.1f;
    bool m_paused = false;
    CollisionCategorySlot m_categories[PHYSICS_CATEGORY_SLOTS];
    CPhysicsParticleSystem m_particles;
    // The group being described, and its shape (the world's, kept for the
    // next group).
    PhysicsParticleGroupDef m_groupDef;
    b2CircleShape m_groupCircle;
    b2PolygonShape m_groupPolygon;
    b2Vec2 m_groupPoints[b2_maxPolygonVertices];
    int32_t m_groupPointCount = 0;
    enum class GroupShape { None, Circle, Box, Polygon } m_groupShape = GroupShape::None;
    // Scripts' group indices: empty slots hold null.
    std::vector<PhysicsParticleGroup*> m_groupSlots;
};

// The current room's world, or null.
CPhysicsWorld* Physics_CurrentWorld();
// Steps per second as physics counts them: the frame timer's rate under the
// version-2 runtime, else the current room's speed (0 without a room).
int32_t Physics_FramesPerSecond();
// One frame of the current room's world (nothing without one); frames per
// second F <= 0 does nothing.
void PhysicsWorldUpdate(int32_t framesPerSecond, bool somePath);
