// The collector's state: one record, GC, that the collector's own files
// (GC*.cpp) share and nothing else in src includes or writes
// (scripts/check-layers holds the includes to that; the collector's
// white-box tests read it and run two of the routines below). Each part of it
// names the file that owns it; GC.h lets callers read the hot facts at the
// record's start, and everything else through functions. Below the record,
// the routines those files share, by the file that holds them (inline, the
// slice clock and the promotion of one object, which run in the stages' and
// the barrier's loops).
//
// Main thread only, but for the collector thread's record (CollectorThread),
// whose fields say which thread may touch them.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <type_traits>

#include "vm/GC.h"
#include "vm/GCBitmap.h"
#include "vm/GCPace.h"
#include "vm/GCWorkList.h"
#include "vm/MemoryManager.h"
#include "vm/ObjectBase.h"

class ScriptArray;

// Grows a block of plain items from the memory manager to room for `wanted`
// items at least.
template <typename T>
void ReserveBlock(T*& items, int32_t& capacity, int32_t wanted)
{
    if (wanted <= capacity)
        return;
    size_t size = sizeof(T) * static_cast<size_t>(wanted);
    if (MEM_REALLOC_PTR(items, size) == nullptr)
        FatalOutOfMemory(size);
    GC_NoteOwnGrowth(sizeof(T) * static_cast<size_t>(wanted - capacity));
    capacity = wanted;
}

// A growable array of plain items from the memory manager, kept between
// collections so that a steady state allocates nothing. The first capacity
// makes a block of 1 KiB or more, from the heap: a block of a pool the game
// has not used yet would fill that pool's first page (128 KiB to 2 MiB)
// in the tick that asks for it.
template <typename T>
struct GrowList {
    T* items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;

    void Push(T item, int32_t firstCapacity)
    {
        if (count == capacity)
            Reserve(capacity > 0 ? capacity * 2 : firstCapacity);
        items[count++] = item;
    }

    // Room for `wanted` items at least. Out of line: the pushes sit in the
    // marking's loops, which would otherwise keep registers for it.
    [[gnu::noinline]] void Reserve(int32_t wanted) { ReserveBlock(items, capacity, wanted); }
};

// ---------------------------------------------------------------------------
// The collection under way (GC.cpp, GCTick.cpp)

// A collection opened by a tick first clears the bitmaps (Clearing). After
// the sweep of a collection of generation 2 or 3, the promotion and
// compaction walk (Promoting) ends it.
enum class CollectionPhase { Idle, Clearing, Marking, Searching, Queuing, Sweeping, Promoting };

// The collection whose marking spans ticks (incrementalMarking).
struct MarkWindow {
    int32_t generation = 0;
    int32_t tick = 0;
    bool withRoots = false;
    int32_t maxAge = 0;
    int64_t work = 0;     // microseconds spent in its slices
    bool marked = false;  // the marking is done
    bool swept = false;   // every unreachable object is freed
    int32_t ticks = 0;    // ticks it has taken so far
    // Ticks it has taken since it ran late (GCTick.cpp).
    int32_t lateTicks = 0;
    // What a tick owed past its time cap: the next tick owes it too.
    int64_t carried = 0;
    // Units of work it has taken so far.
    int64_t units = 0;
    int32_t tableCount = 0;  // objects in the table when it opened
    // The table's count of objects ever entered when it opened, and its
    // generation's live set as known then (GCTick.cpp).
    uint64_t addedAtOpen = 0;
    int32_t liveAtOpen = 0;
    // The memory manager's big blocks in use when it opened, and what the
    // game has allocated since: objects made, and the big blocks' growth
    // (GCTick.cpp).
    int64_t heapAtOpen = 0;
    int64_t madeObjects = 0;
    int64_t madeBytes = 0;
    // The most of either one step made (GCTick.cpp).
    int64_t largestObjects = 0;
    int64_t largestBytes = 0;
    // Opened because the heap reached its goal or was quiet too long (or
    // open when either came), or to free what the collection before it kept
    // for its dispose methods (a follow-up, which opens no other for that
    // reason): either finishes within a few ticks, a follow-up and the
    // quiet stretch's within kGCPace.dueTicks() (GCTick.cpp).
    bool forGoal = false;
    bool quiet = false;
    bool followUp = false;
    // The big blocks in use, the objects made since it opened and the
    // object table's count when a tick found it to be finished whole after
    // a burst (rushHeap -1: none has): it is paid for in slices until the
    // game has grown past them (GCTick.cpp).
    int64_t rushHeap = -1;
    int64_t rushMade = 0;
    int64_t rushTable = 0;
    // Ticks that have finished it whole for GCTick_WholeFinishCap() each and left
    // the rest: after kGCPace.ticksBeforeWhole of them, the next finishes a
    // marking left whatever that takes (GCTick.cpp).
    int32_t wholeSlices = 0;
};

