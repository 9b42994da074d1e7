// The collector: generation records, write barrier, root stack, marking with
// an explicit stack in budgeted slices, the sweep with dispose methods,
// promotion and compaction, the choice of the next generation, and the
// collector thread.
#include "vm/GC.h"

#include <pthread.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "console/Console.h"
#include "vm/GCBitmap.h"
#include "vm/InstanceRecord.h"
#include "vm/VMInterpreter.h"
#include "vm/MemoryManager.h"
#include "vm/ObjectBase.h"
#include "vm/JSRuntime.h"
#include "vm/ScriptArray.h"
#include "vm/Variables.h"

bool GCEnabled = false;
bool GCMultithreaded = true;
bool GCDisposeEnabled = true;
uint32_t GCEpoch = 0;
GCGeneration GCGenerations[GC_GENERATION_COUNT] = {{.number = 0}, {.number = 1}, {.number = 2}, {.number = 3}};
int32_t GCNextGeneration = 0;
int32_t GCTickCounter = 0;
int64_t GCTickBudget = 500;
int64_t GCTickWork = 0;
bool GCIncrementalMarking = false;

namespace {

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

    // Room for `wanted` items at least.
    void Reserve(int32_t wanted) { ReserveBlock(items, capacity, wanted); }
};

// Room for 128 at first, doubling when full.
GrowList<NBObjectBase*> g_rootStack;

GCRootVisitor g_rootVisitors[GC_ROOT_VISITOR_MAX];
GCShutdownHook g_shutdownHooks[GC_ROOT_VISITOR_MAX];
int g_shutdownHookCount = 0;
int g_rootVisitorCount = 0;

// ---------------------------------------------------------------------------
// Marking state (main thread)

// One bit per object-table slot, covering the table at the start of each
// mark (g_bitCount slots).
GCBitmap GCMarkBitmap;
int32_t g_bitCount = 0;

// Objects of a generation above the limit are entered only as forced roots.
int32_t g_markLimit = GC_GENERATION_COUNT;
int32_t g_markedCount = 0;
// Marking from the roots makes an object that was disposed eligible for its
// dispose method again. Marking from a remembered set does not (an old object
// may have dropped its member long ago), nor marking from objects whose
// dispose method is about to run. Set while such marking is under way; its
// work goes on the kept stacks.
bool g_keepDisposed = false;
bool g_collecting = false;
// The active multi-threaded flag of the current collection.
bool g_threadedActive = false;

// Work of the mark. Objects waiting to be marked are kept by object-table
// index: the stack outlives a tick, and an object freed in between leaves an
// empty entry (or a new object, which marking it only keeps one more
// collection) rather than a dangling pointer. Array records, and objects
// without an entry, go on the short stack (records tagged with the low bit,
// work that keeps the disposed flag with the next; both are at least
// 8-aligned), which a slice always empties before it ends, so no record is
// held across a tick but for the long arrays' walks below (which hold their
// records). Marking from the roots goes first: an object both
// reach loses its disposed flag as far as that order can tell. Depth of the
// object graph costs heap, not native stack.
GCWorkList<int32_t> g_markStack;
GCWorkList<int32_t> g_keptStack;
GrowList<uintptr_t> g_shortStack;
constexpr int32_t kShortStackFirst = 256;
constexpr uintptr_t kArrayTag = 1;
constexpr uintptr_t kKeepDisposedTag = 2;
// A stage first reads the clock after a batch of this many units of work
// (see SliceClock), some ten to a hundred microseconds' worth (a unit that
// reads memory far from the last costs a cache miss): a tick moves each stage
// it works on by at least that much.
constexpr int32_t kUnitsPerBatch = 1024;
// Then it reads the clock after every so many more, so that it passes its
// deadline by a quarter of a batch at most.
constexpr int32_t kUnitsPerClockCheck = 256;

// The collection whose marking spans ticks (GCIncrementalMarking).
struct MarkWindow {
    int32_t generation = 0;
    int32_t tick = 0;
    bool withRoots = false;
    int32_t maxAge = 0;
    int64_t work = 0;     // microseconds spent in its slices
    bool marked = false;  // the marking is done
    bool swept = false;   // every unreachable object is freed
    int32_t ticks = 0;    // ticks it has taken so far
};
// A collection still open after this many ticks is falling behind the
// game's allocations: its ticks get eight fifths of the budget, which leaves
// a fifth of twice the budget for the last batch of a stage and for the
// steps that run whole.
constexpr int32_t kTicksBeforeCatchUp = 16;
MarkWindow g_window;

// After the sweep of a collection of generation 2 or 3, the promotion and
// compaction walk (Promoting) ends it.
// A collection opened by a tick first clears the bitmaps (Clearing).
enum class CollectionPhase { Idle, Clearing, Marking, Searching, Disposing, Sweeping, Promoting };
CollectionPhase g_phase = CollectionPhase::Idle;

// The walk of the collected generation's remembered set at the start of a
// collection, resumable: the list is compacted as it is read (stale and
// repeated indexes dropped, the rest moved down to `kept`), and indexes added
// between ticks are appended behind `next`, so every member is seen.
struct RootWalk {
    int32_t next = 0;
    int32_t kept = 0;
    bool done = true;
};
RootWalk g_rootWalk;
// One bit per object-table slot: the slot's index is kept in the list being
// walked.
GCBitmap g_listedBitmap;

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
PromotionWalk g_promotion;
// In m_rememberedIn: promoted by the write barrier ahead of the walk.
constexpr uint32_t kPromotedAhead = 1u << GC_GENERATION_COUNT;

// Table indexes found unreachable by the current sweep, and the positions
// among them whose dispose method runs.
GCWorkList<int32_t> g_unreachable;
GCWorkList<int32_t> g_disposing;

// Roots of a full mark.
GCGeneration g_fullMarkRoots;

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
};
GCWorkList<ArrayScan> g_arrayScans;
// Elements queued between two charges of the clock: each may read its object
// from far away in memory (a cache miss, some 100 ns), so a chunk of 256
// keeps the stretch between readings of the clock within some 25 us.
constexpr int32_t kArrayChunk = 256;

// Lets go of the collector's reference to a record.
void ReleaseArrayHold(ScriptArray* record)
{
    ScriptValue value;
    value.kind = KIND_ARRAY;
    value.arr = record;
    ReleaseValue(&value);
}

// Drops the walks under way (a marking dropped or started afresh).
void DropArrayScans()
{
    while (g_arrayScans.count > 0)
        ReleaseArrayHold(g_arrayScans.Pop().record);
}

// Queues an object for marking, whatever its generation.
void PushAdmitted(NBObjectBase* object)
{
    if (object->m_tableIndex >= 0)
        (g_keepDisposed ? g_keptStack : g_markStack).Push(object->m_tableIndex);
    else
        g_shortStack.Push(reinterpret_cast<uintptr_t>(object) | (g_keepDisposed ? kKeepDisposedTag : 0),
                          kShortStackFirst);
}

void PushObject(NBObjectBase* object)
{
    if (object == nullptr || object->m_markEpoch == GCEpoch || object->m_generation > g_markLimit)
        return;
    PushAdmitted(object);
}

