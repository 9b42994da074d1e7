// Tick pacing: each game step's share of a collection. A tick opens a
// collection when none is under way, gives it a deadline (the time budget,
// eight fifths of it for a collection falling behind) and a work allowance,
// and moves it through its stages while time is left; each stage stops at
// the deadline and resumes at the next tick.
#include <cstdint>

#include "vm/GC.h"
#include "vm/GCState.h"
#include "vm/GCTesting.h"

namespace {

// A collection still open after this many ticks is falling behind the
// game's allocations: its ticks get eight fifths of the budget, which leaves
// a fifth of twice the budget for the last batch of a stage and for the
// steps that run whole.
constexpr int32_t kTicksBeforeCatchUp = 16;

}  // namespace

void GC_Tick()
{
    if (!GC.hot.enabled || GC.collecting)
        return;
    const int64_t start = GCTick_Now();
    if (GC.phase == CollectionPhase::Idle) {
        // A collection opens only once the collector thread has finished the
        // batch of the one before, which it would otherwise wait for.
        if (GCThread_BatchInFlight())
            return;
        GC.window = MarkWindow{.generation = GC.nextGeneration, .tick = GC.tickCounter, .withRoots = true};
        GC.phase = CollectionPhase::Clearing;
    }
    const bool catchUp = ++GC.window.ticks > kTicksBeforeCatchUp;
    const int64_t deadline = start + (catchUp ? GC.tickBudget * 8 / 5 : GC.tickBudget);
    GC.workLeft = GC.tickWork <= 0 ? INT64_MAX : catchUp ? GC.tickWork * 8 / 5 : GC.tickWork;
    if (GC.phase == CollectionPhase::Promoting) {
        GCPromote_Walk(deadline);
        return;
    }
    // A stage after the first one this tick starts only while time is left.
    bool worked = false;
    auto mayGoOn = [&worked, deadline] { return !worked || (GC.workLeft > 0 && GCTick_Now() < deadline); };
    if (GC.phase == CollectionPhase::Clearing) {
        SliceClock clock{deadline};
        if (!GCMark_PrepareBitmaps(clock)) {
            GC.window.work += GCTick_Now() - start;
            return;
        }
        GC_StartCollection();
        worked = true;
    }
    if (GC.phase == CollectionPhase::Marking && !GC.window.marked) {
        // The roots' own marking first, then the remembered set's.
        GC.window.marked = GCMark_Drain(deadline) && GCRoots_WalkRememberedSet(deadline) && GCMark_Drain(deadline);
        worked = true;
    }
    if (GC.phase == CollectionPhase::Marking && GC.window.marked && mayGoOn()) {
        GC_EndMarking(deadline);
        worked = true;
    }
    if (GC.phase == CollectionPhase::Searching && mayGoOn()) {
        GC_SearchUnreachable(deadline);
        worked = true;
    }
    if (GC.phase == CollectionPhase::Disposing && mayGoOn()) {
        GC_DisposeUnreachable(deadline);
        worked = true;
    }
    if (GC.phase == CollectionPhase::Sweeping && !GC.window.swept && mayGoOn()) {
        GC.window.swept = GCSweep_FreeUnreachable(deadline);
        worked = true;
    }
    const bool finish = GC.phase == CollectionPhase::Sweeping && GC.window.swept && mayGoOn();
    GC.window.work += GCTick_Now() - start;
    if (!finish)
        return;
    const int32_t generation = GC.window.generation;
    GC_EndCollection();
    GCGeneration_ChooseNext(generation);
    ++GC.tickCounter;
    if (GC.phase == CollectionPhase::Promoting && GCTick_Now() < deadline)
        GCPromote_Walk(deadline);
}

int64_t GC_TickBudget()
{
    return GC.tickBudget;
}

void GC_SetTickBudget(int64_t microseconds)
{
    GC.tickBudget = microseconds;
}

void GC_SetTickWork(int64_t units)
{
    GC.tickWork = units;
}

int32_t GC_TickCounter()
{
    return GC.tickCounter;
}