// The heap goal (GCTick.cpp): once the heap's big blocks or the object table
// reach it, the next collection opened is of every generation. It is set
// from what survived the last collection of every generation: the big blocks
// in use when it opened less those it freed (a snapshot, so that what the
// game allocated while it was open cannot raise it), and the objects its
// marking traced.
struct HeapGoal {
    int64_t heapBytes = 0;  // 0 before the first measure: the floor stands
    int32_t objects = 0;
    // The measure of the collection of every generation under way: the big
    // blocks in use when it opened, and those it freed so far (the main
    // thread's frees in its ticks, its dispose methods' among them, then
    // the collector thread's batch).
    bool measuring = false;      // open: its ticks' frees count
    bool pending = false;        // over: its batch's frees still to come
    bool keptByDispose = false;  // its dispose methods kept objects that its follow-up frees
    int64_t heapAtOpen = 0;
    int64_t freed = 0;
    // The main thread's count of big-block bytes freed when its frees were
    // last added (MemoryManager_ThreadBigBlockBytesFreed).
    uint64_t freedFrom = 0;
    // The array bytes that only objects whose dispose methods wait kept
    // through it: garbage once the methods have run, not survivors.
    int64_t keptByQueue = 0;
    // The turnover (GCTick.cpp): the objects ever entered in the table and
    // the table's count when the last collection of every generation opened.
    uint64_t addedAtWhole = 0;
    int32_t tableAtWhole = 0;
    // Ticks since then: a heap quiet too long is collected whole.
    int32_t ticksSinceWhole = 0;
};

// ---------------------------------------------------------------------------
// Roots (GCRoots.cpp)

// The walk of the collected generation's remembered set at the start of a
// collection, resumable: the list is compacted as it is read (stale and
// repeated indexes dropped, the rest moved down to `kept`), and indexes added
// between ticks are appended behind `next`, so every member is seen.
struct RootWalk {
    int32_t next = 0;
    int32_t kept = 0;
    bool done = true;
};

struct GCRootsState {
    // The objects whose members are being written; room for 128 at first,
    // doubling when full.
    GrowList<NBObjectBase*> stack;
    GCRootVisitor visitors[GC_ROOT_VISITOR_MAX] = {};
    int visitorCount = 0;
    GCShutdownHook shutdownHooks[GC_ROOT_VISITOR_MAX] = {};
    int shutdownHookCount = 0;
    // Roots of a full mark.
    GCGeneration fullMark;
    // The arrays left to walk of the locals on a run's value stack; kept
    // between collections.
    GrowList<ScriptArray*> localArrays;
    RootWalk walk;
    // One bit per object-table slot: the slot's index is kept in the list
    // being walked.
    GCBitmap listedBitmap;
    // The remembered arrays (GC_ArrayElementStored): roots of every
    // collection short of a whole one, walked after the remembered set.
    // Changed only under the reference-count lock, for the collector thread
    // takes out the records it frees.
    GrowList<ScriptArray*> arrays;
};

// ---------------------------------------------------------------------------
// Marking (GCMark.cpp)

// Arrays longer than a chunk are walked a chunk at a time, and may be left
// half walked at the end of a slice: such a record is held by a reference of
// the collector's own until the walk ends (or the marking is dropped), so it
// outlives the tick even if the game drops it. Its elements stay where they
// are between ticks (rows grow, never move their elements' indexes), and an
// object stored into it meanwhile comes through the write barrier.
struct ArrayScan {
    ScriptArray* record;
    int32_t row;
    int32_t column;
    bool keepDisposed;
    // A remembered array's walk (GCMark_RootArray), and whether it met an
    // element that keeps it remembered: an object below the oldest
    // generation a promotion reaches, or an array.
    bool remembered;
    bool young;
};

// The oldest generation an object reaches by promotion (GCPromote_Object):
// what it holds can be younger than its holder only below it.
constexpr int32_t kOldestPromoted = GC_GENERATION_COUNT - 2;

