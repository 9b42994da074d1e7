// The collector thread, "GC Thread": it clears the members of the objects a
// sweep handed it while the game goes on, and paces itself so that its
// work spreads over the time between batches. The main thread fills a batch
// and requests it, and takes the thread's chains back only once it is
// finished.
//
// The thread's contract.
// - On the main thread only: GC_Tick and every stage of a collection
//   (marking, the search, the dispose methods, the sweep that fills the
//   batch, promotion), the batch request (GCThread_RequestBatch) and the
//   reclaim of the thread's chains onto FreeObjectList and FreeMemberSlots
//   (GC_ReclaimFreed); debug builds assert it (GC_AssertMainThread). The
//   main thread touches the batch and the chains only while no batch is in
//   flight, and the objects of a batch in flight not at all: they are out
//   of the object table and every remembered set before the request.
// - On the thread: ClearMembers of each object of the batch, nothing else.
//   Two different locks serve it, taken in one order only: the
//   reference-count lock (RefCountLock, a Mutex that happens to be named
//   "MemoryManagerMutex", re-entrant) and, inside it, the memory manager's
//   own lock (ManagerLock in MemoryManager.cpp, re-entrant, unnamed). The
//   manager's lock never takes the reference-count lock while held: it
//   covers only the manager's own lists. Its steps and their locks:
//   - the slot array's and member map's values released: a string's or an
//     array record's count goes down under the reference-count lock, which
//     covers the freeing of a record that reaches zero and of what its
//     elements hold; an owned pointer's pointee (a ptr value with
//     FLAG_OWNS_POINTER) is deleted here, its destructor running on this
//     thread;
//   - a record that reaches zero while another is being freed (an array
//     nested in a freed one) goes on the thread's pending list of records
//     (t_pendingRecords in ScriptValue.cpp), and the outermost free takes
//     them one after another: arrays nested a hundred thousand deep need no
//     native stack as deep;
//   - the slot array, a member map too large to keep, a record's rows and a
//     string's text go back to the allocator, taking the manager's lock
//     nested in the reference-count lock where a release holds that one
//     (blocks of up to 512 bytes go to the thread's own cache without it);
//   - the map's member slots go on the thread's own chain (no lock: the
//     main thread takes it only after the batch), never to MemberSlotPool;
//   - regular-expression blocks go back to the C heap (its own locking).
//   The thread never takes "DsMutex": the data structures give up their
//   objects on the main thread, under that lock, while the roots are
//   gathered.
// - The big-block bytes the thread freed: a running total the thread
//   raises after each object (an atomic, no lock) and the main thread reads
//   at each tick, so that the pace does not take the thread's frees for the
//   game's; and the batch's own total, handed over with the batch.
// - The batch's hand-over: the counters under CollectorThread::lock; the
//   thread raises the finished count after its batch, and the main thread
//   waits for it before it opens a collection or takes the chains back.
//   The batch never grows under the thread: when the object table grows
//   while a batch is in flight, GCThread_ReservePending skips the growth
//   (it does not wait), and the list grows instead when the sweep pushes
//   past its capacity, which it does only once the collection it belongs to
//   has waited for the batch before.
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "vm/GC.h"
#include "vm/GCLoadAhead.h"
#include "vm/GCState.h"
#include "vm/GCTesting.h"
#include "vm/ObjectBase.h"

const pthread_t GCMainThread = pthread_self();

namespace {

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
        GCLoad_Ahead(c.pending, i, [](NBObjectBase* ahead) { return ahead; });
        NBObjectBase* object = c.pending[i];
        const uint64_t freedBefore = MemoryManager_ThreadBigBlockBytesFreed();
        // Small maps stay with the object, emptied, for its reuse.
        object->ClearMembers(true, &c.freedSlots);
        if (const uint64_t freed = MemoryManager_ThreadBigBlockBytesFreed() - freedBefore; freed > 0)
            c.bigBlockBytesFreed.fetch_add(freed, std::memory_order_relaxed);
        object->m_scope = nullptr;
        object->m_next = c.freedHead;
        c.freedHead = object;
        if (c.freedTail == nullptr)
            c.freedTail = object;
    }
}