void PushValue(const ScriptValue& value)
{
    switch (value.Kind()) {
    case KIND_OBJECT:
    case KIND_ACCESSOR:
        PushObject(value.obj);
        break;
    case KIND_ARRAY:
        if (value.arr != nullptr && value.arr->gcMarkEpoch != GCEpoch)
            g_shortStack.Push(reinterpret_cast<uintptr_t>(value.arr) | kArrayTag |
                                  (g_keepDisposed ? kKeepDisposedTag : 0),
                              kShortStackFirst);
        break;
    default:
        break;
    }
}

// Queues up to about `limit` elements of the walk from where it stands; gives
// the units of work it took (one for each row and each element).
int32_t ScanArrayPart(ArrayScan& scan, int32_t limit)
{
    const ScriptArray* record = scan.record;
    int32_t units = 0;
    while (scan.row < record->rowCount && units < limit) {
        const ScriptArrayRow& row = record->rows[scan.row];
        const int32_t end = std::min(row.length, scan.column + (limit - units));
        units += std::max(end - scan.column, 0) + 1;
        for (; scan.column < end; ++scan.column)
            PushValue(row.values[scan.column]);
        if (scan.column >= row.length) {
            ++scan.row;
            scan.column = 0;
        }
    }
    return units;
}

// Queues up to about `limit` elements of an array record not walked yet; the
// rest of a longer record is walked a chunk at a time from the drain's loop.
// Gives the units of work it took.
int32_t ScanArray(ScriptArray* record, int32_t limit)
{
    if (record->gcMarkEpoch == GCEpoch)
        return 1;
    record->gcMarkEpoch = GCEpoch;
    ArrayScan scan{record, 0, 0, g_keepDisposed};
    const int32_t units = ScanArrayPart(scan, limit);
    if (scan.row < record->rowCount) {
        record->AddRef();
        g_arrayScans.Push(scan);
    }
    return units + 1;
}

// Marks one object (already admitted) and queues what it refers to; gives
// the units of work it took (three for the object and one for each value or
// member-map entry read).
int32_t MarkObject(NBObjectBase* object)
{
    if (object->m_markEpoch == GCEpoch)
        return 1;
    object->m_markEpoch = GCEpoch;
    ++g_markedCount;
    if (!g_keepDisposed)
        object->m_flags &= ~OBJECT_FLAG_DISPOSED;
    if (object->m_objectKind == OBJECT_KIND_SCRIPT_REF) {
        auto* function = static_cast<CScriptRef*>(object);
        PushValue(function->m_capturedScope);
        PushValue(function->m_boundSelf);
    }
    int32_t index = object->m_tableIndex;
    if (index >= 0 && index < g_bitCount)
        GCMarkBitmap.Set(index);
    PushObject(object->m_prototype);
    // A locals object's enclosing scope is followed by the variable code.
    PushObject(object->m_scope);
    int32_t units = 3;
    if (object->m_memberMap != nullptr) {
        int position = 0;
        while (ScriptValue** slot = object->m_memberMap->Next(position, nullptr))
            PushValue(**slot);
        units += object->m_memberMap->Capacity();
    }
    if (object->m_slots != nullptr) {
        for (int32_t i = 0; i < object->m_slotCapacity; ++i)
            PushValue(object->m_slots[i]);
        units += object->m_slotCapacity;
    }
    return units;
}

int64_t MonotonicMicroseconds();

// Units of work the current GC_Tick may still do (see GCTickWork).
int64_t g_workLeft = 0;

// A clock for a stage that may stop at a deadline (-1: none) and go on in a
// later tick. Each call charges the units of work done since the last one
// (about one object, value or table entry visited each); the clock is read
// once `first` units were charged, then each time `every` more were, and the
// stage stops too once the tick's work allowance is spent.
struct SliceClock {
    int64_t deadline;
    int32_t every;
    int32_t count;

    // A stage's clock: read after a batch, then every kUnitsPerClockCheck.
    explicit SliceClock(int64_t deadline) : SliceClock(deadline, kUnitsPerClockCheck, kUnitsPerBatch) {}
    SliceClock(int64_t deadline, int32_t every, int32_t first) : deadline(deadline), every(every), count(every - first)
    {
    }

    bool Expired(int32_t units = 1)
    {
        if (deadline < 0)
            return false;
        g_workLeft -= units;
        if (g_workLeft < 0)
            return true;
        count += units;
        if (count < every)
            return false;
        count = 0;
        return MonotonicMicroseconds() >= deadline;
    }
};

// Takes the top item of the short stack: marks its object, or queues up to
// about kArrayLimit elements of its array record. The item's disposed flag
// is left in g_keepDisposed. Gives the units of work it took.
template <int32_t kArrayLimit>
int32_t MarkShortItem()
{
    uintptr_t item = g_shortStack.items[--g_shortStack.count];
    g_keepDisposed = (item & kKeepDisposedTag) != 0;
    item &= ~kKeepDisposedTag;
    if ((item & kArrayTag) != 0)
        return ScanArray(reinterpret_cast<ScriptArray*>(item & ~kArrayTag), kArrayLimit);
    return MarkObject(reinterpret_cast<NBObjectBase*>(item));
}

// Empties the short stack when a slice stops in the middle of it: its array
// records become walks of their own, held by the collector (arrays nested
// in arrays would otherwise be walked whole, however many), and its objects
// are marked, which queues no more than their members.
void ParkShortStack()
{
    while (g_shortStack.count > 0)
        MarkShortItem<0>();
    g_keepDisposed = false;
}

// Units of work on the short stack between charges of the clock.
constexpr int32_t kShortStackCharge = 64;

// Marks until the stacks are empty (true) or until the clock expires
// (false); the short stack is always emptied, its arrays' walks parked when
// the clock expires in the middle of it.
bool DrainMarkStack(SliceClock& clock)
{
    int32_t units = 0;  // since the clock was last charged
    for (;;) {
        while (g_shortStack.count > 0) {
            if (units >= kShortStackCharge) {
                if (clock.Expired(units)) {
                    ParkShortStack();
                    return false;
                }
                units = 0;
            }
            units += MarkShortItem<kArrayChunk>();
        }
        g_keepDisposed = false;
        if (g_arrayScans.count > 0) {
            if (clock.Expired(units))
                return false;
            ArrayScan& scan = g_arrayScans[g_arrayScans.count - 1];
            g_keepDisposed = scan.keepDisposed;
            units = ScanArrayPart(scan, kArrayChunk);
            if (scan.row >= scan.record->rowCount)
                ReleaseArrayHold(g_arrayScans.Pop().record);
            continue;
        }
        GCWorkList<int32_t>& stack = g_markStack.count > 0 ? g_markStack : g_keptStack;
        if (stack.count == 0)
            return true;
        if (clock.Expired(units))
            return false;
        units = 1;
        const int32_t index = stack.Pop();
        g_keepDisposed = &stack == &g_keptStack;
        if (index < ObjectTable.capacity && ObjectTable.entries[index] != nullptr)
            units = MarkObject(ObjectTable.entries[index]);
    }
}

bool DrainMarkStack(int64_t deadline = -1)
{
    SliceClock clock{deadline};
    return DrainMarkStack(clock);
}

// A root is entered whatever its generation; with keepDisposed, it and what
// it reaches keep their disposed flags.
void MarkRoot(NBObjectBase* object, bool keepDisposed)
{
    if (object == nullptr)
        return;
    g_keepDisposed = keepDisposed;
    MarkObject(object);
    DrainMarkStack();
}

// Units of work charged for a bitmap chunk cleared, and for one added.
constexpr int32_t kClearChunkUnits = 32;
constexpr int32_t kAddChunkUnits = 64;