struct GCMarkState {
    // One bit per object-table slot, covering the table at the start of each
    // mark (bitCount slots).
    GCBitmap bitmap;
    int32_t bitCount = 0;
    // Objects of a generation above the limit are entered only as forced
    // roots.
    int32_t limit = GC_GENERATION_COUNT;
    int32_t markedCount = 0;
    // Of those, the objects made while this marking was open
    // (kMadeWhileMarking): not counted in the traced live set.
    int32_t markedNew = 0;
    // The bytes of the array rows marked first from objects whose dispose
    // methods wait: what only the dispose queue keeps (GCTick.cpp leaves it
    // out of the heap goal).
    int64_t keptArrayBytes = 0;
    // The objects marked first from the dispose methods' own (those waiting,
    // the one running) that neither wait nor have been disposed: garbage
    // that only a later collection can find, perhaps with methods of its
    // own (the older part of a dropped chain whose newer part waits).
    int32_t keptWaiting = 0;
    // The values of the arrays the game stored while this marking was open,
    // each of which the marking walks: work no rate foresaw (a young
    // collection's rate, measured against the whole heap, owed a few
    // thousand units for a step that stored 16 MB of payloads into it), so
    // the next tick owes it as it stands (GCTick.cpp).
    int64_t storedUnits = 0;
    // Marking from the roots makes an object that was disposed eligible for
    // its dispose method again. Marking from a remembered set does not (an
    // old object may have dropped its member long ago), nor marking from
    // objects whose dispose method is about to run, nor what the write
    // barrier queues while a dispose method runs (a method reaches garbage:
    // its own object and what that holds, whose methods may have run
    // already). Set while such marking is under way; its work goes on the
    // kept stack.
    bool keepDisposed = false;
    // Work of the mark. Objects waiting to be marked are kept by object-table
    // index: the stack outlives a tick, and an object freed in between leaves
    // an empty entry (or a new object, which marking it only keeps one more
    // collection) rather than a dangling pointer. Array records, and objects
    // without an entry, go on the short stack (records tagged with the low
    // bit, work that keeps the disposed flag with the next; both are at least
    // 8-aligned), which a slice always empties before it ends, so no record
    // is held across a tick but for the long arrays' walks (which hold their
    // records). Marking from the roots goes first: an object both reach loses
    // its disposed flag as far as that order can tell. Depth of the object
    // graph costs heap, not native stack.
    GCWorkList<int32_t> stack;
    GCWorkList<int32_t> keptStack;
    GrowList<uintptr_t> shortStack;
    GCWorkList<ArrayScan> arrayScans;
};

constexpr int32_t kShortStackFirst = 256;
constexpr uintptr_t kArrayTag = 1;
constexpr uintptr_t kKeepDisposedTag = 2;

// ---------------------------------------------------------------------------
// Sweeping and freeing (GCSweep.cpp)

// The search of the sweep, resumable: the next bitmap word of the range, the
// next position of the unreachable list to ask for a dispose method, and the
// entries seen so far.
struct SweepSearch {
    int32_t generation = 0;
    int32_t lowest = 0;
    int32_t highest = -1;
    int32_t nextWord = 0;
    int32_t seen = 0;
    int32_t entryCount = 0;
    int32_t nextDisposeCheck = 0;
};

struct GCSweepState {
    SweepSearch search;
    // Table indexes found unreachable by the current sweep, and the positions
    // among them whose dispose method runs.
    GCWorkList<int32_t> unreachable;
    GCWorkList<int32_t> disposing;
    // How many of `disposing` are queued for marking so far: every object
    // whose method is to run is marked first, with everything it reaches, so
    // that the sweep frees nothing a method can touch. Between ticks the
    // game cannot reach an unmarked object, so this marking needs no
    // barrier.
    int32_t kept = 0;
    // The marking's count when that marking began: what it marked since is
    // what the methods keep.
    int64_t markedBeforeKept = 0;
    // GCMarkState::keptWaiting when the marking ended.
    int32_t keptWaiting = 0;
    // The position of the unreachable list the freeing goes on from.
    int32_t next = 0;
};

// A line of dispose methods waiting, first in first out: items [head,
// objects.count) wait. A tick runs at least `perTick` of them, within
// kGCPace.tickTimeCap, set as each batch comes into the line.
struct DisposeLine {
    GCWorkList<NBObjectBase*> objects;
    int32_t head = 0;
    int32_t perTick = 0;

    int32_t Waiting() const { return objects.count - head; }
};

// The dispose methods waiting to run (GCSweep.cpp): objects a collection
// found unreachable and marked with everything they reach. Each carries
// OBJECT_FLAG_DISPOSE_QUEUED until its method runs, and until then it is a
// root of every collection (marked keeping disposed flags), so that the
// methods run in slices across ticks and collections while nothing they can
// reach is freed. An object the game freed meanwhile has left the table, and
// one made anew in its memory has lost the flag.
//
// Two lines: the batches queued before the older line was last taken up,
// and those queued since. A tick gives each line half of its methods' time
// while both wait, and the newer line becomes the older once that one is
// empty: the objects a backlog's methods make and drop, some with methods
// of their own, run beside the backlog instead of waiting behind all of it
// (oldest first, a backlog of 18,000 methods that each made 550 objects
// held a million of them queued, 1 GB), and no batch waits longer than the
// older line takes at half the time, then its own place in it.
struct DisposeQueue {
    DisposeLine older;
    DisposeLine newer;
    // Objects ever queued, and how many of them were queued when the older
    // line was taken up: the older line waits with the last of those, the
    // newer with the last of all.
    uint64_t queued = 0;
    uint64_t olderEnd = 0;
    // When every object queued before `followUpAt` has been taken, every
    // method of the last collection that asks for a follow-up has run, and
    // the next collection is its follow-up, of at least
    // `followUpGeneration` (-1: none asked).
    uint64_t followUpAt = 0;
    int32_t followUpGeneration = -1;

