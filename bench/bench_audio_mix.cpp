// The audio mixer against the real-time budget and against OpenAL Soft.
//
// 128 looping stereo 16-bit sources at slightly different pitches (so both
// mixers resample) are mixed into 1024-frame blocks of 48 kHz float stereo:
// ours through the mix and advance passes on an offline device, the peer
// through its loopback device (Debian's libopenal1, which scripts/setup
// installs for this benchmark alone, loaded at run time: its entry points
// share our library's names). Reports the time per block and
// its share of the 21.3 ms a block lasts, heap allocations per block after
// warm-up (malloc is counted here), and at the end the ratio of our time
// per block to the peer's.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <dlfcn.h>

#include "audio/ALCdevice.h"
#include "audio/ALu.h"
#include "audio/NBOpenAL.h"

// Times two mixers on the same load and counts heap use by replacing the C library's allocation
// functions for the whole process. Each benchmark builds its sources, runs four untimed blocks,
// reads the shared counter, runs the timed loop and passes the counter's growth to Report.
// RatioReporter stores each mixer's time in a global that main reads after the runs; a zero there
// means no result. The names declared here reach the allocator directly, so that the replacements
// do not call themselves.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

namespace {

// Constant-initialised, so it is ready for allocations made before static constructors run.
// Relaxed increments are enough, as no other data is ordered by it.
std::atomic<long> s_allocations{0};

}  // namespace

// Takes the place of the C library's function for shared libraries too, so the peer's allocations
// are counted like ours. free is not replaced: the blocks still come from the C library's
// allocator, and its own free accepts them.
extern "C" void* malloc(size_t size)
{
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size)
{
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, size_t size)
{
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(block, size);
}

