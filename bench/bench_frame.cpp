// The game's own frames on the main thread: the whole program in-process on
// the game's data file (off screen, Mesa's software OpenGL), the title room
// and then the playing room, entered by a key released from a playback file.
//
// Two figures for each room:
// - frame work: main-thread CPU per main-loop iteration with a stepped clock
//   in place of the real one, so the frame wait costs nothing and what is
//   left is the step, the drawing and the present;
// - frame with its wait: main-thread CPU and wall time per iteration on the
//   real clock at the room's speed, which adds what the frame wait burns.
// Medians and 90th percentiles of the main thread's CPU over the frames; the
// whole process's CPU per frame with the software rasteriser's threads (an
// average: their work for a frame runs beside the next one); the share of a
// frame's wall time the main thread spends on the CPU, and the vertex batch's
// draws and requests a frame. Last, the playing room's figures over the
// title's.
//
// Under callgrind (`valgrind --tool=callgrind --collect-atstart=no`), only the
// stepped-clock frames are counted and each room's count is dumped on its own
// ("title frame work", "playing frame work"): instructions per frame are the
// dump's total over the frames, whatever the machine's load.
//
// Usage: build/bench/bench/bench_frame [frames per measurement, default 120]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(name)
#endif

#include "data/GameDataFile.h"
#include "game/GameTables.h"
#include "platform/InputRecord.h"
#include "platform/IO.h"
#include "platform/Runner.h"
#include "platform/TimingWait.h"
#include "platform/Window.h"
#include "render/VertexBuilder.h"
#include "vm/RoomState.h"
#include "vm/Timing.h"