    int32_t Waiting() const { return older.Waiting() + newer.Waiting(); }
    // How many objects were queued before the first that still waits.
    uint64_t FirstWaiting() const
    {
        if (older.Waiting() > 0)
            return olderEnd - static_cast<uint64_t>(older.Waiting());
        return queued - static_cast<uint64_t>(newer.Waiting());
    }
};

// Memory given back to the system a slice a tick (GCTick.cpp): the free
// objects and member slots taken off their lists as it began (what the game
// frees meanwhile is the game's to reuse), then the member slots' pool's
// empty pages, then each part of the memory manager's
// (MemoryManager_GiveBackPart).
struct GiveBack {
    bool underWay = false;
    NBObjectBase* objects = nullptr;
    MemberSlotList slots;
    // The memory manager's part given back next; -1: the member slots' pool.
    int32_t part = -1;
};

// ---------------------------------------------------------------------------
// Promotion and compaction (GCPromote.cpp)

// The promotion and compaction walk, resumable: the entries below `next` are
// done (promoted and moved down to the lowest free entries, below `free`);
// objects at `next` or above keep their old generation and sets until the
// walk or the write barrier promotes them. Once every object is moved, the
// search for the first free entry below `free` goes on from `firstFree`
// (-1 before it starts), and `searchStart` is the table's search start when
// it started.
struct PromotionWalk {
    int32_t generation = 0;
    int32_t next = 0;
    int32_t free = 0;
    int32_t firstFree = -1;
    int32_t searchStart = 0;
};

// In m_rememberedIn: promoted by the write barrier ahead of the walk.
constexpr uint32_t kPromotedAhead = 1u << GC_GENERATION_COUNT;
// In m_rememberedIn: made while a marking was open (GC_NoteNewObject). The
// marking under way's own when the object's creation epoch is one below the
// current epoch; the bit stays, and a later epoch makes it mean nothing.
constexpr uint32_t kMadeWhileMarking = 2u << GC_GENERATION_COUNT;

// ---------------------------------------------------------------------------
// The collector thread (GCThread.cpp, whose header comment is the thread's
// contract: what runs on it and which lock each of its steps takes)

// The process's main thread: the one that ran the static initialisers.
extern const pthread_t GCMainThread;

// Debug builds: the work that the collector's contract keeps to the main
// thread (the tick, the batch request, the reclaim of the thread's chains)
// is called there.
inline void GC_AssertMainThread()
{
    assert(pthread_equal(pthread_self(), GCMainThread) != 0 && "collector work kept to the main thread");
}

struct CollectorThread {
    std::mutex lock;
    std::condition_variable wake;  // a batch was requested, or stop
    std::condition_variable done;  // a batch was finished
    pthread_t thread{};
    bool running = false;  // main thread only
    // Under `lock`.
    bool stop = false;
    uint64_t requested = 0;
    uint64_t finished = 0;
    // The batch: filled by the main thread while no batch is in flight, read
    // by the thread while one is.
    GCWorkList<NBObjectBase*> pending;
    // Built by the thread during a batch, taken by the main thread after it.
    NBObjectBase* freedHead = nullptr;
    NBObjectBase* freedTail = nullptr;
    MemberSlotList freedSlots;
    // The big-block bytes the last batch freed: written by the thread
    // before it raises the finished count, read by the main thread after.
    uint64_t batchBigBlockBytesFreed = 0;
    // The big-block bytes the thread has freed in all, raised as it frees:
    // the main thread reads it each tick, so that what the thread gave back
    // does not hide what the game allocated meanwhile.
    std::atomic<uint64_t> bigBlockBytesFreed{0};
    // Pacing, thread only.
    int64_t previousStart = -1;
    double pause = -1.0;
};

// ---------------------------------------------------------------------------
// The record

struct GCState {
    // First: GC.h reads it inline.
    GCHotFacts hot;

    // Settings: the requested multi-threaded clearing (GCThread.cpp), the
    // tick's time budget and work allowance, and the pace kept with the
    // game's allocation (GCTick.cpp).
    bool multithreaded = true;
    GCTickPace pace;
    bool paced = true;