namespace {

constexpr int kSources = 128;
constexpr int kFrames = 1024;
constexpr int kRate = 48000;
// 1000.0 * 1024 / 48000 = 21.33 ms; the leading double keeps the division from truncating.
constexpr double kBlockMs = 1000.0 * kFrames / kRate;

double s_oursMs = 0.0;
double s_peerMs = 0.0;

// One second of a stereo tone per source, different for each.
std::vector<std::vector<int16_t>> MakeTones()
{
    std::vector<std::vector<int16_t>> tones(kSources, std::vector<int16_t>(2 * kRate));
    for (int s = 0; s < kSources; ++s)
        for (int i = 0; i < kRate; ++i) {
            const double t = static_cast<double>(i) / kRate;
            // Every frequency is a whole number of hertz, so one second holds whole cycles and the
            // loop joins without a jump: source 127 plays 110 + 7 * 127 = 999 Hz on the left, 855
            // Hz on the right.
            tones[s][2 * i] = static_cast<int16_t>(12000.0 * std::sin(2 * M_PI * (110.0 + 7 * s) * t));
            tones[s][2 * i + 1] = static_cast<int16_t>(12000.0 * std::sin(2 * M_PI * (220.0 + 5 * s) * t));
        }
    return tones;
}

float PitchOf(int s)
{
    return 1.0f + 0.01f * static_cast<float>(s % 8);
}

void Report(benchmark::State& state, long allocations)
{
    state.counters["allocs_after_warmup"] = static_cast<double>(allocations);
    // kAvgIterations divides by the iteration count: 50 allocations over 1000 blocks show as 0.05.
    state.counters["allocs_per_block"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void BM_MixOurs(benchmark::State& state)
{
    // Static because the library may call this function several times with growing iteration
    // counts; the tones are made once, outside the timed loop.
    static std::vector<std::vector<int16_t>> tones = MakeTones();
    ALCdevice_struct device;
    device.format = AL_FORMAT_STEREO_FLOAT32;
    ALCdevice_InitPanning(&device);
    NBOpenALContext* context = alcCreateContext(&device, nullptr);
    alcMakeContextCurrent(context);
    uint32_t buffers[kSources];
    uint32_t sources[kSources];
    alGenBuffers(kSources, buffers);
    alGenSources(kSources, sources);
    for (int s = 0; s < kSources; ++s) {
        alBufferData(buffers[s], AL_FORMAT_STEREO16, tones[s].data(), static_cast<int32_t>(tones[s].size() * 2), kRate);
        alSourcei(sources[s], AL_BUFFER, static_cast<int32_t>(buffers[s]));
        alSourcei(sources[s], AL_LOOPING, 1);
        alSourcef(sources[s], AL_PITCH, PitchOf(s));
        // At 1/128 each, 128 tones of peak 12000 add up to no more than the level of a single one,
        // which keeps the sum below full scale.
        alSourcef(sources[s], AL_GAIN, 1.0f / kSources);
        alSourcePlay(sources[s]);
    }
    std::vector<float> out(2 * kFrames);
    for (int warm = 0; warm < 4; ++warm) {
        ALu_Mix(&device, out.data(), kFrames);
        ALu_AdvanceSources(&device, kFrames);
    }
    const long before = s_allocations.load();
    for (auto _ : state) {
        ALu_Mix(&device, out.data(), kFrames);
        ALu_AdvanceSources(&device, kFrames);
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, s_allocations.load() - before);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
}

// The peer's entry points, by name from its shared library.
struct Peer {
    void* library = nullptr;
    void* (*alcLoopbackOpenDeviceSOFT)(const char*) = nullptr;
    void (*alcRenderSamplesSOFT)(void*, void*, int) = nullptr;
    void* (*alcCreateContext)(void*, const int*) = nullptr;
    char (*alcMakeContextCurrent)(void*) = nullptr;
    void (*alcDestroyContext)(void*) = nullptr;
    char (*alcCloseDevice)(void*) = nullptr;
    void* (*alcGetProcAddress)(void*, const char*) = nullptr;
    void (*alGenBuffers)(int, unsigned*) = nullptr;
    void (*alBufferData)(unsigned, int, const void*, int, int) = nullptr;
    void (*alGenSources)(int, unsigned*) = nullptr;
    void (*alSourcei)(unsigned, int, int) = nullptr;
    void (*alSourcef)(unsigned, int, float) = nullptr;
    void (*alSourcePlay)(unsigned) = nullptr;
    int (*alGetError)() = nullptr;

    template <typename T>
    bool Get(T& slot, const char* name)
    {
        slot = reinterpret_cast<T>(dlsym(library, name));
        return slot != nullptr;
    }
    bool Load()
    {
        // RTLD_LOCAL keeps the peer's al and alc names out of the global symbol scope, apart from
        // ours of the same name; RTLD_NOW makes an unresolvable function fail here and not at its
        // first call.
        library = dlopen("libopenal.so.1", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return false;
        if (!Get(alcCreateContext, "alcCreateContext") || !Get(alcMakeContextCurrent, "alcMakeContextCurrent") ||
            !Get(alcDestroyContext, "alcDestroyContext") || !Get(alcCloseDevice, "alcCloseDevice") ||
            !Get(alcGetProcAddress, "alcGetProcAddress") || !Get(alGenBuffers, "alGenBuffers") ||
            !Get(alBufferData, "alBufferData") || !Get(alGenSources, "alGenSources") || !Get(alSourcei, "alSourcei") ||
            !Get(alSourcef, "alSourcef") || !Get(alSourcePlay, "alSourcePlay") || !Get(alGetError, "alGetError"))
            return false;
        // The loopback functions belong to an extension, so they are asked for through
        // alcGetProcAddress, which the lookups above must have filled in first.
        alcLoopbackOpenDeviceSOFT = reinterpret_cast<decltype(alcLoopbackOpenDeviceSOFT)>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        alcRenderSamplesSOFT =
            reinterpret_cast<decltype(alcRenderSamplesSOFT)>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        return alcLoopbackOpenDeviceSOFT != nullptr && alcRenderSamplesSOFT != nullptr;
    }
};

// Gives the peer the same tones, pitches, gains, block size and warm-up as BM_MixOurs, so a change
// to one setup must be made in the other. Each failed step skips the benchmark, which keeps it out
// of the ratio.
void BM_MixOpenALSoft(benchmark::State& state)
{
    static std::vector<std::vector<int16_t>> tones = MakeTones();
    Peer peer;
    if (!peer.Load()) {
        state.SkipWithError("libopenal.so.1 with its loopback device is not available");
        return;
    }
    void* device = peer.alcLoopbackOpenDeviceSOFT(nullptr);
    // Loopback output: float stereo at 48 kHz; room for 128 stereo sources.
    const int attributes[] = {0x1990, 0x1501, 0x1991, 0x1406, 0x1007, kRate, 0x1011, kSources, 0x1010, 0, 0};
    void* context = device != nullptr ? peer.alcCreateContext(device, attributes) : nullptr;
    if (context == nullptr) {
        state.SkipWithError("the peer's loopback context did not open");
        return;
    }
    peer.alcMakeContextCurrent(context);
    unsigned buffers[kSources];
    unsigned sources[kSources];
    peer.alGenBuffers(kSources, buffers);
    peer.alGenSources(kSources, sources);
    for (int s = 0; s < kSources; ++s) {
        peer.alBufferData(buffers[s], AL_FORMAT_STEREO16, tones[s].data(), static_cast<int>(tones[s].size() * 2),
                          kRate);
        peer.alSourcei(sources[s], AL_BUFFER, static_cast<int>(buffers[s]));
        peer.alSourcei(sources[s], AL_LOOPING, 1);
        peer.alSourcef(sources[s], AL_PITCH, PitchOf(s));
        peer.alSourcef(sources[s], AL_GAIN, 1.0f / kSources);
        peer.alSourcePlay(sources[s]);
    }
    // OpenAL holds the first error until it is asked for, so one query covers all the setup calls
    // above.
    if (peer.alGetError() != 0) {
        state.SkipWithError("the peer refused the sources");
        return;
    }
    std::vector<float> out(2 * kFrames);
    for (int warm = 0; warm < 4; ++warm)
        peer.alcRenderSamplesSOFT(device, out.data(), kFrames);
    const long before = s_allocations.load();
    for (auto _ : state) {
        peer.alcRenderSamplesSOFT(device, out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, s_allocations.load() - before);
    peer.alcMakeContextCurrent(nullptr);
    peer.alcDestroyContext(context);
    // The device goes last: ALC refuses to close one that still has a context.
    peer.alcCloseDevice(device);
}

// RatioReporter relies on the microsecond unit: its division by 1000 turns the reported time into
// milliseconds.
BENCHMARK(BM_MixOurs)->Unit(benchmark::kMicrosecond)->MinTime(2);
BENCHMARK(BM_MixOpenALSoft)->Unit(benchmark::kMicrosecond)->MinTime(2);

// Keeps each side's time per block for the closing lines.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions, the single runs are reported before their aggregates, so the
            // median overwrites them, while mean and deviation are passed over. A failed run
            // leaves the stored time as it was.
            if (run.error_occurred || (!run.aggregate_name.empty() && run.aggregate_name != "median"))
                continue;
            const double ms = run.GetAdjustedRealTime() / 1000.0;  // microseconds per iteration
            (run.run_name.function_name == "BM_MixOurs" ? s_oursMs : s_peerMs) = ms;
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (s_oursMs > 0)
        printf("ours: %.3f ms per %d-frame block, %.1f%% of the %.1f ms real-time budget\n", s_oursMs, kFrames,
               100.0 * s_oursMs / kBlockMs, kBlockMs);
    if (s_peerMs > 0)
        printf("OpenAL Soft: %.3f ms per block, %.1f%% of the budget\n", s_peerMs, 100.0 * s_peerMs / kBlockMs);
    // Needs both times, as a filter or a skipped benchmark leaves one at zero. Below 1 ours is
    // faster: 0.5 ms against 1.0 ms prints 0.50.
    if (s_oursMs > 0 && s_peerMs > 0)
        printf("time per block, ours / OpenAL Soft: %.2f\n", s_oursMs / s_peerMs);
    benchmark::Shutdown();
    return 0;
}
