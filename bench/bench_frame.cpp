// The game's own frames on the main thread: the whole program in-process on
// the game's data file (off screen, Mesa's software OpenGL), the title room,
// the playing room (entered by a key released) and a battle: the controls
// box read, a walk along the corridor to the easy fight, its talks, and the
// battle's turns with each turn's orders chosen in the command menu. The
// keys go in as a player's would, through a playback file written one step
// ahead of the game, each step's keys chosen from what the game shows.
//
// Two figures for each stage:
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
// title's. The frames with their wait also count the fragments the GL
// shades (an occlusion query over the pass): the drawing's pixel work, which
// does not move with the machine's load as its time does.
//
// Under callgrind (`valgrind --tool=callgrind --collect-atstart=no`), only the
// stepped-clock frames are counted and each stage's count is dumped on its
// own ("title frame work", "playing frame work", "battle frame work"):
// instructions per frame are the dump's total over the frames, whatever the
// machine's load.
//
// The input played is kept in a file when one is named, so that the same
// walk and battle can be replayed in the program itself on the real clock
// (`farvane -game data.win -playback FILE -profiledump prof.txt 0`).
//
// Usage: build/bench/bench/bench_frame [frames per measurement, default 120]
//        [file to keep the input in]
#include <SDL.h>
#include <GL/glcorearb.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(name)
#endif

#include "data/GameDataFile.h"
#include "draw/Surface.h"
#include "game/GameCode.h"
#include "game/GameTables.h"
#include "instance/Instance.h"
#include "platform/InputRecord.h"
#include "platform/IO.h"
#include "platform/Runner.h"
#include "platform/TimingWait.h"
#include "platform/Window.h"
#include "render/VertexBuilder.h"
#include "vm/Random.h"
#include "vm/RoomState.h"
#include "vm/Crc32.h"
#include "vm/MemoryManager.h"
#include "vm/Timing.h"
#include "vm/ValueConvert.h"
#include "vm/With.h"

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

namespace V = GameVar;

constexpr int32_t kHero = 5;
constexpr int32_t kEasyFight = 21;
constexpr int32_t kTextbox = 25;
constexpr int32_t kBattle = 27;
constexpr int kKeyX = 'X';
constexpr int kKeyUp = 38;
constexpr int kKeyRight = 39;
constexpr int kKeyDown = 40;

// The playback file, written one step ahead of the game: the reader stops
// for good at the file's end.
FILE* s_input = nullptr;
std::string s_inputName;

bool OpenInput()
{
    char name[] = "/tmp/bench-frame-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        return false;
    s_input = fdopen(fd, "wb");
    s_inputName = name;
    return s_input != nullptr;
}

void Feed(const InputState& state)
{
    std::vector<uint8_t> frame(INPUT_RECORD_FRAME_SIZE);
    InputRecord_Encode(state, frame.data());
    fwrite(frame.data(), 1, frame.size(), s_input);
    fflush(s_input);
}

InputState KeyDown(int key, bool pressed)
{
    InputState state = {};
    state.keyDown[key] = 1;
    state.keyPressed[key] = pressed ? 1 : 0;
    state.currentKey = key;
    return state;
}

InputState KeyUp(int key)
{
    InputState state = {};
    state.keyReleased[key] = 1;
    state.lastKey = key;
    return state;
}

// Pressed and released between two steps (confirm acts on the release).
InputState KeyTap(int key)
{
    InputState state = KeyUp(key);
    state.keyPressed[key] = 1;
    return state;
}

CInstance* Only(int32_t object)
{
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    CInstance* found = nullptr;
    int count = 0;
    WithIterator iterator;
    if (WithIterator_Begin(&iterator, &self, &other, object) > 0) {
        do {
            found = self;
            ++count;
        } while (WithIterator_Next(&iterator, &self));
    }
    WithIterator_End(&iterator, &self, &other);
    return count == 1 ? found : nullptr;
}

double Own(CInstance* instance, int32_t slot)
{
    return ValueToReal(instance->SlotRef(slot));
}

