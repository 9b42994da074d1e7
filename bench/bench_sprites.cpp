// Sprite collision and culling: the mask-to-mask test of two 32 x 32
// sprites over their whole overlap (no hit, so every pixel is visited),
// plain and rotated, and the culling rule. The heap counter shows that a
// test allocates nothing once the masks are unpacked.
#include <benchmark/benchmark.h>

#include <vector>

#include "data/Sprite.h"
#include "data/SpriteDraw.h"
#include "vm/MemoryManager.h"

namespace {

// A 32 x 32 sprite, origin (16, 16), whose packed mask is solid in the
// columns of one parity: two such sprites of opposite parity never hit.
struct Striped {
    explicit Striped(int parity)
    {
        packed.assign(4 * 32, static_cast<uint8_t>(parity == 0 ? 0xAA : 0x55));
        sprite.width = sprite.height = 32;
        sprite.xOrigin = sprite.yOrigin = 16;
        sprite.frameCount = 1;
        sprite.packedMasks = packed.data();
        sprite.packedMaskCount = 1;
        sprite.UnpackMasks();
    }
    std::vector<uint8_t> packed;
    CSprite sprite;
};

void PreciseCollision(benchmark::State& state)
{
    Striped a(0);
    Striped b(1);
    const float angle = static_cast<float>(state.range(0));
    const int32_t box[4] = {84, 84, 115, 115};
    const uint64_t before = MemoryManager_HeapBytesInUse();
    for (auto _ : state) {
        const bool hit =
            a.sprite.PreciseCollision(0, box, 100, 100, 1, 1, angle, &b.sprite, 0, box, 100, 100, 1, 1, angle);
        benchmark::DoNotOptimize(hit);
    }
    state.counters["pixels_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 32 * 32, benchmark::Counter::kIsRate);
    state.counters["heap_growth_bytes"] = static_cast<double>(MemoryManager_HeapBytesInUse() - before);
}
BENCHMARK(PreciseCollision)->Arg(0)->Arg(30);

void CullTest(benchmark::State& state)
{
    float x = -500.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Sprite_WithinCull(x, 10.0f, 23.0f, 0, 0, 640, 480));
        x += 0.001f;
    }
}
BENCHMARK(CullTest);

}  // namespace

BENCHMARK_MAIN();