// The "GC Thread": clears each batch of unreachable objects the main
// thread hands over, then pauses to spread its work over the time between
// batches, until it is asked to stop.
void* GC_ThreadMain(void* argument)
{
    auto* c = static_cast<CollectorThread*>(argument);
    std::unique_lock<std::mutex> guard(c->lock);
    for (;;) {
        c->wake.wait(guard, [c] { return c->stop || c->requested != c->finished; });
        if (c->requested == c->finished)
            break;  // stopping, nothing in flight
        guard.unlock();

        const int64_t start = GCTick_Now();
        int64_t deadline = -1;
        if (c->previousStart >= 0)
            deadline = start + std::min<int64_t>(start - c->previousStart, 40000);
        c->previousStart = start;
        const uint64_t freedBefore = MemoryManager_ThreadBigBlockBytesFreed();
        ClearBatch(*c);
        const uint64_t freed = MemoryManager_ThreadBigBlockBytesFreed() - freedBefore;

        guard.lock();
        c->batchBigBlockBytesFreed = freed;
        ++c->finished;
        c->done.notify_all();
        if (deadline >= 0) {
            c->pause = NextPause(c->pause, static_cast<double>(deadline - GCTick_Now()));
            // The pause spreads the thread's work over the time between
            // batches; only a stop cuts it short.
            c->wake.wait_for(guard, std::chrono::microseconds(static_cast<int64_t>(c->pause)), [c] { return c->stop; });
        }
    }
    return nullptr;
}

}  // namespace

CollectorThread& GCThread_Record()
{
    if (GC.thread == nullptr)
        GC.thread = new CollectorThread;
    return *GC.thread;
}

bool GCThread_BatchInFlight()
{
    CollectorThread& c = GCThread_Record();
    if (!c.running)
        return false;
    std::lock_guard<std::mutex> guard(c.lock);
    return c.finished != c.requested;
}

namespace {

// Waits for the batch in flight, if any.
void WaitForBatch()
{
    CollectorThread& c = GCThread_Record();
    if (!c.running)
        return;
    std::unique_lock<std::mutex> guard(c.lock);
    c.done.wait(guard, [&c] { return c.finished == c.requested; });
}

// Splices the chains of the last batch onto the free lists and empties the
// batch. Main thread, with no batch in flight.
void TakeBackFreed()
{
    CollectorThread& c = GCThread_Record();
    if (c.freedHead != nullptr) {
        c.freedTail->m_next = FreeObjectList;
        FreeObjectList = c.freedHead;
        c.freedHead = nullptr;
        c.freedTail = nullptr;
    }
    FreeMemberSlots.Append(c.freedSlots);
    c.pending.count = 0;
    // The batch of a collection of every generation belongs to its measure.
    if (GC.goal.pending)
        GC.goal.freed += static_cast<int64_t>(c.batchBigBlockBytesFreed);
    c.batchBigBlockBytesFreed = 0;
}

}  // namespace

void GCThread_RequestBatch()
{
    GC_AssertMainThread();
    CollectorThread& c = GCThread_Record();
    {
        std::lock_guard<std::mutex> guard(c.lock);
        ++c.requested;
    }
    c.wake.notify_one();
}

void GCThread_ReservePending(int32_t capacity)
{
    // The thread reads its list while a batch is in flight: the list grows
    // only between batches (else in the sweep, as it would have).
    CollectorThread& c = GCThread_Record();
    if (c.running) {
        std::lock_guard<std::mutex> guard(c.lock);
        if (c.finished == c.requested)
            c.pending.Reserve(capacity);
    }
}

bool GC_Multithreaded()
{
    return GC.multithreaded;
}

void GC_SetMultithreaded(bool multithreaded)
{
    GC.multithreaded = multithreaded;
}

void GC_StartThread()
{
    CollectorThread& c = GCThread_Record();
    if (!GC.hot.enabled || c.running)
        return;
    c.stop = false;
    c.previousStart = -1;
    c.pause = -1.0;
    // Its list is ready for every object of the table, as the table's
    // growth keeps it (GC_NoteTableCapacity).
    c.pending.Reserve(ObjectTable.capacity);
    // A thread that cannot be made leaves the collection single-threaded.
    if (pthread_create(&c.thread, nullptr, GC_ThreadMain, &c) != 0)
        return;
    pthread_setname_np(c.thread, "GC Thread");
    c.running = true;
}

void GC_StopThread()
{
    CollectorThread& c = GCThread_Record();
    if (!c.running)
        return;
    // A sweep under way hands the thread its objects: it ends first.
    GC_SettleCollection();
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
    return GCThread_Record().running;
}

uint64_t GC_ThreadBatchesFinished()
{
    CollectorThread& c = GCThread_Record();
    std::lock_guard<std::mutex> guard(c.lock);
    return c.finished;
}

void GC_ReclaimFreed()
{
    GC_AssertMainThread();
    WaitForBatch();
    TakeBackFreed();
}
