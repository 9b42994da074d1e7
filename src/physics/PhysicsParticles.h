// A physics world's particle system, our own (Box2D has none): particles in
// parallel buffers (flags, position, velocity, colour, user data), groups
// that fill a shape on a lattice and stay contiguous in the buffers, and a
// step that runs after every Box2D sub-step: gravity × gravity scale,
// pressure between neighbours, damping of approach, viscosity, powder and
// solid groups as simple repulsions, rigid groups moving as one body, wall
// particles that never move, and collision with the world's fixtures (the
// particle pushed out, the impulse given to a dynamic body).
//
// Neighbours come from a grid of cells one diameter wide (the particles
// counted into a hash of their cells each step), so a step grows about
// linearly with the particle count, not as its square. No
// particle moves more than a diameter a step.
//
// Units are Box2D's (metres, seconds). A destroyed particle is flagged a
// zombie and leaves the buffers at the next step, the later ones moving down
// in order, so indices change only then and groups keep their ranges.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <box2d/box2d.h>

// Particle flag bits, as scripts pass them.
constexpr uint32_t PARTICLE_WATER = 0;
constexpr uint32_t PARTICLE_ZOMBIE = 1u << 1;
constexpr uint32_t PARTICLE_WALL = 1u << 2;
constexpr uint32_t PARTICLE_SPRING = 1u << 3;
constexpr uint32_t PARTICLE_ELASTIC = 1u << 4;
constexpr uint32_t PARTICLE_VISCOUS = 1u << 5;
constexpr uint32_t PARTICLE_POWDER = 1u << 6;
constexpr uint32_t PARTICLE_TENSILE = 1u << 7;
// Group flag bits.
constexpr uint32_t PARTICLE_GROUP_SOLID = 1u << 0;
constexpr uint32_t PARTICLE_GROUP_RIGID = 1u << 1;

struct PhysicsParticleGroup {
    int32_t first = 0;
    int32_t count = 0;
    uint32_t groupFlags = 0;
    float strength = 1.0f;
    // Where the group was made, moved with a rigid group.
    b2Vec2 position = b2Vec2(0.0f, 0.0f);
    float angle = 0.0f;
};

// What a new group is made of (the shape is the caller's).
struct PhysicsParticleGroupDef {
    uint32_t flags = 0;
    uint32_t groupFlags = 0;
    b2Vec2 position = b2Vec2(0.0f, 0.0f);
    float angle = 0.0f;
    b2Vec2 linearVelocity = b2Vec2(0.0f, 0.0f);
    float angularVelocity = 0.0f;
    // Red in the low byte, alpha in the high one.
    uint32_t colour = 0;
    float strength = 1.0f;
    int32_t userData = 0;
    const b2Shape* shape = nullptr;
};

// The most particles a world holds, whatever its maximum count: a group
// shaped by a script (a circle a million metres wide) would otherwise fill
// memory for minutes.
constexpr int32_t kMostParticles = 1 << 18;

class CPhysicsParticleSystem {
public:
    // The index of a new particle; -1 past the maximum count.
    int32_t CreateParticle(uint32_t flags, b2Vec2 position, b2Vec2 velocity, uint32_t colour, int32_t userData);
    // Flags the particle for removal at the next step.
    void DestroyParticle(int32_t index);
    // Flags every particle inside the shape placed at the transform; the
    // number flagged.
    int32_t DestroyParticlesInShape(const b2Shape& shape, const b2Transform& transform);
    // A group filling the shape (an empty group without one); null, with
    // nothing made, when its particles would pass Limit().
    PhysicsParticleGroup* CreateGroup(const PhysicsParticleGroupDef& def);
    // Flags the group's particles and forgets the group.
    void DestroyGroup(PhysicsParticleGroup* group);
    // Moves b's particles right after a's and b into a.
    void JoinGroups(PhysicsParticleGroup* a, PhysicsParticleGroup* b);
    // One step of dt seconds after Box2D's, against the world's fixtures.
    void Step(float dt, b2World* world);
    // Removes the zombies, keeping order and the groups' ranges.
    void Compact();

    int32_t Count() const { return static_cast<int32_t>(flags.size()); }
    // The most particles the system holds: the maximum count when one is
    // set, never more than kMostParticles.
    int32_t Limit() const;
    // The group's mass, inertia about its centre, centre, velocity and
    // angular velocity.
    float GroupMass(const PhysicsParticleGroup* group) const;
    float GroupInertia(const PhysicsParticleGroup* group) const;
    b2Vec2 GroupCentre(const PhysicsParticleGroup* group) const;
    b2Vec2 GroupVelocity(const PhysicsParticleGroup* group) const;
    float GroupAngularVelocity(const PhysicsParticleGroup* group) const;
    float ParticleMass() const;

    // The buffers, one entry a particle.
    std::vector<uint32_t> flags;
    std::vector<b2Vec2> positions;
    std::vector<b2Vec2> velocities;
    std::vector<uint32_t> colours;
    std::vector<int32_t> userData;

    // The count set by the game (0: none); the system never holds more than
    // kMostParticles whatever it is.
    int32_t maxCount = 0;
    float radius = 1.0f;
    float density = 1.0f;
    float damping = 1.0f;
    float gravityScale = 1.0f;

private:
    // Fills the group's shape with lattice particles; false (some may have
    // been made) when they would pass the limit.
    bool FillShape(const PhysicsParticleGroupDef& def);
    void FindPairs();
    void SolvePairs(float dt);
    void SolveRigid(float dt);
    void SolveCollision(float dt, b2World* world);
    // Reorders every buffer so that new position i holds old order[i].
    void Reorder(const std::vector<int32_t>& order);

    std::vector<std::unique_ptr<PhysicsParticleGroup>> m_groups;
    struct Pair {
        int32_t a, b;
        float weight;
        b2Vec2 normal;
    };
    std::vector<Pair> m_pairs;
    std::vector<float> m_weights;
    std::vector<b2Vec2> m_changes;
    // The grid: a cell's run of particle indices in m_cellMembers, found by
    // an open-addressed hash of its key (count 0: an empty slot).
    struct CellRun {
        uint64_t key = 0;
        int32_t start = 0;
        int32_t count = 0;
        int32_t filled = 0;
    };
    uint32_t CellSlot(uint64_t key) const;
    std::vector<CellRun> m_cellTable;
    std::vector<uint64_t> m_cellKeys;
    std::vector<int32_t> m_cellMembers;
    std::vector<int32_t> m_groupOf;
};
