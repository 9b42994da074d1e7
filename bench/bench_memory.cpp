// Pool allocation against the C library's malloc/free for small blocks.
// Each iteration takes a batch of blocks and gives them back, so both
// allocators see the reuse pattern of short-lived values. Closes with the
// ratio of the pool's time per block to malloc's for each size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "vm/MemoryManager.h"

namespace {

constexpr int kBatch = 1024;

void BM_PoolAllocFree(benchmark::State& state)
{
    size_t size = static_cast<size_t>(state.range(0));
    std::vector<void*> blocks(kBatch);
    for (auto _ : state) {
        for (void*& block : blocks)
            block = MemAlloc(size, __FILE__, __LINE__, false);
        benchmark::DoNotOptimize(blocks.data());
        for (void* block : blocks)
            MemFree(block);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_MallocFree(benchmark::State& state)
{
    size_t size = static_cast<size_t>(state.range(0));
    std::vector<void*> blocks(kBatch);
    for (auto _ : state) {
        for (void*& block : blocks)
            block = malloc(size);
        benchmark::DoNotOptimize(blocks.data());
        for (void* block : blocks)
            free(block);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

BENCHMARK(BM_PoolAllocFree)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Arg(256)->Arg(512);
BENCHMARK(BM_MallocFree)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Arg(256)->Arg(512);

// Keeps each run's CPU time per iteration by size for the closing ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || (!run.aggregate_name.empty() && run.aggregate_name != "median"))
                continue;
            const bool pool = run.run_name.function_name == "BM_PoolAllocFree";
            (pool ? m_pool : m_malloc)[std::stoi(run.run_name.args)] = run.GetAdjustedCPUTime();
        }
    }
    void PrintRatios() const
    {
        for (const auto& [size, pool] : m_pool) {
            const auto peer = m_malloc.find(size);
            if (peer != m_malloc.end() && peer->second > 0)
                printf("pool / malloc, %d-byte blocks: %.2f\n", size, pool / peer->second);
        }
    }

private:
    std::map<int, double> m_pool;
    std::map<int, double> m_malloc;
};

}  // namespace

int main(int argc, char** argv)
{
    MemoryManager_Init();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
