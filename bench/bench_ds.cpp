// Data-structure costs against the standard containers doing the same work:
// appending N numbers to a list and finding 1000 of them, and setting then
// getting N number keys in a map of the default 256 buckets (which never
// rehashes, so its chains grow with N). Run with N = 10^5 and 10^6.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "ds/DsContainers.h"
#include "vm/MemoryManager.h"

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
        benchmark::DoNotOptimize(list.m_items);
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

}  // namespace

BENCHMARK(BM_DsListAppend)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorAppend)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DsListFind)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorFind)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DsMapSetGet)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UnorderedMapSetGet)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    MemoryManager_Init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