// The player: each step's keys from what the game shows. A tap or a push
// takes two steps (the key, then its release or nothing); the second is
// queued.
class Player {
public:
    // The title: a key held from the first step and released in `release`.
    explicit Player(int release) : m_release(release) {}

    InputState Next()
    {
        const int step = m_step++;
        if (step < m_release)
            return KeyDown('A', step == 0);
        if (step == m_release)
            return KeyUp('A');
        if (m_queued) {
            m_queued = false;
            return m_then;
        }
        if (!m_acting)
            return {};
        return Decide();
    }
    // From now on the player walks to the easy fight and fights it.
    void Act() { m_acting = true; }
    bool InBattle() const { return m_battle; }

private:
    InputState Tap(int key)
    {
        m_queued = true;
        m_then = {};
        return KeyTap(key);
    }
    InputState Push(int key)
    {
        m_queued = true;
        m_then = KeyUp(key);
        return KeyDown(key, true);
    }
    InputState Decide()
    {
        if (CInstance* box = Only(kTextbox))
            return Own(box, V::appear) == 0 && Own(box, V::disappear) == 0 ? Tap(kKeyX) : InputState{};
        if (CInstance* battle = Only(kBattle)) {
            m_battle = true;
            return Orders(battle);
        }
        CInstance* hero = Only(kHero);
        CInstance* fight = Only(kEasyFight);
        if (hero == nullptr || fight == nullptr || m_battle || ValueToReal(&Game_Global(V::world_paused)) != 0)
            return {};
        // The glide ends within the game's comparison epsilon of the cell.
        const bool standing = std::abs(Own(hero, V::display_x) - hero->m_x) <= 1e-10 &&
                              std::abs(Own(hero, V::display_y) - hero->m_y) <= 1e-10;
        if (!standing)
            return {};
        if (hero->m_x != fight->m_x)
            return Push(kKeyRight);
        if (Own(hero, V::orientation) != 2)
            return Push(kKeyUp);
        return Tap(kKeyX);  // the first talk explains, the second starts the fight
    }
    // The turn's orders: each of the first four weapons the ship can afford,
    // at the first enemy, then End turn.
    InputState Orders(CInstance* battle)
    {
        if (Own(battle, V::menu) != 1 || Own(battle, V::ended) != 0) {
            m_tried = 0;
            return {};
        }
        GameValue systems = Game_GetSlotOn(Game_Own(battle, V::actor), V::module);
        GameValue size = Game_Call(battle, battle, GameBuiltin::ds_list_size, {GameValue(systems[2])});
        const double weapons = ValueToReal(&size);
        const double cursor = Own(battle, V::menu_module);
        if (Own(battle, V::submenu) == 0)
            return Own(battle, V::menu_system) < 2 ? Push(kKeyDown) : Tap(kKeyX);
        if (Own(battle, V::submenu2) == 1)
            return Tap(kKeyX);
        if (m_tried < 4 && m_tried < weapons && cursor < m_tried)
            return Push(kKeyDown);
        if (m_tried < 4 && m_tried < weapons) {
            m_tried += 1;
            return Tap(kKeyX);
        }
        return cursor < weapons ? Push(kKeyDown) : Tap(kKeyX);
    }

    int m_release;
    int m_step = 0;
    bool m_queued = false;
    InputState m_then = {};
    bool m_acting = false;
    bool m_battle = false;
    double m_tried = 0;
};

Player* s_player = nullptr;

// One main-loop iteration with the player's keys for it.
void Iterate()
{
    Feed(s_player->Next());
    Runner_PassIterate();
}

struct Figures {
    double cpuMs = 0;
    double cpuP90Ms = 0;
    double processMs = 0;
    double wallMs = 0;
    // The vertex batch's draws and requests per frame, on average.
    double draws = 0;
    double requests = 0;
    // Fragments shaded per frame, in millions; -1 when not counted.
    double fragments = -1;
};

