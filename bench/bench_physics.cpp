// The physics binding's overhead: 1000 dynamic 16 x 16 boxes falling onto a
// static floor and settling, 300 steps at 60 steps a second, through our
// world (instances' bodies, contact gathering and dispatch, write-back) and
// through a bare Box2D world of the same bodies stepped directly. The
// closing lines give our time per step over Box2D's, and the particle
// system's time per step for 10^3 and 10^4 water particles in a box (their
// ratio near 10 means the neighbour search grows about linearly).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include <box2d/box2d.h>

#include "data/Objects.h"
#include "data/SpriteTable.h"
#include "instance/Instance.h"
#include "physics/PhysicsFixture.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsParticles.h"
#include "physics/PhysicsWorld.h"
#include "vm/GameObject.h"

namespace {

constexpr int kBoxes = 1000;
constexpr int kColumns = 40;
constexpr int kSteps = 300;
constexpr float kScale = 0.1f;

double s_ours = 0.0;
double s_box2d = 0.0;
double s_particles[2] = {0.0, 0.0};

// Where box n starts, in pixels.
float BoxX(int n)
{
    return 100.0f + static_cast<float>(n % kColumns) * 20.0f;
}
float BoxY(int n)
{
    return 580.0f - static_cast<float>(n / kColumns) * 20.0f;
}

// Our world with the floor and the boxes bound to instances; every fixture
// collides with every other (no object pairs are listed here).
class OurScene {
public:
    OurScene() : world(new CPhysicsWorld(kScale, 60))
    {
        m_object = Object_Add();
        CPhysicsFixture* floor = PhysicsFixture_Create();
        floor->SetBoxShape(1000.0f * kScale, 8.0f * kScale);
        Bind(floor, 1000.0f, 608.0f);
        CPhysicsFixture* box = PhysicsFixture_Create();
        box->SetBoxShape(8.0f * kScale, 8.0f * kScale);
        box->definition.density = 1.0f;
        box->definition.friction = 0.5f;
        for (int n = 0; n < kBoxes; ++n)
            Bind(box, BoxX(n), BoxY(n));
        PhysicsFixture_DeleteAll();
    }
    ~OurScene()
    {
        // The world first: it frees its bodies' wrappers through their
        // instances, which must still exist.
        delete world;
        for (CInstance* instance : m_instances)
            Instance_Delete(instance);
        Object_FreeAll();
    }

    CPhysicsWorld* world;

private:
    void Bind(CPhysicsFixture* fixture, float x, float y)
    {
        CInstance* instance = Instance_Create(x, y, 100001 + static_cast<int32_t>(m_instances.size()), m_object, true);
        world->CreateFixtureForInstance(fixture, instance, 0.0f, 0.0f);
        for (b2Fixture* made = instance->m_physicsObject->body->GetFixtureList(); made != nullptr;
             made = made->GetNext())
            PhysicsFilter_Set(made, 1, 1);
        m_instances.push_back(instance);
    }

    int32_t m_object = -1;
    std::vector<CInstance*> m_instances;
};

// The same bodies in a bare Box2D world.
class Box2DScene {
public:
    Box2DScene() : world(b2Vec2(0.0f, 10.0f))
    {
        b2BodyDef floorDef;
        floorDef.position.Set(1000.0f * kScale, 608.0f * kScale);
        b2PolygonShape floorShape;
        floorShape.SetAsBox(1000.0f * kScale, 8.0f * kScale);
        b2FixtureDef floorFixture;
        floorFixture.shape = &floorShape;
        floorFixture.friction = 0.2f;
        world.CreateBody(&floorDef)->CreateFixture(&floorFixture);
        b2PolygonShape boxShape;
        boxShape.SetAsBox(8.0f * kScale, 8.0f * kScale);
        b2FixtureDef boxFixture;
        boxFixture.shape = &boxShape;
        boxFixture.density = 1.0f;
        boxFixture.friction = 0.5f;
        for (int n = 0; n < kBoxes; ++n) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(BoxX(n) * kScale, BoxY(n) * kScale);
            world.CreateBody(&def)->CreateFixture(&boxFixture);
        }
    }

