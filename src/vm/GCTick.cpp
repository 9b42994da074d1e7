// Tick pacing: each game step's share of a collection. A tick opens a
// collection when none is under way, gives it a deadline (the time budget)
// and a work allowance, and moves it through its stages while time is left;
// each stage stops at the deadline and resumes at the next tick.
//
// The collector keeps pace with the game's allocation, whatever its rate:
// - Allocation debt. Each generation's last collection took so many units
//   of work for each object the table held when it opened (before its
//   first, the highest rate of any generation stands in). A tick owes that
//   rate, with a margin, for every object the game made since the tick
//   before, and pays it before its deadline counts. What the game makes
//   while a collection is open is marked and swept by it too, so its work
//   grows with the time it takes; with a margin of 2, a heap whose garbage
//   is the objects it replaces settles at twice its live set, each
//   collection done by the time the game has made that live set once. A
//   game that makes more garbage than the budget covers gets longer ticks,
//   in proportion to what it makes; one whose garbage fits the budget owes
//   about what the budget does anyway, and a large heap that makes little
//   garbage is marked in slices of the budget.
// - A backstop for when the rate misleads (a generation's first
//   collection, or the game's allocation changed): a collection still open
//   after kTicksBeforeWhole ticks is finished whole by the next one once
//   the game has made, since it opened, twice the generation's live set as
//   marking traced it (from the roots and the remembered set, without what
//   dispose methods keep or what the game made meanwhile, so that garbage
//   left over cannot raise it), and at least kWholeAfterObjects. A game
//   with a small live set gets no step's garbage outliving a few steps; a
//   large heap that makes little garbage, which the debt finishes first, is
//   marked in slices however large it is.
#include <algorithm>
#include <cstdint>

#include "vm/GC.h"
#include "vm/GCState.h"
#include "vm/GCTesting.h"

namespace {

// Ticks a collection may take in slices; the next finishes it, once the
// game has made at least this many objects since it opened (WholeAfter).
constexpr int32_t kTicksBeforeWhole = 4;
constexpr int64_t kWholeAfterObjects = 16384;
// A tick owes this many times the rate for each object made. With a margin
// m, a heap that replaces its objects settles at m / (m - 1) times its live
// set, each collection done once the game has made 1 / (m - 1) of that set:
// at 2, about the live set, inside the backstop's twice its traced part
// (which lacks what the game made during the marking). Much lower, such a
// heap reaches the backstop; higher, a game whose garbage fits a tick owes a
// whole collection every tick.
constexpr double kDebtMargin = 2.0;

// Objects the game may make while a collection is open before the next tick
// finishes it whole: twice the generation's live set as marking traced it,
// counted as the objects marked less every object the game made meanwhile
// (the barrier marks those), and at least kWholeAfterObjects. The figure is
// the generation's last collection's (the table's count before its first),
// or the one under way's when larger: so far while it marks, or its own once
// the marking is done.
int64_t WholeAfter(int64_t madeSinceOpen)
{
    const int32_t generation = GC.window.generation;
    // Before its marking, the figure is still the last collection's.
    const int64_t current =
        GC.phase == CollectionPhase::Marking ? GC.mark.markedCount - madeSinceOpen : GC.tracedLive[generation];
    return std::max(kWholeAfterObjects, 2 * std::max(static_cast<int64_t>(GC.window.liveAtOpen), current));
}

// Units of work a tick owes for each object made: the collected
// generation's last rate, or before its first collection the highest rate
// of any generation (its first collection holds what they held).
double DebtRate()
{
    double rate = GC.unitsPerObject[GC.window.generation];
    if (rate > 0.0)
        return rate;
    for (const double other : GC.unitsPerObject)
        rate = std::max(rate, other);
    return rate;
}

// Opens a collection of the next generation.
void OpenCollection(uint64_t added)
{
    const int32_t generation = GC.nextGeneration;
    GC.window =
        MarkWindow{.generation = generation,
                   .tick = GC.tickCounter,
                   .withRoots = true,
                   .tableCount = ObjectTable.count,
                   .addedAtOpen = added,
                   .liveAtOpen = GC.tracedLive[generation] >= 0 ? GC.tracedLive[generation] : ObjectTable.count};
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
    const int64_t madeSinceOpen = static_cast<int64_t>(added - GC.window.addedAtOpen);
    const bool whole = ++GC.window.ticks > kTicksBeforeWhole && GC.paced && madeSinceOpen >= WholeAfter(madeSinceOpen);
    const int64_t deadline = whole ? -1 : start + GC.tickBudget;
    GC.workLeft = GC.tickWork <= 0 ? INT64_MAX : GC.tickWork;
    const double owed = kDebtMargin * DebtRate() * static_cast<double>(made);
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
