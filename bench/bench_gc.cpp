// The collector under allocation-heavy work, one GC_Tick per step as the game
// runs it: the pause of each step's tick over every iteration (median and
// worst, in wall time and in the main thread's CPU time, which a busy
// machine's preemption does not inflate; the 99th and 99.9th percentiles and
// the ticks above 2 ms of CPU time; the first tick and the worst once the
// first iteration has grown the collector's work lists), the page faults the
// ticks take (the first tick's, and the rest's; on some machines a fault
// costs tens of microseconds) and the throughput of the whole workload,
// single-threaded and with the collector thread.
//
// Run under callgrind (valgrind --tool=callgrind --collect-atstart=no), each
// tick's instruction count is a dump of its own: a count no other process
// on a busy machine inflates. The tick budget is read from
// FARVANE_GC_TICK_BUDGET_US when set, and the tick's work allowance
// (GCTickPace::work) from FARVANE_GC_TICK_WORK: under callgrind, a budget far
// above what the slowed-down code can use leaves the allowance alone to end
// each tick, so that every tick does the same work whatever the machine's
// load.
//
// Churn: a million small objects made and dropped, 10,000 a step.
// Steady graph: 100,000 long-lived objects held from the global object
// through arrays, 1 % of them replaced every step.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define FARVANE_CALLGRIND 1
#endif

#include "vm/GC.h"
#include "vm/GCTesting.h"
#include "vm/MemoryManager.h"
#include "vm/ObjectBase.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptValue.h"
#include "vm/Variables.h"

namespace {

int64_t NowMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t ThreadPageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

int64_t ThreadCpuMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void StartGame(bool threaded)
{
    GC_SetEnabled(true);
    GC_SetMultithreaded(threaded);
    GCTickPace pace;
    if (const char* budget = std::getenv("FARVANE_GC_TICK_BUDGET_US"))
        pace.budget = std::atoll(budget);
    if (const char* work = std::getenv("FARVANE_GC_TICK_WORK"))
        pace.work = std::atoll(work);
    GC_SetPace(pace);
    Variables_CreateGlobal(8);
    GlobalObject->m_generation = 3;
    GC_AddToRememberedSet(3, GlobalObject);
    if (threaded)
        GC_StartThread();
}

void EndGame()
{
    GC_ResetGenerations();
    GC_Shutdown();
    NBObjectBase::ReleaseFreeList();
    GC_SetEnabled(false);
}

// A fixed computation with no memory traffic, a chain of `rounds`
// dependent multiply-adds.
void FixedWork(int64_t rounds)
{
    double x = 1.0;
    for (int64_t i = 0; i < rounds; ++i) {
        x = x * 1.0000001 + 1e-9;
        benchmark::DoNotOptimize(x);
    }
}

// The rounds of FixedWork that take about the tick budget's CPU time here
// (the median of a few trials); none under valgrind, where only the ticks'
// instruction counts mean anything.
int64_t RoundsForBudget()
{
#ifdef FARVANE_CALLGRIND
    if (RUNNING_ON_VALGRIND)
        return 0;
#endif
    constexpr int64_t kTrialRounds = 200000;
    std::vector<int64_t> trials;
    for (int i = 0; i < 7; ++i) {
        const int64_t start = ThreadCpuMicroseconds();
        FixedWork(kTrialRounds);
        trials.push_back(std::max<int64_t>(1, ThreadCpuMicroseconds() - start));
    }
    std::sort(trials.begin(), trials.end());
    return std::max<int64_t>(1, kTrialRounds * GC_Pace().budget / trials[trials.size() / 2]);
}

// Each step's tick, timed; and after it the peer of the tick: the fixed
// work of a tick budget's length, timed alike. On a loaded machine a thread's
// CPU clock also counts time the machine took from it (a fixed piece of work
// of one millisecond reads ten and more now and then), so the peer's worst
// says how far the machine alone stretches a piece of work the size of a
// tick, and the ratio of the two worsts what the collector adds to that.
struct Pauses {
    std::vector<int64_t> ticks;
    std::vector<int64_t> cpu;
    std::vector<int64_t> peer;
    std::vector<int64_t> faults;
    int64_t peerRounds = RoundsForBudget();
    size_t warmFrom = 0;  // the first tick after the first iteration

    void EndIteration()
    {
        if (warmFrom == 0)
            warmFrom = cpu.size();
    }

    void Tick()
    {
        const int64_t faultsBefore = ThreadPageFaults();
        const int64_t start = NowMicroseconds();
        const int64_t cpuStart = ThreadCpuMicroseconds();
#ifdef FARVANE_CALLGRIND
        CALLGRIND_TOGGLE_COLLECT;
        GC_Tick();
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS;
#else
        GC_Tick();
#endif
        cpu.push_back(ThreadCpuMicroseconds() - cpuStart);
        ticks.push_back(NowMicroseconds() - start);
        faults.push_back(ThreadPageFaults() - faultsBefore);
        if (peerRounds > 0) {
            const int64_t peerStart = ThreadCpuMicroseconds();
            FixedWork(peerRounds);
            peer.push_back(ThreadCpuMicroseconds() - peerStart);
        }
    }

