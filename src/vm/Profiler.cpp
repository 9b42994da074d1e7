// The profiler's tree, frames and steps (see Profiler.h).
#include "vm/Profiler.h"

#include "console/Console.h"
#include "vm/Timing.h"

// Builds the call tree by moving a current-node index: a push finds or appends the matching child
// and descends, and a pop adds the elapsed time and climbs back to the mark below. Init or Reset
// must have made the root node before the first push. The running overhead ties the methods
// together, since each start and end time has the overhead so far subtracted, so the cost of
// nested pushes drops out of every difference.
bool ProfilingActive = false;
int64_t ProfileLastFrameOverhead = 0;
CProfiler Profiler;

namespace {

// Indexed by ProfilePhase, so the order must match the enum; a name left off the end would compile
// and read as null.
const char* const kPhaseNames[PHASE_COUNT] = {
    "HandleCollision",
    "Collision_Instance",
    "Compute_BoundingBox",
    "PreciseCollision",
    "HandleStep",
    "HandleInstanceMovement",
    "PhysicsWorldUpdate",
    "UpdateActiveLists",
    "HandleAlarm",
    "HandleMouse",
    "HandleOther",
    "ParticleSystem_UpdateAll",
    "DrawRoom",
    "DrawTheRoom",
    "GraphicsFlush",
    "SpriteDraw",
    "SpriteDrawSimple",
    "SoundTick",
    "ProcessMessages",
    "Mainloop_Process",
    "RoomSpeedSync",
    "DoAStep",
    "RoundTrip",
    "ProfileCode",
    "TickDebugger",
    "Start_Frame",
    "End_Frame",
};

constexpr size_t kStackCapacity = 10;
constexpr size_t kNodeCapacity = 128;
constexpr size_t kSampleCapacity = 32768;

uint64_t Now()
{
    return static_cast<uint64_t>(Timing_Time());
}

// Packs the kind into the top 4 bits and the id into the low 28: phase 21 of kind 6 gives
// 0x60000015.
uint32_t KeyOf(int32_t kind, int32_t id)
{
    return static_cast<uint32_t>(kind) << 28 | (static_cast<uint32_t>(id) & 0x0FFFFFFFu);
}

CProfiler::Node NewNode(uint32_t key)
{
    return CProfiler::Node{key, 0, 0, -1, -1, 0};
}

}  // namespace

const char* Profiler_PhaseName(int32_t id)
{
    return id >= 0 && id < PHASE_COUNT ? kPhaseNames[id] : nullptr;
}

void CProfiler::Init(const char* dumpPath, int32_t interval, const char* gamePath)
{
    m_initialised = true;
    m_enabled = false;
    m_suspended = false;
    m_frameOpen = false;
    m_dumpMode = dumpPath != nullptr;
    // With a null path on the version 2 runtime both modes stay off: frames can still be timed
    // once enabled, but no samples are stored.
    m_sampleMode = dumpPath == nullptr && !g_IsVersion2Runtime;
    m_overhead = 0;
    m_lastDumpTime = 0;
    m_dumpInterval = interval;
    m_frameStart = 0;
    m_stepStart = 0;
    m_lastStepTime = 0;
    m_gamePath = gamePath != nullptr ? gamePath : "";
    m_stack.reserve(kStackCapacity);
    m_nodes.reserve(kNodeCapacity);
    ProfilingActive = false;
    Reset();
    m_samples.clear();
    if (m_sampleMode)
        m_samples.reserve(kSampleCapacity);
    m_dumpFileName.clear();
    if (m_dumpMode) {
        m_enabled = true;
        m_dumpFileName = dumpPath;
    }
}

void CProfiler::Free()
{
    // Swapping with an empty vector gives the storage back, which clear() need not do.
    std::vector<Mark>().swap(m_stack);
    std::vector<Node>().swap(m_nodes);
    std::vector<uint32_t>().swap(m_samples);
    m_dumpFileName.clear();
    m_gamePath.clear();
    m_initialised = false;
    m_enabled = false;
    ProfilingActive = false;
}

void CProfiler::BeginFrame()
{
    if (!m_enabled || m_suspended || !m_initialised) {
        ProfilingActive = false;
        m_frameStart = 0;
        return;
    }
    ProfilingActive = true;
    m_frameOpen = true;
    ProfileLastFrameOverhead = static_cast<int64_t>(m_overhead);
    m_overhead = 0;
    // Marks still open are dropped here, because their start times were taken against the overhead
    // that has just been zeroed.
    m_stack.clear();
    m_currentNode = 0;
    const uint64_t t = Now();
    // A start of 0 means the previous frame was not profiled, so a pause adds nothing to the wall
    // time.
    if (m_frameStart != 0)
        m_totalWallTime += t - m_frameStart;
    m_frameStart = t;
}

