// Pool allocation against the C library's malloc/free for small blocks.
// Each iteration takes a batch of blocks and gives them back, so both
// allocators see the reuse pattern of short-lived values.
#include <benchmark/benchmark.h>

#include <cstdlib>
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

BENCHMARK(BM_PoolAllocFree)->Arg(8)->Arg(16)->Arg(64)->Arg(256)->Arg(512);
BENCHMARK(BM_MallocFree)->Arg(8)->Arg(16)->Arg(64)->Arg(256)->Arg(512);

}  // namespace

int main(int argc, char** argv)
{
    MemoryManager_Init();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