    // The allocation debt (GCTick.cpp): the object table's count of objects
    // ever entered at the last tick, and the units of work each generation's
    // last collection took for each object the table held when it opened and
    // for each byte of big blocks in use then.
    uint64_t addedAtTick = 0;
    // The heap's big blocks in use at the end of the last tick (-1: not yet
    // read, so that a game's first tick owes nothing for its loading).
    int64_t heapAtTick = -1;
    uint64_t threadFreedAtTick = 0;
    // What the object table and the collector's own lists and bitmaps grew
    // by since then (GC.cpp): left out of the game's growth.
    int64_t ownGrowth = 0;
    // The last tick found the collector thread's batch in flight and left
    // the next collection unopened.
    bool openDeferred = false;
    double unitsPerObject[GC_GENERATION_COUNT] = {};
    double unitsPerByte[GC_GENERATION_COUNT] = {};
    // The big blocks the dispose methods of the current tick grew, which
    // count as the game's allocation (GCSweep.cpp, GCTick.cpp), and what the
    // current tick owes for each object made and each byte grown.
    int64_t disposeGrowth = 0;
    double debtPerObject = 0.0;
    double debtPerByte = 0.0;
    // The most big blocks in use and objects in the table at a tick's end
    // since memory was last given back to the system, the ticks in a row
    // the heap has stayed far below that, and those the big blocks have
    // stayed below it by the goal's floor (GCTick.cpp).
    int64_t heapPeak = 0;
    int32_t tablePeak = 0;
    int32_t shrunkTicks = 0;
    int32_t belowPeakTicks = 0;
    GiveBack giveBack;
    // Units of work of the ticks' collections before the one in the window.
    int64_t unitsBefore = 0;
    // Each generation's live set as its last marking traced it from the
    // roots and the remembered set (GC.cpp): not what a dispose method keeps
    // (GC_EndMarking); -1 before its first.
    int32_t tracedLive[GC_GENERATION_COUNT] = {-1, -1, -1, -1};
    HeapGoal goal;
    // Every dispose method a collection found has run, and their objects
    // survived it: the next one to open is its follow-up, of at least its
    // generation (-1: none is asked; GCTick.cpp, GCSweep.cpp).
    int32_t followUpGeneration = -1;

    // The generation records and the generation GC_Tick collects next,
    // chosen from their statistics (GCGeneration.cpp); the tick counter
    // (GCTick.cpp).
    GCGeneration generations[GC_GENERATION_COUNT] = {{.number = 0}, {.number = 1}, {.number = 2}, {.number = 3}};
    int32_t nextGeneration = 0;
    int32_t tickCounter = 0;

    // The collection under way (GC.cpp).
    CollectionPhase phase = CollectionPhase::Idle;
    MarkWindow window;
    // A collection or full mark is running: none other starts (a dispose
    // method cannot start one). Set only for a scope, by a
    // ScopedRestore<bool>: a fatal error that unwinds out of a dispose
    // method leaves it as before, so the failed game's end still runs its
    // full mark.
    bool collecting = false;
    // The active multi-threaded flag of the current collection.
    bool threadedActive = false;

    GCRootsState roots;
    GCMarkState mark;
    GCSweepState sweep;
    DisposeQueue disposeQueue;
    PromotionWalk promotion;

    // Units of work the current GC_Tick may still do, and those it must
    // still do before its deadline counts (GCTick.cpp).
    int64_t workLeft = 0;
    int64_t workOwed = 0;
    // The main thread's CPU time at which the tick began to pay what it owes
    // (0: unread, for a debt too small to need a cap) and at which it stops
    // (GCTickPace::timeCap later; for a collection finished whole,
    // GCTick_WholeFinishCap()), the wall clock's time before which it cannot have
    // (that CPU time runs no faster), and the units paid since that clock
    // was last read.
    int64_t owedFrom = 0;
    int64_t owedUntil = 0;
    int64_t owedWallUntil = 0;
    int32_t owedUnread = 0;
    // The tick finishes its collection whole: its dispose methods have only
    // what it left of GCTick_WholeFinishCap(), or a quarter of their own cap
    // (GCSweep.cpp).
    bool finishingWhole = false;

    // Made on first use and never destroyed: a test or a game may end the
    // process with the thread still parked (GCThread.cpp).
    CollectorThread* thread = nullptr;
};

// GC.h reads the hot facts through a pointer to the record: exact only for a
// standard-layout record that starts with them.
static_assert(std::is_standard_layout_v<GCState> && offsetof(GCState, hot) == 0);

// ---------------------------------------------------------------------------
// The collection's stages (GC.cpp)

