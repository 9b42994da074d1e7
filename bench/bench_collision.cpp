// The collision tree against a plain walk of the lists: instance_place and
// collision_rectangle over 10^3, 10^4 and 10^5 instances of 16 x 16 boxes
// spread at one density, and the collision pass with 10^4 instances moving
// every step. Each query benchmark runs with the tree (arg 1) and with the
// walk (arg 0); the per-query times side by side give the ratio, and the
// tree's time grows like log n while the walk's grows like n.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "data/Objects.h"
#include "data/Options.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "instance/CommandCollision.h"
#include "instance/CollisionTests.h"
#include "instance/CollisionTree.h"
#include "instance/Instance.h"
#include "vm/GameObject.h"

namespace {

// A room of n instances of one object, about one box in 16 cells.
class Scene {
public:
    Scene(int n, bool tree, bool inPair = false)
    {
        RunnerOptions.UseCollisionTree = tree;
        RunnerOptions.CollisionCompatibility = tree;
        m_object = Object_Add();
        CObject* object = ObjectIndexMap_Find(m_object);
        if (inPair)
            object->m_flags |= GAME_OBJECT_FLAG_IN_COLLISION_PAIR;
        m_sprite = Sprite_AddEmpty();
        CSprite* sprite = Sprite_Get(m_sprite);
        sprite->bboxRight = sprite->bboxBottom = 15;
        sprite->width = sprite->height = 16;
        sprite->frameCount = 1;
        sprite->precise = false;
        side = std::sqrt(static_cast<float>(n)) * 64.0f;
        std::mt19937 random(1);
        std::uniform_real_distribution<float> place(0.0f, side);
        for (int i = 0; i < n; ++i) {
            CInstance* instance = Instance_Create(place(random), place(random), 100001 + i, m_object, true);
            instance->SetSpriteIndex(m_sprite);
            RoomActiveInstances.InsertByDepth(instance);
            instances.push_back(instance);
        }
        if (tree) {
            CollisionTree_Rebuild(false);
            // The first query about an object puts its instances into the
            // tree: paid once per scene, not per query.
            Command_CollisionRectangle(nullptr, 0, 0, 1, 1, -3, false, false, nullptr);
        }
    }
    ~Scene()
    {
        for (CInstance* instance : instances) {
            RoomActiveInstances.Remove(instance);
            Instance_Delete(instance);
        }
        CollisionTree_Delete();
        Sprite_FreeAll();
        Object_FreeAll();
        RunnerOptions.UseCollisionTree = false;
        RunnerOptions.CollisionCompatibility = false;
    }

    std::vector<CInstance*> instances;
    float side = 0.0f;

private:
    int32_t m_object = -1;
    int32_t m_sprite = -1;
};

void InstancePlace(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)), state.range(1) != 0);
    std::mt19937 random(2);
    std::uniform_real_distribution<float> place(0.0f, scene.side);
    CInstance* self = scene.instances[0];
    int hits = 0;
    for (auto _ : state)
        hits += Command_InstancePlace(self, place(random), place(random), -3, nullptr) != nullptr;
    benchmark::DoNotOptimize(hits);
    state.SetLabel(state.range(1) != 0 ? "tree" : "walk");
}
BENCHMARK(InstancePlace)->ArgsProduct({{1000, 10000, 100000}, {1, 0}})->Unit(benchmark::kMicrosecond);

void CollisionRectangle(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)), state.range(1) != 0);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> place(0.0f, scene.side);
    int hits = 0;
    for (auto _ : state) {
        const float x = place(random), y = place(random);
        hits += Command_CollisionRectangle(nullptr, x, y, x + 32, y + 32, -3, false, false, nullptr) != nullptr;
    }
    benchmark::DoNotOptimize(hits);
    state.SetLabel(state.range(1) != 0 ? "tree" : "walk");
}
BENCHMARK(CollisionRectangle)->ArgsProduct({{1000, 10000, 100000}, {1, 0}})->Unit(benchmark::kMicrosecond);

// One step of the pass with every instance moved: the tree mode's flush
// and candidate searches, against every instance tested against every
// other (what the pass does without the tree).
void CollisionPass(benchmark::State& state)
{
    const bool tree = state.range(1) != 0;
    Scene scene(static_cast<int>(state.range(0)), tree, true);
    float dx = 1.0f;
    int hits = 0;
    for (auto _ : state) {
        for (CInstance* instance : scene.instances)
            instance->SetPosition(instance->m_x + dx, instance->m_y);
        dx = -dx;
        if (tree) {
            HandleCollision();
            continue;
        }
        for (size_t i = 0; i < scene.instances.size(); ++i) {
            for (size_t j = i + 1; j < scene.instances.size(); ++j)
                hits += Collision_Instance(scene.instances[i], scene.instances[j], true);
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetLabel(tree ? "tree" : "walk");
}
BENCHMARK(CollisionPass)->ArgsProduct({{10000}, {1, 0}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
