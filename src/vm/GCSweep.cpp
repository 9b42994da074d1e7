// Sweeping and freeing: the search of the sweep range for unreachable
// objects, the search for their dispose methods, the queue of those objects
// (after marking what they can reach) and the run of its methods in slices,
// and the freeing of what is still unreachable, handed to the collector
// thread when it runs.
#include <algorithm>
#include <bit>
#include <utility>

#include "console/Console.h"
#include "vm/EventContext.h"
#include "vm/GC.h"
#include "vm/GCLoadAhead.h"
#include "vm/GCPace.h"
#include "vm/GCState.h"
#include "vm/GCStepLog.h"
#include "vm/JSRuntime.h"
#include "vm/MemoryManager.h"
#include "vm/ObjectBase.h"
#include "vm/ScopedRestore.h"
#include "vm/VarId.h"

namespace {

[[gnu::always_inline]] inline void LoadUnreachableAhead(int32_t at)
{
    GCLoad_Ahead(GC.sweep.unreachable, at, [](int32_t index) { return ObjectTable.entries[index]; });
}

}  // namespace

void GCSweep_Start(int32_t generation, int32_t lowest, int32_t highest)
{
    GC.sweep.unreachable.count = 0;
    GC.sweep.disposing.count = 0;
    GC.sweep.search = SweepSearch{.generation = generation,
                                  .lowest = std::max(lowest, 0),
                                  .highest = std::min(highest, GC.mark.bitmap.Bits() - 1),
                                  .entryCount = ObjectTable.count};
    GC.sweep.search.nextWord = GC.sweep.search.lowest >> 5;
}

bool GCSweep_FindUnreachable(int64_t deadline)
{
    ObjectTableRecord& table = ObjectTable;
    SweepSearch& search = GC.sweep.search;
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
        const uint32_t bits = GC.mark.bitmap.Word(word);
        if ((bits & range) == range) {
            search.seen += std::popcount(range);
            continue;
        }
        // Only the unmarked slots are looked at, their objects loaded
        // together first.
        search.seen += std::popcount(bits & range);
        uint32_t unmarked = ~bits & range;
        units += 1 + std::popcount(unmarked) / 4;
        for (uint32_t load = unmarked; load != 0; load &= load - 1) {
            if (const NBObjectBase* object = table.entries[(word << 5) + std::countr_zero(load)])
                GCLoad_Object(object);
        }
        while (unmarked != 0) {
            const int32_t index = (word << 5) + std::countr_zero(unmarked);
            unmarked &= unmarked - 1;
            NBObjectBase* object = table.entries[index];
            // Made since the marking ended: alive, and not among the entries
            // the search counts (counted, it would end the search before the
            // last of them).
            if (object == nullptr || object->m_creationEpoch == GC.hot.epoch)
                continue;
            ++search.seen;
            ++units;
            // Marked without a bit: made during the marking into a slot past
            // the bitmap's size at its start.
            if (object->m_markEpoch == GC.hot.epoch || object->m_generation > search.generation ||
                object->m_objectKind == OBJECT_KIND_INSTANCE)
                continue;
            if (object->m_tableIndex != index)
                DebugConsole->Output("Entry in wrong slot - entry = %d, actual = %d\n", object->m_tableIndex, index);
            ++units;
            GC.sweep.unreachable.Push(index);
        }
    }
    return true;
}