    void Report(benchmark::State& state, double objects, int64_t total)
    {
        state.counters["cpu_first_us"] = static_cast<double>(cpu.front());
        state.counters["faults_first"] = static_cast<double>(faults.front());
        int64_t laterFaults = 0;
        for (size_t i = 1; i < faults.size(); ++i)
            laterFaults += faults[i];
        state.counters["faults_after_first"] = static_cast<double>(laterFaults);
        if (warmFrom < cpu.size())
            state.counters["cpu_worst_warm_us"] =
                static_cast<double>(*std::max_element(cpu.begin() + warmFrom, cpu.end()));
        std::sort(ticks.begin(), ticks.end());
        std::sort(cpu.begin(), cpu.end());
        state.counters["pause_median_us"] = static_cast<double>(ticks[ticks.size() / 2]);
        state.counters["pause_worst_us"] = static_cast<double>(ticks.back());
        state.counters["cpu_median_us"] = static_cast<double>(cpu[cpu.size() / 2]);
        state.counters["cpu_p99_us"] = static_cast<double>(cpu[cpu.size() * 99 / 100]);
        state.counters["cpu_p999_us"] = static_cast<double>(cpu[cpu.size() * 999 / 1000]);
        state.counters["cpu_worst_us"] = static_cast<double>(cpu.back());
        state.counters["cpu_over_2ms"] =
            static_cast<double>(cpu.end() - std::upper_bound(cpu.begin(), cpu.end(), int64_t{2000}));
        if (!peer.empty()) {
            std::sort(peer.begin(), peer.end());
            state.counters["peer_cpu_median_us"] = static_cast<double>(peer[peer.size() / 2]);
            state.counters["peer_cpu_p99_us"] = static_cast<double>(peer[peer.size() * 99 / 100]);
            state.counters["peer_cpu_worst_us"] = static_cast<double>(peer.back());
            state.counters["worst_over_peer_worst"] =
                static_cast<double>(cpu.back()) / static_cast<double>(std::max<int64_t>(1, peer.back()));
        }
        state.counters["steps"] = static_cast<double>(ticks.size());
        state.counters["objects_per_s"] = objects * 1e6 / static_cast<double>(total);
    }
};

NBObjectBase* SmallObject(int number)
{
    NBObjectBase* object = NBObjectBase::Alloc(0, KIND_UNSET, false);
    object->AddMemberReal("number", number, 0);
    object->AddMemberReal("weight", number * 0.5, 0);
    return object;
}

void Churn(benchmark::State& state)
{
    const bool threaded = state.range(0) != 0;
    constexpr int kObjects = 1000000;
    constexpr int kPerStep = 10000;
    Pauses pauses;
    int64_t total = 0;
    for (auto _ : state) {
        StartGame(threaded);
        const int64_t start = NowMicroseconds();
        for (int made = 0; made < kObjects; made += kPerStep) {
            for (int i = 0; i < kPerStep; ++i)
                benchmark::DoNotOptimize(SmallObject(made + i));
            pauses.Tick();
        }
        total += NowMicroseconds() - start;
        pauses.EndIteration();
        EndGame();
    }
    pauses.Report(state, static_cast<double>(kObjects) * static_cast<double>(state.iterations()), total);
}

void SteadyGraph(benchmark::State& state)
{
    const bool threaded = state.range(0) != 0;
    constexpr int kLive = 100000;
    constexpr int kPerHolder = 1000;
    constexpr int kChanged = kLive / 100;
    constexpr int kSteps = 300;
    Pauses pauses;
    int64_t total = 0;
    for (auto _ : state) {
        StartGame(threaded);
        // Holders of 1000 objects each, held by the global object.
        std::vector<NBObjectBase*> holders;
        std::vector<ScriptValue*> slots;
        for (int h = 0; h < kLive / kPerHolder; ++h) {
            NBObjectBase* holder = NBObjectBase::Alloc(0, KIND_UNSET, false);
            ScriptValue value;
            value.obj = holder;
            value.kind = KIND_OBJECT;
            GC_PushRoot(GlobalObject);
            SetIndexedValue(GlobalObject->GetMemberByName("holders"), &value, h);
            GC_PopRoot();
            ScriptValue* list = holder->GetMemberByName("list");
            for (int i = 0; i < kPerHolder; ++i) {
                ScriptValue element;
                element.obj = SmallObject(h * kPerHolder + i);
                element.kind = KIND_OBJECT;
                GC_PushRoot(holder);
                SetIndexedValue(list, &element, i);
                GC_PopRoot();
            }
            holders.push_back(holder);
            slots.push_back(list);
        }
        uint32_t seed = 1;
        const int64_t start = NowMicroseconds();
        for (int step = 0; step < kSteps; ++step) {
            for (int k = 0; k < kChanged; ++k) {
                seed = seed * 1103515245u + 12345u;
                const int at = static_cast<int>((seed >> 8) % kLive);
                ScriptValue element;
                element.obj = SmallObject(at);
                element.kind = KIND_OBJECT;
                GC_PushRoot(holders[at / kPerHolder]);
                SetIndexedValue(slots[at / kPerHolder], &element, at % kPerHolder);
                GC_PopRoot();
            }
            pauses.Tick();
        }
        total += NowMicroseconds() - start;
        pauses.EndIteration();
        EndGame();
    }
    pauses.Report(state, static_cast<double>(kChanged) * kSteps * static_cast<double>(state.iterations()), total);
}

}  // namespace

BENCHMARK(Churn)->Arg(0)->Arg(1)->ArgName("threaded")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(SteadyGraph)->Arg(0)->Arg(1)->ArgName("threaded")->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    MemoryManager_Init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