// Readies both bitmaps for a mark: the bits the last one set cleared, and
// room for every slot of the table. True when done, false when the clock
// expired first (the next call goes on from there).
bool PrepareBitmaps(SliceClock& clock)
{
    const int32_t slots = ObjectTable.capacity;
    for (GCBitmap* bitmap : {&GCMarkBitmap, &g_listedBitmap}) {
        while (!bitmap->ClearStep()) {
            if (clock.Expired(kClearChunkUnits))
                return false;
        }
        while (!bitmap->GrowStep(slots)) {
            if (clock.Expired(kAddChunkUnits))
                return false;
        }
    }
    return true;
}

// The bitmaps readied whole, unless a tick's slices have.
void PrepareBitmaps()
{
    SliceClock clock{-1};
    PrepareBitmaps(clock);
}

void StartMark(int32_t limit)
{
    PrepareBitmaps();
    g_bitCount = ObjectTable.capacity;
    g_markLimit = limit;
    g_markedCount = 0;
    g_keepDisposed = false;
    g_markStack.count = 0;
    g_keptStack.count = 0;
    g_shortStack.count = 0;
    DropArrayScans();
}

void RememberValue(GCGeneration& record, const ScriptValue& value)
{
    GC_PushValueObject(&value, &record);
}

void RememberValues(GCGeneration& record, const ScriptValue* values, int32_t count)
{
    if (values == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
        RememberValue(record, values[i]);
}

// The arrays left to walk of the locals on a run's value stack; kept
// between collections.
GrowList<ScriptArray*> g_localArrays;

// Locals kept on a run's value stack hold what a locals object's slots
// would: the objects in them and in their arrays (nested arrays too) are
// roots. An array walked here is marked as scanned for this epoch.
void RememberStackLocals(GCGeneration& record, const ScriptValue* values, int32_t count)
{
    GrowList<ScriptArray*>& arrays = g_localArrays;
    auto take = [&](const ScriptValue& value) {
        if (value.Kind() == KIND_ARRAY) {
            if (value.arr != nullptr && value.arr->gcMarkEpoch != GCEpoch) {
                value.arr->gcMarkEpoch = GCEpoch;
                arrays.Push(value.arr, 128);
            }
        } else {
            RememberValue(record, value);
        }
    };
    for (int32_t i = 0; i < count; ++i)
        take(values[i]);
    while (arrays.count > 0) {
        ScriptArray* array = arrays.items[--arrays.count];
        for (int32_t r = 0; r < array->rowCount; ++r) {
            const ScriptArrayRow& row = array->rows[r];
            for (int32_t c = 0; c < row.length; ++c)
                take(row.values[c]);
        }
    }
}

// The roots this module reaches itself: the global object and scope chain,
// the interpreter's frames (their locals, on the stack or in objects) and
// arguments, a pending exception and the root stack.
void GatherWiredRoots(GCGeneration& record)
{
    record.Remember(GlobalObject, true);
    record.Remember(GlobalScopeChain, true);
    for (VMFrame* frame = VM_CurrentFrame; frame != nullptr; frame = frame->parent) {
        record.Remember(frame->locals, true);
        VM_VisitStackLocals(frame, [&record](ScriptValue* values, int32_t count, VMCallRecord*) {
            RememberStackLocals(record, values, count);
        });
        record.Remember(Instance_Object(frame->self), true);
        record.Remember(Instance_Object(frame->other), true);
        RememberValues(record, frame->args, frame->argCount);
        // The call records of the frame's script calls keep their callers'
        // locals, self, other and arguments.
        uint8_t* end = frame->stackBlock + frame->stackSize;
        for (VMCallRecord* call = frame->callRecord; call != nullptr;) {
            if (call->savedCode != nullptr) {
                record.Remember(call->savedLocals, true);
                record.Remember(Instance_Object(call->savedSelf), true);
                record.Remember(Instance_Object(call->savedOther), true);
                if (call->savedArgsOffset > 0 && call->savedArgsOffset <= frame->stackSize && call->savedArgCount > 0)
                    RememberValues(record, reinterpret_cast<ScriptValue*>(end - call->savedArgsOffset),
                                   std::min(call->savedArgCount, call->savedArgsOffset / 16));
            }
            int32_t previous = call->previousRecordOffset;
            if (previous <= 0 || previous > frame->stackSize)
                break;
            call = reinterpret_cast<VMCallRecord*>(end - previous);
        }
    }
    RememberValues(record, VM_CurrentArgs, VM_CurrentArgCount);
    RememberValue(record, PendingException.value);
    for (int32_t i = 0; i < g_rootStack.count; ++i)
        record.Remember(g_rootStack.items[i], true);
}

void GatherVisitorRoots(GCGeneration& record)
{
    for (int i = 0; i < g_rootVisitorCount; ++i)
        g_rootVisitors[i](&record);
}

// ---------------------------------------------------------------------------
// Collector thread

struct CollectorThread {
    std::mutex lock;
    std::condition_variable wake;  // a batch was requested, or stop
    std::condition_variable done;  // a batch was finished
    pthread_t thread{};
    bool running = false;          // main thread only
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
    // Pacing, thread only.
    int64_t previousStart = -1;
    double pause = -1.0;
};

// Made once and never destroyed: a test or a game may end the process with
// the thread still parked.
CollectorThread& Collector()
{
    static CollectorThread* collector = new CollectorThread;
    return *collector;
}

// The thread paces itself in real time whatever clock the runtime reads.
int64_t MonotonicMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// The next pause: the first is 0; then it moves 2 % of the way towards the
// time left before the deadline, never above 90 % of it.
double NextPause(double previous, double remaining)
{
    double pause;
    if (previous < 0.0)
        pause = 0.0;
    else if (previous > 0.9 * remaining)
        pause = 0.9 * remaining;
    else
        pause = previous + 0.02 * (remaining - previous);
    return pause < 0.0 ? 0.0 : pause;
}

void ClearBatch(CollectorThread& c)
{
    for (int32_t i = 0; i < c.pending.count; ++i) {
        NBObjectBase* object = c.pending[i];
        // Small maps stay with the object, emptied, for its reuse.
        object->ClearMembers(true, &c.freedSlots);
        object->m_scope = nullptr;
        object->m_next = c.freedHead;
        c.freedHead = object;
        if (c.freedTail == nullptr)
            c.freedTail = object;
    }
}

void* CollectorMain(void* argument)
{
    auto* c = static_cast<CollectorThread*>(argument);
    std::unique_lock<std::mutex> guard(c->lock);
    for (;;) {
        c->wake.wait(guard, [c] { return c->stop || c->requested != c->finished; });
        if (c->requested == c->finished)
            break;  // stopping, nothing in flight
        guard.unlock();

        const int64_t start = MonotonicMicroseconds();
        int64_t deadline = -1;
        if (c->previousStart >= 0)
            deadline = start + std::min<int64_t>(start - c->previousStart, 40000);
        c->previousStart = start;
        ClearBatch(*c);

        guard.lock();
        ++c->finished;
        c->done.notify_all();
        if (deadline >= 0) {
            c->pause = NextPause(c->pause, static_cast<double>(deadline - MonotonicMicroseconds()));
            // The pause spreads the thread's work over the time between
            // batches; only a stop cuts it short.
            c->wake.wait_for(guard, std::chrono::microseconds(static_cast<int64_t>(c->pause)),
                             [c] { return c->stop; });
        }
    }
    return nullptr;
}

bool BatchInFlight()
{
    CollectorThread& c = Collector();
    if (!c.running)
        return false;
    std::lock_guard<std::mutex> guard(c.lock);
    return c.finished != c.requested;
}

void WaitForBatch()
{
    CollectorThread& c = Collector();
    if (!c.running)
        return;
    std::unique_lock<std::mutex> guard(c.lock);
    c.done.wait(guard, [&c] { return c.finished == c.requested; });
}

// Main thread, with no batch in flight.
void TakeBackFreed()
{
    CollectorThread& c = Collector();
    if (c.freedHead != nullptr) {
        c.freedTail->m_next = FreeObjectList;
        FreeObjectList = c.freedHead;
        c.freedHead = nullptr;
        c.freedTail = nullptr;
    }
    FreeMemberSlots.Append(c.freedSlots);
    c.pending.count = 0;
}

void RequestBatch()
{
    CollectorThread& c = Collector();
    {
        std::lock_guard<std::mutex> guard(c.lock);
        ++c.requested;
    }
    c.wake.notify_one();
}

// ---------------------------------------------------------------------------
// Sweep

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
SweepSearch g_search;

// Lists the objects of the unreachable list that have a dispose method, from
// where the last call stopped; true when the list is done.
bool FindDisposeMethods(int64_t deadline)
{
    if (!GCDisposeEnabled) {
        g_search.nextDisposeCheck = g_unreachable.count;
        return true;
    }
    ObjectTableRecord& table = ObjectTable;
    ScriptValue method;
    SliceClock clock{deadline};
    bool done = true;
    // The look-up of the method by name costs some sixteen units.
    constexpr int32_t kLookUpUnits = 16;
    int32_t units = 0;
    while (g_search.nextDisposeCheck < g_unreachable.count) {
        if (clock.Expired(units)) {
            done = false;
            break;
        }
        units = kLookUpUnits;
        const int32_t i = g_search.nextDisposeCheck++;
        // The game may have freed the object since the search listed it
        // (and the entry may hold a new one).
        NBObjectBase* object = table.entries[g_unreachable[i]];
        if (object == nullptr || object->m_creationEpoch == GCEpoch)
            continue;
        GC_FindDisposeMethod(&method, object);
        if (method.Kind() == KIND_OBJECT)
            g_disposing.Push(i);
    }
    ReleaseValue(&method);
    return done;
}

// The run of the dispose methods found, resumable: every object whose
// method runs is marked first, with everything it reaches, so that nothing a
// method can touch is freed (`marked` of them are queued so far); then the
// methods run in order (`next` is the first yet to run). Between ticks the
// game cannot reach an unmarked object, so the marking needs no barrier, and
// a method can only reach marked ones.
struct DisposeRun {
    int32_t marked = 0;
    int32_t next = 0;
};
DisposeRun g_disposeRun;

// Goes on with the run until every method ran (true) or the deadline passes
// (false). The clock is read after each method, so each call of a tick runs
// at least one; the object is marked disposed before its call.
bool RunDisposeMethods(int64_t deadline)
{
    DisposeRun& run = g_disposeRun;
    SliceClock clock{deadline};
    for (;;) {
        if (!DrainMarkStack(clock))
            return false;
        if (run.marked == g_disposing.count)
            break;
        // Kept disposed: marked only from an object about to be disposed.
        g_keptStack.Push(g_unreachable[g_disposing[run.marked++]]);
    }
    ScriptValue method;
    SliceClock methodClock{deadline, 1, 1};
    bool done = true;
    while (run.next < g_disposing.count) {
        // A method that ran before may have freed this one's object.
        NBObjectBase* object = ObjectTable.entries[g_unreachable[g_disposing[run.next++]]];
        if (object == nullptr || object->m_creationEpoch == GCEpoch)
            continue;
        GC_FindDisposeMethod(&method, object);
        if (method.Kind() != KIND_OBJECT)
            continue;
        object->m_flags |= OBJECT_FLAG_DISPOSED;
        JSRuntime_CallValue(object, nullptr, &method, 0, nullptr);
        if (run.next < g_disposing.count && methodClock.Expired()) {
            done = false;
            break;
        }
    }
    ReleaseValue(&method);
    return done;
}

// Starts the search of the sweep range for unmarked objects of generation g
// or lower.
void StartSearch(int32_t generation, int32_t lowest, int32_t highest)
{
    g_unreachable.count = 0;
    g_disposing.count = 0;
    g_search = SweepSearch{.generation = generation,
                           .lowest = std::max(lowest, 0),
                           .highest = std::min(highest, g_bitCount - 1),
                           .entryCount = ObjectTable.count};
    g_search.nextWord = g_search.lowest >> 5;
}

// Walks the sweep range from where the last call stopped and lists the
// indexes of unmarked objects of the generation or lower; true when the range
// is done. Instances belong to the instance layer and are never freed here.
bool FindUnreachable(int64_t deadline)
{
    ObjectTableRecord& table = ObjectTable;
    SweepSearch& search = g_search;
    const int32_t lowest = search.lowest;
    const int32_t highest = search.highest;
    if (lowest > highest)
        return true;
    // A word of the bitmap costs a unit and one more when some of its slots
    // are unmarked, each four of those looked at a unit, each object read
    // one more and each object listed one more.
    SliceClock clock{deadline};
    int32_t units = 0;
    for (; search.nextWord <= highest >> 5; ++search.nextWord) {
        if (search.seen >= search.entryCount)
            return true;
        if (clock.Expired(units))
            return false;
        units = 1;
        const int32_t word = search.nextWord;
        const int32_t first = std::max(word << 5, lowest);
        const int32_t last = std::min((word << 5) + 31, highest);
        const uint32_t range = (last - first == 31) ? ~0u : (((1u << (last - first + 1)) - 1u) << (first & 31));
        const uint32_t bits = GCMarkBitmap.Word(word);
        if ((bits & range) == range) {
            search.seen += std::popcount(range);
            continue;
        }
        // Only the unmarked slots are looked at.
        search.seen += std::popcount(bits & range);
        uint32_t unmarked = ~bits & range;
        units += 1 + std::popcount(unmarked) / 4;
        while (unmarked != 0) {
            const int32_t index = (word << 5) + std::countr_zero(unmarked);
            unmarked &= unmarked - 1;
            NBObjectBase* object = table.entries[index];
            if (object == nullptr)
                continue;
            ++search.seen;
            ++units;
            // Marked without a bit: made after the mark's start (into a slot
            // past the bitmap's size at that time, or after the marking).
            if (object->m_markEpoch == GCEpoch || object->m_generation > search.generation ||
                object->m_objectKind == OBJECT_KIND_INSTANCE)
                continue;
            if (object->m_tableIndex != index)
                DebugConsole->Output("Entry in wrong slot - entry = %d, actual = %d\n", object->m_tableIndex, index);
            ++units;
            g_unreachable.Push(index);
        }
    }
    return true;
}

// Frees what is still unreachable after the dispose methods ran, from
// position `g_sweepNext` of the list on, until the list is done (true) or,
// with a deadline, the clock passes it (false): on the collector thread when
// it is active (function references are deleted here), else at once. Between
// ticks nothing can reach the objects left in the list, and a slot freed and
// taken by a new object meanwhile holds a marked one.
int32_t g_sweepNext = 0;

bool FreeUnreachable(int64_t deadline = -1)
{
    CollectorThread& c = Collector();
    ObjectTableRecord& table = ObjectTable;
    SliceClock clock{deadline};
    // An object looked at costs a unit; one handed to the collector thread
    // three more, one freed here more for its members.
    int32_t units = 0;
    while (g_sweepNext < g_unreachable.count) {
        if (clock.Expired(units))
            return false;
        units = 1;
        int32_t index = g_unreachable[g_sweepNext++];
        NBObjectBase* object = table.entries[index];
        // Marked from a disposed object, or made or reused by a dispose
        // method: alive.
        if (object == nullptr || object->m_markEpoch == GCEpoch || object->m_creationEpoch == GCEpoch)
            continue;
        if (g_threadedActive && object->m_objectKind != OBJECT_KIND_SCRIPT_REF) {
            units += 3;
            ObjectTable_Remove(object);
            GC_Forget(object);
            object->m_generation = 0;
            object->m_className = nullptr;
            c.pending.Push(object);
        } else {
            // Each member-map entry's slot and the map itself go back to
            // their pools.
            units += 8 + object->m_slotCapacity +
                     (object->m_memberMap != nullptr ? 2 * object->m_memberMap->Capacity() : 0);
            NBObjectBase::FreeWithoutDispose(object, false);
        }
    }
    return true;
}

// Collections of generation 2 and 3 end with a walk of the table that
// promotes every object below generation g - 1, moves the younger remembered
// sets up one generation (the set of g - 2 joins that of g - 1) and moves
// every object to the lowest free entry, so the table has no holes below its
// last object. The walk spreads over ticks; meanwhile the game's stores see
// every object with its generation and sets after the promotion (the write
// barrier promotes an object the walk has not reached yet), and the objects
// made below the walk count as done.

// The promotion of one object: its generation and its remembered-set bits.
void PromoteObject(NBObjectBase* object, int32_t generation)
{
    if (object->m_generation < generation - 1)
        ++object->m_generation;
    const uint32_t young = object->m_rememberedIn & ((1u << (generation - 1)) - 1u);
    object->m_rememberedIn = (object->m_rememberedIn & ~young) | (young << 1);
}

// Promotes the object now when the walk under way has yet to reach it.
void PromoteAhead(NBObjectBase* object)
{
    if (g_phase != CollectionPhase::Promoting || object->m_tableIndex < g_promotion.next ||
        (object->m_rememberedIn & kPromotedAhead) != 0)
        return;
    PromoteObject(object, g_promotion.generation);
    object->m_rememberedIn |= kPromotedAhead;
}


// Opens the walk: the slot ranges and the sets' lists start empty and are
// filled again as the walk (and the allocation of new objects, and the
// write barrier) goes.
void StartPromotion(int32_t generation)
{
    for (GCGeneration& record : GCGenerations) {
        record.lowestSlot = 0x7FFFFFFF;
        record.highestSlot = -1;
        if (record.rememberedSet != nullptr)
            record.rememberedSet->indexes.count = 0;
    }
    g_promotion = PromotionWalk{.generation = generation};
    g_phase = CollectionPhase::Promoting;
}

// Goes on with the walk until the table is done (true) or, with a deadline,
// the clock passes it (false). An object moved costs four units; entries
// only read cost one unit for every kEntriesPerUnit of them.
constexpr int32_t kEntriesPerUnit = 64;

bool PromoteAndCompact(int64_t deadline)
{
    ObjectTableRecord& table = ObjectTable;
    PromotionWalk& walk = g_promotion;
    SliceClock clock{deadline};
    int32_t units = 0;
    while (walk.next < table.used) {
        if (clock.Expired(units))
            return false;
        units = 4;
        const int32_t end = std::min(table.used, walk.next + 1024);
        while (walk.next < end && table.entries[walk.next] == nullptr)
            ++walk.next;
        if (walk.next == end) {
            units = 1024 / kEntriesPerUnit;
            continue;
        }
        const int32_t index = walk.next++;
        NBObjectBase* object = table.entries[index];
        if ((object->m_rememberedIn & kPromotedAhead) != 0)
            object->m_rememberedIn &= ~kPromotedAhead;
        else
            PromoteObject(object, walk.generation);
        // Objects made in the entries the walk has emptied stay there.
        const int32_t passed = walk.free;
        while (walk.free < index && table.entries[walk.free] != nullptr)
            ++walk.free;
        units += (walk.free - passed) / kEntriesPerUnit;
        if (walk.free < index) {
            table.entries[walk.free] = object;
            table.entries[index] = nullptr;
            object->m_tableIndex = walk.free;
        }
        if (object->m_generation >= 0 && object->m_generation < GC_GENERATION_COUNT)
            GCGenerations[object->m_generation].NoteSlot(object->m_tableIndex);
        for (int32_t g = 0; g < GC_GENERATION_COUNT; ++g) {
            if ((object->m_rememberedIn & (1u << g)) != 0)
                GCGenerations[g].rememberedSet->indexes.Push(object->m_tableIndex);
        }
        ++walk.free;
    }
    // The entries above the moved objects are empty but for those made
    // meanwhile.
    while (table.used > walk.free && table.entries[table.used - 1] == nullptr) {
        if (clock.Expired(units))
            return false;
        units = 1024 / kEntriesPerUnit;
        const int32_t end = std::max(walk.free, table.used - 1024);
        while (table.used > end && table.entries[table.used - 1] == nullptr)
            --table.used;
    }
    // The next object takes the first free entry: below the moved objects
    // only where the game freed one meanwhile. The game's own search start
    // holds if the game moved it while the search went on.
    if (walk.firstFree < 0) {
        walk.firstFree = std::min(table.searchStart, walk.free);
        walk.searchStart = table.searchStart;
    }
    while (walk.firstFree < walk.free && table.entries[walk.firstFree] != nullptr) {
        if (clock.Expired(units))
            return false;
        units = 1024 / kEntriesPerUnit;
        const int32_t end = std::min(walk.free, walk.firstFree + 1024);
        while (walk.firstFree < end && table.entries[walk.firstFree] != nullptr)
            ++walk.firstFree;
    }
    const int32_t first =
        table.searchStart != walk.searchStart ? std::min(table.searchStart, walk.firstFree) : walk.firstFree;
    table.searchStart = first < table.capacity ? first : 0;
    g_phase = CollectionPhase::Idle;
    return true;
}

void UpdateStatistics(GCGeneration& record, int32_t generation, int32_t tick, int32_t maxAge, int64_t duration)
{
    const int32_t marked = g_markedCount;
    if (record.lastTick == -1) {
        record.baselineMarked = marked;
        record.promotionTarget = generation;
    } else if (record.lastTick + 1 < tick) {
        record.promotionTarget = generation;
        for (int32_t h = generation + 1; h < GC_GENERATION_COUNT; ++h) {
            if (GCGenerations[h].lastTick > record.lastTick) {
                record.baselineMarked = marked;
                record.baselineRatio =
                    marked != 0 ? static_cast<float>(record.lastFreed) / static_cast<float>(marked) : 4096.0f;
                record.baselineAge = record.age;
                record.promotionTarget = h;
            }
        }
    }
    record.age = maxAge;
    record.lastTick = tick;
    record.lastMarked = marked;
    record.lastDuration = duration;
}

}  // namespace

