// The physics binding's overhead: 1000 dynamic 16 x 16 boxes falling onto a
// static floor and settling, 300 steps at 60 steps a second, through our
// world (instances' bodies, contact gathering and dispatch, write-back) and
// through a bare Box2D world of the same bodies stepped directly. The
// closing line gives our time per step over Box2D's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include <box2d/box2d.h>

#include "data/Objects.h"
#include "data/SpriteTable.h"
#include "instance/Instance.h"
#include "physics/PhysicsFixture.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "vm/GameObject.h"

namespace {

constexpr int kBoxes = 1000;
constexpr int kColumns = 40;
constexpr int kSteps = 300;
constexpr float kScale = 0.1f;

double s_ours = 0.0;
double s_box2d = 0.0;

// Where box n starts, in pixels.
float BoxX(int n) { return 100.0f + static_cast<float>(n % kColumns) * 20.0f; }
float BoxY(int n) { return 580.0f - static_cast<float>(n / kColumns) * 20.0f; }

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

void BM_OurWorld(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto* scene = new OurScene();
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
            scene->world->Update(60, false);
        state.PauseTiming();
        delete scene;
        state.ResumeTiming();
    }
    state.counters["us_per_step"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kSteps, benchmark::Counter::kIsRate |
                                                                                 benchmark::Counter::kInvert);
}

void BM_Box2DDirect(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto* scene = new Box2DScene();
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step) {
            scene->world.Step(1.0f / 60.0f, 10, 10);
            scene->world.ClearForces();
        }
        state.PauseTiming();
        delete scene;
        state.ResumeTiming();
    }
    state.counters["us_per_step"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kSteps, benchmark::Counter::kIsRate |
                                                                                 benchmark::Counter::kInvert);
}

BENCHMARK(BM_OurWorld)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Box2DDirect)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

// Keeps each side's median time per step for the closing ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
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
    benchmark::Shutdown();
    return 0;
}
