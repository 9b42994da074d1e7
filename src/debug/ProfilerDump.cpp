// The profiler's dump file: the run's totals and one line per distinct mark,
// its figures summed over every place it was called from, slowest first.
#include <algorithm>
#include <cstdarg>

#include "console/Console.h"
#include "debug/Profiler.h"
#include "io/LoadSave.h"
#include "vm/BuiltinFunction.h"
#include "vm/Code.h"

namespace {

const char* const kPhaseNames[PHASE_COUNT] = {
    "HandleCollision", "Collision_Instance", "Compute_BoundingBox", "PreciseCollision", "HandleStep",
    "HandleInstanceMovement", "PhysicsWorldUpdate", "UpdateActiveLists", "HandleAlarm", "HandleMouse",
    "HandleOther", "ParticleSystem_UpdateAll", "DrawRoom", "DrawTheRoom", "GraphicsFlush", "SpriteDraw",
    "SpriteDrawSimple", "SoundTick", "ProcessMessages", "Mainloop_Process", "RoomSpeedSync", "DoAStep",
    "RoundTrip", "ProfileCode", "TickDebugger", "Start_Frame", "End_Frame",
};

struct Merged {
    uint32_t key;
    uint64_t calls;
    uint64_t totalTime;
};

} // namespace

const char* Profiler_PhaseName(int32_t id)
{
    return id >= 0 && id < PHASE_COUNT ? kPhaseNames[id] : nullptr;
}

void Profiler_Printf(FILE* file, const char* format, ...)
{
    char line[1022];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    fprintf(file, "%s\n", line);
}

void CProfiler::DumpToFile()
{
    DebugConsole->Output("Dumping profile data to %s\n", m_dumpFileName.c_str());
    m_dumpFile = nullptr;
    if (!m_dumpFileName.empty()) {
        LoadSave_CreateDirectories(m_dumpFileName.c_str());
        m_dumpFile = LoadSave_FOpen(m_dumpFileName.c_str(), "w");
    }
    if (m_dumpFile == nullptr) {
        DebugConsole->Output("...FAILED to open file\n");
        return;
    }
    if (!m_codeNamesBuilt) {
        m_codeNamesBuilt = true;
        m_codeNames.assign(static_cast<size_t>(std::max(CodeListCount, 0)), std::string());
        for (const CCode* code = CodeList; code != nullptr; code = code->next) {
            if (code->index >= 0 && code->index < CodeListCount && code->name != nullptr)
                m_codeNames[static_cast<size_t>(code->index)] = code->name;
        }
    }

    std::vector<Merged> merged;
    for (size_t i = 1; i < m_nodes.size(); ++i) {
        const Node& node = m_nodes[i];
        auto same = std::find_if(merged.begin(), merged.end(), [&](const Merged& m) { return m.key == node.key; });
        if (same != merged.end()) {
            same->calls += node.calls;
            same->totalTime += node.totalTime;
        } else {
            merged.push_back(Merged{node.key, node.calls, node.totalTime});
        }
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const Merged& a, const Merged& b) { return a.totalTime > b.totalTime; });

    // The game reports itself as running on Windows (os_type 0), and the
    // dump names the same platform.
    Profiler_Printf(m_dumpFile, "%s (%s)", m_gamePath.c_str(), "Win32");
    const float frameMs = static_cast<float>(m_totalFrameTime) / 1000.0f;
    const float stepMs = static_cast<float>(m_totalStepTime) / 1000.0f;
    const float frames = static_cast<float>(m_frameCount);
    Profiler_Printf(m_dumpFile, "%-30s %d", "Frame Count:", m_frameCount);
    Profiler_Printf(m_dumpFile, "%-30s %d", "Frame total ms:", static_cast<int>(frameMs));
    Profiler_Printf(m_dumpFile, "%-30s %.2f", "Average frame time(ms):", static_cast<double>(frameMs / frames));
    Profiler_Printf(m_dumpFile, "%-30s %.2f", "Average step time(ms):", static_cast<double>(stepMs / frames));
    Profiler_Printf(m_dumpFile, "%s", "");
    Profiler_Printf(m_dumpFile, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    for (const Merged& entry : merged) {
        const int32_t kind = static_cast<int32_t>(entry.key >> 28);
        const int32_t id = static_cast<int32_t>(entry.key & 0x0FFFFFFFu);
        char name[256];
        snprintf(name, sizeof name, "%s", "<?>");
        if (kind == PROFILE_PHASE && Profiler_PhaseName(id) != nullptr)
            snprintf(name, sizeof name, "[%s]", Profiler_PhaseName(id));
        else if (kind == PROFILE_CODE && id < static_cast<int32_t>(m_codeNames.size()) &&
                 !m_codeNames[static_cast<size_t>(id)].empty())
            snprintf(name, sizeof name, "%s", m_codeNames[static_cast<size_t>(id)].c_str());
        else if (kind == PROFILE_BUILTIN && id < BuiltinFunctionCount && BuiltinFunctions[id].name != nullptr)
            snprintf(name, sizeof name, "%s", BuiltinFunctions[id].name);
        const float total = static_cast<float>(entry.totalTime);
        Profiler_Printf(m_dumpFile, "%-50s %-12.3f %-12.3f %.3f", name, static_cast<double>(total / frames * 0.001f),
               static_cast<double>(total / static_cast<float>(entry.calls) * 0.001f),
               static_cast<double>(static_cast<float>(entry.calls) / frames));
    }
    fclose(m_dumpFile);
    m_dumpFile = nullptr;
}
