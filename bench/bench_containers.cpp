// RobinHoodMap against std::unordered_map on integer keys (the member maps'
// case: id -> value slot pointer): insertion from an empty map, lookups of
// keys that are present, and erasure of every key, at 1e3, 1e5 and 1e6 keys.
// Keys are distinct random 31-bit ids, looked up and erased in another
// random order than they were inserted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vm/MemoryManager.h"
#include "vm/RobinHoodMap.h"

namespace {

using IdMap = RobinHoodMap<int, void*>;
using StdMap = std::unordered_map<int, void*>;

// One set of distinct keys in two orders, so that lookups and erasures do not follow the order in
// which the entries were added, which would favour the cache.
struct KeySet {
    std::vector<int> insertOrder;
    std::vector<int> lookupOrder;
};

// Builds the keys for a count once and hands the same set to every benchmark of that size. The
// returned reference stays good as more sizes are added, since std::map does not move its
// elements. Seeding from the count (12345 + 1000 = 13345 for a thousand keys) makes the sets
// repeat from run to run.
const KeySet& Keys(int count)
{
    static std::map<int, KeySet> cache;
    auto found = cache.find(count);
    if (found != cache.end())
        return found->second;
    std::mt19937 random(12345u + static_cast<unsigned>(count));
    std::uniform_int_distribution<int> pick(0, 0x7FFFFFFF);
    std::unordered_set<int> seen;
    KeySet keys;
    while (static_cast<int>(keys.insertOrder.size()) < count) {
        const int key = pick(random);
        // A repeated draw is dropped and drawn again, so the loop ends with exactly count distinct
        // keys.
        if (seen.insert(key).second)
            keys.insertOrder.push_back(key);
    }
    keys.lookupOrder = keys.insertOrder;
    std::shuffle(keys.lookupOrder.begin(), keys.lookupOrder.end(), random);
    return cache.emplace(count, std::move(keys)).first->second;
}

void* ValueOf(int key)
{
    // A made-up pointer that is stored and summed but not dereferenced. Widening before the
    // multiplication keeps large keys from overflowing an int: 0x7FFFFFFF becomes 0x7FFFFFFF0 on a
    // 64-bit platform.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(key) * 16u);
}

void BM_RobinHoodInsert(benchmark::State& state)
{
    const KeySet& keys = Keys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The map is made anew in each iteration, so its growth and its release are timed with the
        // insertions.
        IdMap map(8);
        for (int key : keys.insertOrder)
            map.Insert(key, ValueOf(key));
        benchmark::DoNotOptimize(map.Entries());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_UnorderedInsert(benchmark::State& state)
{
    const KeySet& keys = Keys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Nothing is reserved, so rehashing during growth is part of the time here too.
        StdMap map;
        for (int key : keys.insertOrder)
            map[key] = ValueOf(key);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RobinHoodFind(benchmark::State& state)
{
    const KeySet& keys = Keys(static_cast<int>(state.range(0)));
    IdMap map(8);
    for (int key : keys.insertOrder)
        map.Insert(key, ValueOf(key));
    for (auto _ : state) {
        uintptr_t sum = 0;
        // The index is used unchecked, which holds only because lookupOrder has exactly the keys
        // inserted above. Summing the values makes the loop read each entry found.
        for (int key : keys.lookupOrder)
            sum += reinterpret_cast<uintptr_t>(map.Entries()[map.FindIndex(key)].value);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_UnorderedFind(benchmark::State& state)
{
    const KeySet& keys = Keys(static_cast<int>(state.range(0)));
    StdMap map;
    for (int key : keys.insertOrder)
        map[key] = ValueOf(key);
    for (auto _ : state) {
        uintptr_t sum = 0;
        for (int key : keys.lookupOrder)
            sum += reinterpret_cast<uintptr_t>(map.find(key)->second);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Filling the map is not timed; each iteration erases every key once (the
// emptied map's release is timed, for both).
void BM_RobinHoodErase(benchmark::State& state)
{
    const KeySet& keys = Keys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        IdMap map(8);
        for (int key : keys.insertOrder)
            map.Insert(key, ValueOf(key));
        state.ResumeTiming();
        // EraseAt takes an index, so each erasure times a lookup as well; the standard map's erase
        // by key does both in one call.
        for (int key : keys.lookupOrder)
            map.EraseAt(map.FindIndex(key));
        benchmark::DoNotOptimize(map.Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_UnorderedErase(benchmark::State& state)
{
    const KeySet& keys = Keys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        StdMap map;
        for (int key : keys.insertOrder)
            map[key] = ValueOf(key);
        state.ResumeTiming();
        for (int key : keys.lookupOrder)
            map.erase(key);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Sizes(benchmark::internal::Benchmark* bench)
{
    // The argument is the key count that state.range(0) returns. One iteration handles all the
    // keys, so items per second is the figure to compare across sizes.
    bench->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_RobinHoodInsert)->Apply(Sizes);
BENCHMARK(BM_UnorderedInsert)->Apply(Sizes);
BENCHMARK(BM_RobinHoodFind)->Apply(Sizes);
BENCHMARK(BM_UnorderedFind)->Apply(Sizes);
BENCHMARK(BM_RobinHoodErase)->Apply(Sizes);
BENCHMARK(BM_UnorderedErase)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv)
{
    // The pools must be on as they are in the runtime.
    MemoryManager_Init();
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows; anything left over is reported and ends the
    // program before a benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
