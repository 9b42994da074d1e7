// The check code passes before it runs (VMBuffer_Prepare) on code entries of
// about 2 MB, the largest a data file's entry comes near: straight code
// that it accepts (a value pushed and dropped, over and over), branchy code
// that it accepts (every pair of paths meeting again), and code of repeated
// duplicates that it refuses (the entry fuzzing found taking seconds and
// hundreds of megabytes). Counters: the code's size, and the peak resident
// memory the check added (VmHWM, reset before each check through
// /proc/self/clear_refs).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "asm/Assembler.h"
#include "vm/Code.h"
#include "vm/MemoryManager.h"

namespace {

// The source of the entry "main" with the body repeated until the code
// holds about bytes bytes.
std::string Repeated(const std::string& head, const std::string& body, size_t wordsPerBody, size_t bytes)
{
    std::string source = ".entry main\n" + head;
    for (size_t words = 0; words * 4 < bytes; words += wordsPerBody)
        source += body;
    source += " exit.i\n";
    return source;
}

std::string Straight()
{
    return Repeated("", " push.i.i 1\n popz.i\n", 2, 2u << 20);
}

std::string Branchy()
{
    // Both edges of each test meet at the next label: every join compares
    // the two shapes.
    std::string source = ".entry main\n";
    for (int i = 0; source.size() < 24u << 20 && i < 100000; ++i) {
        const std::string label = "j" + std::to_string(i);
        source += " push.b true\n bf " + label + "\n push.i.i 2\n popz.i\n" + label + ":\n";
    }
    return source + " exit.i\n";
}

std::string Duplicates()
{
    std::string doubling = " push.i.i 1\n conv.i.v\n";
    for (int i = 0; i <= 8; ++i)
        doubling += " dup.v " + std::to_string((1 << i) - 1) + "\n";
    return Repeated(doubling, " dup.v 255\n", 1, 2u << 20);
}

long PeakKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

void ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

void Check(benchmark::State& state, const std::string& source, bool accepted)
{
    AsmProgram program;
    AsmError error;
    if (!Asm_Assemble(source.c_str(), &program, &error)) {
        state.SkipWithError(error.text);
        return;
    }
    const AsmEntry& entry = program.entries[0];
    long added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* buffer = new VMBuffer(program.code, program.length, entry.localCount, entry.argWord, entry.startOffset);
        ResetPeak();
        const long before = PeakKilobytes();
        state.ResumeTiming();
        const bool prepared = VMBuffer_Prepare(buffer, "main");
        state.PauseTiming();
        added = std::max(added, PeakKilobytes() - before);
        if (prepared != accepted) {
            state.SkipWithError(buffer->refusal != nullptr ? buffer->refusal : "accepted");
            delete buffer;
            break;
        }
        delete buffer;
        state.ResumeTiming();
    }
    state.counters["code_KB"] = program.length / 1024.0;
    state.counters["peak_added_MB"] = added / 1024.0;
}

void BM_CheckStraightCode(benchmark::State& state)
{
    static const std::string source = Straight();
    Check(state, source, true);
}
BENCHMARK(BM_CheckStraightCode)->Unit(benchmark::kMillisecond);

void BM_CheckBranchyCode(benchmark::State& state)
{
    static const std::string source = Branchy();
    Check(state, source, true);
}
BENCHMARK(BM_CheckBranchyCode)->Unit(benchmark::kMillisecond);

void BM_CheckRepeatedDuplicates(benchmark::State& state)
{
    static const std::string source = Duplicates();
    Check(state, source, false);
}
BENCHMARK(BM_CheckRepeatedDuplicates)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