void CProfiler::Push(int32_t kind, int32_t id)
{
    const uint64_t t0 = Now();
    const uint32_t key = KeyOf(kind, id);
    int32_t found = -1;
    int32_t last = -1;
    for (int32_t child = m_nodes[m_currentNode].firstChild; child != -1; child = m_nodes[child].nextSibling) {
        if (m_nodes[child].key == key) {
            found = child;
            break;
        }
        last = child;
    }
    if (found == -1) {
        found = static_cast<int32_t>(m_nodes.size());
        // Nodes link by index because this append may move the array.
        m_nodes.push_back(NewNode(key));
        if (last == -1)
            m_nodes[m_currentNode].firstChild = found;
        else
            m_nodes[last].nextSibling = found;
    }
    m_currentNode = found;
    m_stack.push_back(Mark{kind, id, found, 0});
    const uint64_t t1 = Now();
    m_overhead += t1 - t0;
    // Example: a push from 98 to 100 starts at 98 with overhead 2. A child pushed from 150 to 153
    // raises the overhead to 5, so popping the parent at 183 gives 178 - 98 = 80, the 83 that
    // passed less the child's 3.
    m_stack.back().start = t1 - m_overhead;
}

void CProfiler::Pop()
{
    const uint64_t t = Now() - m_overhead;
    // Reset or a new frame may have emptied the stack while a scope was still open, so its late
    // pop is ignored.
    if (m_stack.empty())
        return;
    const Mark mark = m_stack.back();
    m_stack.pop_back();
    // A mark's time is kept to 32 bits: one longer than about 71 minutes
    // wraps.
    const uint32_t elapsed = static_cast<uint32_t>(t - mark.start);
    Node& node = m_nodes[mark.node];
    node.calls += 1;
    node.totalTime += elapsed;
    node.frameTime += elapsed;
    m_currentNode = m_stack.empty() ? 0 : m_stack.back().node;
}

void CProfiler::PopTo(int32_t depth)
{
    while (Depth() > depth)
        Pop();
}

void CProfiler::BeginStep()
{
    m_stepStart = Now() - m_overhead;
    m_lastStepTime = 0;
    Push(PROFILE_PHASE, PHASE_DO_A_STEP);
}

void CProfiler::EndStep()
{
    Pop();
    m_lastStepTime = Now() - m_overhead - m_stepStart;
    m_totalStepTime += m_lastStepTime;
}

bool CProfiler::EndFrame()
{
    m_frameOpen = false;
    if (!ProfilingActive)
        return false;
    m_frameCount += 1;
    const uint64_t t = Now();
    const uint64_t frameTime = t - m_overhead - m_frameStart;
    m_totalFrameTime += frameTime;
    if (m_sampleMode) {
        const uint32_t count = static_cast<uint32_t>(m_nodes.size());
        m_samples.push_back(static_cast<uint32_t>(frameTime));
        m_samples.push_back(static_cast<uint32_t>(m_lastStepTime));
        m_samples.push_back(count);
        // A lone root adds no node words, so such a frame takes just three words.
        if (count > 1) {
            for (Node& node : m_nodes) {
                const uint32_t kind = node.key >> 28;
                // Kind 6 with id 21 becomes 600021.
                m_samples.push_back(kind * 100000u + (node.key & 0x0FFFFFFFu));
                m_samples.push_back(node.frameTime);
                node.frameTime = 0;
                // Links are cut to 16 bits, so -1 (none) becomes 0xFFFF.
                m_samples.push_back((static_cast<uint32_t>(node.nextSibling) & 0xFFFFu) << 16 |
                                    (static_cast<uint32_t>(node.firstChild) & 0xFFFFu));
            }
        }
    }
    if (m_dumpMode && m_dumpInterval > 0) {
        // The first profiled frame only starts the interval.
        if (m_lastDumpTime == 0)
            m_lastDumpTime = t;
        if (t - m_lastDumpTime > static_cast<uint64_t>(m_dumpInterval) * 1000000u) {
            m_lastDumpTime = t;
            return true;
        }
    }
    return false;
}

void CProfiler::SetEnabled(bool on)
{
    // Switching on takes effect at the next BeginFrame, while switching off stops new marks at
    // once and leaves the current frame uncounted.
    m_enabled = on;
    if (!on)
        ProfilingActive = false;
}

void CProfiler::SetSuspended(bool on)
{
    m_suspended = on;
    if (on)
        ProfilingActive = false;
}

void CProfiler::Reset()
{
    m_frameCount = 0;
    m_totalFrameTime = 0;
    m_totalStepTime = 0;
    m_totalWallTime = 0;
    m_stack.clear();
    m_nodes.clear();
    // The root is never searched as a child, so its key 0 cannot be confused with built-in 0.
    m_nodes.push_back(NewNode(0));
    m_currentNode = 0;
}