bool GCSweep_FindDisposeMethods(int64_t deadline)
{
    if (!GC.hot.disposeEnabled) {
        GC.sweep.search.nextDisposeCheck = GC.sweep.unreachable.count;
        return true;
    }
    ObjectTableRecord& table = ObjectTable;
    ScriptValue method;
    SliceClock clock{deadline};
    bool done = true;
    // The look-up of the method by name costs some sixteen units; an object
    // whose chain holds no member of that name costs a few. Looking the name
    // up as text for every unreachable object took a fifth of the CPU time
    // of a game whose steps drop 100,000 objects.
    // With the collector on every object names its members in one map, so
    // the name has one slot (none when no object was given the name), found
    // once for the slice: no script runs here to name more. With it off (a
    // game's end) the global object's names are its own, and each object is
    // looked up by name. An object's own-property routine finds nothing the
    // members do not hold but element indices and "length".
    const bool bySlot = GC_Enabled();
    const int32_t slot = VarId_Find(nullptr, "dispose");
    int32_t units = 0;
    while (GC.sweep.search.nextDisposeCheck < GC.sweep.unreachable.count) {
        if (clock.Expired(units)) {
            done = false;
            break;
        }
        units = kGCPace.noMemberUnits();
        LoadUnreachableAhead(GC.sweep.search.nextDisposeCheck);
        const int32_t i = GC.sweep.search.nextDisposeCheck++;
        // The game may have freed the object since the search listed it
        // (and the entry may hold a new one).
        NBObjectBase* object = table.entries[GC.sweep.unreachable[i]];
        if (object == nullptr || object->m_creationEpoch == GC.hot.epoch ||
            (bySlot && Object_FindSetMember(object, slot) == nullptr))
            continue;
        units = kGCPace.lookUpUnits();
        GC_FindDisposeMethod(&method, object);
        if (method.Kind() == KIND_OBJECT)
            GC.sweep.disposing.Push(i);
        else
            // Found with no callable method: one without a method, as at its
            // turn in the queue. An object about to be disposed may reach it
            // and keep it past this collection; it is not found again, with
            // a method, by a later one, unless the roots reach it meanwhile.
            object->m_flags |= OBJECT_FLAG_DISPOSED;
    }
    ReleaseValue(&method);
    return done;
}

bool GCSweep_QueueDisposing(int64_t deadline)
{
    SliceClock clock{deadline};
    for (;;) {
        if (!GCMark_Drain(clock))
            return false;
        if (GC.sweep.kept == GC.sweep.disposing.count)
            break;
        // Kept disposed: marked only from an object about to be disposed.
        GC.mark.keptStack.Push(GC.sweep.unreachable[GC.sweep.disposing[GC.sweep.kept++]]);
    }
    DisposeQueue& queue = GC.disposeQueue;
    for (int32_t i = 0; i < GC.sweep.disposing.count; ++i) {
        // The game may have freed the object since the search listed it.
        NBObjectBase* object = ObjectTable.entries[GC.sweep.unreachable[GC.sweep.disposing[i]]];
        if (object == nullptr || object->m_creationEpoch == GC.hot.epoch ||
            (object->m_flags & OBJECT_FLAG_DISPOSE_QUEUED) != 0)
            continue;
        object->m_flags |= OBJECT_FLAG_DISPOSE_QUEUED;
        queue.newer.objects.Push(object);
        ++queue.queued;
    }
    // A tick runs at least a kGCPace.ticksBeforeWhole-th of what waits in
    // the line once a batch comes (docs/collector.md), within
    // kGCPace.tickTimeCap: the methods, like a collection, are left in
    // slices for that many ticks.
    queue.newer.perTick = (queue.newer.Waiting() + kGCPace.ticksBeforeWhole - 1) / kGCPace.ticksBeforeWhole;
    return true;
}