// An occlusion query over a pass: every fragment drawn to any target while
// it runs.
class FragmentCount {
public:
    FragmentCount()
    {
        m_gen = reinterpret_cast<PFNGLGENQUERIESPROC>(SDL_GL_GetProcAddress("glGenQueries"));
        m_begin = reinterpret_cast<PFNGLBEGINQUERYPROC>(SDL_GL_GetProcAddress("glBeginQuery"));
        m_end = reinterpret_cast<PFNGLENDQUERYPROC>(SDL_GL_GetProcAddress("glEndQuery"));
        m_get = reinterpret_cast<PFNGLGETQUERYOBJECTUI64VPROC>(SDL_GL_GetProcAddress("glGetQueryObjectui64v"));
        m_delete = reinterpret_cast<PFNGLDELETEQUERIESPROC>(SDL_GL_GetProcAddress("glDeleteQueries"));
        if (SDL_GL_GetCurrentContext() == nullptr || m_gen == nullptr || m_begin == nullptr || m_end == nullptr ||
            m_get == nullptr || m_delete == nullptr)
            return;
        m_gen(1, &m_query);
        m_begin(GL_SAMPLES_PASSED, m_query);
    }
    ~FragmentCount()
    {
        if (m_query != 0)
            m_delete(1, &m_query);
    }
    // Ends the count: the fragments since the start, -1 without a query.
    double Take()
    {
        if (m_query == 0)
            return -1;
        m_end(GL_SAMPLES_PASSED);
        GLuint64 count = 0;
        m_get(m_query, GL_QUERY_RESULT, &count);
        return static_cast<double>(count);
    }

private:
    GLuint m_query = 0;
    PFNGLGENQUERIESPROC m_gen = nullptr;
    PFNGLBEGINQUERYPROC m_begin = nullptr;
    PFNGLENDQUERYPROC m_end = nullptr;
    PFNGLGETQUERYOBJECTUI64VPROC m_get = nullptr;
    PFNGLDELETEQUERIESPROC m_delete = nullptr;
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

// Runs n iterations and keeps each one's main-thread CPU and wall time;
// with `fragments`, counts what they shade too.
Figures Measure(int n, int* ran, bool fragments = false)
{
    std::unique_ptr<FragmentCount> counter;
    if (fragments)
        counter = std::make_unique<FragmentCount>();
    std::vector<int64_t> cpu;
    std::vector<int64_t> wall;
    *ran = 0;
    const VertexBuilderStats before = VertexBuilder_GetStats();
    const int64_t processStart = ProcessCpuNs();
    for (int i = 0; i < n && GameRunning; ++i) {
        const int64_t cpuStart = ThreadCpuNs();
        const int64_t wallStart = WallNs();
        Iterate();
        cpu.push_back(ThreadCpuNs() - cpuStart);
        wall.push_back(WallNs() - wallStart);
        ++*ran;
    }
    const double process = static_cast<double>(ProcessCpuNs() - processStart);
    const VertexBuilderStats after = VertexBuilder_GetStats();
    const double frames = *ran > 0 ? *ran : 1;
    const double shaded = counter != nullptr ? counter->Take() : -1;
    return {Percentile(cpu, 0.5),
            Percentile(cpu, 0.9),
            process / frames / 1e6,
            Percentile(wall, 0.5),
            static_cast<double>(after.draws - before.draws) / frames,
            static_cast<double>(after.requests - before.requests) / frames,
            shaded >= 0 ? shaded / frames / 1e6 : -1};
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
           "draws %5.1f  requests %6.1f",
           room, what, f.cpuMs, f.cpuP90Ms, f.processMs, f.wallMs, f.wallMs > 0 ? f.cpuMs / f.wallMs : 0.0, f.draws,
           f.requests);
    if (f.fragments >= 0)
        printf("  fragments %5.2f M/frame", f.fragments);
    printf("  (%d frames)\n", frames);
}

