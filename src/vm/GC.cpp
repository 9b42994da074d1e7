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
#include "vm/GCState.h"
#include "vm/InstanceRecord.h"
#include "vm/VMInterpreter.h"
#include "vm/MemoryManager.h"
#include "vm/ObjectBase.h"
#include "vm/JSRuntime.h"
#include "vm/ScriptArray.h"
#include "vm/Variables.h"

constinit GCState GC;

void GC_SetEnabled(bool enabled)
{
    GC.hot.enabled = enabled;
}

void GC_SetDisposeEnabled(bool enabled)
{
    GC.hot.disposeEnabled = enabled;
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

namespace {

// A collection still open after this many ticks is falling behind the
// game's allocations: its ticks get eight fifths of the budget, which leaves
// a fifth of twice the budget for the last batch of a stage and for the
// steps that run whole.
constexpr int32_t kTicksBeforeCatchUp = 16;

}  // namespace

void GC_NoteTableCapacity(int32_t capacity)
{
    if (!GC.hot.enabled)
        return;
    for (GCBitmap* bitmap : {&GC.mark.bitmap, &GC.roots.listedBitmap}) {
        while (!bitmap->GrowStep(capacity)) {
        }
    }
    GC.sweep.unreachable.Reserve(capacity);
    GC.mark.stack.Reserve(1);
    GC.mark.keptStack.Reserve(1);
    GC.mark.shortStack.Reserve(kShortStackFirst);
    for (GCGeneration& record : GC.generations)
        record.ReserveRoots(GCGeneration::kFirstRoots);
    GCThread_ReservePending(capacity);
}

// ---------------------------------------------------------------------------
// Collection

namespace {

// Opens the collection that GC.window names (its generation, tick and roots):
// a new epoch, the collector thread's batch taken back, the roots queued.
// From here until the sweep, new objects are made unmarked and the write
// barrier queues what is stored.
void GC_StartCollection()
{
    ++GC.hot.epoch;
    GC_ReclaimFreed();
    GC.threadedActive = GC.multithreaded && GCThread_Record().running;
    const int32_t generation = GC.window.generation;
    GCGeneration& record = GC.generations[generation];
    GCMark_Start(generation);
    GCRoots_Queue(record, GC.window.withRoots);
    GCRoots_StartWalk(record);
    GC.phase = CollectionPhase::Marking;
    GC.hot.incrementalMarking = true;
}

// Ends the marking: the roots are marked again (what the game changed since
// the window opened that the barrier did not see), and the search of the
// sweep range begins (true). Objects made from here on count as marked. When
// the deadline passes first, the marking stays open (false): the next call
// goes on and queues the roots again, for the game has run meanwhile.
bool GC_EndMarking(int64_t deadline)
{
    const int32_t generation = GC.window.generation;
    GCGeneration& record = GC.generations[generation];
    GCRoots_Queue(record, GC.window.withRoots);
    if (!GCMark_Drain(deadline))
        return false;
    GC.hot.incrementalMarking = false;
    int32_t lowest = record.lowestSlot;
    int32_t highest = record.highestSlot;
    for (int32_t h = 0; h < generation; ++h) {
        lowest = std::min(lowest, GC.generations[h].lowestSlot);
        highest = std::max(highest, GC.generations[h].highestSlot);
    }
    GCSweep_Start(generation, lowest, highest);
    GC.phase = CollectionPhase::Searching;
    return true;
}

// Goes on with the search for unreachable objects and then for their dispose
// methods; once both are done, opens the run of the methods. Between ticks
// nothing can reach the objects listed.
void GC_SearchUnreachable(int64_t deadline)
{
    if (!GCSweep_FindUnreachable(deadline) || !GCSweep_FindDisposeMethods(deadline))
        return;
    GC.generations[GC.window.generation].lastFreed = GC.sweep.unreachable.count;
    GC.sweep.disposeRun = DisposeRun{};
    GC.phase = CollectionPhase::Disposing;
}

// Goes on with the run of the dispose methods; once every one ran, opens the
// sweep. A method cannot start a collection of its own.
void GC_DisposeUnreachable(int64_t deadline)
{
    GC.collecting = true;
    const bool done = GCSweep_RunDisposeMethods(deadline);
    GC.collecting = false;
    if (!done)
        return;
    GC.sweep.next = 0;
    GC.phase = CollectionPhase::Sweeping;
}

// After the last object is freed: the collector thread's batch, the
// statistics, and for generations 2 and 3 the start of the promotion and
// compaction walk, which the collection waits for before it is over.
void GC_EndCollection()
{
    const int32_t generation = GC.window.generation;
    if (GC.threadedActive)
        GCThread_RequestBatch();
    GC.mark.limit = GC_GENERATION_COUNT;
    GCGeneration_UpdateStatistics(GC.generations[generation], generation, GC.window.tick, GC.window.maxAge, GC.window.work);
    GC.phase = CollectionPhase::Idle;
    if (generation >= 2)
        GCPromote_Start(generation);
}

}  // namespace

// Brings the collector to rest before other work on the table: a marking,
// search or run of dispose methods under way is dropped (nothing was freed;
// the next epoch unmarks everything again, and an object whose method ran
// keeps its disposed flag, so the method does not run again); a sweep under
// way is finished.
void GC_SettleCollection()
{
    // The bitmaps keep what was cleared of them.
    if (GC.phase == CollectionPhase::Clearing)
        GC.phase = CollectionPhase::Idle;
    if (GC.phase == CollectionPhase::Marking || GC.phase == CollectionPhase::Searching ||
        GC.phase == CollectionPhase::Disposing) {
        GC.hot.incrementalMarking = false;
        GCMark_Drop();
        GC.phase = CollectionPhase::Idle;
    } else if (GC.phase == CollectionPhase::Sweeping) {
        GCSweep_FreeUnreachable();
        GC_EndCollection();
    }
    if (GC.phase == CollectionPhase::Promoting)
        GCPromote_Walk(-1);
}

void GC_Collect(int32_t generation, int32_t tick, bool withRoots)
{
    if (!GC.hot.enabled || generation < 0 || generation >= GC_GENERATION_COUNT || GC.collecting)
        return;
    GC_SettleCollection();
    const int64_t start = GCTick_Now();
    GC.window = MarkWindow{.generation = generation, .tick = tick, .withRoots = withRoots};
    GC_StartCollection();
    GCMark_Drain();
    GCRoots_WalkRememberedSet(-1);
    GCMark_Drain();
    GC_EndMarking(-1);
    GC_SearchUnreachable(-1);
    GC_DisposeUnreachable(-1);
    GCSweep_FreeUnreachable();
    GC.window.work = GCTick_Now() - start;
    GC_EndCollection();
    GC_SettleCollection();
}

bool GC_CollectionInProgress()
{
    return GC.phase != CollectionPhase::Idle;
}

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
    auto mayGoOn = [&worked, deadline] {
        return !worked || (GC.workLeft > 0 && GCTick_Now() < deadline);
    };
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

namespace {

// A new epoch's mark of every generation from all the roots.
void MarkEverything()
{
    ++GC.hot.epoch;
    GCMark_Start(GC_GENERATION_COUNT);
    GC.roots.fullMark.ClearList();
    GCRoots_GatherVisitors(GC.roots.fullMark);
    GCRoots_GatherWired(GC.roots.fullMark);
    for (int32_t i = 0; i < GC.roots.fullMark.rootCount; ++i)
        GCMark_Root(GC.roots.fullMark.rootList[i], false);
}

}  // namespace

bool GC_MarkRoots(NBObjectBase* object)
{
    if (GC.collecting)
        return false;
    GC_SettleCollection();
    GC.collecting = true;
    MarkEverything();
    if (object != nullptr) {
        GC.collecting = false;
        return object->m_markEpoch != GC.hot.epoch;
    }
    GCSweep_Start(GC_GENERATION_COUNT, 0, ObjectTable.capacity - 1);
    GCSweep_FindUnreachable(-1);
    GCSweep_FindDisposeMethods(-1);
    GC.sweep.disposeRun = DisposeRun{};
    GCSweep_RunDisposeMethods(-1);
    if (GC.sweep.disposing.count > 0) {
        // The game is ending: objects disposed now are freed now too, unless
        // their methods made them reachable again, which a fresh mark tells.
        MarkEverything();
        GCSweep_Start(GC_GENERATION_COUNT, 0, ObjectTable.capacity - 1);
        GCSweep_FindUnreachable(-1);
    }
    for (int32_t i = 0; i < GC.sweep.unreachable.count; ++i) {
        NBObjectBase* dead = ObjectTable.entries[GC.sweep.unreachable[i]];
        if (dead != nullptr && dead->m_markEpoch != GC.hot.epoch && dead->m_creationEpoch != GC.hot.epoch)
            NBObjectBase::FreeWithoutDispose(dead, false);
    }
    GC.collecting = false;
    return false;
}

// ---------------------------------------------------------------------------
// Thread and lifecycle

void GC_ResetGenerations()
{
    if (!GC.hot.enabled)
        return;
    GC_SettleCollection();
    GC_ReclaimFreed();
    GC.nextGeneration = 0;
    GC.tickCounter = 0;
    for (GCGeneration& record : GC.generations)
        record.Reset();
}

void GC_Shutdown()
{
    GC_SettleCollection();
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
    for (int i = 0; i < GC.roots.shutdownHookCount; ++i)
        GC.roots.shutdownHooks[i]();
    GC_StopThread();
}