    b2World world;
};

// A fresh scene per iteration (not timed), then kSteps steps (timed).
template <class Scene, void (*StepScene)(Scene*)>
void Settle(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto* scene = new Scene();
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
            StepScene(scene);
        state.PauseTiming();
        delete scene;
        state.ResumeTiming();
    }
    state.counters["us_per_step"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSteps,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void StepOurs(OurScene* scene)
{
    scene->world->Update(60, false);
}

void StepBox2D(Box2DScene* scene)
{
    scene->world.Step(1.0f / 60.0f, 10, 10);
    scene->world.ClearForces();
}

void BM_OurWorld(benchmark::State& state)
{
    Settle<OurScene, StepOurs>(state);
}

void BM_Box2DDirect(benchmark::State& state)
{
    Settle<Box2DScene, StepBox2D>(state);
}

// n water particles of radius 0.1 m, 20 rows deep, settled in a pool of
// static walls as wide as they need (so the depth, and with it the
// pressure and the neighbours a particle has, is the same for every n),
// then stepped.
void BM_WaterParticles(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    b2World world(b2Vec2(0.0f, 10.0f));
    b2BodyDef def;
    b2Body* walls = world.CreateBody(&def);
    const float width = static_cast<float>(n / 20) * 0.15f + 0.1f;
    b2PolygonShape side;
    side.SetAsBox(width, 0.5f, b2Vec2(width * 0.5f, width + 0.5f), 0.0f);
    walls->CreateFixture(&side, 0.0f);
    side.SetAsBox(0.5f, width * 2.0f, b2Vec2(-0.5f, 0.0f), 0.0f);
    walls->CreateFixture(&side, 0.0f);
    side.SetAsBox(0.5f, width * 2.0f, b2Vec2(width + 0.5f, 0.0f), 0.0f);
    walls->CreateFixture(&side, 0.0f);
    CPhysicsParticleSystem particles;
    particles.radius = 0.1f;
    for (int i = 0; i < n; ++i) {
        const int columns = n / 20;
        particles.CreateParticle(
            PARTICLE_WATER,
            b2Vec2(0.1f + 0.15f * static_cast<float>(i % columns), width - 0.15f * static_cast<float>(i / columns)),
            b2Vec2(0.0f, 0.0f), 0xFFFFFFFF, 0);
    }
    for (int step = 0; step < 60; ++step)
        particles.Step(1.0f / 60.0f, &world);
    for (auto _ : state)
        particles.Step(1.0f / 60.0f, &world);
    state.counters["particles"] = particles.Count();
}

BENCHMARK(BM_WaterParticles)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurWorld)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Box2DDirect)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

// Keeps each side's median time per step for the closing ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_name.function_name == "BM_WaterParticles" && !run.error_occurred)
                s_particles[run.run_name.args == "10000" ? 1 : 0] = run.GetAdjustedRealTime();
            const auto found = run.counters.find("us_per_step");
            if (run.error_occurred || found == run.counters.end() || run.aggregate_name != "median")
                continue;
            (run.run_name.function_name == "BM_OurWorld" ? s_ours : s_box2d) = found->second.value;
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (s_ours > 0 && s_box2d > 0)
        printf("time per step, our world / Box2D directly, %d boxes settling: %.2f\n", kBoxes, s_ours / s_box2d);
    if (s_particles[0] > 0 && s_particles[1] > 0)
        printf("water particles, time per step: 10^3 %.3f ms, 10^4 %.3f ms, growth %.1f for 10 times as many\n",
               s_particles[0], s_particles[1], s_particles[1] / s_particles[0]);
    benchmark::Shutdown();
    return 0;
}
