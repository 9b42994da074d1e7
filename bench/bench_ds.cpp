// Data-structure costs against the standard containers doing the same work:
// appending N numbers to a list (against a vector of doubles, as a list of
// numbers keeps them, and of 16-byte items, as a list of other values does)
// and finding 1000 of them, and setting then
// getting N number keys in a map of the default 256 buckets (which never
// rehashes its chains; look-ups go through its hash index). Run with
// N = 10^5 and 10^6; closes with the ratio of each container's time to the
// standard one's. Making 100,000 maps (empty, and with 1 and 8 keys) in the
// map table, against making as many lists. Chains of 20,000 and 100,000
// maps nested one level at a time with ds_map_add_map (maps as
// ds_map_create makes them), built, and freed by destroying the root; and
// chains of 10,000 to 100,000 whose every level has also held a child taken
// out again with ds_map_delete or ds_map_replace, destroyed: all should take
// time in N.
//
// Then list sorts against std::stable_sort of 100,000 doubles: 100,000
// random reals (some within the epsilon of each other), 50,000 items mixing
// reals, texts and a NaN, 100,000 numbers each within the epsilon of the
// next, and lists every stable sort orders alike (numbers apart by more
// than the epsilon, present texts).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "ds/DsContainers.h"
#include "ds/DsFunctions.h"
#include "ds/DsTables.h"
#include "vm/BuiltinFunction.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"