// ---------------------------------------------------------------------------
// Generation records

int GCRememberedSet::FindIndex(const NBObjectBase* object) const
{
    const ObjectTableRecord& table = ObjectTable;
    for (int32_t i = 0; i < indexes.count; ++i) {
        const int32_t index = indexes[i];
        if (index < table.capacity && table.entries[index] == object && (object->m_rememberedIn & bit) != 0)
            return index;
    }
    return -1;
}

void GCGeneration::Add(NBObjectBase* object)
{
    if (rememberedSet == nullptr) {
        void* block = MEM_ALLOC(sizeof(ObjectSet));
        if (block == nullptr)
            FatalOutOfMemory(sizeof(ObjectSet));
        rememberedSet = new (block) ObjectSet{.indexes = {}, .bit = 1u << number};
    }
    if (object == nullptr)
        return;
    PromoteAhead(object);
    if ((object->m_rememberedIn & rememberedSet->bit) != 0)
        return;
    object->m_rememberedIn |= rememberedSet->bit;
    if (object->m_tableIndex >= 0)
        rememberedSet->indexes.Push(object->m_tableIndex);
}

void GCGeneration::Forget(NBObjectBase* object)
{
    if (rememberedSet != nullptr)
        object->m_rememberedIn &= ~rememberedSet->bit;
}

