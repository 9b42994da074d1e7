// The particle system's invariants: groups stay contiguous through removals
// and joins, removals wait for the next step, walls never move, a crowd is
// pushed apart without gaining momentum, and a particle striking a dynamic
// body pushes it.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include "physics/PhysicsParticles.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

// A group of count particles in a row from x (the shape is a thin box).
PhysicsParticleGroup* Row(CPhysicsParticleSystem& system, float x, int32_t category)
{
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.05f);
    PhysicsParticleGroupDef def;
    def.position = b2Vec2(x, 0.0f);
    def.shape = &box;
    def.userData = category;
    return system.CreateGroup(def);
}

// The categories of the buffers, in order.
std::vector<int32_t> Categories(const CPhysicsParticleSystem& system)
{
    return system.userData;
}

TEST(PhysicsParticles, GroupsStayContiguousThroughRemovalsAndJoins)
{
    CPhysicsParticleSystem system;
    system.radius = 0.1f;
    PhysicsParticleGroup* a = Row(system, 0.0f, 1);
    system.CreateParticle(0, b2Vec2(5, 5), b2Vec2(0, 0), 0, 9);
    PhysicsParticleGroup* b = Row(system, 10.0f, 2);
    PhysicsParticleGroup* c = Row(system, 20.0f, 3);
    const int32_t each = a->count;
    ASSERT_GT(each, 3);
    EXPECT_EQ(b->first, each + 1);

    // Removals wait for the next compaction; the ranges then close up.
    system.DestroyParticle(1);
    system.DestroyParticle(b->first + 2);
    EXPECT_EQ(system.Count(), 3 * each + 1);
    system.Compact();
    EXPECT_EQ(system.Count(), 3 * each - 1);
    EXPECT_EQ(a->count, each - 1);
    EXPECT_EQ(b->first, each);
    EXPECT_EQ(b->count, each - 1);
    EXPECT_EQ(c->first, 2 * each - 1);

    // c joins a: c's particles right after a's, the loose one and b after.
    system.JoinGroups(a, c);
    EXPECT_EQ(a->first, 0);
    EXPECT_EQ(a->count, 2 * each - 1);
    std::vector<int32_t> expected;
    expected.insert(expected.end(), each - 1, 1);
    expected.insert(expected.end(), each, 3);
    expected.push_back(9);
    expected.insert(expected.end(), each - 1, 2);
    EXPECT_EQ(Categories(system), expected);
    EXPECT_EQ(b->first, 2 * each);

    // Destroying a group flags exactly its particles.
    system.DestroyGroup(b);
    system.Compact();
    EXPECT_EQ(system.Count(), 2 * each);
    EXPECT_EQ(system.userData.back(), 9);
}

TEST(PhysicsParticles, WallsStayAndWaterFallsWithItsGravityScale)
{
    b2World world(b2Vec2(0.0f, 10.0f));
    CPhysicsParticleSystem system;
    system.radius = 0.1f;
    system.gravityScale = 0.5f;
    system.CreateParticle(PARTICLE_WALL, b2Vec2(0, 0), b2Vec2(3, 3), 0, 0);
    system.CreateParticle(PARTICLE_WATER, b2Vec2(10, 0), b2Vec2(0, 0), 0, 0);
    for (int i = 0; i < 60; ++i)
        system.Step(kStep, &world);
    EXPECT_EQ(system.positions[0], b2Vec2(0, 0));
    // About half of 10 m/s² for a second: 2.5 m.
    EXPECT_NEAR(system.positions[1].y, 2.5f, 0.1f);
    EXPECT_NEAR(system.velocities[1].y, 5.0f, 0.01f);
}

TEST(PhysicsParticles, ACrowdIsPushedApartWithoutGainingMomentum)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    CPhysicsParticleSystem system;
    system.radius = 0.1f;
    const b2Vec2 places[] = {{0, 0}, {0.01f, 0}, {0, 0.01f}, {0.01f, 0.01f}, {0.005f, 0.005f}};
    for (const b2Vec2& p : places)
        system.CreateParticle(0, p, b2Vec2(0, 0), 0, 0);
    for (int i = 0; i < 30; ++i)
        system.Step(kStep, &world);
    b2Vec2 momentum(0, 0);
    float closest = b2_maxFloat;
    for (int32_t i = 0; i < system.Count(); ++i) {
        momentum += system.velocities[i];
        for (int32_t j = i + 1; j < system.Count(); ++j)
            closest = std::min(closest, b2Distance(system.positions[i], system.positions[j]));
    }
    EXPECT_NEAR(momentum.x, 0.0f, 1e-4f);
    EXPECT_NEAR(momentum.y, 0.0f, 1e-4f);
    EXPECT_GT(closest, 0.05f) << "the crowd spread out";
}

TEST(PhysicsParticles, AParticleStopsOnABodyAndPushesIt)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position = b2Vec2(0.0f, 2.0f);
    b2Body* body = world.CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(1.0f, 0.5f);
    body->CreateFixture(&box, 1.0f);
    CPhysicsParticleSystem system;
    system.radius = 0.1f;
    system.CreateParticle(0, b2Vec2(0, 0), b2Vec2(0, 5), 0, 0);
    for (int i = 0; i < 30; ++i) {
        world.Step(kStep, 8, 3);
        system.Step(kStep, &world);
    }
    // It rests on the box's top face (y 1.5 less its radius) and the box
    // took its momentum.
    EXPECT_LT(system.positions[0].y, body->GetPosition().y - 0.5f - 0.05f);
    EXPECT_GT(body->GetLinearVelocity().y, 0.0f);
    EXPECT_LT(system.velocities[0].y, 5.0f);
}

TEST(PhysicsParticles, ShapesDestroyWhatTheyHold)
{
    CPhysicsParticleSystem system;
    for (int x = 0; x < 10; ++x)
        system.CreateParticle(0, b2Vec2(static_cast<float>(x), 0), b2Vec2(0, 0), 0, 0);
    b2CircleShape circle;
    circle.m_radius = 2.5f;
    EXPECT_EQ(system.DestroyParticlesInShape(circle, b2Transform(b2Vec2(5, 0), b2Rot(0))), 5);
    EXPECT_EQ(system.DestroyParticlesInShape(circle, b2Transform(b2Vec2(5, 0), b2Rot(0))), 0) << "already flagged";
    system.Compact();
    EXPECT_EQ(system.Count(), 5);
    system.maxCount = 5;
    EXPECT_EQ(system.CreateParticle(0, b2Vec2(0, 0), b2Vec2(0, 0), 0, 0), -1) << "past the maximum";
}

}  // namespace