// The CRC-32 of the last frame drawn into the application surface, read
// back: the same walk and battle drawn by two builds give the same figure
// when their drawing changes no pixel.
uint32_t FrameChecksum()
{
    const int width = g_AppSurface.width;
    const int height = g_AppSurface.height;
    uint32_t* pixels = Surface_GrabRect(g_AppSurface.id, 0, 0, width, height);
    if (pixels == nullptr)
        return 0;
    CRC32_InitTable();
    const uint32_t crc = CRC32_Update(pixels, width * height * 4);
    MemFree(pixels);
    return crc;
}

}  // namespace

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
    Player player(release);
    s_player = &player;
    if (!OpenInput()) {
        fprintf(stderr, "no playback file\n");
        return 1;
    }
    const std::string game = FARVANE_GAME_DATA;
    const std::string log = "/tmp/bench-frame-log-" + std::to_string(getpid()) + ".txt";
    const char* words[] = {"farvane", "-game",     game.c_str(),   "-playback", s_inputName.c_str(),
                           "-output", log.c_str(), "-debugoutput", log.c_str()};
    Runner_ProcessStart(static_cast<int>(sizeof words / sizeof words[0]), words);
    Runner_PassStart();
    int ran = 0;
    Measure(settle, &ran);
    // The game seeds its generator from the clock at start; a fixed seed
    // makes the battle, and so its frames, the same on every run.
    Random_SetSeed(1);
    const int titleRoom = CurrentRoomIndex;
    UseSteppedClock();
    const Figures titleWork = MeasureCounted(frames, &ran, "title frame work");
    Print("title", "frame work", titleWork, ran);
    UseRealClock();
    const Figures titleWait = Measure(frames, &ran, true);
    Print("title", "frame with its wait", titleWait, ran);
    // The release step and a few to settle in the playing room.
    Measure(settle + 1, &ran);
    const int playingRoom = CurrentRoomIndex;
    UseSteppedClock();
    const Figures playingWork = MeasureCounted(frames, &ran, "playing frame work");
    Print("playing", "frame work", playingWork, ran);
    UseRealClock();
    const Figures playingWait = Measure(frames, &ran, true);
    Print("playing", "frame with its wait", playingWait, ran);
    printf("rooms measured: %d then %d\n", titleRoom, playingRoom);
    auto ratio = [](double playing, double title) { return title > 0 ? playing / title : 0.0; };
    printf("playing / title, frame with its wait: main-thread CPU %.2f, whole-process CPU %.2f\n",
           ratio(playingWait.cpuMs, titleWait.cpuMs), ratio(playingWait.processMs, titleWait.processMs));
    // The walk and the talks run on the stepped clock, uncounted, until the
    // battle screen covers the map; then its turns are measured.
    player.Act();
    UseSteppedClock();
    int walked = 0;
    for (; walked < 4000 && GameRunning; ++walked) {
        CInstance* battle = Only(kBattle);
        if (battle != nullptr && Own(battle, V::started) == 1)
            break;
        Iterate();
    }
    if (Only(kBattle) == nullptr) {
        printf("battle: not reached after %d steps\n", walked);
    } else {
        const Figures battleWork = MeasureCounted(frames, &ran, "battle frame work");
        Print("battle", "frame work", battleWork, ran);
        const uint32_t checksum = FrameChecksum();
        UseRealClock();
        const Figures battleWait = Measure(frames, &ran, true);
        Print("battle", "frame with its wait", battleWait, ran);
        printf("battle reached after %d steps; %s at the end; the last frame of its work %dx%d, CRC-32 %08x\n", walked,
               Only(kBattle) != nullptr ? "still fighting" : "over", g_AppSurface.width, g_AppSurface.height, checksum);
        printf("battle / title, frame with its wait: main-thread CPU %.2f, whole-process CPU %.2f\n",
               ratio(battleWait.cpuMs, titleWait.cpuMs), ratio(battleWait.processMs, titleWait.processMs));
    }
    GameRunning = false;
    Runner_PassEnd();
    Runner_ProcessEnd();
    fclose(s_input);
    if (argc > 2 && rename(s_inputName.c_str(), argv[2]) != 0)
        fprintf(stderr, "the input stays in %s\n", s_inputName.c_str());
    else if (argc <= 2)
        unlink(s_inputName.c_str());
    unlink(log.c_str());
    return 0;
}