bool GCGeneration::Holds(NBObjectBase* object) const
{
    return rememberedSet != nullptr && rememberedSet->FindIndex(object) >= 0;
}

void GCGeneration::Remember(NBObjectBase* object, bool force)
{
    if (object == nullptr || (!force && object->m_generation != number))
        return;
    if (rootCount == rootCapacity)
        ReserveRoots(rootCapacity > 0 ? rootCapacity * 2 : kFirstRoots);
    rootList[rootCount++] = object;
}

void GCGeneration::ReserveRoots(int32_t count)
{
    ReserveBlock(rootList, rootCapacity, count);
}

void GCGeneration::ClearList()
{
    rootCount = 0;
}

void GCGeneration::NoteSlot(int32_t index)
{
    if (index < lowestSlot)
        lowestSlot = index;
    if (index > highestSlot)
        highestSlot = index;
}

void GCGeneration::Reset()
{
    if (rememberedSet != nullptr) {
        ObjectTableRecord& table = ObjectTable;
        for (int32_t i = 0; i < rememberedSet->indexes.count; ++i) {
            const int32_t index = rememberedSet->indexes[i];
            if (index < table.capacity && table.entries[index] != nullptr)
                table.entries[index]->m_rememberedIn &= ~rememberedSet->bit;
        }
        rememberedSet->indexes.count = 0;
    }
    rootCount = 0;
    lowestSlot = 0x7FFFFFFF;
    highestSlot = -1;
    lastTick = -1;
    baselineMarked = 0;
    lastMarked = 0;
    lastFreed = 0;
    baselineRatio = 4096.0f;
    baselineAge = 0;
    age = 0;
    promotionTarget = 0;
}

