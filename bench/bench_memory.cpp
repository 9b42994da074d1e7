// Pool allocation against the C library's malloc/free for small blocks.
// Each iteration takes a batch of blocks and gives them back, so both
// allocators see the reuse pattern of short-lived values. Closes with the
// ratio of the pool's time per block to malloc's for each size. Then the
// longest single call of a pool's give-back a page a call, in the calling
// thread's CPU time, for a pool of ten million free elements.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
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

int64_t ThreadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A pool whose ten million elements were all handed out and then freed in
// a random order (as a game that dropped its data frees it), with one in
// every `kept` pages keeping an element in use; given back a page a call,
// as the collector does a call a step. Reports the longest call and the
// number of calls.
void BM_PoolGiveBackLongestCall(benchmark::State& state)
{
    using Pool = CBucket<16, 131072, 0>;
    constexpr int kElements = 10000000;
    constexpr int kKept = 4;
    double longestMs = 0;
    double calls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto pool = std::make_unique<Pool>();
        std::vector<void*> blocks(kElements);
        for (void*& block : blocks)
            block = pool->Alloc(false);
        std::shuffle(blocks.begin(), blocks.end(), std::mt19937(7));
        for (void* block : blocks) {
            const auto page = reinterpret_cast<uintptr_t>(block) / Pool::kPageSize;
            if (page % kKept != 0 || reinterpret_cast<uintptr_t>(block) % Pool::kPageSize != Pool::kPageSize - 16)
                pool->FreeOwn(block);
        }
        state.ResumeTiming();
        int64_t longest = 0;
        int count = 0;
        for (bool done = false; !done; ++count) {
            const int64_t start = ThreadCpuNs();
            done = pool->GiveBackSomePages(1);
            longest = std::max(longest, ThreadCpuNs() - start);
        }
        longestMs = static_cast<double>(longest) / 1e6;
        calls = count;
        state.PauseTiming();
        pool.reset();
        state.ResumeTiming();
    }
    state.counters["longest_call_ms"] = longestMs;
    state.counters["calls"] = calls;
}

BENCHMARK(BM_PoolGiveBackLongestCall)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PoolAllocFree)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Arg(256)->Arg(512);
BENCHMARK(BM_MallocFree)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Arg(256)->Arg(512);

// Keeps each run's CPU time per iteration by size for the closing ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool pool = run.run_name.function_name == "BM_PoolAllocFree";
            const bool peer = run.run_name.function_name == "BM_MallocFree";
            if (run.error_occurred || (!run.aggregate_name.empty() && run.aggregate_name != "median") ||
                !(pool || peer))
                continue;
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
