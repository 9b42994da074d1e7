// Renderer costs off screen on Mesa's software OpenGL:
// - redundant state sets: 100,000 render-state sets per frame that end where
//   they started cost no GL call at the flush (the run fails if one does);
// - a clear-and-present loop: frames per second of clearing the screen copy
//   and presenting it through the screen blit and the swap chain.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "host/HostGpuDevice.h"
#include "host/HostGpuTexture.h"
#include "host/HostWindow.h"
#include "render/D3DStateManager.h"
#include "render/Display.h"
#include "render/FramePacing.h"
#include "render/GPUState.h"
#include "render/GPUTexture.h"

namespace {

// The renderer on an off-screen window for the length of one benchmark.
class Renderer {
public:
    explicit Renderer(benchmark::State& state)
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (!HostVideo_Start() || (m_window = HostWindow_Create(640, 480, 0)) == nullptr) {
            state.SkipWithError("no off-screen window");
            return;
        }
        Display_SetScreenCopySize(640, 480);
        if (!GR_D3D_Init(m_window, 640, 480, 0)) {
            state.SkipWithError("no OpenGL 3.3 core context");
            return;
        }
        // Pacing would sleep to a display rate; this measures the work.
        FramePacing_SetTimingSleep(true);
        Display_SetVSync(false);
        m_ready = true;
    }
    ~Renderer()
    {
        Graphics_Shutdown();
        if (m_window != nullptr)
            HostWindow_Destroy(m_window);
        HostVideo_Stop();
    }
    bool Ready() const { return m_ready; }

private:
    HostWindow* m_window = nullptr;
    bool m_ready = false;
};

void BM_RedundantStateSets(benchmark::State& state)
{
    Renderer renderer(state);
    if (!renderer.Ready())
        return;
    GPUState_Flush();
    D3DStateManager::Flush(false);
    uint64_t glCalls = 0;
    for (auto _ : state) {
        const uint64_t before = HostGpu_GLCallCount();
        for (int i = 0; i < 100000; ++i) {
            const int index = RS_ZTESTENABLE + i % (RS_COUNT - 1);
            const int32_t value = GPUState_GetRenderState(index);
            GPUState_SetRenderState(index, value + 1);
            GPUState_SetRenderState(index, value);
        }
        GPUState_Flush();
        D3DStateManager::Flush(false);
        glCalls += HostGpu_GLCallCount() - before;
    }
    state.counters["gl_calls"] = static_cast<double>(glCalls);
    if (glCalls != 0)
        state.SkipWithError("redundant state sets reached GL");
}
BENCHMARK(BM_RedundantStateSets)->Unit(benchmark::kMicrosecond);

void BM_ClearAndPresent(benchmark::State& state)
{
    Renderer renderer(state);
    if (!renderer.Ready())
        return;
    float shade = 0.0f;
    for (auto _ : state) {
        Start_Frame();
        const float colour[4] = {shade, 0.5f, 1.0f - shade, 1.0f};
        HostGpu_ClearRenderTarget(GR_D3D_Device, GPUTexture_GetScreenCopy()->d3d->texture, colour);
        End_Frame(true);
        shade = shade >= 1.0f ? 0.0f : shade + 0.01f;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClearAndPresent)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