// Brings the collector to rest before other work on the table: a marking,
// search or queuing of dispose methods under way is dropped (nothing was
// freed; the next epoch unmarks everything again, and an object queued or
// whose method ran keeps its flag, so the method does not run twice); a
// sweep under way is finished. The methods waiting stay queued.
void GC_SettleCollection();
// Opens the collection that GC.window names (its generation, tick and roots):
// a new epoch, the collector thread's batch taken back, the roots queued.
// From here until the sweep, new objects are made unmarked and the write
// barrier queues what is stored.
void GC_StartCollection();
// Ends the marking: the roots are marked again (what the game changed since
// the window opened that the barrier did not see), and the search of the
// sweep range begins (true). Objects made from here on count as marked. When
// the deadline passes first, the marking stays open (false): the next call
// goes on and queues the roots again, for the game has run meanwhile.
bool GC_EndMarking(int64_t deadline);
// What the marking under way has traced from the roots and the remembered
// set: the objects marked that were made before it opened. The barrier
// marks whatever the game stores while the marking is open, garbage among
// it (a chain of temporaries each holding the one before), and such objects
// are as many as the game makes meanwhile, which the goal taken from this
// measure lets grow: counted, they raised each collection's goal above the
// last (docs/collector.md). What the marking reached before the game
// dropped it stays counted: at most what the heap held when it opened.
// Taking away every object made since the collection opened, the unmarked
// among them, put a steady game's live set a seventh low.
int64_t GC_TracedSoFar();
// Goes on with the search for unreachable objects and then for their dispose
// methods; once both are done, opens their queuing. Between ticks nothing
// can reach the objects listed.
void GC_SearchUnreachable(int64_t deadline);
// Goes on with the queuing of the objects whose dispose method was found;
// once all are queued, opens the sweep.
void GC_QueueDisposing(int64_t deadline);
// After the last object is freed: the collector thread's batch, the
// statistics, and for generations 2 and 3 the start of the promotion and
// compaction walk, which the collection waits for before it is over.
void GC_EndCollection();

// ---------------------------------------------------------------------------
// Tick pacing (GCTick.cpp)

// Ends a give-back under way at once (a game's end or reset): the free
// objects and member slots it still holds are deleted and returned.
void GCTick_EndGiveBack();

// The collector's clock in microseconds: the thread paces itself in real
// time whatever clock the runtime reads, and so do the ticks' deadlines.
inline int64_t GCTick_Now()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// The main thread's CPU time in microseconds: what the dispose methods of a
// tick may take is counted in it, so that a loaded machine, which stretches
// their wall time, does not leave the game behind methods it keeps up with
// on a quiet one. A system call: read after each method, not more often.
inline int64_t GCTick_ThreadCpu()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// True while a tick with this deadline (-1: none) may go on working: it has
// none, it still owes work for the game's allocation, or its time is left.
inline bool GCTick_MayGoOn(int64_t deadline)
{
    return deadline < 0 || GC.workOwed > 0 || GCTick_Now() < deadline;
}

// The main thread's CPU a tick that finishes a collection whole gives it
// and its dispose methods: those of the debt and the methods, less a slice
// of the give-back's time, so that the collector's own work, with what its
// last batch passes the clock by, stays within the 100 ms a step may take
// (some 79 ms at the default cap).
inline int64_t GCTick_WholeFinishCap()
{
    return 2 * GC.pace.timeCap - kGCPace.giveBackSlice();
}

// A clock for a stage that may stop at a deadline (-1: none) and go on in a
// later tick. Each call charges the units of work done since the last one
// (about one object, value or table entry visited each) to the collection;
// the deadline counts only once the tick has paid what it owes for the
// game's allocation (GC.workOwed; what is left at kGCPace.tickTimeCap of the
// main thread's CPU is the next tick's), and then the clock is read once `first`
// units were charged, then each time `every` more were; the stage stops too
// once the tick's work allowance is spent.
struct SliceClock {
    int64_t deadline;
    int32_t every;
    int32_t count;

    // A stage's clock: read after a batch, then every quarter batch, so
    // that it passes its deadline by a quarter of a batch at most.
    explicit SliceClock(int64_t deadline) : SliceClock(deadline, kGCPace.unitsPerBatch / 4, kGCPace.unitsPerBatch) {}
    SliceClock(int64_t deadline, int32_t every, int32_t first) : deadline(deadline), every(every), count(every - first)
    {
    }

    bool Expired(int32_t units = 1)
    {
        GC.window.units += units;
        if (deadline < 0)
            return false;
        GC.workLeft -= units;
        if (GC.workLeft < 0)
            return true;
        GC.workOwed -= units;
        if (GC.workOwed > 0)
            return OwedPastCap(units);
        count += units;
        if (count < every)
            return false;
        count = 0;
        return GCTick_Now() >= deadline;
    }