namespace {

// The object at the head of a line that waits, taken from it; null when the
// game freed it meanwhile (it left the table, or its memory holds a new
// object without the flag).
NBObjectBase* TakeQueued(DisposeLine& line)
{
    NBObjectBase* object = line.objects[line.head++];
    if (line.head == line.objects.count)
        line.head = line.objects.count = 0;
    const int32_t index = object->m_tableIndex;
    if (index < 0 || index >= ObjectTable.capacity || ObjectTable.entries[index] != object ||
        (object->m_flags & OBJECT_FLAG_DISPOSE_QUEUED) == 0)
        return nullptr;
    object->m_flags &= ~OBJECT_FLAG_DISPOSE_QUEUED;
    return object;
}

// Moves the items waiting to the front of a line once more than half of
// its length has been taken, so that a line that never empties stays as
// long as what waits in it.
void CompactLine(DisposeLine& line)
{
    if (line.head < GCWorkList<NBObjectBase*>::kChunkItems || line.head < line.Waiting())
        return;
    const int32_t waiting = line.Waiting();
    for (int32_t i = 0; i < waiting; ++i)
        line.objects[i] = line.objects[line.head + i];
    line.head = 0;
    line.objects.count = waiting;
}

// What each line has had of a tick's methods, older first: microseconds of
// wall time, and methods.
struct TickShare {
    int64_t spent[2] = {0, 0};
    int32_t ran[2] = {0, 0};
};

// The line whose head runs next (`chosen`: 0 the older, 1 the newer): the
// one that has had less of the tick's time while both wait. The newer line
// is taken up once the older is empty, its share with it.
DisposeLine& NextLine(TickShare& share, int32_t& chosen)
{
    DisposeQueue& queue = GC.disposeQueue;
    if (queue.older.Waiting() == 0) {
        std::swap(queue.older, queue.newer);
        std::swap(share.spent[0], share.spent[1]);
        std::swap(share.ran[0], share.ran[1]);
        queue.olderEnd = queue.queued;
    }
    chosen = queue.newer.Waiting() > 0 && share.spent[1] < share.spent[0] ? 1 : 0;
    return chosen == 0 ? queue.older : queue.newer;
}

// Charges a call to the work the tick owes: some dozens of units, besides
// what its allocation (`made` objects, `grown` bytes of big blocks) will
// owe, so that methods that allocate much do not pay for more of themselves
// out of the debt they bring.
void ChargeCall(uint64_t made, int64_t grown)
{
    const double charged =
        kGCPace.callUnits + GC.debtPerObject * static_cast<double>(made) + GC.debtPerByte * static_cast<double>(grown);
    GC.workOwed -= static_cast<int64_t>(std::min<double>(charged, INT32_MAX));
}

// Calls the method with its object as self. The method runs in the
// collector's time, not in the event (if any) whose allocation started the
// collection; the big blocks it grows are the game's allocation, which the
// next tick owes for (GCTick.cpp).
void CallDisposeMethod(NBObjectBase* object, ScriptValue* method)
{
    const uint64_t addedBefore = ObjectTable.added;
    const int64_t heapBefore = static_cast<int64_t>(MemoryManager_BigBlockBytesInUse());
    {
        const ScopedRestore outside(CurrentEventContext, EventContext{EVENT_CONTEXT_NONE, -1, -1, nullptr, false});
        const GCStepLogMethod body;
        JSRuntime_CallValue(object, nullptr, method, 0, nullptr);
    }
    const int64_t grown = std::max<int64_t>(0, static_cast<int64_t>(MemoryManager_BigBlockBytesInUse()) - heapBefore);
    GC.disposeGrowth += grown;
    ChargeCall(ObjectTable.added - addedBefore, grown);
}

// The most of the main thread's CPU the dispose methods of a tick may take:
// GCTickPace::timeCap; what the tick's whole finish of a collection left of
// GCTick_WholeFinishCap(), but at least a quarter of the cap (collections
// finished whole tick after tick on a slow machine ran too few methods with
// none: `GCTest.PacedTicksKeepTheTableBoundedWhateverTheGameMakes` under
// ThreadSanitizer); and a quarter of the cap while the collection under way
// carries what the tick could not pay and more than the goal's floor of
// objects wait. The methods are the one allocation of the game the
// collector can put off: run at the cap while it fell behind, methods that
// each made 1,890 objects (a tenth of them with methods of their own) grew
// the heap past 900 MB where the game's bound was 400. With few waiting,
// they run at the cap: quartered then too, a backlog of 30,000 methods that
// made 329 objects each ran until 355-416 steps after its drop.
int64_t MethodsCap(int64_t cpuStart)
{
    if (GC.finishingWhole)
        return std::clamp<int64_t>(GC.owedFrom + GCTick_WholeFinishCap() - cpuStart, GC.pace.timeCap / 4,
                                   GC.pace.timeCap);
    if (GC.window.carried > 0 && GC.disposeQueue.Waiting() > kGCPace.objectGoalFloor)
        return GC.pace.timeCap / 4;
    return GC.pace.timeCap;
}

// The main thread's CPU time the dispose methods of a tick have taken, read
// after each call (a method's body may take long), but only once the wall
// clock says they may have reached their cap (MethodsCap): a thread's CPU
// time runs no faster than the wall clock, and reading it is a system call
// (1.3 us on a virtual machine, where a short method takes 5-20 us).
class MethodsClock {
public:
    // True once the methods have taken their cap, the wall clock reading
    // `wall`.
    bool CapReached(int64_t wall)
    {
        if (m_spent + (wall - m_wallAtRead) < m_cap)
            return false;
        m_spent = GCTick_ThreadCpu() - m_cpuStart;
        m_wallAtRead = wall;
        return m_spent >= m_cap;
    }

private:
    int64_t m_cpuStart = GCTick_ThreadCpu();
    int64_t m_cap = MethodsCap(m_cpuStart);
    int64_t m_wallAtRead = GCTick_Now();
    int64_t m_spent = 0;  // at the last read
};

// True when the dispose methods stop for this tick: once they have taken
// their cap of the main thread's CPU, or once each line that
// waits has run its share and the tick neither owes work nor has time left.
// (Counted over both lines, a share was run by the cheap methods of the
// newer line alone, and the tick stopped with the older's time unspent.)
bool MethodsStop(MethodsClock& clock, int64_t wall, int64_t deadline, const TickShare& share)
{
    const DisposeQueue& queue = GC.disposeQueue;
    const bool sharesRun = (queue.older.Waiting() == 0 || share.ran[0] >= queue.older.perTick) &&
                           (queue.newer.Waiting() == 0 || share.ran[1] >= queue.newer.perTick);
    return clock.CapReached(wall) || (sharesRun && !GCTick_MayGoOn(deadline));
}

// The follow-up asked for once the methods queued before it have all run
// (at once when none waited).
void HandOverFollowUp(DisposeQueue& queue)
{
    if (queue.followUpGeneration >= 0 && queue.FirstWaiting() >= queue.followUpAt) {
        GC.followUpGeneration = std::max(GC.followUpGeneration, queue.followUpGeneration);
        queue.followUpGeneration = -1;
    }
}

}  // namespace

