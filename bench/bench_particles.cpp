// Particles per frame: 10^5 particles of one shape updated (life, motion
// with gravity and wiggles, colour and alpha over the life) and drawn
// through the vertex batch, off screen on Mesa's software OpenGL, against
// the batch's own cost: the same 10^5 quads of six vertices written
// straight into the batch with the same shape texture. Reports main-thread
// CPU nanoseconds per particle for the update, the drawing and the bare
// batch, and the drawing's CPU per particle over the batch's per quad.
//
// Usage: build/bench/bench/bench_particles [benchmark options]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "host/HostWindow.h"
#include "particle/ParticleSystem.h"
#include "particle/ParticleSystemDraw.h"
#include "particle/ParticleSystemUpdate.h"
#include "particle/ParticleType.h"
#include "particle/ParticleShapes.h"
#include "render/Display.h"
#include "render/EmbeddedTextureData.h"
#include "render/EmbeddedTextures.h"
#include "render/FramePacing.h"
#include "render/VertexBuilder.h"
#include "vm/Random.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kWarmUpFrames = 2;

double s_drawCpu = 0;
double s_batchCpu = 0;

int64_t ThreadCpuNs()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A system of count long-lived disk particles spread over the screen,
// moving, falling, growing and changing colour and alpha over their life.
int32_t MakeSystem(int64_t count)
{
    Random_SetSeed(1);
    const int32_t type = ParticleType_Create();
    ParticleType_Shape(type, 1);
    ParticleType_Size(type, 0.1f, 0.2f, 0.0001f, 0.02f);
    ParticleType_Speed(type, 0.5f, 2, 0, 0.1f);
    ParticleType_Direction(type, 0, 360, 0.5f, 5);
    ParticleType_Gravity(type, 0.01f, 270);
    ParticleType_Colour3(type, 0xFF0000, 0x00FF00, 0x0000FF);
    ParticleType_Alpha3(type, 1, 0.8f, 0.2f);
    ParticleType_Life(type, 1000000, 1000000);
    const int32_t system = ParticleSystem_Create(-1, true);
    for (int64_t i = 0; i < count; ++i)
        ParticleSystem_CreateParticles(system, static_cast<float>(i * 37 % kWidth),
                                       static_cast<float>(i * 61 % kHeight), type, 1);
    return system;
}

void Report(benchmark::State& state, int64_t cpuNs, double* keep)
{
    const double particles = static_cast<double>(state.range(0)) * static_cast<double>(state.iterations());
    state.counters["cpu_ns_per_particle"] = static_cast<double>(cpuNs) / particles;
    if (keep != nullptr)
        *keep = static_cast<double>(cpuNs) / particles;
}

void BM_ParticleUpdate(benchmark::State& state)
{
    const int32_t system = MakeSystem(state.range(0));
    const int64_t cpuStart = ThreadCpuNs();
    for (auto _ : state)
        ParticleSystem_Update(system);
    Report(state, ThreadCpuNs() - cpuStart, nullptr);
    ParticleSystem_DestroyAll();
    ParticleType_DestroyAll();
}

// An off-screen window with a device and the shapes' textures; false (the
// benchmark skipped) without.
HostWindow* StartDevice(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    HostWindow* window = nullptr;
    if (!HostVideo_Start() || (window = HostWindow_Create(kWidth, kHeight, 0)) == nullptr) {
        state.SkipWithError("no off-screen window");
        return nullptr;
    }
    Display_SetScreenCopySize(kWidth, kHeight);
    if (!GR_D3D_Init(window, kWidth, kHeight, 0)) {
        state.SkipWithError("no OpenGL 3.3 core context");
        HostWindow_Destroy(window);
        HostVideo_Stop();
        return nullptr;
    }
    FramePacing_SetTimingSleep(true);
    Display_SetVSync(false);
    EmbeddedTextures_Set(EmbeddedTextureData_Table(), EmbeddedTextureData_Size());
    Particle_CreateShapeTextures();
    return window;
}

void StopDevice(HostWindow* window)
{
    Particle_FreeShapeTextures();
    Graphics_Shutdown();
    HostWindow_Destroy(window);
    HostVideo_Stop();
}

template <typename DrawFrame>
void TimeFrames(benchmark::State& state, DrawFrame drawFrame, double* keep)
{
    for (int i = 0; i < kWarmUpFrames; ++i) {
        Start_Frame();
        drawFrame();
        End_Frame(true);
    }
    int64_t cpu = 0;
    for (auto _ : state) {
        Start_Frame();
        const int64_t start = ThreadCpuNs();
        drawFrame();
        VertexBuilder_Flush();
        cpu += ThreadCpuNs() - start;
        End_Frame(true);
    }
    Report(state, cpu, keep);
}

void BM_ParticleDraw(benchmark::State& state)
{
    HostWindow* window = StartDevice(state);
    if (window == nullptr)
        return;
    const int32_t system = MakeSystem(state.range(0));
    TimeFrames(
        state, [system] { ParticleSystem_DrawIt(system); }, &s_drawCpu);
    ParticleSystem_DestroyAll();
    ParticleType_DestroyAll();
    StopDevice(window);
}

// The batch alone: the same quads, six vertices each, written with no
// particle work around them.
void BM_BatchQuads(benchmark::State& state)
{
    HostWindow* window = StartDevice(state);
    if (window == nullptr)
        return;
    const int64_t quads = state.range(0);
    GPUTexture* texture = Particle_GetShapeTexture(1);
    TimeFrames(
        state,
        [quads, texture] {
            for (int64_t i = 0; i < quads; ++i) {
                const float x = static_cast<float>(i * 37 % kWidth);
                const float y = static_cast<float>(i * 61 % kHeight);
                auto* v = static_cast<Vertex24*>(
                    VertexBuilder_AllocVertices(PR_TRIANGLELIST, texture, VERTEX_FORMAT_TEXTURED, 6));
                v[0] = {0, 0, 0xFFFFFFFF, x - 5, y - 5, 0};
                v[1] = {1, 0, 0xFFFFFFFF, x + 5, y - 5, 0};
                v[2] = {1, 1, 0xFFFFFFFF, x + 5, y + 5, 0};
                v[3] = v[2];
                v[4] = {0, 1, 0xFFFFFFFF, x - 5, y + 5, 0};
                v[5] = v[0];
            }
        },
        &s_batchCpu);
    StopDevice(window);
}

BENCHMARK(BM_ParticleUpdate)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParticleDraw)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchQuads)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (s_batchCpu > 0)
        printf("drawing CPU per particle / batch CPU per quad: %.2f\n", s_drawCpu / s_batchCpu);
    return 0;
}
