// The profiler: a call tree of timed marks (built-in calls, code runs and
// the engine's own phases), each mark a node under the mark that was open
// when it began. In dump mode ("-profiledump FILE SECONDS") it profiles
// from the first frame, and the summed figures are written as a text table
// every SECONDS and once more at the game's end (debug/ProfilerDump.h); in
// sample mode (no dump file) it keeps per-frame samples for an attached
// debugger, which takes the tree with each status reply.
//
// It is a clock and a tree and nothing more, so it sits in the value layer
// beside the clock: every layer above times its own phases by calling it
// directly, the interpreter its built-in calls and code runs. Writing the
// dump (files) and the debugger's reply (packets) are the layers above.
//
// Times are microseconds on the run-time clock (Timing_Time). The time spent
// finding and pushing a mark is measured and taken out of every figure, and
// the frame pacing subtracts the last frame's share of it.
//
// One profiler for the process (Profiler); every timed site tests
// ProfilingActive before calling in. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// True while the profiler times the current frame: every timed site tests
// it before it marks.
extern bool ProfilingActive;

// Mark kinds: a built-in (id: its registry index), a code entry's run (id:
// its index) and an engine phase (id: a ProfilePhase).
enum : int32_t { PROFILE_BUILTIN = 0, PROFILE_CODE = 1, PROFILE_PHASE = 6 };

enum ProfilePhase : int32_t {
    PHASE_HANDLE_COLLISION = 0,
    PHASE_COLLISION_INSTANCE,
    PHASE_COMPUTE_BOUNDING_BOX,
    PHASE_PRECISE_COLLISION,
    PHASE_HANDLE_STEP,
    PHASE_HANDLE_INSTANCE_MOVEMENT,
    PHASE_PHYSICS_WORLD_UPDATE,
    PHASE_UPDATE_ACTIVE_LISTS,
    PHASE_HANDLE_ALARM,
    PHASE_HANDLE_MOUSE,
    PHASE_HANDLE_OTHER,
    PHASE_PARTICLE_UPDATE_ALL,
    PHASE_DRAW_ROOM,
    PHASE_DRAW_THE_ROOM,
    PHASE_GRAPHICS_FLUSH,
    PHASE_SPRITE_DRAW,
    PHASE_SPRITE_DRAW_SIMPLE,
    PHASE_SOUND_TICK,
    PHASE_PROCESS_MESSAGES,
    PHASE_MAINLOOP_PROCESS,
    PHASE_ROOM_SPEED_SYNC,
    PHASE_DO_A_STEP,
    PHASE_ROUND_TRIP,
    PHASE_PROFILE_CODE,
    PHASE_TICK_DEBUGGER,
    PHASE_START_FRAME,
    PHASE_END_FRAME,
    PHASE_COUNT
};

// The phase's name in the dump (null for an id out of range).
const char* Profiler_PhaseName(int32_t id);

// The push overhead of the last profiled frame (microseconds).
extern int64_t ProfileLastFrameOverhead;

class CProfiler {
public:
    struct Node {
        uint32_t key;
        uint64_t calls;
        uint64_t totalTime;
        int32_t firstChild;
        int32_t nextSibling;
        uint32_t frameTime;
    };
    struct Mark {
        int32_t kind;
        int32_t id;
        int32_t node;
        uint64_t start;
    };

    // At the run's start. dumpPath (null: sample mode) is the dump file's
    // full name (empty: it could not be placed); interval <= 0 dumps only at
    // game end. gamePath heads the dump.
    void Init(const char* dumpPath, int32_t interval, const char* gamePath);
    void Free();
    void BeginFrame();
    // True when a periodic dump is due (its interval has passed since the
    // last); the caller writes it.
    bool EndFrame();
    void BeginStep();
    void EndStep();
    void Push(int32_t kind, int32_t id);
    void Pop();
    // The number of open marks; closing every mark above such a number, each
    // as Pop closes it.
    int32_t Depth() const { return static_cast<int32_t>(m_stack.size()); }
    void PopTo(int32_t depth);
    // The attached debugger's switch and the pause's hold.
    void SetEnabled(bool on);
    void SetSuspended(bool on);
    void Reset();

    bool Initialised() const { return m_initialised; }
    bool DumpMode() const { return m_dumpMode; }
    const char* DumpFileName() const { return m_dumpFileName.c_str(); }
    const char* GamePath() const { return m_gamePath.c_str(); }
    int32_t FrameCount() const { return m_frameCount; }
    bool FrameOpen() const { return m_frameOpen; }
    bool SampleMode() const { return m_sampleMode; }
    // Microseconds summed over the frames gathered: whole frames, their
    // steps, and the wall clock between frame starts.
    uint64_t TotalFrameTime() const { return m_totalFrameTime; }
    uint64_t TotalStepTime() const { return m_totalStepTime; }
    uint64_t TotalWallTime() const { return m_totalWallTime; }
    const std::vector<Node>& Nodes() const { return m_nodes; }
    const std::vector<uint32_t>& Samples() const { return m_samples; }
    void ClearSamples() { m_samples.clear(); }

private:
    uint64_t m_overhead = 0;
    std::vector<Mark> m_stack;
    std::vector<Node> m_nodes;
    bool m_initialised = false;
    bool m_enabled = false;
    bool m_suspended = false;
    bool m_frameOpen = false;
    bool m_sampleMode = false;
    bool m_dumpMode = false;
    std::string m_dumpFileName;
    std::string m_gamePath;
    uint64_t m_lastDumpTime = 0;
    int32_t m_dumpInterval = 0;
    int32_t m_frameCount = 0;
    uint64_t m_frameStart = 0;
    uint64_t m_totalFrameTime = 0;
    uint64_t m_totalWallTime = 0;
    uint64_t m_stepStart = 0;
    uint64_t m_totalStepTime = 0;
    uint64_t m_lastStepTime = 0;
    int32_t m_currentNode = 0;
    std::vector<uint32_t> m_samples;
};

extern CProfiler Profiler;

// Keeps the depth of the mark stack and closes the marks above it when the
// guard ends. Frames push and pop their marks by hand; the run boundaries
// (RunCode, the pass steps' unwind point) hold one of these, so the marks of
// the frames a fatal error unwinds are closed, their time counted, and the
// marks after them are not filed under them.
class ProfilerDepth {
public:
    ProfilerDepth() : m_depth(Profiler.Depth()) {}
    ~ProfilerDepth() { Profiler.PopTo(m_depth); }
    ProfilerDepth(const ProfilerDepth&) = delete;
    ProfilerDepth& operator=(const ProfilerDepth&) = delete;

private:
    int32_t m_depth;
};

// Times an engine phase for the length of a scope when the frame is
// profiled.
class ProfilePhaseScope {
public:
    explicit ProfilePhaseScope(int32_t phase) : m_on(ProfilingActive)
    {
        if (m_on)
            Profiler.Push(PROFILE_PHASE, phase);
    }
    ~ProfilePhaseScope()
    {
        if (m_on)
            Profiler.Pop();
    }
    ProfilePhaseScope(const ProfilePhaseScope&) = delete;
    ProfilePhaseScope& operator=(const ProfilePhaseScope&) = delete;

private:
    bool m_on;
};
