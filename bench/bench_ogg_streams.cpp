// Concurrent Ogg streams on the audio engine: how many looping compressed
// Ogg voices the streaming threads keep fed while the mixer drains them in
// real time, and what each stream costs in CPU.
//
// The engine runs on an offline device; the benchmark mixes 1024-frame
// blocks of 48 kHz stereo at the pace a real device would (one block every
// 21.3 ms) for four seconds, ticking the engine once per block as the main
// loop does. Before each block it counts the voices whose sources have
// nothing left to play (an underrun: the stream ran dry before its thread
// refilled it), once every stream has started. CPU is the process's user and system time over the run less
// the time spent mixing, shared over the streams and given as a share of
// one core per stream.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "audio/ALCdevice.h"
#include "audio/ALu.h"
#include "audio/Audio.h"
#include "audio/AudioVoice.h"
#include "audio/NBOpenAL.h"
#include "vm/ScriptString.h"

namespace {

constexpr int kFrames = 1024;
constexpr int kRate = 48000;
constexpr double kSeconds = 4.0;

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

std::vector<uint8_t> OggEntry()
{
    std::ifstream in(std::string(OGG_FIXTURES) + "/tone4s.ogg", std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<uint8_t> entry(4);
    const auto size = static_cast<uint32_t>(bytes.size());
    memcpy(entry.data(), &size, 4);
    entry.insert(entry.end(), bytes.begin(), bytes.end());
    return entry;
}

void BM_OggStreams(benchmark::State& state)
{
    const int streams = static_cast<int>(state.range(0));
    const std::vector<uint8_t> entry = OggEntry();
    ALCdevice_struct device;
    device.format = AL_FORMAT_STEREO_FLOAT32;
    device.frequency = kRate;
    ALCdevice_InitPanning(&device);
    NBOpenALContext* context = alcCreateContext(&device, nullptr);
    alcMakeContextCurrent(context);
    Audio_SetEngineInUse(true);
    Audio_Init();
    Audio_ResetSounds(1);
    auto* sound = new CAudioSound();
    sound->encodedData = entry.data();
    sound->fileName = VM_StrDup("tone4s.ogg");
    sound->SetKind(102);
    Audio_SetSound(0, sound, "tone");
    Audio_PrepareSounds();

    std::vector<float> out(2 * kFrames);
    const int blocks = static_cast<int>(kSeconds * kRate / kFrames);
    for (auto _ : state) {
        std::vector<int32_t> voices;
        for (int i = 0; i < streams; ++i)
            voices.push_back(Audio_PlaySimple(0, 1.0f, 1));
        // Every stream started (its two buffers queued) before the clock runs.
        const auto Queued = [](int32_t id) {
            const CAudioVoice* voice = Audio_FindVoice(id);
            int32_t queued = 0;
            if (voice != nullptr)
                alGetSourcei(Audio_SourceId(voice->sourceIndex), AL_BUFFERS_QUEUED, &queued);
            return queued;
        };
        const auto startup = std::chrono::steady_clock::now();
        for (int wait = 0; wait < 5000; ++wait) {
            bool all = true;
            for (int32_t id : voices)
                all = all && Queued(id) == 2;
            if (all)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        state.counters["startup_ms"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - startup).count();
        Audio_Tick();
        long underruns = 0;
        double mixSeconds = 0.0;
        const double cpuStart = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < blocks; ++b) {
            for (int32_t id : voices) {
                const CAudioVoice* voice = Audio_FindVoice(id);
                int32_t queued = 0, processed = 0;
                if (voice != nullptr) {
                    alGetSourcei(Audio_SourceId(voice->sourceIndex), AL_BUFFERS_QUEUED, &queued);
                    alGetSourcei(Audio_SourceId(voice->sourceIndex), AL_BUFFERS_PROCESSED, &processed);
                }
                underruns += queued - processed <= 0;
            }
            const auto mixStart = std::chrono::steady_clock::now();
            ALu_Mix(&device, out.data(), kFrames);
            ALu_AdvanceSources(&device, kFrames);
            Audio_Tick();
            mixSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - mixStart).count();
            std::this_thread::sleep_until(
                start + std::chrono::microseconds(static_cast<int64_t>((b + 1) * 1e6 * kFrames / kRate)));
        }
        const double cpu = CpuSeconds() - cpuStart;
        const double streamCpu = cpu - mixSeconds;
        state.counters["underruns"] = static_cast<double>(underruns);
        state.counters["mix_ms_per_block"] = 1000.0 * mixSeconds / blocks;
        state.counters["decode_cpu_%_per_stream"] = 100.0 * streamCpu / kSeconds / streams;
        Audio_StopAll(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Audio_Tick();
    }
    Audio_Shutdown();
    Audio_ResetSounds(0);
    Audio_SetEngineInUse(false);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
}

BENCHMARK(BM_OggStreams)->Arg(8)->Arg(32)->Arg(64)->Arg(124)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
