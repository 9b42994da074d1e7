// The profiler's dump file: the run's totals and one line per distinct mark,
// its figures summed over every place it was called from, slowest first.
#include "debug/ProfilerDump.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "console/Console.h"
#include "io/LoadSave.h"
#include "vm/BuiltinFunction.h"
#include "vm/Code.h"
#include "vm/Profiler.h"

namespace {

// Sets up the profiler with its dump path and later writes its tree as a text table.
// ProfilerDump_Write flattens the tree into Merged records, one per key, sorts them by time and
// turns each key back into a phase, code entry or built-in function name. It opens the file before
// any of that work and gives up with a console message if it cannot. The path it opens is the one
// the profiler was given at ProfilerDump_Init.
struct Merged {
    // The mark's kind in the top 4 bits and its id in the low 28.
    uint32_t key;
    uint64_t calls;
    // In thousandths of a millisecond, like the profiler's frame and step totals.
    uint64_t totalTime;
};

// The code entries' names by index, from the code objects of the code list.
// The table reaches the highest index of the list, not its length: a game
// runs code objects for some of its entries only, so indexes pass the number
// of objects.
std::vector<const char*> CodeNames()
{
    // An empty code list leaves this 0, and the result is an empty table.
    int32_t count = 0;
    for (const CCode* code = CodeList; code != nullptr; code = code->next)
        count = std::max(count, code->index + 1);
    std::vector<const char*> names(static_cast<size_t>(count), nullptr);
    for (const CCode* code = CodeList; code != nullptr; code = code->next) {
        // A negative index cast to size_t would become a huge position outside the table. The
        // names are pointers into the code objects, not copies.
        if (code->index >= 0)
            names[static_cast<size_t>(code->index)] = code->name;
    }
    return names;
}

}  // namespace

void ProfilerDump_Init(const char* fileName, int32_t interval, const char* gamePath)
{
    if (fileName == nullptr) {
        Profiler.Init(nullptr, interval, gamePath);
        return;
    }
    std::string path;
    // A slash anywhere means the name is used as given: "out/run.txt" stays as it is, while
    // "run.txt" goes to the save area.
    if (strchr(fileName, '/') != nullptr) {
        path = fileName;
    } else {
        char saved[4096];
        // When no save path can be made, path stays empty; an empty name is what
        // ProfilerDump_Write tests for before opening a file.
        if (LoadSave_SavePath(saved, sizeof saved, fileName))
            path = saved;
    }
    Profiler.Init(path.c_str(), interval, gamePath);
}

void Profiler_Printf(FILE* file, const char* format, ...)
{
    char line[1022];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // The finished text goes through "%s", so a percent sign in a name is printed and not read as
    // a format.
    fprintf(file, "%s\n", line);
}

void ProfilerDump_Write()
{
    const char* fileName = Profiler.DumpFileName();
    DebugConsole->Output("Dumping profile data to %s\n", fileName);
    FILE* file = nullptr;
    if (fileName[0] != '\0') {
        LoadSave_CreateDirectories(fileName);
        file = LoadSave_FOpen(fileName, "w");
    }
    if (file == nullptr) {
        DebugConsole->Output("...FAILED to open file\n");
        return;
    }
    const std::vector<const char*> codeNames = CodeNames();

    const std::vector<CProfiler::Node>& nodes = Profiler.Nodes();
    std::vector<Merged> merged;
    // Starts at 1, so node 0 gets no line in the dump.
    for (size_t i = 1; i < nodes.size(); ++i) {
        const CProfiler::Node& node = nodes[i];
        // A mark reached from two callers has two nodes with the same key. With 3 calls taking 400
        // and 2 calls taking 100, they become one record of 5 calls and 500.
        auto same = std::find_if(merged.begin(), merged.end(), [&](const Merged& m) { return m.key == node.key; });
        if (same != merged.end()) {
            same->calls += node.calls;
            same->totalTime += node.totalTime;
        } else {
            merged.push_back(Merged{node.key, node.calls, node.totalTime});
        }
    }
    // Stable, so marks with equal times stay in the order the tree first gave them.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const Merged& a, const Merged& b) { return a.totalTime > b.totalTime; });

    // The dump names the platform it was made on: its figures are this
    // machine's.
    Profiler_Printf(file, "%s (%s)", Profiler.GamePath(), "Linux");
    const float frameMs = static_cast<float>(Profiler.TotalFrameTime()) / 1000.0f;
    const float stepMs = static_cast<float>(Profiler.TotalStepTime()) / 1000.0f;
    const float frames = static_cast<float>(Profiler.FrameCount());
    Profiler_Printf(file, "%-30s %d", "Frame Count:", Profiler.FrameCount());
    Profiler_Printf(file, "%-30s %d", "Frame total ms:", static_cast<int>(frameMs));
    Profiler_Printf(file, "%-30s %.2f", "Average frame time(ms):", static_cast<double>(frameMs / frames));
    Profiler_Printf(file, "%-30s %.2f", "Average step time(ms):", static_cast<double>(stepMs / frames));
    Profiler_Printf(file, "%s", "");
    Profiler_Printf(file, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    for (const Merged& entry : merged) {
        // A key of 0x20000005 splits into kind 2 and id 5. The mask keeps the id from being
        // negative, so the lookups below test only its upper bound.
        const int32_t kind = static_cast<int32_t>(entry.key >> 28);
        const int32_t id = static_cast<int32_t>(entry.key & 0x0FFFFFFFu);
        char name[256];
        // Stays in place when none of the lookups below finds a name, so the figures are still
        // listed.
        snprintf(name, sizeof name, "%s", "<?>");
        if (kind == PROFILE_PHASE && Profiler_PhaseName(id) != nullptr)
            snprintf(name, sizeof name, "[%s]", Profiler_PhaseName(id));
        else if (kind == PROFILE_CODE && id < static_cast<int32_t>(codeNames.size()) &&
                 codeNames[static_cast<size_t>(id)] != nullptr && codeNames[static_cast<size_t>(id)][0] != '\0')
            snprintf(name, sizeof name, "%s", codeNames[static_cast<size_t>(id)]);
        else if (kind == PROFILE_BUILTIN && id < BuiltinFunctionCount && BuiltinFunctions[id].name != nullptr)
            snprintf(name, sizeof name, "%s", BuiltinFunctions[id].name);
        // With a total of 6000, 6 calls and 3 frames, the line shows 2.000 ms per frame, 1.000 ms
        // per call and 2.000 calls per frame.
        const float total = static_cast<float>(entry.totalTime);
        Profiler_Printf(file, "%-50s %-12.3f %-12.3f %.3f", name, static_cast<double>(total / frames * 0.001f),
                        static_cast<double>(total / static_cast<float>(entry.calls) * 0.001f),
                        static_cast<double>(static_cast<float>(entry.calls) / frames));
    }
    fclose(file);
}