// ---------------------------------------------------------------------------
// Barrier, root stack, roots

void GC_WriteBarrier(NBObjectBase* holder, NBObjectBase* target)
{
    // While a collection's marking spans ticks, whatever is stored is queued
    // for marking, so that no object the marking already passed ends up
    // holding the only reference to an unmarked one.
    if (GCIncrementalMarking && target != nullptr)
        PushObject(target);
    if (!GCEnabled || holder == nullptr || target == nullptr)
        return;
    // Both are weighed with their generations after a promotion under way.
    PromoteAhead(holder);
    PromoteAhead(target);
    int32_t young = target->m_generation;
    int32_t old = holder->m_generation;
    if (young >= old || young < 0 || old >= GC_GENERATION_COUNT)
        return;
    GCGenerations[young].Add(target);
    for (int32_t g = young + 1; g < old; ++g)
        GCGenerations[g].Add(holder);
}

void GC_PushRoot(NBObjectBase* object)
{
    if (GCEnabled)
        g_rootStack.Push(object, 128);
}

void GC_PopRoot()
{
    if (g_rootStack.count > 0)
        --g_rootStack.count;
}

NBObjectBase* GC_PeekRoot()
{
    return g_rootStack.count > 0 ? g_rootStack.items[g_rootStack.count - 1] : nullptr;
}

void GC_Forget(NBObjectBase* object)
{
    object->m_rememberedIn = 0;
}

void GC_NoteTableCapacity(int32_t capacity)
{
    if (!GCEnabled)
        return;
    for (GCBitmap* bitmap : {&GCMarkBitmap, &g_listedBitmap}) {
        while (!bitmap->GrowStep(capacity)) {
        }
    }
    g_unreachable.Reserve(capacity);
    g_markStack.Reserve(1);
    g_keptStack.Reserve(1);
    g_shortStack.Reserve(kShortStackFirst);
    for (GCGeneration& record : GCGenerations)
        record.ReserveRoots(GCGeneration::kFirstRoots);
    // The thread reads its list while a batch is in flight: the list grows
    // only between batches (else in the sweep, as it would have).
    CollectorThread& c = Collector();
    if (c.running) {
        std::lock_guard<std::mutex> guard(c.lock);
        if (c.finished == c.requested)
            c.pending.Reserve(capacity);
    }
}

bool GC_AddRootVisitor(GCRootVisitor visitor)
{
    for (int i = 0; i < g_rootVisitorCount; ++i) {
        if (g_rootVisitors[i] == visitor)
            return true;
    }
    if (visitor == nullptr || g_rootVisitorCount == GC_ROOT_VISITOR_MAX)
        return false;
    g_rootVisitors[g_rootVisitorCount++] = visitor;
    return true;
}

bool GC_AddShutdownHook(GCShutdownHook hook)
{
    for (int i = 0; i < g_shutdownHookCount; ++i) {
        if (g_shutdownHooks[i] == hook)
            return true;
    }
    if (hook == nullptr || g_shutdownHookCount == GC_ROOT_VISITOR_MAX)
        return false;
    g_shutdownHooks[g_shutdownHookCount++] = hook;
    return true;
}

void GC_PushValueObject(const ScriptValue* value, GCGeneration* record)
{
    if (value->Kind() == KIND_OBJECT || value->Kind() == KIND_ACCESSOR)
        record->Remember(value->obj, true);
}

// ---------------------------------------------------------------------------
// Collection