void GC_RunDisposeMethods(int64_t deadline)
{
    DisposeQueue& queue = GC.disposeQueue;
    if (queue.Waiting() == 0) {
        HandOverFollowUp(queue);
        return;
    }
    const ScopedRestore collecting(GC.collecting, true);
    const GCStepLogMethods logged;
    ScriptValue method;
    MethodsClock clock;
    TickShare share;
    int32_t line = 0;
    int64_t lineStart = GCTick_Now();
    for (bool first = true; queue.Waiting() > 0; first = false) {
        const int64_t wall = GCTick_Now();
        share.spent[line] += wall - lineStart;
        lineStart = wall;
        if (!first && deadline >= 0 && MethodsStop(clock, wall, deadline, share))
            break;
        DisposeLine& taken = NextLine(share, line);
        ++share.ran[line];
        NBObjectBase* object = TakeQueued(taken);
        if (object == nullptr)
            continue;
        GCMark_Disposing(object);
        // What the look-up and the method store passes the write barrier:
        // it may be garbage (the method's closure, what the object holds),
        // which only a marking from the roots may make eligible again.
        const ScopedRestore kept(GC.mark.keepDisposed, true);
        // Looked up and called in one go. A member no longer callable leaves
        // the object as one without a method: disposed, so that the next
        // collection to find it unreachable frees it.
        GC_FindDisposeMethod(&method, object);
        object->m_flags |= OBJECT_FLAG_DISPOSED;
        if (method.Kind() == KIND_OBJECT)
            CallDisposeMethod(object, &method);
    }
    ReleaseValue(&method);
    CompactLine(queue.older);
    CompactLine(queue.newer);
    HandOverFollowUp(queue);
}

