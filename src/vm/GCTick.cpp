// Tick pacing: each game step's share of a collection. A tick opens a
// collection when none is under way, gives it a deadline (the time budget)
// and a work allowance, and moves it through its stages while time is left;
// each stage stops at the deadline and resumes at the next tick. How a
// collection is paced and what bounds the heap, with measured figures:
// docs/collector.md.
//
// The collector keeps pace with the game's allocation, whatever its rate and
// whatever CPU the game gets; nothing here counts time but the budget:
// - Allocation, in objects' worth: the objects the game made, and the growth
//   of the memory manager's big blocks (an engine array's rows, long
//   strings, the data structures' storage, big payloads) at kBytesPerObject
//   a unit. Growth, not every block asked for: a long string made and freed
//   within a step is no garbage of the collector's, and a step in which the
//   collector thread gave back more than the game took owes nothing for it.
// - The debt. Each generation's last collection took so many units of work
//   for each object the table held when it opened (its promotion walk
//   included); before any collection kFirstUnitsPerObject stands in, so a
//   game's first collection is paced like the others. A tick owes that
//   rate, with a margin, for what the game allocated since the tick before,
//   and pays it before its deadline counts. The debt is each tick's own: a
//   tick that ends at its deadline, or that finds the collector thread's
//   batch still in flight, leaves the rest unpaid, and the backstop covers
//   what that costs. What the game makes while a collection is open is
//   marked and swept by it too, so its work grows with the time it takes;
//   with a margin of 2, a heap whose garbage is the objects it replaces
//   settles at twice its live set, each collection done by the time the
//   game has made that live set once. A game that allocates more than the
//   budget covers gets longer ticks, in proportion to what it allocates;
//   one whose garbage fits the budget owes about what the budget does
//   anyway, and a large heap that makes little garbage is marked in slices
//   of the budget.
// - The backstop (WholeAfter), for when the rate misleads (the game's
//   allocation changed, or a young collection walks more of what it
//   remembers of older generations than its last one did): a collection
//   still open after kTicksBeforeWhole ticks is finished whole by the next
//   one once the game has allocated, since it opened, twice the
//   generation's live set as marking traced it (from the roots and the
//   remembered set, without what dispose methods keep or what the game
//   made meanwhile, so that garbage left over cannot raise it), at least
//   kWholeAfterObjects and at least the live set of the whole heap. Half
//   way there it runs late: each tick owes a share of the collection (its
//   expected work over kDueTicks) more than the tick before, so that little
//   is left for the whole finish.
// - The heap goal (GoalReached): garbage promoted into older generations,
//   objects kept a collection long by their dispose methods and objects
//   promoted while a collection was open all wait for an older collection,
//   which the generations' statistics may choose rarely. Once the big
//   blocks in use or the objects in the table reach kGoalMultiple times
//   what survived the last collection of every generation (at least
//   kHeapGoalFloor and kObjectGoalFloor, which stand before the first), the
//   next collection opened is of every generation. It is due: each tick
//   owes at least a share of it, so it ends within about kDueTicks ticks
//   however little the game allocates (and runs late past them). So the
//   heap is bounded by its live set, not by time.
// - Dispose methods: an object whose method ran survives the collection
//   that ran it (the method may keep it) and is freed by the next
//   collection of its generation or an older one: a collection that ran
//   dispose methods makes the next one collect at least its generation (a
//   follow-up, which asks for none itself), so a dropped object's method
//   runs within a few ticks of its drop and the object is freed a
//   collection later, unless the method made it reachable again.
#include <algorithm>
#include <cstdint>

#include "vm/GC.h"
#include "vm/GCState.h"
#include "vm/GCTesting.h"
#include "vm/MemoryManager.h"