namespace {

// The roots of the collection in the window other than its remembered set
// are queued (the root list forces its objects in whatever their
// generation).
void QueueRoots(GCGeneration& record, bool withRoots)
{
    record.ClearList();
    if (withRoots)
        GatherVisitorRoots(record);
    GatherWiredRoots(record);
    for (int32_t i = 0; i < record.rootCount; ++i) {
        if (record.rootList[i]->m_markEpoch != GCEpoch)
            PushAdmitted(record.rootList[i]);
    }
}

// Starts the walk of the remembered set, with no index kept yet (the listed
// bitmap was cleared with the mark's).
void StartRootWalk(GCGeneration& record)
{
    g_rootWalk = RootWalk{.done = record.rememberedSet == nullptr};
}

// Goes on with the walk of the collected generation's remembered set: each
// member is queued as a root (whatever its generation) and its index kept
// once. True when the list is done, or false when the clock passes the
// deadline.
bool WalkRememberedSet(int64_t deadline)
{
    if (g_rootWalk.done)
        return true;
    const int32_t generation = g_window.generation;
    GCRememberedSet& set = *GCGenerations[generation].rememberedSet;
    ObjectTableRecord& table = ObjectTable;
    RootWalk& walk = g_rootWalk;
    SliceClock clock{deadline};
    // The table may have grown since the walk began.
    while (!g_listedBitmap.GrowStep(table.capacity)) {
        if (clock.Expired(kAddChunkUnits))
            return false;
    }
    while (walk.next < set.indexes.count) {
        if (clock.Expired())
            return false;
        const int32_t index = set.indexes[walk.next++];
        NBObjectBase* object = index < table.capacity ? table.entries[index] : nullptr;
        if (object == nullptr || (object->m_rememberedIn & set.bit) == 0)
            continue;
        if (!g_listedBitmap.TestAndSet(index))
            continue;
        set.indexes[walk.kept++] = index;
        if (object->m_generation == generation)
            g_window.maxAge = std::max(g_window.maxAge, static_cast<int32_t>(GCEpoch - object->m_creationEpoch));
        if (object->m_markEpoch != GCEpoch) {
            g_keepDisposed = true;
            PushAdmitted(object);
            g_keepDisposed = false;
        }
    }
    set.indexes.count = walk.kept;
    walk.done = true;
    return true;
}

// Opens the collection that g_window names (its generation, tick and roots):
// a new epoch, the collector thread's batch taken back, the roots queued.
// From here until the sweep, new objects are made unmarked and the write
// barrier queues what is stored.
void StartCollection()
{
    ++GCEpoch;
    GC_ReclaimFreed();
    g_threadedActive = GCMultithreaded && Collector().running;
    const int32_t generation = g_window.generation;
    GCGeneration& record = GCGenerations[generation];
    StartMark(generation);
    QueueRoots(record, g_window.withRoots);
    StartRootWalk(record);
    g_phase = CollectionPhase::Marking;
    GCIncrementalMarking = true;
}

// Ends the marking: the roots are marked again (what the game changed since
// the window opened that the barrier did not see), and the search of the
// sweep range begins (true). Objects made from here on count as marked. When
// the deadline passes first, the marking stays open (false): the next call
// goes on and queues the roots again, for the game has run meanwhile.
bool EndMarking(int64_t deadline)
{
    const int32_t generation = g_window.generation;
    GCGeneration& record = GCGenerations[generation];
    QueueRoots(record, g_window.withRoots);
    if (!DrainMarkStack(deadline))
        return false;
    GCIncrementalMarking = false;
    int32_t lowest = record.lowestSlot;
    int32_t highest = record.highestSlot;
    for (int32_t h = 0; h < generation; ++h) {
        lowest = std::min(lowest, GCGenerations[h].lowestSlot);
        highest = std::max(highest, GCGenerations[h].highestSlot);
    }
    StartSearch(generation, lowest, highest);
    g_phase = CollectionPhase::Searching;
    return true;
}

// Goes on with the search for unreachable objects and then for their dispose
// methods; once both are done, opens the run of the methods. Between ticks
// nothing can reach the objects listed.
void SearchUnreachable(int64_t deadline)
{
    if (!FindUnreachable(deadline) || !FindDisposeMethods(deadline))
        return;
    GCGenerations[g_window.generation].lastFreed = g_unreachable.count;
    g_disposeRun = DisposeRun{};
    g_phase = CollectionPhase::Disposing;
}

// Goes on with the run of the dispose methods; once every one ran, opens the
// sweep. A method cannot start a collection of its own.
void DisposeUnreachable(int64_t deadline)
{
    g_collecting = true;
    const bool done = RunDisposeMethods(deadline);
    g_collecting = false;
    if (!done)
        return;
    g_sweepNext = 0;
    g_phase = CollectionPhase::Sweeping;
}

// After the last object is freed: the collector thread's batch, the
// statistics, and for generations 2 and 3 the start of the promotion and
// compaction walk, which the collection waits for before it is over.
void EndCollection()
{
    const int32_t generation = g_window.generation;
    if (g_threadedActive)
        RequestBatch();
    g_markLimit = GC_GENERATION_COUNT;
    UpdateStatistics(GCGenerations[generation], generation, g_window.tick, g_window.maxAge, g_window.work);
    g_phase = CollectionPhase::Idle;
    if (generation >= 2)
        StartPromotion(generation);
}

// Brings the collector to rest before other work on the table: a marking,
// search or run of dispose methods under way is dropped (nothing was freed;
// the next epoch unmarks everything again, and an object whose method ran
// keeps its disposed flag, so the method does not run again); a sweep under
// way is finished.
void SettleCollection()
{
    // The bitmaps keep what was cleared of them.
    if (g_phase == CollectionPhase::Clearing)
        g_phase = CollectionPhase::Idle;
    if (g_phase == CollectionPhase::Marking || g_phase == CollectionPhase::Searching ||
        g_phase == CollectionPhase::Disposing) {
        GCIncrementalMarking = false;
        g_markStack.count = 0;
        g_keptStack.count = 0;
        g_shortStack.count = 0;
        DropArrayScans();
        g_markLimit = GC_GENERATION_COUNT;
        g_phase = CollectionPhase::Idle;
    } else if (g_phase == CollectionPhase::Sweeping) {
        FreeUnreachable();
        EndCollection();
    }
    if (g_phase == CollectionPhase::Promoting)
        PromoteAndCompact(-1);
}

}  // namespace

void GC_Collect(int32_t generation, int32_t tick, bool withRoots)
{
    if (!GCEnabled || generation < 0 || generation >= GC_GENERATION_COUNT || g_collecting)
        return;
    SettleCollection();
    const int64_t start = MonotonicMicroseconds();
    g_window = MarkWindow{.generation = generation, .tick = tick, .withRoots = withRoots};
    StartCollection();
    DrainMarkStack();
    WalkRememberedSet(-1);
    DrainMarkStack();
    EndMarking(-1);
    SearchUnreachable(-1);
    DisposeUnreachable(-1);
    FreeUnreachable();
    g_window.work = MonotonicMicroseconds() - start;
    EndCollection();
    SettleCollection();
}

bool GC_CollectionInProgress()
{
    return g_phase != CollectionPhase::Idle;
}

