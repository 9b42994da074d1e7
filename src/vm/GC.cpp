// The collector's record, its switches, its readying for a grown object
// table, and the stages of a collection in order: opening (a new epoch, the
// roots queued), the end of the marking, the search for unreachable objects,
// the queuing of their dispose methods, the end (statistics, the thread's
// batch, the promotion walk); a whole collection at once (GC_Collect), the
// full mark of game end (GC_MarkRoots), and the collector's part in reset
// and shutdown.
// GC_Tick (GCTick.cpp) runs the same stages a slice at a time.
#include "vm/GC.h"

#include <algorithm>

#include "vm/GCState.h"
#include "vm/GCTesting.h"
#include "vm/ObjectBase.h"
#include "vm/ScopedRestore.h"
#include "vm/VMInterpreter.h"
#include "vm/Variables.h"

// Constant-initialised, so that no static initialiser elsewhere can read it
// before it is made.
constinit GCState GC;

void GC_SetEnabled(bool enabled)
{
    GC.hot.enabled = enabled;
}

void GC_SetDisposeEnabled(bool enabled)
{
    GC.hot.disposeEnabled = enabled;
}

void GC_NoteTableCapacity(int32_t capacity, uint64_t bigBlocksBefore)
{
    if (!GC.hot.enabled)
        return;
    // The table's own blocks (the collector thread may free blocks
    // meanwhile: then less is left out).
    GC_NoteOwnGrowth(static_cast<size_t>(std::max<int64_t>(0, static_cast<int64_t>(MemoryManager_BigBlockBytesInUse()) -
                                                                  static_cast<int64_t>(bigBlocksBefore))));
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

void GC_NoteOwnGrowth(size_t bytes)
{
    GC.ownGrowth += static_cast<int64_t>(bytes);
}

// ---------------------------------------------------------------------------
// The stages of a collection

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

bool GC_EndMarking(int64_t deadline)
{
    const int32_t generation = GC.window.generation;
    GCGeneration& record = GC.generations[generation];
    GCRoots_Queue(record, GC.window.withRoots);
    if (!GCMark_Drain(deadline))
        return false;
    GC.tracedLive[generation] = static_cast<int32_t>(std::max<int64_t>(0, GC_TracedSoFar()));
    GC.hot.incrementalMarking = false;
    if (generation == GC_GENERATION_COUNT - 1)
        GCRoots_ForgetUnmarkedArrays();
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

int64_t GC_TracedSoFar()
{
    return GC.mark.markedCount - GC.mark.markedNew;
}

void GC_SearchUnreachable(int64_t deadline)
{
    if (!GCSweep_FindUnreachable(deadline) || !GCSweep_FindDisposeMethods(deadline))
        return;
    GC.generations[GC.window.generation].lastFreed = GC.sweep.unreachable.count;
    GC.sweep.kept = 0;
    GC.sweep.markedBeforeKept = GC.mark.markedCount;
    GC.sweep.keptWaiting = GC.mark.keptWaiting;
    GC.phase = CollectionPhase::Queuing;
}

void GC_QueueDisposing(int64_t deadline)
{
    if (!GCSweep_QueueDisposing(deadline))
        return;
    GC.sweep.next = 0;
    GC.phase = CollectionPhase::Sweeping;
}

void GC_EndCollection()
{
    const int32_t generation = GC.window.generation;
    if (GC.threadedActive)
        GCThread_RequestBatch();
    GC.mark.limit = GC_GENERATION_COUNT;
    GCGeneration_UpdateStatistics(GC.generations[generation], generation, GC.window.tick, GC.window.maxAge,
                                  GC.window.work);
    GC.phase = CollectionPhase::Idle;
    if (generation >= 2)
        GCPromote_Start(generation);
}

void GC_SettleCollection()
{
    // The bitmaps keep what was cleared of them.
    if (GC.phase == CollectionPhase::Clearing)
        GC.phase = CollectionPhase::Idle;
    if (GC.phase == CollectionPhase::Marking || GC.phase == CollectionPhase::Searching ||
        GC.phase == CollectionPhase::Queuing) {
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
    GC.window =
        MarkWindow{.generation = generation, .tick = tick, .withRoots = withRoots, .addedAtOpen = ObjectTable.added};
    GC_StartCollection();
    GCMark_Drain();
    GCRoots_WalkRememberedSet(-1);
    GCMark_Drain();
    GC_EndMarking(-1);
    GC_SearchUnreachable(-1);
    GC_QueueDisposing(-1);
    GCSweep_FreeUnreachable();
    GC.window.work = GCTick_Now() - start;
    GC_EndCollection();
    GC_SettleCollection();
    GC_RunDisposeMethods(-1);
}

bool GC_CollectionInProgress()
{
    return GC.phase != CollectionPhase::Idle;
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
    GC_MarkDisposeQueue();
    GCMark_Drain();
    GCRoots_ForgetUnmarkedArrays();
}

}  // namespace

bool GC_MarkRoots(NBObjectBase* object)
{
    if (GC.collecting)
        return false;
    GC_SettleCollection();
    // At a game's end or restart the thread's last batch comes back first,
    // so that what it freed is the next game's to reuse.
    GC_ReclaimFreed();
    // The methods waiting are found again with the rest, and all run now.
    if (object == nullptr)
        GC_DropDisposeQueue();
    {
        const ScopedRestore collecting(GC.collecting, true);
        MarkEverything();
        if (object != nullptr)
            return object->m_markEpoch != GC.hot.epoch;
        GCSweep_Start(GC_GENERATION_COUNT, 0, ObjectTable.capacity - 1);
        GCSweep_FindUnreachable(-1);
        GCSweep_FindDisposeMethods(-1);
        GC.sweep.kept = 0;
        GCSweep_QueueDisposing(-1);
    }
    GC_RunDisposeMethods(-1);
    const ScopedRestore collecting(GC.collecting, true);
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
    return false;
}

// ---------------------------------------------------------------------------
// Reset and shutdown

void GC_ResetGenerations()
{
    if (!GC.hot.enabled)
        return;
    GC_SettleCollection();
    GC_ReclaimFreed();
    GC_DropDisposeQueue();
    GC.nextGeneration = 0;
    GC.tickCounter = 0;
    for (GCGeneration& record : GC.generations)
        record.Reset();
    // The next game's pace and heap goal are its own.
    GC.addedAtTick = ObjectTable.added;
    GC.heapAtTick = -1;
    GC.goal = HeapGoal{};
    GCTick_EndGiveBack();
    GC.heapPeak = 0;
    GC.tablePeak = 0;
    GC.shrunkTicks = 0;
    GC.belowPeakTicks = 0;
    GC.followUpGeneration = -1;
    GC.unitsBefore = -GC.window.units;
    for (int32_t g = 0; g < GC_GENERATION_COUNT; ++g) {
        GC.unitsPerObject[g] = 0.0;
        GC.unitsPerByte[g] = 0.0;
        GC.tracedLive[g] = -1;
    }
}

void GC_Shutdown()
{
    GC_SettleCollection();
    GC_ReclaimFreed();
    GCTick_EndGiveBack();
    GC_DropDisposeQueue();
    ObjectTableRecord& table = ObjectTable;
    for (int32_t index = 0; index < table.capacity; ++index) {
        NBObjectBase* object = table.entries[index];
        if (object != nullptr && object->m_objectKind != OBJECT_KIND_INSTANCE)
            NBObjectBase::FreeWithoutDispose(object, false);
    }
    GCRoots_ForgetArrays();
    GlobalObject = nullptr;
    GlobalScopeChain = nullptr;
    // The last exception stays current after its catch; the object it may
    // hold is gone with the rest, and the next game must not mark it.
    VM_ClearPendingException();
    for (int i = 0; i < GC.roots.shutdownHookCount; ++i)
        GC.roots.shutdownHooks[i]();
}