namespace {

// Ticks a collection may take in slices before the backstop finishes it,
// once the game has allocated at least this many objects' worth since it
// opened (WholeAfter). Four ticks leave a large heap that allocates little
// its slices of the budget; the debt finishes most collections first.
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
// The heap's growth in big blocks counts one object for this many bytes.
// Marking an array takes a unit for each 16-byte element, and an object a
// few units for its hundred-odd bytes: at 64, a game whose garbage is a few
// objects holding big arrays owes about what marking and freeing them
// costs, so its collections end within a tick or two of the drop.
constexpr int64_t kBytesPerObject = 64;
// The rate before any collection has measured one: about what a young
// generation's collection takes for each object of a table whose objects
// have a few members each.
constexpr double kFirstUnitsPerObject = 2.0;
// A collection that is due (for the heap goal, or a follow-up of dispose
// methods) owes each tick at least this share of its expected work (its
// generation's rate times the table's count when it opened), so that it
// ends within about as many ticks (a quarter of a second at 60 steps a
// second) however little the game allocates; one that runs late owes one
// share more each tick. Sixteenths keep each tick a small share of a large
// heap's collection.
constexpr double kDueTicks = 16.0;
// The heap goal: a multiple of what survived the last collection of every
// generation, and its floors. At 2 the heap's garbage never outgrows its
// live set; the floors keep a game with a small live set from collecting
// every generation over and over.
constexpr int64_t kGoalMultiple = 2;
constexpr int64_t kHeapGoalFloor = int64_t{64} << 20;
constexpr int32_t kObjectGoalFloor = 65536;

// The memory manager's big blocks in use.
int64_t HeapBytes()
{
    return static_cast<int64_t>(MemoryManager_BigBlockBytesInUse());
}

// The game's growth of the big blocks in use since the last tick's end:
// what the collector thread gave back meanwhile is added back, and a tick's
// own frees (its sweep, the dispose methods) fall before that end.
int64_t HeapGrowth()
{
    if (GC.heapAtTick < 0)
        return 0;
    const uint64_t threadFreed = GCThread_Record().bigBlockBytesFreed.load(std::memory_order_relaxed);
    return std::max<int64_t>(0, HeapBytes() - GC.heapAtTick + static_cast<int64_t>(threadFreed - GC.threadFreedAtTick));
}

// Objects' worth the game may allocate while a collection is open before the
// next tick finishes it whole: twice the generation's live set as marking
// traced it, counted as the objects marked less every object the game made
// meanwhile (the barrier marks those), at least kWholeAfterObjects, and at
// least the whole heap's live set as the last collection of every
// generation traced it (a young collection walks what it remembers of the
// older generations, which its own live set does not show; the figure does
// not grow with garbage, as the table's count would). The generation's
// figure is its last collection's (the table's count before its first), or
// the one under way's when larger: so far while it marks, or its own once
// the marking is done.
int64_t WholeAfter(int64_t objectsSinceOpen)
{
    const int32_t generation = GC.window.generation;
    // Before its marking, the figure is still the last collection's.
    const int64_t current =
        GC.phase == CollectionPhase::Marking ? GC.mark.markedCount - objectsSinceOpen : GC.tracedLive[generation];
    return std::max({kWholeAfterObjects, 2 * std::max(static_cast<int64_t>(GC.window.liveAtOpen), current),
                     static_cast<int64_t>(GC.tracedLive[GC_GENERATION_COUNT - 1])});
}

// Units of work a tick owes for each object made: the collected
// generation's last rate, or before its first collection the highest rate
// of any generation (its first collection holds what they held), or before
// any kFirstUnitsPerObject.
double DebtRate()
{
    double rate = GC.unitsPerObject[GC.window.generation];
    if (rate > 0.0)
        return rate;
    for (const double other : GC.unitsPerObject)
        rate = std::max(rate, other);
    return rate > 0.0 ? rate : kFirstUnitsPerObject;
}

// Sets the heap goal from the collection of every generation that ended
// last, once its batch is back (waiting for it: the collection about to
// open would wait for it anyway). Its dispose methods' objects, which it
// kept, would count as survivors: then its follow-up, which frees them,
// measures the big blocks instead.
void SettleGoal()
{
    HeapGoal& goal = GC.goal;
    if (!goal.pending)
        return;
    GC_ReclaimFreed();
    goal.pending = false;
    goal.objects = std::max(kObjectGoalFloor, static_cast<int32_t>(std::min<int64_t>(
                                                  INT32_MAX, kGoalMultiple * GC.tracedLive[GC_GENERATION_COUNT - 1])));
    if (!goal.keptByDispose) {
        const int64_t survived = std::max<int64_t>(0, goal.heapAtOpen - goal.freed);
        goal.heapBytes = std::max(kHeapGoalFloor, kGoalMultiple * survived);
    }
}

// A game's first tick: what it holds then (its loaded data, what its start
// made) is owed nothing for, and stands for its live set until a collection
// of every generation measures one, so that a game that starts with a large
// live set does not collect every generation until that set has doubled.
void StartGoal()
{
    GC.addedAtTick = ObjectTable.added;
    GC.goal.heapBytes = std::max(kHeapGoalFloor, kGoalMultiple * HeapBytes());
    GC.goal.objects = static_cast<int32_t>(
        std::min<int64_t>(INT32_MAX, std::max<int64_t>(kObjectGoalFloor, kGoalMultiple * ObjectTable.count)));
}

// True when the heap has reached its goal.
bool GoalReached()
{
    const HeapGoal& goal = GC.goal;
    return HeapBytes() >= std::max(goal.heapBytes, kHeapGoalFloor) ||
           ObjectTable.count >= std::max(goal.objects, kObjectGoalFloor);
}

// Opens a collection of the next generation, or, paced, of every
// generation once the heap has reached its goal.
void OpenCollection(uint64_t added)
{
    int32_t generation = GC.nextGeneration;
    bool forGoal = false;
    if (GC.paced) {
        SettleGoal();
        forGoal = GoalReached();
        if (forGoal)
            generation = GC_GENERATION_COUNT - 1;
    }
    GC.window = MarkWindow{.generation = generation,
                           .tick = GC.tickCounter,
                           .withRoots = true,
                           .tableCount = ObjectTable.count,
                           .addedAtOpen = added,
                           .liveAtOpen = GC.tracedLive[generation] >= 0 ? GC.tracedLive[generation] : ObjectTable.count,
                           .forGoal = forGoal,
                           .followUp = GC.followUpNext};
    GC.followUpNext = false;
    // A collection of every generation measures what survives it.
    GC.goal.measuring = GC.paced && generation == GC_GENERATION_COUNT - 1;
    if (GC.goal.measuring) {
        GC.goal.heapAtOpen = HeapBytes();
        GC.goal.freed = 0;
    }
    GC.phase = CollectionPhase::Clearing;
}

// The rate of the collection just swept, or promoted: its units of work for
// each object the table held when it opened.
void NoteRate()
{
    const MarkWindow& window = GC.window;
    GC.unitsPerObject[window.generation] =
        static_cast<double>(window.units) / static_cast<double>(window.tableCount > 0 ? window.tableCount : 1);
}

// After the sweep, paced: the measure of a collection of every generation
// waits for its batch, and a collection that ran dispose methods has a
// follow-up.
void NoteEnd(int32_t generation)
{

    const bool disposed = GC.sweep.disposing.count > 0;
    if (GC.goal.measuring) {
        GC.goal.measuring = false;
        GC.goal.pending = true;
        GC.goal.keptByDispose = disposed && !GC.window.followUp;
    }
    if (disposed && !GC.window.followUp) {
        GC.followUpNext = true;
        GC.nextGeneration = std::max(GC.nextGeneration, generation);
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
    const uint64_t freedAtStart = MemoryManager_ThreadBigBlockBytesFreed();
    const uint64_t added = ObjectTable.added;
    if (GC.heapAtTick < 0)
        StartGoal();
    const int64_t made = static_cast<int64_t>(added - GC.addedAtTick) + HeapGrowth() / kBytesPerObject;
    GC.addedAtTick = added;
    // What the tick itself frees (a sweep, dispose methods) is not the game's.
    struct TickEnd {
        uint64_t freedAtStart;
        ~TickEnd()
        {
            if (GC.goal.measuring)
                GC.goal.freed += static_cast<int64_t>(MemoryManager_ThreadBigBlockBytesFreed() - freedAtStart);
            GC.heapAtTick = HeapBytes();
            GC.threadFreedAtTick = GCThread_Record().bigBlockBytesFreed.load(std::memory_order_relaxed);
        }
    } tickEnd{freedAtStart};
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
        GC.window.made += made;
    }
    const int64_t objectsSinceOpen = static_cast<int64_t>(added - GC.window.addedAtOpen);
    const int64_t wholeAfter = WholeAfter(objectsSinceOpen);
    const bool late = ++GC.window.ticks > kTicksBeforeWhole && GC.paced;
    const bool whole = late && GC.window.made >= wholeAfter;
    const int64_t deadline = whole ? -1 : start + GC.tickBudget;
    GC.workLeft = GC.tickWork <= 0 ? INT64_MAX : GC.tickWork;
    double owed = kDebtMargin * DebtRate() * static_cast<double>(made);
    // A share of the collection: its expected work over kDueTicks. A
    // collection for the heap goal, or a follow-up, is due whatever the game
    // allocates: each tick owes at least a share. One that runs late (half
    // way to the backstop, or a due one past its kDueTicks: the rate did not
    // foresee, say, a young collection's walk of what it remembers, or the
    // dispose methods of a heap of garbage) owes a share more each tick, so
    // that little is left for a whole finish.
    const double share = DebtRate() * static_cast<double>(GC.window.tableCount) / kDueTicks;
    const bool due = GC.window.forGoal || GC.window.followUp;
    if (due)
        owed = std::max(owed, share);
    if ((late && 2 * GC.window.made >= wholeAfter) || (due && GC.window.ticks > kDueTicks))
        owed = std::max(owed, share * ++GC.window.lateTicks);
    GC.workOwed = GC.paced ? static_cast<int64_t>(owed) : 0;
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
    if (GC.phase == CollectionPhase::Promoting && (deadline < 0 || GC.workOwed > 0 || GCTick_Now() < deadline) &&
        GCPromote_Walk(deadline))
        NoteRate();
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
