// Tick pacing: each game step's share of a collection. A tick opens a
// collection when none is under way, gives it a deadline (the time budget)
// and the work it owes for the game's allocation, and moves it through its
// stages while either is left; each stage stops at the deadline and resumes
// at the next tick. The rules of the pace (the debt, the backstop, the heap
// goal, the dispose methods' follow-up, memory given back) and every
// parameter of the pace (vm/GCPace.h), with why it has its value and what
// was measured, are in docs/collector.md.
#include <algorithm>
#include <cstdint>

#include "vm/GC.h"
#include "vm/GCPace.h"
#include "vm/GCState.h"
#include "vm/GCStepLog.h"
#include "vm/GCTesting.h"
#include "vm/MemoryManager.h"
#include "vm/ObjectBase.h"

namespace {

// The memory manager's big blocks in use.
int64_t HeapBytes()
{
    return static_cast<int64_t>(MemoryManager_BigBlockBytesInUse());
}

// The game's growth of the big blocks in use since the last tick's end:
// what the collector thread gave back meanwhile is added back, a tick's own
// frees (its sweep, the dispose methods) fall before that end, and the
// growth of the object table and of the collector's own lists is left out
// (the objects that grew them are owed for already: counted as bytes too, a
// tick that found the table grown owed a whole collection).
int64_t HeapGrowth()
{
    if (GC.heapAtTick < 0)
        return 0;
    const uint64_t threadFreed = GCThread_Record().bigBlockBytesFreed.load(std::memory_order_relaxed);
    return std::max<int64_t>(0, HeapBytes() - GC.heapAtTick + static_cast<int64_t>(threadFreed - GC.threadFreedAtTick) -
                                    GC.ownGrowth);
}

// The objects the game may make while a collection is open before the next
// tick finishes it whole: twice the generation's live set as marking traced
// it, at least kGCPace.wholeAfterObjects() and at least the whole heap's live
// set as the last collection of every generation traced it. The generation's
// figure is its last collection's (the table's count before its first), or
// the one under way's when larger: so far while it marks, or its own once the
// marking is done.
int64_t WholeAfterObjects()
{
    const int32_t generation = GC.window.generation;
    // Before its marking, the figure is still the last collection's.
    const int64_t current = GC.phase == CollectionPhase::Marking ? GC_TracedSoFar() : GC.tracedLive[generation];
    return std::max({kGCPace.wholeAfterObjects(), 2 * std::max(static_cast<int64_t>(GC.window.liveAtOpen), current),
                     static_cast<int64_t>(GC.tracedLive[GC_GENERATION_COUNT - 1])});
}

// The big blocks' growth that stands for as much: what the heap held when
// the collection opened, at least the heap goal's floor.
int64_t WholeAfterBytes()
{
    return std::max(kGCPace.heapGoalFloor, GC.window.heapAtOpen);
}

// What a tick owes to pay all of a collection that is left (FinishWhole).
constexpr double kAllLeft = 1e12;

// The units of work a tick owes for each object made and for each byte of
// big blocks grown: the collected generation's last rates, or before its
// first collection the highest of any generation (its first collection
// holds what they held), or before any the first rates.
struct DebtRates {
    double perObject;
    double perByte;
};

DebtRates Rates()
{
    const int32_t generation = GC.window.generation;
    if (GC.unitsPerObject[generation] > 0.0)
        return {GC.unitsPerObject[generation], GC.unitsPerByte[generation]};
    DebtRates rates{0.0, 0.0};
    for (int32_t g = 0; g < GC_GENERATION_COUNT; ++g) {
        rates.perObject = std::max(rates.perObject, GC.unitsPerObject[g]);
        rates.perByte = std::max(rates.perByte, GC.unitsPerByte[g]);
    }
    if (rates.perObject <= 0.0)
        // Marking an array costs a unit for each of its values.
        return {kGCPace.firstUnitsPerObject, 1.0 / sizeof(ScriptValue)};
    return rates;
}

// The goal for what survived a collection of every generation (objects or
// bytes): kGCPace.goalMultiple times it.
int64_t GoalFor(int64_t survived)
{
    return static_cast<int64_t>(kGCPace.goalMultiple * static_cast<double>(survived));
}

// Adds what the main thread freed since it was last counted to the measure
// of the collection of every generation under way: its ticks' frees, up to
// its end. (Counted only at each tick's end, the frees of the tick that
// ended it were left out: the sweep of a small table is that tick, and a
// ring of payloads' goal was one and a half times the heap at its opening,
// garbage and all.)
void CountGoalFreed()
{
    const uint64_t freed = MemoryManager_ThreadBigBlockBytesFreed();
    if (GC.goal.measuring)
        GC.goal.freed += static_cast<int64_t>(freed - GC.goal.freedFrom);
    GC.goal.freedFrom = freed;
}

// Sets the heap goal from the collection of every generation that ended
// last, once its batch is back (waiting for it: the collection about to
// open would wait for it anyway). Its dispose methods' objects, which it
// kept, would count as survivors: then its follow-up, which frees them,
// sets the goal, and it only raises it. A goal below what a collection of
// every generation left had every collection for it finished whole until a
// follow-up came, which, in a game whose methods fill the ticks' time, is
// some hundred collections later.
void UpdateGoal()
{
    HeapGoal& goal = GC.goal;
    if (!goal.pending)
        return;
    GC_ReclaimFreed();
    goal.pending = false;
    goal.objects =
        std::max(kGCPace.objectGoalFloor,
                 static_cast<int32_t>(std::min<int64_t>(INT32_MAX, GoalFor(GC.tracedLive[GC_GENERATION_COUNT - 1]))));
    const int64_t survived = std::max<int64_t>(0, goal.heapAtOpen - goal.freed - goal.keptByQueue);
    const int64_t measured = std::max(kGCPace.heapGoalFloor, GoalFor(survived));
    goal.heapBytes = goal.keptByDispose ? std::max(goal.heapBytes, measured) : measured;
}

// Where the turnover counts from: a collection of every generation opening,
// or the game's first tick.
void StartTurnover()
{
    GC.goal.addedAtWhole = ObjectTable.added;
    GC.goal.tableAtWhole = ObjectTable.count;
    GC.goal.ticksSinceWhole = 0;
}

// A game's first tick: what it holds then (its loaded data, what its start
// made) is owed nothing for, and stands for its live set until a collection
// of every generation measures one, so that a game that starts with a large
// live set does not collect every generation until that set has doubled.
void StartGoal()
{
    GC.addedAtTick = ObjectTable.added;
    GC.goal.heapBytes = std::max(kGCPace.heapGoalFloor, GoalFor(HeapBytes()));
    GC.goal.objects = static_cast<int32_t>(
        std::min<int64_t>(INT32_MAX, std::max<int64_t>(kGCPace.objectGoalFloor, GoalFor(ObjectTable.count))));
    StartTurnover();
}

// True when the heap has reached its goal.
bool GoalReached()
{
    const HeapGoal& goal = GC.goal;
    return HeapBytes() >= std::max(goal.heapBytes, kGCPace.heapGoalFloor) ||
           ObjectTable.count >= std::max(goal.objects, kGCPace.objectGoalFloor);
}

// True once the game has turned its table over since the last collection
// of every generation opened: made as many objects as the table held then
// (at least the goal's floor). Garbage that reached an older generation then
// goes however little the heap grows: a game that drops its live set and
// goes on making only short-lived objects, which the young collections
// free, would otherwise keep it for good.
bool TurnedOver()
{
    const HeapGoal& goal = GC.goal;
    return ObjectTable.added - goal.addedAtWhole >=
           static_cast<uint64_t>(std::max(goal.tableAtWhole, kGCPace.objectGoalFloor));
}

// True once kGCPace.wholeAfterQuietTicks ticks have passed since the last
// collection of every generation opened. Garbage dropped from an old live
// set is found by nothing else while the game allocates little: the heap
// neither grows towards its goal nor turns over, and what it held when it
// was last measured may be garbage now, with dispose methods waiting to
// run, which no measure shows until a collection of every generation has
// run. However small the heap: a few thousand objects with methods are
// worth finding.
bool QuietTooLong()
{
    return GC.goal.ticksSinceWhole >= kGCPace.wholeAfterQuietTicks;
}

// Opens a collection of the next generation, or, paced, of every
// generation once the heap has reached its goal, turned over or been quiet
// too long.
void OpenCollection(uint64_t added)
{
    int32_t generation = GC.nextGeneration;
    bool forGoal = false;
    bool quiet = false;
    if (GC.paced) {
        UpdateGoal();
        // A quiet heap's collection is due like the goal's: the game's
        // allocation, little by then, would pay for it only slowly.
        quiet = QuietTooLong();
        forGoal = GoalReached() || quiet;
        // A turnover's collection is paced by the allocation alone, like
        // the young ones: its garbage is no more than the heap held.
        if (forGoal || TurnedOver())
            generation = GC_GENERATION_COUNT - 1;
    }
    const bool followUp = GC.followUpGeneration >= 0;
    generation = std::max(generation, GC.followUpGeneration);
    GC.followUpGeneration = -1;
    if (generation == GC_GENERATION_COUNT - 1)
        StartTurnover();
    GC.unitsBefore += GC.window.units;
    GC.window = MarkWindow{.generation = generation,
                           .tick = GC.tickCounter,
                           .withRoots = true,
                           .tableCount = ObjectTable.count,
                           .addedAtOpen = added,
                           .liveAtOpen = GC.tracedLive[generation] >= 0 ? GC.tracedLive[generation] : ObjectTable.count,
                           .heapAtOpen = HeapBytes(),
                           .forGoal = forGoal,
                           .quiet = quiet,
                           .followUp = followUp};
    // A collection of every generation measures what survives it.
    GC.goal.measuring = GC.paced && generation == GC_GENERATION_COUNT - 1;
    if (GC.goal.measuring) {
        GC.goal.heapAtOpen = GC.window.heapAtOpen;
        GC.goal.freed = 0;
        GC.goal.freedFrom = MemoryManager_ThreadBigBlockBytesFreed();
    }
    GC.phase = CollectionPhase::Clearing;
}

// The rates of the collection just swept, or promoted: its units of work for
// each object the table held when it opened, and for each byte of big blocks
// in use then (at least kGCPace.rateHeapFloor()'s worth, so that a small heap
// does not make a few bytes owe a whole collection).
void NoteRate()
{
    const MarkWindow& window = GC.window;
    const auto units = static_cast<double>(window.units);
    GC.unitsPerObject[window.generation] = units / static_cast<double>(std::max(window.tableCount, 1));
    GC.unitsPerByte[window.generation] =
        units / static_cast<double>(std::max(window.heapAtOpen, kGCPace.rateHeapFloor()));
}

// True when the dispose methods the collection just swept queued keep a
// share of what it traced worth a follow-up: kGCPace.followUpShare() of
// the objects it traced (at least the goal's floor) or of the big blocks in
// use when it opened. Less waits, like other garbage, for a later
// collection of its generation: beside a 200,000-node graph, a few hundred
// objects a step each had a collection of every generation that marked the
// graph again. Also true for a collection of every generation whose
// marking kept garbage through the methods waiting then (GCSweepState::
// keptWaiting): no later one comes before the quiet stretch has passed
// again, and the older part of a dropped chain, kept while its newer part
// waited, ran its methods 350 steps after its drop.
bool KeptEnoughForFollowUp(int32_t generation)
{
    if (generation == GC_GENERATION_COUNT - 1 && GC.sweep.keptWaiting > 0)
        return true;
    if (GC.sweep.disposing.count == 0)
        return false;
    const auto keptObjects = static_cast<double>(GC.mark.markedCount - GC.sweep.markedBeforeKept);
    const auto traced = static_cast<double>(std::max(GC.tracedLive[generation], kGCPace.objectGoalFloor));
    return keptObjects >= kGCPace.followUpShare() * traced ||
           static_cast<double>(GC.mark.keptArrayBytes) >=
               kGCPace.followUpShare() * static_cast<double>(GC.window.heapAtOpen);
}

// After the sweep, paced: the measure of a collection of every generation
// waits for its batch, and a collection whose dispose methods keep enough
// has a follow-up once they have all run.
void NoteEnd(int32_t generation)
{
    const bool asksFollowUp = KeptEnoughForFollowUp(generation) && !GC.window.followUp;
    if (GC.goal.measuring) {
        CountGoalFreed();
        GC.goal.measuring = false;
        GC.goal.pending = true;
        GC.goal.keptByDispose = asksFollowUp;
        GC.goal.keptByQueue = GC.mark.keptArrayBytes;
    }
    if (asksFollowUp) {
        // A follow-up asked for already keeps its mark. Moved on by each
        // collection that queued more while the methods ran, it never came
        // in a game whose methods fill the ticks' time: nothing measured the
        // heap again, and every collection for its stale goal was finished
        // whole.
        DisposeQueue& queue = GC.disposeQueue;
        if (queue.followUpGeneration < 0)
            queue.followUpAt = queue.queued;
        queue.followUpGeneration = std::max(queue.followUpGeneration, generation);
    }
}

// The stages of the collection under way, as far as the tick's deadline
// (-1: to the end) and its work allow; true when its sweep is done.
bool RunStages(int64_t start, int64_t deadline)
{
    // A stage after the first one this tick starts only while the tick owes
    // work or time is left.
    bool worked = false;
    auto mayGoOn = [&worked, deadline] {
        return !worked || ((deadline < 0 || GC.workLeft > 0) && GCTick_MayGoOn(deadline));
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
    if (GC.phase == CollectionPhase::Queuing && mayGoOn()) {
        GC_QueueDisposing(deadline);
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

// A slice of the give-back under way: deleting a million free objects and
// returning their slots and pages took seconds in one tick. The slice runs
// until the tick that began at `tickStart` has taken its time cap, or for
// kGCPace.giveBackSlice() microseconds when its own work took most of that: a
// dropped million objects' pool pages, empty, waited 170 ticks of 10 ms
// slices for their walk while the game grew its big blocks by 150 MB, which
// could not take them. A tick whose own work took the cap leaves its slice
// to the next: a single call of the give-back may take 30 ms (a pool's walk
// ending), and after a whole finish of 80 ms it made ticks of 100-125 ms.
// The C allocator's trim comes last, on a thread of its own (it has no
// slices). Once it is asked for, what is in use then is the new peak.
void GiveBackSlice(int64_t tickStart)
{
    GiveBack& back = GC.giveBack;
    const int64_t now = GCTick_Now();
    if (now >= tickStart + GC.pace.timeCap)
        return;
    const int64_t deadline = std::max(now + kGCPace.giveBackSlice(), tickStart + GC.pace.timeCap);
    do {
        if (back.objects != nullptr) {
            back.objects = NBObjectBase::ReleaseObjects(back.objects, kGCPace.unitsPerBatch);
        } else if (back.slots.head != nullptr) {
            NBObjectBase::ReleaseSlots(back.slots, kGCPace.unitsPerBatch);
        } else if (back.part < 0) {
            back.part = MemberSlotPool.GiveBackSomePages(1) ? 0 : -1;
        } else if (back.part < MemoryManager_GiveBackParts()) {
            back.part += MemoryManager_GiveBackPart(back.part, 1) ? 1 : 0;
        } else {
            back.underWay = false;
            GC.heapPeak = HeapBytes();
            GC.tablePeak = ObjectTable.count;
            GC.shrunkTicks = 0;
            GC.belowPeakTicks = 0;
            return;
        }
    } while (GCTick_Now() < deadline);
}

// Gives memory the program freed back to the system (the free objects and
// member slots kept for reuse, the pools' free pages, the C allocator's free
// pages) once the big blocks in use or the object table have stayed far below
// their peak for kGCPace.giveBackTicks() ticks, or the big blocks the goal's
// floor below it for the quiet stretch: walks of free lists, for a heap that
// shrank a long way, not for every tick, and a slice a tick. Below by less
// than half, a heap is as often on its way back up to the goal (twice the
// live set), which a game's collections reach again and again; held there
// for the quiet stretch, it is not (a game that had dropped 180 of its 460
// MB kept the C allocator's 226 MB of free pages to its end).
void GiveBackWhenShrunk(int64_t heap, int64_t tickStart)
{
    if (GC.giveBack.underWay) {
        GiveBackSlice(tickStart);
        return;
    }
    GC.heapPeak = std::max(GC.heapPeak, heap);
    GC.tablePeak = std::max(GC.tablePeak, ObjectTable.count);
    const bool heapShrunk = GC.heapPeak - heap >= kGCPace.heapGoalFloor && heap <= GC.heapPeak / 2;
    const bool tableShrunk =
        GC.tablePeak - ObjectTable.count >= kGCPace.objectGoalFloor && ObjectTable.count <= GC.tablePeak / 2;
    GC.shrunkTicks = heapShrunk || tableShrunk ? GC.shrunkTicks + 1 : 0;
    GC.belowPeakTicks = GC.heapPeak - heap >= kGCPace.heapGoalFloor ? GC.belowPeakTicks + 1 : 0;
    if (GC.shrunkTicks < kGCPace.giveBackTicks() && GC.belowPeakTicks < kGCPace.wholeAfterQuietTicks)
        return;
    // A sweep under way has not freed what it found yet: with the collector
    // thread it fills the thread's next batch, which taking its last one
    // back now would empty, the objects already out of the table never freed.
    // Nor does it wait for the collector thread's batch (a dropped live set's
    // is millions of objects, seconds of the thread's work): the batch
    // joins the free objects first, once it is done.
    if (GC.phase == CollectionPhase::Sweeping || GCThread_BatchInFlight())
        return;
    GC_ReclaimFreed();
    GiveBack& back = GC.giveBack;
    back.underWay = true;
    back.objects = FreeObjectList;
    FreeObjectList = nullptr;
    back.slots.Append(FreeMemberSlots);
    back.part = -1;
    GiveBackSlice(tickStart);
}

// True when the collection under way is to be finished whole in this tick.
// Past its ticks of slices, a collection is, as the game's allocation since
// it opened says; a due one once the big blocks have grown past the goal,
// and past what they held when it opened. (In slices of kGCPace.tickTimeCap
// instead, the ring game's 800 KB payloads peaked at 1.0-1.2 GB against 690
// MB, and on a loaded machine a game's table grew past its bound. Past the
// goal alone, a step that made 4 million objects had the collection it
// brought finished in its first tick, 280 ms, and one whose dispose
// methods' payloads held the heap past the goal had every collection for it
// finished whole, each freeing nothing.) When one step's allocation alone
// since it opened was that much (a burst), the tick owes all that is left instead (`rush`),
// paid at most kGCPace.tickTimeCap a tick, and the collection is finished
// whole only once the game has grown the big blocks by
// kGCPace.wholePastGoal() since, or made as many objects as the table held
// then (at least what the backstop allows): a step that made 4 million
// objects while a collection was open had it finished whole at once, 79
// million units, 440 ms, most of it the 4 million themselves, stored while
// it marked. Past the backstop's count alone, a rush of 4 million objects
// whose methods made 100,000 objects a tick was finished whole at its
// seventh tick, 410 ms. A game that outruns the pace step by step still
// has its collection finished whole at once: rushed, on two loaded cores
// under the sanitizers a game's table grew past its bound.
bool FinishWhole(bool slicesSpent, bool due, int64_t wholeAfterObjects, int64_t wholeAfterBytes, bool& rush)
{
    MarkWindow& window = GC.window;
    const int64_t heap = HeapBytes();
    const bool called =
        (slicesSpent && (window.madeObjects >= wholeAfterObjects || window.madeBytes >= wholeAfterBytes)) ||
        (due && heap >= std::max(GC.goal.heapBytes, window.heapAtOpen) + kGCPace.wholePastGoal());
    if (!called)
        return false;
    const bool burst = window.largestObjects >= wholeAfterObjects || window.largestBytes >= kGCPace.wholePastGoal();
    if (window.rushHeap < 0 && !burst)
        return true;
    if (window.rushHeap < 0) {
        window.rushHeap = heap;
        window.rushMade = window.madeObjects;
        window.rushTable = ObjectTable.count;
    }
    rush = heap < window.rushHeap + kGCPace.wholePastGoal() &&
           window.madeObjects < window.rushMade + std::max<int64_t>(wholeAfterObjects, window.rushTable);
    return !rush;
}

// The tick's debt to the collection under way, for what the game allocated
// since the tick before (madeObjects, madeBytes) and what the tick before
// carried: counts the tick in the collection, sets the work it owes and its
// work allowance, and returns its deadline.
int64_t OweWork(int64_t start, int64_t madeObjects, int64_t madeBytes)
{
    const int64_t wholeAfterObjects = WholeAfterObjects();
    const int64_t wholeAfterBytes = WholeAfterBytes();
    const bool slicesSpent = ++GC.window.ticks > kGCPace.ticksBeforeWhole && GC.paced;
    // The heap reaching its goal while a collection is open makes it due
    // from then: opened just below the goal, a young collection of a game
    // that kept 16 MB of payloads a step moved by its small debt alone
    // while the big blocks grew to nearly twice the goal. So does the quiet
    // stretch passing: the collection of every generation it asks for
    // waited for a young one of a game at a budget of 0 some 60 ticks, and
    // a backlog dropped from an old live set ran its methods that much
    // later.
    GC.window.quiet = GC.window.quiet || (GC.paced && QuietTooLong());
    GC.window.forGoal = GC.window.forGoal || GC.window.quiet || (GC.paced && GoalReached());
    const bool due = GC.window.forGoal || GC.window.followUp;
    bool rush = false;
    const bool whole = GC.paced && FinishWhole(slicesSpent, due, wholeAfterObjects, wholeAfterBytes, rush);
    GC.finishingWhole = whole;
    const int64_t deadline = start + GC.pace.budget;
    GC.workLeft = GC.pace.work <= 0 || whole ? INT64_MAX : GC.pace.work;
    const DebtRates rates = Rates();
    GC.debtPerObject = GC.paced ? kGCPace.debtMargin * rates.perObject : 0.0;
    // The byte rate is measured against all the big blocks in use when the
    // collection opened, the garbage awaiting it included (about half of
    // them for a game that drops arrays): twice the object margin finishes
    // such a collection once the game has grown the heap by a quarter of it.
    GC.debtPerByte = GC.paced ? kGCPace.byteDebtMargin() * rates.perByte : 0.0;
    double owed = GC.debtPerObject * static_cast<double>(madeObjects) + GC.debtPerByte * static_cast<double>(madeBytes);
    // A share of the collection: its expected work over kGCPace.dueTicks()
    // (but for any but a follow-up or the quiet stretch's over more ticks
    // when that is above kGCPace.dueShareUnits(), up to four times as many:
    // a dropped object's method must run within 300 steps of its drop, 200
    // of which may pass before a collection of every generation opens). A
    // follow-up of dispose methods, or a collection for the heap goal or
    // the quiet stretch, is due whatever the game allocates: each tick owes
    // at least a share, and so is any collection past its ticks of slices:
    // moved by the time budget alone, one of a game that allocates little
    // took hundreds of ticks (at a budget of 0, for good), its dispose
    // methods waiting. One that runs late (half way to the backstop, or one
    // that owes shares past its kGCPace.dueTicks()) owes a share more each
    // tick, so that little is left for a whole finish.
    const double expected = rates.perObject * static_cast<double>(GC.window.tableCount);
    const double dueTicks =
        GC.window.followUp || GC.window.quiet
            ? kGCPace.dueTicks()
            : std::clamp(expected / kGCPace.dueShareUnits(), kGCPace.dueTicks(), 4 * kGCPace.dueTicks());
    const double share = expected / dueTicks;
    const bool owesShares = due || slicesSpent;
    if (owesShares)
        owed = std::max(owed, share);
    const bool runsLate =
        slicesSpent && (2 * GC.window.madeObjects >= wholeAfterObjects || 2 * GC.window.madeBytes >= wholeAfterBytes);
    if (runsLate || (owesShares && GC.window.ticks > dueTicks))
        owed = std::max(owed, share * ++GC.window.lateTicks);
    // What the tick before owed past its time cap is owed now (SliceClock),
    // and so are the arrays the game stored into the marking since.
    owed += static_cast<double>(GC.window.carried + GC.mark.storedUnits);
    GC.window.carried = 0;
    GC.mark.storedUnits = 0;
    // All that is left: more than any collection's work (what the tick
    // before carried is in it).
    if (rush || whole)
        owed = kAllLeft;
    GC.workOwed = GC.paced ? static_cast<int64_t>(owed) : 0;
    // A debt the clock is never read for needs no cap's start: most ticks
    // owe less, and the read is a system call. A whole finish has
    // GCTick_WholeFinishCap() a tick, the methods waiting, for as many ticks
    // as a collection is left in slices before the backstop; the next
    // finishes a marking that is left whatever it takes, so that a game
    // that outruns the pace on a slow machine still has its collections end
    // (capped tick after tick, its table kept growing). Once the marking has
    // ended, the search, the queue and the sweep hold only what it found,
    // which the game cannot add to, and the promotion walk goes over the
    // table, which the game grows far slower than a capped walk covers it:
    // they stay capped however many ticks they take (finished at once, the
    // sweep of four million dropped objects took a tick of 500-700 ms, and a
    // promotion walk after a capped sweep 440 ms). The CPU time since the
    // tick's start is no more than the wall time, so the cap cannot be
    // reached before the start and the cap on the wall clock.
    int64_t cap = GC.pace.timeCap;
    if (whole) {
        const bool marked = GC.phase > CollectionPhase::Marking;
        const bool capped = GC.window.wholeSlices++ < kGCPace.ticksBeforeWhole || marked;
        cap = capped ? GCTick_WholeFinishCap() : INT64_MAX / 2;
    }
    GC.owedFrom = GC.workOwed > SliceClock::kOwedUnread ? GCTick_ThreadCpu() : 0;
    GC.owedUntil = GC.owedFrom > 0 ? GC.owedFrom + cap : 0;
    GC.owedWallUntil = GC.owedFrom > 0 ? start + cap : 0;
    GC.owedUnread = 0;
    return deadline;
}

// The collection's part of a tick: opens one, or moves the one under way
// on by what the game allocated since the tick before (madeObjects,
// madeBytes) and within the tick's budget.
void TickCollection(int64_t start, uint64_t added, int64_t madeObjects, int64_t madeBytes)
{
    GC.workOwed = 0;
    GC.finishingWhole = false;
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
    } else {
        GC.window.madeObjects += madeObjects;
        GC.window.madeBytes += madeBytes;
        GC.window.largestObjects = std::max(GC.window.largestObjects, madeObjects);
        GC.window.largestBytes = std::max(GC.window.largestBytes, madeBytes);
    }
    const int64_t deadline = OweWork(start, madeObjects, madeBytes);
    if (GC.phase == CollectionPhase::Promoting) {
        if (GCPromote_Walk(deadline))
            NoteRate();
        return;
    }
    if (!RunStages(start, deadline))
        return;
    const int32_t generation = GC.window.generation;
    NoteRate();
    GC_EndCollection();
    GCGeneration_ChooseNext(generation);
    if (GC.paced)
        NoteEnd(generation);
    ++GC.tickCounter;
    if (GC.phase == CollectionPhase::Promoting && GCTick_MayGoOn(deadline) && GCPromote_Walk(deadline))
        NoteRate();
}

}  // namespace

void GC_Tick()
{
    GC_AssertMainThread();
    if (!GC.hot.enabled || GC.collecting)
        return;
    const GCStepLogTick logged;
    const int64_t start = GCTick_Now();
    // The game's frees since the tick before are not the collection's.
    GC.goal.freedFrom = MemoryManager_ThreadBigBlockBytesFreed();
    const uint64_t added = ObjectTable.added;
    if (GC.heapAtTick < 0)
        StartGoal();
    const auto madeObjects = static_cast<int64_t>(added - GC.addedAtTick);
    const int64_t madeBytes = HeapGrowth();
    GC.addedAtTick = added;
    GC.disposeGrowth = 0;
    ++GC.goal.ticksSinceWhole;
    // What the tick itself frees (a sweep, dispose methods) is not the
    // game's; what its dispose methods allocate is, and the next tick owes
    // for it.
    struct TickEnd {
        int64_t start;
        ~TickEnd()
        {
            CountGoalFreed();
            const int64_t heap = HeapBytes();
            GC.heapAtTick = heap - GC.disposeGrowth;
            GC.threadFreedAtTick = GCThread_Record().bigBlockBytesFreed.load(std::memory_order_relaxed);
            GC.ownGrowth = 0;
            GiveBackWhenShrunk(heap, start);
        }
    } tickEnd{start};
    TickCollection(start, added, madeObjects, madeBytes);
    // The dispose methods waiting run after the collection's work, whatever
    // stage it is in: they are the game's code, in slices within the
    // budget, and the collections go on meanwhile.
    GC_RunDisposeMethods(start + GC.pace.budget);
}

void GCTick_EndGiveBack()
{
    GiveBack& back = GC.giveBack;
    back.objects = NBObjectBase::ReleaseObjects(back.objects, INT32_MAX);
    NBObjectBase::ReleaseSlots(back.slots, INT32_MAX);
    // A pool part way through its walk holds its free list off the pool,
    // where the next game could not reuse it: the part is finished.
    if (back.underWay && back.part < 0) {
        while (!MemberSlotPool.GiveBackSomePages(INT32_MAX)) {
        }
    } else if (back.underWay) {
        while (!MemoryManager_GiveBackPart(back.part, INT32_MAX)) {
        }
    }
    back.underWay = false;
}

GCTickPace GC_Pace()
{
    return GC.pace;
}

void GC_SetPace(const GCTickPace& pace)
{
    GC.pace = pace;
}

void GC_SetPaced(bool paced)
{
    GC.paced = paced;
}

int32_t GC_TickCounter()
{
    return GC.tickCounter;
}

int64_t GC_UnitsDone()
{
    return GC.unitsBefore + GC.window.units;
}
