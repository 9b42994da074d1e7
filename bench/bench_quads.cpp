// Textured quads per second through the vertex batch, off screen on Mesa's
// software OpenGL, against SDL2's own renderer on the same GL as the peer:
// 10^4 and 10^5 sprites of 16 x 16 pixels per frame, all from one 256 x 256
// texture page, each frame presented. Reports frames per second, quads per
// second and main-thread CPU time per quad (on Mesa's software renderer the
// vertex stage runs on the calling thread too), then the ratio of our quads
// per second to the peer's for each size.
//
// Usage: build/bench/bench/bench_quads [benchmark options]
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "host/HostWindow.h"
#include "render/Display.h"
#include "render/DrawState.h"
#include "render/FramePacing.h"
#include "render/GPUState.h"
#include "render/TextureTable.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kPage = 256;
constexpr int kSprite = 16;

// Quads per second of each side, by quad count, for the closing ratio.
double s_ours[2];
double s_peer[2];

std::vector<uint32_t> PagePixels()
{
    std::vector<uint32_t> pixels(kPage * kPage);
    for (int y = 0; y < kPage; ++y) {
        for (int x = 0; x < kPage; ++x)
            pixels[y * kPage + x] = 0xFF000000u | static_cast<uint32_t>(x) | static_cast<uint32_t>(y) << 8 |
                                    static_cast<uint32_t>((x ^ y) & 0xFF) << 16;
    }
    return pixels;
}

// Where quad i of a frame goes: spread over the screen, a frame offset so
// that no two frames are the same.
void Place(int64_t i, int64_t frame, int* x, int* y, int* cell)
{
    *x = static_cast<int>((i * 37 + frame * 3) % (kWidth - kSprite));
    *y = static_cast<int>((i * 61 + frame * 5) % (kHeight - kSprite));
    *cell = static_cast<int>(i % ((kPage / kSprite) * (kPage / kSprite)));
}

// Main-thread CPU nanoseconds since an earlier reading.
int64_t ThreadCpuNs()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void Report(benchmark::State& state, int64_t cpuNs)
{
    const double quads = static_cast<double>(state.range(0)) * static_cast<double>(state.iterations());
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["quads_per_s"] = benchmark::Counter(quads, benchmark::Counter::kIsRate);
    state.counters["cpu_ns_per_quad"] = static_cast<double>(cpuNs) / quads;
}

void BM_BatchQuads(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    HostWindow* window = nullptr;
    if (!HostVideo_Start() || (window = HostWindow_Create(kWidth, kHeight, 0)) == nullptr) {
        state.SkipWithError("no off-screen window");
        return;
    }
    Display_SetScreenCopySize(kWidth, kHeight);
    if (!GR_D3D_Init(window, kWidth, kHeight, 0)) {
        state.SkipWithError("no OpenGL 3.3 core context");
        HostWindow_Destroy(window);
        HostVideo_Stop();
        return;
    }
    FramePacing_SetTimingSleep(true);
    Display_SetVSync(false);
    const std::vector<uint32_t> pixels = PagePixels();
    const int page = Texture_CreateFromPixels(kPage, kPage, pixels.data(), kPage * kPage * 4);
    std::vector<TexturePageEntry> entries;
    for (int cy = 0; cy < kPage / kSprite; ++cy) {
        for (int cx = 0; cx < kPage / kSprite; ++cx) {
            const auto x = static_cast<int16_t>(cx * kSprite);
            const auto y = static_cast<int16_t>(cy * kSprite);
            entries.push_back({x, y, kSprite, kSprite, 0, 0, kSprite, kSprite, kSprite, kSprite,
                               static_cast<int16_t>(page)});
        }
    }
    const int64_t quads = state.range(0);
    int64_t frame = 0;
    const int64_t cpuStart = ThreadCpuNs();
    for (auto _ : state) {
        Start_Frame();
        for (int64_t i = 0; i < quads; ++i) {
            int x, y, cell;
            Place(i, frame, &x, &y, &cell);
            TexturePageEntry_DrawScaled(&entries[cell], 0, 0, static_cast<float>(x), static_cast<float>(y), 1, 1, 0,
                                        0xFFFFFF, 1);
        }
        End_Frame(true);
        ++frame;
    }
    Report(state, ThreadCpuNs() - cpuStart);
    Texture_Free(page);
    Graphics_Shutdown();
    HostWindow_Destroy(window);
    HostVideo_Stop();
}

void BM_SDLRendererQuads(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_Window* window = SDL_CreateWindow("peer", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (renderer == nullptr) {
        state.SkipWithError(SDL_GetError());
        if (window != nullptr)
            SDL_DestroyWindow(window);
        SDL_Quit();
        return;
    }
    SDL_RendererInfo info;
    SDL_GetRendererInfo(renderer, &info);
    state.SetLabel(info.name);
    const std::vector<uint32_t> pixels = PagePixels();
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, kPage, kPage);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), kPage * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    const int64_t quads = state.range(0);
    int64_t frame = 0;
    const int64_t cpuStart = ThreadCpuNs();
    for (auto _ : state) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (int64_t i = 0; i < quads; ++i) {
            int x, y, cell;
            Place(i, frame, &x, &y, &cell);
            const SDL_Rect source = {(cell % (kPage / kSprite)) * kSprite, (cell / (kPage / kSprite)) * kSprite,
                                     kSprite, kSprite};
            const SDL_Rect target = {x, y, kSprite, kSprite};
            SDL_RenderCopy(renderer, texture, &source, &target);
        }
        SDL_RenderPresent(renderer);
        ++frame;
    }
    Report(state, ThreadCpuNs() - cpuStart);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
}

BENCHMARK(BM_BatchQuads)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SDLRendererQuads)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each run's quads per second for the closing ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto found = run.counters.find("quads_per_s");
            // With repetitions, the median stands for the size.
            if (run.error_occurred || found == run.counters.end() ||
                (!run.aggregate_name.empty() && run.aggregate_name != "median"))
                continue;
            const bool ours = run.run_name.function_name == "BM_BatchQuads";
            const int index = run.run_name.args == "100000" ? 1 : 0;
            (ours ? s_ours : s_peer)[index] = found->second.value;
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* sizes[2] = {"10^4", "10^5"};
    for (int i = 0; i < 2; ++i) {
        if (s_ours[i] > 0 && s_peer[i] > 0)
            printf("quads per second, ours / SDL2 renderer, %s quads a frame: %.2f\n", sizes[i], s_ours[i] / s_peer[i]);
    }
    benchmark::Shutdown();
    return 0;
}