    // The units paid between two reads of the wall clock (a quarter of
    // them added a tenth to the ticks of a game whose units cost a
    // nanosecond). The CPU clock, a system call, is read only once the wall
    // clock says the cap may be reached: read every 16 batches instead, a
    // slice of a marking whose units each missed the caches passed its cap
    // by up to 48 ms.
    static constexpr int32_t kOwedUnread = kGCPace.unitsPerBatch;

    // Paying what the tick owes: past the tick's time cap what is left is
    // carried to the next tick.
    static bool OwedPastCap(int32_t units)
    {
        GC.owedUnread += units;
        if (GC.owedUnread < kOwedUnread)
            return false;
        GC.owedUnread = 0;
        const int64_t now = GCTick_Now();
        if (now < GC.owedWallUntil)
            return false;
        const int64_t cpu = GCTick_ThreadCpu();
        if (cpu < GC.owedUntil) {
            GC.owedWallUntil = now + (GC.owedUntil - cpu);
            return false;
        }
        GC.window.carried += GC.workOwed;
        GC.workOwed = 0;
        return true;
    }
};

// ---------------------------------------------------------------------------
// Roots (GCRoots.cpp)

// The roots the collector reaches itself: the global object and scope
// chain, the interpreter's frames (their locals, on the stack or in objects)
// and arguments, a pending exception and the root stack.
void GCRoots_GatherWired(GCGeneration& record);
// What the registered root visitors hand over.
void GCRoots_GatherVisitors(GCGeneration& record);
// The roots of the collection in the window other than its remembered set
// are queued (the root list forces its objects in whatever their
// generation).
void GCRoots_Queue(GCGeneration& record, bool withRoots);
// Starts the walk of the remembered set, with no index kept yet (the listed
// bitmap was cleared with the mark's).
void GCRoots_StartWalk(GCGeneration& record);
// Goes on with the walk of the collected generation's remembered set: each
// member is queued as a root (whatever its generation) and its index kept
// once. True when the list is done, or false when the clock passes the
// deadline.
bool GCRoots_WalkRememberedSet(int64_t deadline);

// A marking of every generation from all the roots is done: the remembered
// arrays it did not reach are garbage, or held only by garbage, and leave
// the list before the sweep frees what they hold (an array that holds
// itself is never freed, and its elements must not be read again).
void GCRoots_ForgetUnmarkedArrays();
// Empties the list (a game's end, whose objects are all freed).
void GCRoots_ForgetArrays();

// ---------------------------------------------------------------------------
// Marking (GCMark.cpp)

// Units of work charged for a bitmap chunk cleared, and for one added.
constexpr int32_t kClearChunkUnits = 32;
constexpr int32_t kAddChunkUnits = 64;

// Queues an object for marking, whatever its generation.
void GCMark_PushAdmitted(NBObjectBase* object);
// Queues an object for marking unless it is marked or of a generation above
// the limit.
void GCMark_PushObject(NBObjectBase* object);

// Marks until the stacks are empty (true) or until the clock expires
// (false); the short stack is always emptied, its arrays' walks parked when
// the clock expires in the middle of it.
bool GCMark_Drain(SliceClock& clock);
bool GCMark_Drain(int64_t deadline = -1);
// An array value stored while a marking spans ticks is walked now (its
// elements queued), as a stored object is queued: the game may have moved it
// from a holder the marking has yet to reach into one it has passed.
void GCMark_StoredArray(ScriptArray* record);
// A remembered array is walked as a root, keeping disposed flags, unless
// walked already this epoch; a walk that finds nothing young in it takes it
// out of the list. Under the reference-count lock.
void GCMark_RootArray(ScriptArray* record);
// A root is entered whatever its generation; with keepDisposed, it and what
// it reaches keep their disposed flags.
void GCMark_Root(NBObjectBase* object, bool keepDisposed);
// An object whose dispose method is about to run while a marking is open is
// marked now, keeping its disposed flag, and what it refers to is queued
// likewise: that marking may see it stored only for the call's length (a
// method that sets `global.cur = self` and then 0, through the write
// barrier), and marked already, it is not entered again. The next
// collection, opened after the method returned, finds it afresh.
void GCMark_Disposing(NBObjectBase* object);
// Readies both bitmaps for a mark: the bits the last one set cleared, and
// room for every slot of the table. True when done, false when the clock
// expired first (the next call goes on from there).
bool GCMark_PrepareBitmaps(SliceClock& clock);
// Opens a mark of the generations up to `limit` (all of them for
// GC_GENERATION_COUNT): the bitmaps readied, the work lists emptied.
void GCMark_Start(int32_t limit);
// Drops a marking under way: the work lists emptied, the arrays' walks let
// go, the limit back to every generation.
void GCMark_Drop();

// ---------------------------------------------------------------------------
// Sweeping and freeing (GCSweep.cpp)