namespace {

ScriptValue Real(double d)
{
    ScriptValue v;
    v.real = d;
    v.flags = 0;
    v.kind = KIND_NUMBER;
    return v;
}

// The items looked up: 1000 spread over the list, the far end included.
std::vector<double> Probes(int64_t n)
{
    std::vector<double> probes;
    for (int64_t i = 0; i < 1000; ++i)
        probes.push_back(static_cast<double>(n - 1 - (i * n) / 1000));
    return probes;
}

void BM_DsListAppend(benchmark::State& state)
{
    const int64_t n = state.range(0);
    for (auto _ : state) {
        CDS_List list;
        for (int64_t i = 0; i < n; ++i) {
            const ScriptValue v = Real(static_cast<double>(i));
            list.Add(&v);
        }
        benchmark::ClobberMemory();
    }
}

void BM_VectorAppend(benchmark::State& state)
{
    const int64_t n = state.range(0);
    for (auto _ : state) {
        std::vector<double> list;
        for (int64_t i = 0; i < n; ++i)
            list.push_back(static_cast<double>(i));
        benchmark::DoNotOptimize(list.data());
    }
}

// The same appends into a vector of 16-byte items, the size of a list's
// slot once it holds other values than numbers (a number and its kind
// word).
struct SixteenBytes {
    double real;
    uint32_t flags;
    uint32_t kind;
};

void BM_Vector16Append(benchmark::State& state)
{
    const int64_t n = state.range(0);
    for (auto _ : state) {
        std::vector<SixteenBytes> list;
        for (int64_t i = 0; i < n; ++i)
            list.push_back({static_cast<double>(i), 0, 0});
        benchmark::DoNotOptimize(list.data());
    }
}

void BM_DsListFind(benchmark::State& state)
{
    const int64_t n = state.range(0);
    CDS_List list;
    for (int64_t i = 0; i < n; ++i) {
        const ScriptValue v = Real(static_cast<double>(i));
        list.Add(&v);
    }
    const std::vector<double> probes = Probes(n);
    for (auto _ : state) {
        int64_t sum = 0;
        for (double p : probes) {
            const ScriptValue v = Real(p);
            sum += list.FindIndex(&v);
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_VectorFind(benchmark::State& state)
{
    const int64_t n = state.range(0);
    std::vector<double> list;
    for (int64_t i = 0; i < n; ++i)
        list.push_back(static_cast<double>(i));
    const std::vector<double> probes = Probes(n);
    for (auto _ : state) {
        int64_t sum = 0;
        for (double p : probes)
            sum += std::find(list.begin(), list.end(), p) - list.begin();
        benchmark::DoNotOptimize(sum);
    }
}

void BM_DsMapSetGet(benchmark::State& state)
{
    const int64_t n = state.range(0);
    for (auto _ : state) {
        CDS_Map map;
        for (int64_t i = 0; i < n; ++i) {
            const ScriptValue k = Real(static_cast<double>(i));
            map.Set(&k, &k, nullptr);
        }
        double sum = 0;
        for (int64_t i = 0; i < n; ++i) {
            const ScriptValue k = Real(static_cast<double>(i));
            sum += map.Find(&k)->value.real;
        }
        benchmark::DoNotOptimize(sum);
    }
}

// Making N maps (each in the map table, as ds_map_create makes them), with
// `keys` entries each, against making N lists; the containers are destroyed
// outside the time.
void BM_DsMapCreate(benchmark::State& state)
{
    const int64_t n = state.range(0);
    const int64_t keys = state.range(1);
    std::vector<int32_t> ids(static_cast<size_t>(n));
    for (auto _ : state) {
        for (int64_t i = 0; i < n; ++i) {
            ids[static_cast<size_t>(i)] = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
            CDS_Map* map = DsMap_GetById(ids[static_cast<size_t>(i)]);
            for (int64_t k = 0; k < keys; ++k) {
                const ScriptValue key = Real(static_cast<double>(k));
                map->Set(&key, &key, nullptr);
            }
        }
        state.PauseTiming();
        for (int32_t id : ids)
            DsMap_Destroy(id);
        state.ResumeTiming();
    }
}

void BM_DsListCreate(benchmark::State& state)
{
    const int64_t n = state.range(0);
    std::vector<int32_t> ids(static_cast<size_t>(n));
    for (auto _ : state) {
        for (int64_t i = 0; i < n; ++i)
            ids[static_cast<size_t>(i)] = DsList_Create();
        state.PauseTiming();
        for (int32_t id : ids)
            DsList_Destroy(id);
        state.ResumeTiming();
    }
}

// The map built-ins the chains call, registered and found once.
struct MapBuiltins {
    int32_t addMap = -1;
    int32_t remove = -1;
    int32_t replace = -1;
};

const MapBuiltins& Builtins()
{
    static const MapBuiltins ids = [] {
        DsMapFunctions_Register();
        MapBuiltins found;
        BuiltinFunction_FindByName("ds_map_add_map", &found.addMap);
        BuiltinFunction_FindByName("ds_map_delete", &found.remove);
        BuiltinFunction_FindByName("ds_map_replace", &found.replace);
        return found;
    }();
    return ids;
}

// Calls the built-in on (map, key, value), as a game's code does (the
// value left out for two arguments).
void CallOnKey(int32_t builtin, int32_t map, const char* key, double value, int argCount)
{
    ScriptValue args[3];
    args[0] = Real(map);
    MakeStringValue(&args[1], key);
    args[2] = Real(value);
    ScriptValue result = Real(0);
    BuiltinFunctions[builtin].routine(&result, nullptr, nullptr, argCount, args);
    ReleaseValue(&args[1]);
}

// A chain of n maps from a new root, each new map put under the deepest
// one by the ds_map_add_map built-in, as a game nests them one level at a
// time. With `orphans`, each level has also held a child map of its own,
// taken out again by ds_map_delete or (every other level) ds_map_replace:
// no longer destroyed with the chain, and left in taken. Gives the root.
int32_t NestMapChain(int64_t n, bool orphans, std::vector<int32_t>* taken)
{
    const MapBuiltins& builtins = Builtins();
    const int32_t root = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
    int32_t at = root;
    for (int64_t i = 1; i < n; ++i) {
        if (orphans) {
            const int32_t orphan = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
            CallOnKey(builtins.addMap, at, "o", orphan, 3);
            if (i % 2 == 0)
                CallOnKey(builtins.remove, at, "o", 0, 2);
            else
                CallOnKey(builtins.replace, at, "o", 0, 3);
            taken->push_back(orphan);
        }
        const int32_t child = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
        CallOnKey(builtins.addMap, at, "c", child, 3);
        at = child;
    }
    return root;
}

void BM_DsMapChainBuild(benchmark::State& state)
{
    for (auto _ : state) {
        const int32_t root = NestMapChain(state.range(0), false, nullptr);
        state.PauseTiming();
        DsMap_Destroy(root);
        state.ResumeTiming();
    }
}

// Destroying the root of a chain (arg 1: 1 when each level has held a
// child taken out again, which outlives the chain).
void BM_DsMapChainDestroy(benchmark::State& state)
{
    std::vector<int32_t> taken;
    for (auto _ : state) {
        state.PauseTiming();
        const int32_t root = NestMapChain(state.range(0), state.range(1) != 0, &taken);
        state.ResumeTiming();
        DsMap_Destroy(root);
        state.PauseTiming();
        for (int32_t id : taken)
            DsMap_Destroy(id);
        taken.clear();
        state.ResumeTiming();
    }
}

void BM_UnorderedMapSetGet(benchmark::State& state)
{
    const int64_t n = state.range(0);
    for (auto _ : state) {
        std::unordered_map<double, double> map;
        for (int64_t i = 0; i < n; ++i)
            map[static_cast<double>(i)] = static_cast<double>(i);
        double sum = 0;
        for (int64_t i = 0; i < n; ++i)
            sum += map.find(static_cast<double>(i))->second;
        benchmark::DoNotOptimize(sum);
    }
}

// The lists the sorts start from, as values.
std::vector<ScriptValue> RandomReals(int64_t n)
{
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<ScriptValue> items;
    for (int64_t i = 0; i < n; ++i)
        items.push_back(Real(unit(random)));
    return items;
}

std::vector<ScriptValue> MixedItems(int64_t n)
{
    std::mt19937_64 random(2);
    std::uniform_real_distribution<double> unit(0.0, 1000.0);
    std::vector<ScriptValue> items;
    for (int64_t i = 0; i < n; ++i) {
        ScriptValue v = Real(unit(random));
        char text[32];
        if (i == n / 2) {
            v.real = std::nan("");
        } else if (i % 3 == 0) {
            // Half the texts words, half numbers.
            if (i % 2 == 0)
                snprintf(text, sizeof text, "w%d", static_cast<int>(random() % 100000));
            else
                snprintf(text, sizeof text, "%f", v.real);
            MakeStringValue(&v, text);
        }
        items.push_back(v);
    }
    return items;
}

std::vector<ScriptValue> ChainedReals(int64_t n)
{
    std::vector<ScriptValue> items;
    for (int64_t i = 0; i < n; ++i)
        items.push_back(Real(static_cast<double>((i * 7919) % n) * 0.6e-8));
    return items;
}

std::vector<ScriptValue> RealsApart(int64_t n)
{
    std::mt19937_64 random(3);
    std::vector<ScriptValue> items;
    for (int64_t i = 0; i < n; ++i)
        items.push_back(Real(static_cast<double>(random() % 1000000) / 8));
    return items;
}

std::vector<ScriptValue> Texts(int64_t n)
{
    std::mt19937_64 random(4);
    std::vector<ScriptValue> items;
    for (int64_t i = 0; i < n; ++i) {
        char text[32];
        snprintf(text, sizeof text, "item %d", static_cast<int>(random() % 1000000));
        ScriptValue v;
        MakeStringValue(&v, text);
        items.push_back(v);
    }
    return items;
}

// Sorts a fresh list of the items each iteration (the list made outside the
// timing), ascending for arg 1, descending for 0.
void SortList(benchmark::State& state, const std::vector<ScriptValue>& items)
{
    CDS_List source;
    for (const ScriptValue& item : items)
        source.Add(&item);
    source.Box();
    for (auto _ : state) {
        state.PauseTiming();
        CDS_List list;
        list.Copy(&source);
        state.ResumeTiming();
        list.Sort(state.range(1) != 0);
        benchmark::ClobberMemory();
    }
}

void BM_DsListSortRandomReals(benchmark::State& state)
{
    SortList(state, RandomReals(state.range(0)));
}

void BM_DsListSortMixed(benchmark::State& state)
{
    SortList(state, MixedItems(state.range(0)));
}

void BM_DsListSortChained(benchmark::State& state)
{
    SortList(state, ChainedReals(state.range(0)));
}

void BM_DsListSortApart(benchmark::State& state)
{
    SortList(state, RealsApart(state.range(0)));
}

void BM_DsListSortTexts(benchmark::State& state)
{
    SortList(state, Texts(state.range(0)));
}

void BM_StableSortDoubles(benchmark::State& state)
{
    std::vector<double> source;
    for (const ScriptValue& v : RandomReals(state.range(0)))
        source.push_back(v.real);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<double> numbers = source;
        state.ResumeTiming();
        std::stable_sort(numbers.begin(), numbers.end());
        benchmark::DoNotOptimize(numbers.data());
    }
}

// Keeps each run's CPU time per iteration for the closing ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (!run.error_occurred && (run.aggregate_name.empty() || run.aggregate_name == "median"))
                m_times[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedCPUTime();
        }
    }
    void PrintSortRatio(const char* what, const char* ours) const
    {
        const auto peer = m_times.find("BM_StableSortDoubles/100000");
        for (const auto& [name, time] : m_times) {
            if (name.rfind(ours, 0) == 0 && peer != m_times.end() && peer->second > 0)
                printf("%s (%s) / std::stable_sort of 100000 doubles: %.2f\n", what, name.c_str(), time / peer->second);
        }
    }
    void PrintRatio(const char* what, const char* ours, const char* peer) const
    {
        for (const char* n : {"100000", "1000000"}) {
            const auto a = m_times.find(std::string(ours) + "/" + n);
            const auto b = m_times.find(std::string(peer) + "/" + n);
            if (a != m_times.end() && b != m_times.end() && b->second > 0)
                printf("%s, N = %s: %.2f\n", what, n, a->second / b->second);
        }
    }

private:
    std::map<std::string, double> m_times;
};

}  // namespace

