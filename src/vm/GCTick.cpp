// Tick pacing: each game step's share of a collection. A tick opens a
// collection when none is under way, gives it a deadline (the time budget)
// and a work allowance, and moves it through its stages while time is left;
// each stage stops at the deadline and resumes at the next tick.
//
// The collector keeps pace with the game's allocation, whatever its rate:
// - Allocation debt. Each generation's last collection took so many units
//   of work for each object the table held when it opened. A tick owes
//   that rate, with a margin, for every object the game made since the tick
//   before, and pays it before its deadline counts: a collection is then
//   done by the time the game has made some three quarters of the objects
//   the table held, however many the game makes a step. A game that makes
//   more garbage than the budget covers gets longer ticks, in proportion to
//   what it makes; one whose garbage fits the budget owes less than the
//   budget does anyway, and a large heap that makes little garbage is
//   marked in slices of the budget.
// - A collection still open after kTicksBeforeWhole ticks (its first, or
//   the game's allocation changed) is finished whole by the next one once
//   the game has made kWholeAfterObjects objects since it opened: no
//   step's garbage outlives a few steps, while a heap that makes little
//   garbage is still marked in slices however large it is.
#include <cstdint>

#include "vm/GC.h"
#include "vm/GCState.h"
#include "vm/GCTesting.h"

namespace {

// Ticks a collection may take in slices; the next finishes it, once the
// game has made this many objects since it opened.
constexpr int32_t kTicksBeforeWhole = 4;
constexpr int64_t kWholeAfterObjects = 16384;
// A tick owes this many times the rate for each object made: a collection
// is done by the time the game has made three quarters of the table.
constexpr double kDebtMargin = 4.0 / 3.0;

// Opens a collection of the next generation.
void OpenCollection(uint64_t added)
{
    const int32_t generation = GC.nextGeneration;
    GC.window = MarkWindow{
        .generation = generation, .tick = GC.tickCounter, .withRoots = true, .tableCount = ObjectTable.count};
    GC.addedAtOpen[generation] = added;
    GC.phase = CollectionPhase::Clearing;
}

// The rate of the collection just swept: its units of work for each object
// the table held when it opened.
void NoteRate()
{
    const MarkWindow& window = GC.window;
    GC.unitsPerObject[window.generation] =
        static_cast<double>(window.units) / static_cast<double>(window.tableCount > 0 ? window.tableCount : 1);
}

// The stages of the collection under way, as far as the tick's deadline
// (-1: to the end) and its work allow; true when its sweep is done.
bool RunStages(int64_t start, int64_t deadline)
{
    // A stage after the first one this tick starts only while the tick owes
    // work or time is left.
    bool worked = false;
    auto mayGoOn = [&worked, deadline] {
        return !worked || deadline < 0 || (GC.workLeft > 0 && (GC.workOwed > 0 || GCTick_Now() < deadline));
    };
    if (GC.phase == CollectionPhase::Clearing) {
        SliceClock clock{deadline};
        if (!GCMark_PrepareBitmaps(clock)) {
            GC.window.work += GCTick_Now() - start;
            return false;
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
    return finish;
}

}  // namespace

void GC_Tick()
{
    GC_AssertMainThread();
    if (!GC.hot.enabled || GC.collecting)
        return;
    const int64_t start = GCTick_Now();
    const uint64_t added = ObjectTable.added;
    const int64_t made = static_cast<int64_t>(added - GC.addedAtTick);
    GC.addedAtTick = added;
    if (GC.phase == CollectionPhase::Idle) {
        // A collection opens once the collector thread has finished the
        // batch of the one before, which it would otherwise wait for; paced,
        // a tick later it opens anyway and waits, so that a thread slower
        // than the game's garbage holds up no more than one tick's worth.
        if (GCThread_BatchInFlight() && (!GC.paced || !GC.openDeferred)) {
            GC.openDeferred = true;
            return;
        }
        GC.openDeferred = false;
        OpenCollection(added);
    }
    const bool whole = ++GC.window.ticks > kTicksBeforeWhole && GC.paced &&
                       static_cast<int64_t>(added - GC.addedAtOpen[GC.window.generation]) >= kWholeAfterObjects;
    const int64_t deadline = whole ? -1 : start + GC.tickBudget;
    GC.workLeft = GC.tickWork <= 0 ? INT64_MAX : GC.tickWork;
    const double owed = kDebtMargin * GC.unitsPerObject[GC.window.generation] * static_cast<double>(made);
    GC.workOwed = GC.paced ? static_cast<int64_t>(owed) : 0;
    if (GC.phase == CollectionPhase::Promoting) {
        GCPromote_Walk(deadline);
        return;
    }
    if (!RunStages(start, deadline))
        return;
    const int32_t generation = GC.window.generation;
    NoteRate();
    GC_EndCollection();
    GCGeneration_ChooseNext(generation);
    ++GC.tickCounter;
    if (GC.phase == CollectionPhase::Promoting && (deadline < 0 || GC.workOwed > 0 || GCTick_Now() < deadline))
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

void GC_SetPaced(bool paced)
{
    GC.paced = paced;
}

int32_t GC_TickCounter()
{
    return GC.tickCounter;
}