void GC_Tick()
{
    if (!GCEnabled || g_collecting)
        return;
    const int64_t start = MonotonicMicroseconds();
    if (g_phase == CollectionPhase::Idle) {
        // A collection opens only once the collector thread has finished the
        // batch of the one before, which it would otherwise wait for.
        if (BatchInFlight())
            return;
        g_window = MarkWindow{.generation = GCNextGeneration, .tick = GCTickCounter, .withRoots = true};
        g_phase = CollectionPhase::Clearing;
    }
    const bool catchUp = ++g_window.ticks > kTicksBeforeCatchUp;
    const int64_t deadline = start + (catchUp ? GCTickBudget * 8 / 5 : GCTickBudget);
    g_workLeft = GCTickWork <= 0 ? INT64_MAX : catchUp ? GCTickWork * 8 / 5 : GCTickWork;
    if (g_phase == CollectionPhase::Promoting) {
        PromoteAndCompact(deadline);
        return;
    }
    // A stage after the first one this tick starts only while time is left.
    bool worked = false;
    auto mayGoOn = [&worked, deadline] {
        return !worked || (g_workLeft > 0 && MonotonicMicroseconds() < deadline);
    };
    if (g_phase == CollectionPhase::Clearing) {
        SliceClock clock{deadline};
        if (!PrepareBitmaps(clock)) {
            g_window.work += MonotonicMicroseconds() - start;
            return;
        }
        StartCollection();
        worked = true;
    }
    if (g_phase == CollectionPhase::Marking && !g_window.marked) {
        // The roots' own marking first, then the remembered set's.
        g_window.marked = DrainMarkStack(deadline) && WalkRememberedSet(deadline) && DrainMarkStack(deadline);
        worked = true;
    }
    if (g_phase == CollectionPhase::Marking && g_window.marked && mayGoOn()) {
        EndMarking(deadline);
        worked = true;
    }
    if (g_phase == CollectionPhase::Searching && mayGoOn()) {
        SearchUnreachable(deadline);
        worked = true;
    }
    if (g_phase == CollectionPhase::Disposing && mayGoOn()) {
        DisposeUnreachable(deadline);
        worked = true;
    }
    if (g_phase == CollectionPhase::Sweeping && !g_window.swept && mayGoOn()) {
        g_window.swept = FreeUnreachable(deadline);
        worked = true;
    }
    const bool finish = g_phase == CollectionPhase::Sweeping && g_window.swept && mayGoOn();
    g_window.work += MonotonicMicroseconds() - start;
    if (!finish)
        return;
    const int32_t generation = g_window.generation;
    EndCollection();
    GCGeneration& record = GCGenerations[generation];
    int32_t steps = 0;
    if (record.baselineMarked != 0 && record.lastMarked > 200) {
        const float growth = static_cast<float>(record.lastMarked) / static_cast<float>(record.baselineMarked);
        if (growth > 2.0f) {
            steps = 1;
        } else {
            if (record.baselineRatio > 0.0f) {
                const float ratio = static_cast<float>(record.lastFreed) / static_cast<float>(record.lastMarked);
                if (ratio < 4.0f && ratio / record.baselineRatio < 0.5f)
                    steps = 1;
                record.baselineRatio *= 1.1f;
            }
            if (steps == 0 && generation == 1 && GCGenerations[0].lastDuration > 0) {
                const double ratio = static_cast<double>(GCGenerations[1].lastDuration) /
                                     static_cast<double>(GCGenerations[0].lastDuration);
                if (static_cast<float>(ratio) > 2.0f)
                    steps = 1;
            }
        }
        if (generation < 2) {
            if (record.age > 30)
                steps = 1;
            else if (record.promotionTarget > generation && record.age >= record.baselineAge)
                steps = record.promotionTarget - generation + 1;
            steps = std::min(steps, 2);
        }
    }
    if (steps > 0) {
        GCNextGeneration = generation + steps;
        if (GCNextGeneration >= GC_GENERATION_COUNT) {
            GCGenerations[3].baselineMarked = GCGenerations[3].lastMarked;
            GCNextGeneration = 0;
        }
    } else {
        GCNextGeneration = 0;
    }
    ++GCTickCounter;
    if (g_phase == CollectionPhase::Promoting && MonotonicMicroseconds() < deadline)
        PromoteAndCompact(deadline);
}

namespace {

// A new epoch's mark of every generation from all the roots.
void MarkEverything()
{
    ++GCEpoch;
    StartMark(GC_GENERATION_COUNT);
    g_fullMarkRoots.ClearList();
    GatherVisitorRoots(g_fullMarkRoots);
    GatherWiredRoots(g_fullMarkRoots);
    for (int32_t i = 0; i < g_fullMarkRoots.rootCount; ++i)
        MarkRoot(g_fullMarkRoots.rootList[i], false);
}

}  // namespace

bool GC_MarkRoots(NBObjectBase* object)
{
    if (g_collecting)
        return false;
    SettleCollection();
    g_collecting = true;
    MarkEverything();
    if (object != nullptr) {
        g_collecting = false;
        return object->m_markEpoch != GCEpoch;
    }
    StartSearch(GC_GENERATION_COUNT, 0, ObjectTable.capacity - 1);
    FindUnreachable(-1);
    FindDisposeMethods(-1);
    g_disposeRun = DisposeRun{};
    RunDisposeMethods(-1);
    if (g_disposing.count > 0) {
        // The game is ending: objects disposed now are freed now too, unless
        // their methods made them reachable again, which a fresh mark tells.
        MarkEverything();
        StartSearch(GC_GENERATION_COUNT, 0, ObjectTable.capacity - 1);
        FindUnreachable(-1);
    }
    for (int32_t i = 0; i < g_unreachable.count; ++i) {
        NBObjectBase* dead = ObjectTable.entries[g_unreachable[i]];
        if (dead != nullptr && dead->m_markEpoch != GCEpoch && dead->m_creationEpoch != GCEpoch)
            NBObjectBase::FreeWithoutDispose(dead, false);
    }
    g_collecting = false;
    return false;
}

// ---------------------------------------------------------------------------
// Thread and lifecycle

void GC_StartThread()
{
    CollectorThread& c = Collector();
    if (!GCEnabled || c.running)
        return;
    c.stop = false;
    c.previousStart = -1;
    c.pause = -1.0;
    // Its list is ready for every object of the table, as the table's
    // growth keeps it (GC_NoteTableCapacity).
    c.pending.Reserve(ObjectTable.capacity);
    // A thread that cannot be made leaves the collection single-threaded.
    if (pthread_create(&c.thread, nullptr, CollectorMain, &c) != 0)
        return;
    pthread_setname_np(c.thread, "GC Thread");
    c.running = true;
}

void GC_StopThread()
{
    CollectorThread& c = Collector();
    if (!c.running)
        return;
    // A sweep under way hands the thread its objects: it ends first.
    SettleCollection();
    {
        std::lock_guard<std::mutex> guard(c.lock);
        c.stop = true;
    }
    c.wake.notify_all();
    pthread_join(c.thread, nullptr);
    c.running = false;
    TakeBackFreed();
}

bool GC_ThreadRunning()
{
    return Collector().running;
}

void GC_ReclaimFreed()
{
    WaitForBatch();
    TakeBackFreed();
}

void GC_ResetGenerations()
{
    if (!GCEnabled)
        return;
    SettleCollection();
    GC_ReclaimFreed();
    GCNextGeneration = 0;
    GCTickCounter = 0;
    for (GCGeneration& record : GCGenerations)
        record.Reset();
}

void GC_Shutdown()
{
    SettleCollection();
    GC_ReclaimFreed();
    ObjectTableRecord& table = ObjectTable;
    for (int32_t index = 0; index < table.capacity; ++index) {
        NBObjectBase* object = table.entries[index];
        if (object != nullptr && object->m_objectKind != OBJECT_KIND_INSTANCE)
            NBObjectBase::FreeWithoutDispose(object, false);
    }
    GlobalObject = nullptr;
    GlobalScopeChain = nullptr;
    // The last exception stays current after its catch; the object it may
    // hold is gone with the rest, and the next game must not mark it.
    ReleaseValue(&PendingException.value);
    PendingException.value.bits = 0;
    PendingException.value.flags = 0;
    PendingException.value.kind = KIND_UNSET;
    PendingException.pending = false;
    PendingException.handlerFrame = nullptr;
    // Roots that code a fatal error stopped pushed are never popped; their
    // objects are gone.
    g_rootStack.count = 0;
    for (int i = 0; i < g_shutdownHookCount; ++i)
        g_shutdownHooks[i]();
    GC_StopThread();
}