namespace {

int64_t ThreadCpuNs()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int64_t ProcessCpuNs()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int64_t WallNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The stepped clock: each read moves it on 50 us, a sleep by the time asked.
int64_t s_clock = 0;

int64_t SteppedRead()
{
    s_clock += 50;
    return s_clock;
}

void SteppedSleep(int64_t milliseconds)
{
    s_clock += milliseconds * 1000;
}

void UseSteppedClock()
{
    s_clock = Timing_Time();
    Timing_SetSource(SteppedRead);
    Timing_SetSleepRoutine(SteppedSleep);
}

// Back on real time, the clock goes on from where the stepped one stopped,
// so the game's frame times never go back.
int64_t s_resumedAt = 0;
int64_t s_resumedWall = 0;

int64_t ResumedRead()
{
    return s_resumedAt + (WallNs() - s_resumedWall) / 1000;
}

void UseRealClock()
{
    s_resumedAt = s_clock;
    s_resumedWall = WallNs();
    Timing_SetSource(ResumedRead);
    Timing_SetSleepRoutine(nullptr);
}

// A playback file: a key held from the first step and released in step
// `release`, then nothing for the rest of `frames` steps.
std::string PlaybackFile(int frames, int release)
{
    char name[] = "/tmp/bench-frame-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        return "";
    FILE* file = fdopen(fd, "wb");
    std::vector<uint8_t> frame(INPUT_RECORD_FRAME_SIZE);
    for (int step = 0; step < frames; ++step) {
        InputState state = {};
        if (step < release) {
            state.keyDown['A'] = 1;
            state.keyPressed['A'] = step == 0 ? 1 : 0;
            state.currentKey = 'A';
        } else if (step == release) {
            state.keyReleased['A'] = 1;
            state.lastKey = 'A';
        }
        InputRecord_Encode(state, frame.data());
        fwrite(frame.data(), 1, frame.size(), file);
    }
    fclose(file);
    return name;
}

struct Figures {
    double cpuMs = 0;
    double cpuP90Ms = 0;
    double processMs = 0;
    double wallMs = 0;
    // The vertex batch's draws and requests per frame, on average.
    double draws = 0;
    double requests = 0;
};

// The value a share of the values lie at or below (0.5 the median), in ms.
double Percentile(std::vector<int64_t> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return static_cast<double>(values[at]) / 1e6;
}

// Runs n iterations and keeps each one's main-thread CPU and wall time.
Figures Measure(int n, int* ran)
{
    std::vector<int64_t> cpu;
    std::vector<int64_t> wall;
    *ran = 0;
    const VertexBuilderStats before = VertexBuilder_GetStats();
    const int64_t processStart = ProcessCpuNs();
    for (int i = 0; i < n && GameRunning; ++i) {
        const int64_t cpuStart = ThreadCpuNs();
        const int64_t wallStart = WallNs();
        Runner_PassIterate();
        cpu.push_back(ThreadCpuNs() - cpuStart);
        wall.push_back(WallNs() - wallStart);
        ++*ran;
    }
    const double process = static_cast<double>(ProcessCpuNs() - processStart);
    const VertexBuilderStats after = VertexBuilder_GetStats();
    const double frames = *ran > 0 ? *ran : 1;
    return {Percentile(cpu, 0.5),
            Percentile(cpu, 0.9),
            process / frames / 1e6,
            Percentile(wall, 0.5),
            static_cast<double>(after.draws - before.draws) / frames,
            static_cast<double>(after.requests - before.requests) / frames};
}

// Measures the stepped-clock frames, counted by callgrind when under it.
Figures MeasureCounted(int n, int* ran, const char* name)
{
    CALLGRIND_TOGGLE_COLLECT;
    const Figures figures = Measure(n, ran);
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT(name);
    return figures;
}

void Print(const char* room, const char* what, const Figures& f, int frames)
{
    printf("%-8s %-22s cpu %7.3f ms/frame (p90 %7.3f)  process %7.3f ms/frame  wall %7.3f ms/frame  cpu/wall %5.2f  "
           "draws %5.1f  requests %6.1f  (%d frames)\n",
           room, what, f.cpuMs, f.cpuP90Ms, f.processMs, f.wallMs, f.wallMs > 0 ? f.cpuMs / f.wallMs : 0.0, f.draws,
           f.requests, frames);
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? atoi(argv[1]) : 120;
    if (frames < 1) {
        fprintf(stderr, "frames per measurement must be above 0\n");
        return 1;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    CompiledCode_SetFill(CompiledCode_FillInterface);
    // Title: a few frames to settle, then the measurements; the key goes up
    // after them and the playing room is measured the same way.
    const int settle = 10;
    const int release = settle + 2 * frames;
    const std::string playback = PlaybackFile(release + settle + 2 * frames + 10, release);
    const std::string game = FARVANE_GAME_DATA;
    const std::string log = "/tmp/bench-frame-log-" + std::to_string(getpid()) + ".txt";
    const char* words[] = {"farvane", "-game", game.c_str(), "-playback", playback.c_str(), "-output", log.c_str(),
                           "-debugoutput", log.c_str()};
    Runner_ProcessStart(static_cast<int>(sizeof words / sizeof words[0]), words);
    Runner_PassStart();
    int ran = 0;
    Measure(settle, &ran);
    const int titleRoom = CurrentRoomIndex;
    UseSteppedClock();
    const Figures titleWork = MeasureCounted(frames, &ran, "title frame work");
    Print("title", "frame work", titleWork, ran);
    UseRealClock();
    const Figures titleWait = Measure(frames, &ran);
    Print("title", "frame with its wait", titleWait, ran);
    // The release step and a few to settle in the playing room.
    Measure(settle + 1, &ran);
    const int playingRoom = CurrentRoomIndex;
    UseSteppedClock();
    const Figures playingWork = MeasureCounted(frames, &ran, "playing frame work");
    Print("playing", "frame work", playingWork, ran);
    UseRealClock();
    const Figures playingWait = Measure(frames, &ran);
    Print("playing", "frame with its wait", playingWait, ran);
    printf("rooms measured: %d then %d\n", titleRoom, playingRoom);
    auto ratio = [](double playing, double title) { return title > 0 ? playing / title : 0.0; };
    printf("playing / title, frame with its wait: main-thread CPU %.2f, whole-process CPU %.2f\n",
           ratio(playingWait.cpuMs, titleWait.cpuMs), ratio(playingWait.processMs, titleWait.processMs));
    GameRunning = false;
    Runner_PassEnd();
    Runner_ProcessEnd();
    unlink(playback.c_str());
    unlink(log.c_str());
    return 0;
}