// Starts the search of the sweep range for unmarked objects of generation g
// or lower.
void GCSweep_Start(int32_t generation, int32_t lowest, int32_t highest);
// Walks the sweep range from where the last call stopped and lists the
// indexes of unmarked objects of the generation or lower; true when the range
// is done. Instances belong to the instance layer and are never freed here.
bool GCSweep_FindUnreachable(int64_t deadline);
// Lists the objects of the unreachable list that have a dispose method, from
// where the last call stopped; true when the list is done.
bool GCSweep_FindDisposeMethods(int64_t deadline);
// Goes on with the marking from the objects whose dispose method was found,
// in order, and once all are marked queues them (DisposeQueue); true when
// done, false when the deadline passed first.
bool GCSweep_QueueDisposing(int64_t deadline);
// Runs the dispose methods waiting, from both lines: at least one, then
// each line's perTick, then more while the tick still owes work or until the
// deadline passes (all of them with -1), none once they have taken
// kGCPace.tickTimeCap of the main thread's CPU. Each object's method is
// looked up at its turn
// and called at once, the object marked disposed before the call (one whose
// member is no longer callable is marked too, and freed by the next
// collection that finds it unreachable, as one without a method); what the
// methods allocate is the game's, and the next tick owes for it.
// Once every method of a collection that asks for a follow-up has run, the
// next collection is its follow-up. A method cannot start a collection.
void GC_RunDisposeMethods(int64_t deadline);
// Queues the objects waiting for their dispose methods for marking, as roots
// that keep disposed flags: the collection under way must not free what
// their methods can reach.
void GC_MarkDisposeQueue();
// Forgets the queue (a game's end or restart): its objects lose the queued
// flag, so the next search finds them again, undisposed.
void GC_DropDisposeQueue();
// Frees what is still unreachable once the dispose methods found are queued, from
// position `GC.sweep.next` of the list on, until the list is done (true) or,
// with a deadline, the clock passes it (false): on the collector thread when
// it is active (function references are deleted here), else at once. Between
// ticks nothing can reach the objects left in the list, and a slot freed and
// taken by a new object meanwhile holds a marked one.
bool GCSweep_FreeUnreachable(int64_t deadline = -1);
// Sets the dispose method of a plain object without slot array that has not
// been disposed into `result` when it is callable; else `result` is unset.
void GC_FindDisposeMethod(ScriptValue* result, NBObjectBase* object);

// ---------------------------------------------------------------------------
// Promotion and compaction (GCPromote.cpp)

// The promotion of one object: its generation and its remembered-set bits.
inline void GCPromote_Object(NBObjectBase* object, int32_t generation)
{
    if (object->m_generation < generation - 1)
        ++object->m_generation;
    const uint32_t young = object->m_rememberedIn & ((1u << (generation - 1)) - 1u);
    object->m_rememberedIn = (object->m_rememberedIn & ~young) | (young << 1);
}

// Promotes the object now when the walk under way has yet to reach it.
inline void GCPromote_Ahead(NBObjectBase* object)
{
    if (GC.phase != CollectionPhase::Promoting || object->m_tableIndex < GC.promotion.next ||
        (object->m_rememberedIn & kPromotedAhead) != 0)
        return;
    GCPromote_Object(object, GC.promotion.generation);
    object->m_rememberedIn |= kPromotedAhead;
}

// Opens the walk: the slot ranges and the sets' lists start empty and are
// filled again as the walk (and the allocation of new objects, and the
// write barrier) goes.
void GCPromote_Start(int32_t generation);
// Goes on with the walk until the table is done (true) or, with a deadline,
// the clock passes it (false). An object moved costs four units of work.
bool GCPromote_Walk(int64_t deadline);

// ---------------------------------------------------------------------------
// Generation records (GCGeneration.cpp)

// The statistics of a collection of generation g at tick t just ended.
void GCGeneration_UpdateStatistics(GCGeneration& record, int32_t generation, int32_t tick, int32_t maxAge,
                                   int64_t duration);
// Chooses the generation GC_Tick collects next from the statistics of the
// collection of generation g just ended.
void GCGeneration_ChooseNext(int32_t generation);
// ---------------------------------------------------------------------------
// The collector thread (GCThread.cpp)

// The thread's record, made on first use.
CollectorThread& GCThread_Record();
// True while the thread works on a batch.
bool GCThread_BatchInFlight();
// Hands the batch filled by the sweep to the thread.
void GCThread_RequestBatch();
// Room in the batch for `capacity` objects, while no batch is in flight.
void GCThread_ReservePending(int32_t capacity);
// Waits for the thread's batch in flight, then splices the objects and member
// slots it freed onto FreeObjectList and FreeMemberSlots.
void GC_ReclaimFreed();