BENCHMARK(BM_DsListAppend)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorAppend)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Vector16Append)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
// 2000 numbers fit the first-level cache: the scan's own speed, not the
// memory's.
BENCHMARK(BM_DsListFind)->Arg(2000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorFind)->Arg(2000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DsMapSetGet)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapSetGet)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DsMapCreate)->Args({100000, 0})->Args({100000, 1})->Args({100000, 8})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DsListCreate)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DsMapChainBuild)->Arg(20000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DsMapChainDestroy)
    ->Args({20000, 0})
    ->Args({100000, 0})
    ->Args({10000, 1})
    ->Args({30000, 1})
    ->Args({100000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StableSortDoubles)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DsListSortRandomReals)->Args({100000, 1})->Args({100000, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DsListSortMixed)->Args({50000, 1})->Args({50000, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DsListSortChained)->Args({100000, 1})->Args({100000, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DsListSortApart)->Args({100000, 1})->Args({100000, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DsListSortTexts)->Args({100000, 1})->Args({100000, 0})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Blocks up to 32 MiB from the C library's heap, and freed memory kept
    // there: otherwise whichever benchmark runs first moves the library's
    // own thresholds and the later ones pay (or skip) fresh pages from the
    // system, which on this machine cost more than the work measured.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    MemoryManager_Init();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("ds_list append / std::vector", "BM_DsListAppend", "BM_VectorAppend");
    reporter.PrintRatio("ds_list append / std::vector of 16-byte items", "BM_DsListAppend", "BM_Vector16Append");
    reporter.PrintRatio("ds_list find / std::find", "BM_DsListFind", "BM_VectorFind");
    reporter.PrintRatio("ds_map set+get / std::unordered_map", "BM_DsMapSetGet", "BM_UnorderedMapSetGet");
    reporter.PrintSortRatio("ds_list_sort of random reals", "BM_DsListSortRandomReals");
    reporter.PrintSortRatio("ds_list_sort of mixed items", "BM_DsListSortMixed");
    benchmark::Shutdown();
    return 0;
}