void GC_MarkDisposeQueue()
{
    const DisposeQueue& queue = GC.disposeQueue;
    GC.mark.keepDisposed = true;
    for (const DisposeLine* line : {&queue.older, &queue.newer}) {
        for (int32_t i = line->head; i < line->objects.count; ++i) {
            // Each object's header is read here, the rest when the marking
            // pops it.
            GCLoad_ObjectAhead(i, line->objects.count, [line](int32_t at) { return line->objects[at]; });
            NBObjectBase* object = line->objects[i];
            if ((object->m_flags & OBJECT_FLAG_DISPOSE_QUEUED) != 0 && object->m_tableIndex >= 0 &&
                object->m_markEpoch != GC.hot.epoch)
                GCMark_PushAdmitted(object);
        }
    }
    GC.mark.keepDisposed = false;
}

void GC_DropDisposeQueue()
{
    DisposeQueue& queue = GC.disposeQueue;
    for (DisposeLine* line : {&queue.older, &queue.newer}) {
        while (line->Waiting() > 0)
            TakeQueued(*line);
    }
    queue.followUpGeneration = -1;
}

bool GCSweep_FreeUnreachable(int64_t deadline)
{
    CollectorThread& c = GCThread_Record();
    ObjectTableRecord& table = ObjectTable;
    SliceClock clock{deadline};
    // An object looked at costs a unit; one handed to the collector thread
    // three more, one freed here more for its members.
    int32_t units = 0;
    while (GC.sweep.next < GC.sweep.unreachable.count) {
        if (clock.Expired(units))
            return false;
        units = 1;
        LoadUnreachableAhead(GC.sweep.next);
        int32_t index = GC.sweep.unreachable[GC.sweep.next++];
        NBObjectBase* object = table.entries[index];
        // Marked from an object whose dispose method is queued, or made
        // since the collection opened: alive.
        if (object == nullptr || object->m_markEpoch == GC.hot.epoch || object->m_creationEpoch == GC.hot.epoch)
            continue;
        if (GC.threadedActive && object->m_objectKind != OBJECT_KIND_SCRIPT_REF) {
            units += 3;
            ObjectTable_Remove(object);
            GC_Forget(object);
            object->m_generation = 0;
            object->m_className = nullptr;
            c.pending.Push(object);
        } else {
            // Each member-map entry's slot and the map itself go back to
            // their pools.
            units +=
                8 + object->m_slotCapacity + (object->m_memberMap != nullptr ? 2 * object->m_memberMap->Capacity() : 0);
            NBObjectBase::FreeWithoutDispose(object, false);
        }
    }
    return true;
}

void GC_FindDisposeMethod(ScriptValue* result, NBObjectBase* object)
{
    ReleaseValue(result);
    SetValueUnset(result);
    if (object->m_objectKind != OBJECT_KIND_PLAIN || object->m_slots != nullptr ||
        (object->m_flags & OBJECT_FLAG_DISPOSED) != 0)
        return;
    JSRuntime_GetProperty(object, result, "dispose");
    if (!JS_IsCallable(result)) {
        ReleaseValue(result);
        SetValueUnset(result);
    }
}

// Freed or deleted objects leave every remembered set, here as on the
// game's own paths.
void GC_Forget(NBObjectBase* object)
{
    object->m_rememberedIn = 0;
}
