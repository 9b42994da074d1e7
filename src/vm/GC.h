// The garbage collector: a generational mark and sweep over the object table
// (ObjectBase.h), one generation at a time, spread over the game steps'
// ticks within a time budget, with remembered sets kept by
// a write barrier, promotion and compaction of the table at the collections
// of generation 2 and 3, dispose methods, and an optional "GC Thread" that
// clears the members of unreachable objects while the game goes on.
//
// Roots of a collection: the remembered set of the generation collected; the
// global object and the global scope chain; the interpreter's frames (each
// run's locals, self, other and arguments, and what its script calls saved
// in their call records), the current arguments, a pending exception's value
// and the objects on the root stack; and whatever the registered root
// visitors hand over (rooms and their instances, the layer-script instance,
// data structures: those subsystems register themselves). Values on a run's
// value stack between instructions are not seen: collections run from the
// step driver, game end and shutdown, never while bytecode is running.
//
// Invariants:
// - An object of generation g that an older object (generation h > g) refers
//   to is in generation g's remembered set, and that older object is in the
//   remembered set of every generation strictly between g and h; promotion
//   and the merging of sets at collections of generation 2 and 3 keep this.
//   While the promotion walk is under way, the write barrier weighs objects
//   with their generations and sets after it.
// - A generation's slot range covers every object-table index that may hold
//   one of its objects; empty is [0x7FFFFFFF, -1].
// - No remembered set holds an object that has been freed or deleted
//   (NBObjectBase forgets itself on both paths); their lists name table
//   indexes, never objects, so what was freed is never read through them.
// - The collector thread only touches objects already out of the object
//   table and the remembered sets, and its own chains; the main thread takes
//   those chains back only after the batch is finished. Every collection
//   starts by waiting for the batch before it, so marking never overlaps the
//   thread's work.
// - While a collection's marking spans ticks (incrementalMarking), every
//   object stored through the write barrier is queued for marking, new
//   objects are made unmarked, and the roots other than the remembered set
//   are marked again before the sweep (what joins the set meanwhile comes
//   through the barrier); objects made after the marking ends count as
//   marked. Every stage of a collection stops at the tick's deadline (once
//   the tick has done the work it owes for the game's allocation, and but
//   for a collection finished whole, GCTick.cpp) and
//   resumes at the next tick: the clearing of the bitmaps (and their growth
//   to a grown table) that opens it, the walk of the remembered set, the marking,
//   the second marking of the roots (queued again at each tick until the
//   marking ends within one), the search of the sweep, the marking from the
//   objects about to be disposed and the dispose methods (at least one a
//   tick), the sweep and the promotion walk; a long array's elements are
//   queued a chunk at a time. What runs whole is the gathering of the roots
//   and the queueing of one object's members. The work lists and the
//   bitmaps grow a fixed chunk at a time; the bitmaps and the list of
//   unreachable objects follow the object table as it grows, outside the
//   ticks (GC_NoteTableCapacity).
// - An unreachable object whose dispose method runs survives that collection,
//   and so does everything it reaches; the method runs once (until the object
//   is reachable again: marked from the roots, not only from a remembered
//   set, which may still hold it long after an old object dropped it, by a
//   collection opened after the method returned).
//
// The collector keeps its state in one record (vm/GCState.h) that only its
// own files (GC*.cpp) include and write (scripts/check-layers refuses it to
// the rest of src; white-box tests read it): those rules are about timing,
// and a write from elsewhere would be hard to find. The program reaches it
// through the functions below; the few facts that hot paths read are read
// inline. What only tests and benchmarks call is in vm/GCTesting.h.
#pragma once

#include <cstdint>

#include "vm/GCPace.h"
#include "vm/GCWorkList.h"

class NBObjectBase;
class ScriptArray;
struct ScriptValue;

// The part of the collector's state that hot paths read: the first member of
// its record, which only the collector's files write. Read through the
// accessors below.
struct GCHotFacts {
    // Collection is on (set from the data file's header flags).
    bool enabled = false;
    // Freeing a plain object calls its "dispose" method (off during shutdown).
    bool disposeEnabled = true;
    // A collection's marking is under way across ticks.
    bool incrementalMarking = false;
    // Goes up at the start of every collection and full mark; new objects
    // take it as their mark and creation epoch (see GC_NewObjectEpoch).
    uint32_t epoch = 0;
};

// The collector's record, complete only in its own files.
struct GCState;
extern GCState GC;

// The record's hot facts, read-only: they sit at its start (GCState.h checks
// that the record's layout makes this exact).
inline const GCHotFacts& GC_Facts()
{
    return *reinterpret_cast<const GCHotFacts*>(&GC);
}

inline bool GC_Enabled()
{
    return GC_Facts().enabled;
}

inline bool GC_DisposeEnabled()
{
    return GC_Facts().disposeEnabled;
}

// The mark and creation epoch of an object made now: unmarked while a
// collection's marking is under way, so that the collection frees it unless
// it is reached, marked otherwise.
inline uint32_t GC_NewObjectEpoch()
{
    return GC_Facts().incrementalMarking ? GC_Facts().epoch - 1 : GC_Facts().epoch;
}

// Collection on or off (the data file's header flags).
void GC_SetEnabled(bool enabled);

// The tick's settings. `budget`: the microseconds a GC_Tick may spend on a
// collection once it has done the work it owes for the game's allocation
// (each tick moves the collection on by at least a batch of work); paced, a
// tick may finish a collection whole, past the budget, and what it owes is
// set by docs/collector.md's rules; unpaced, a collection stays open, in
// slices, however many ticks pass. `work`: the units of work (about one
// object, value or table entry visited each) a tick may do besides, whatever
// it owes; 0 leaves the time alone to bound it. Set, it makes what each tick
// does independent of the machine's speed and load (but for a collection
// finished whole, and the share of the dispose methods waiting that a tick
// runs whatever its allowance). `timeCap`: the most of the main thread's CPU
// a tick gives the work it owes, and the same for its dispose methods
// (docs/collector.md); a test of the pace's rules of allocation in a
// sanitizer build, whose loops run several times slower, scales it so that
// the machine's speed does not decide what the test holds. The defaults
// stand at start; the program takes the budget from
// FARVANE_GC_TICK_BUDGET_US when it is set.
struct GCTickPace {
    int64_t budget = kGCPace.tickBudget;
    int64_t work = 0;
    int64_t timeCap = kGCPace.tickTimeCap;
};
GCTickPace GC_Pace();
void GC_SetPace(const GCTickPace& pace);
// Members of unreachable objects are cleared on the collector thread
// (requested, by the debugger's MultithreadGCOn and MultithreadGCOff; a
// collection uses it only while the thread runs). On at start.
void GC_SetMultithreaded(bool multithreaded);

constexpr int GC_GENERATION_COUNT = 4;

// A generation's remembered set. Membership is the generation's bit in each
// object's m_rememberedIn, so adding, testing and forgetting cost no look-up
// and promotion moves every set up at once by shifting the bits. The set
// also keeps a list of object-table indexes to walk: every member's index is
// in it; an index whose object has since left the set (or the table) and an
// index listed twice may be too, until the collection of the generation
// walks the list and drops them, or a promotion lists the members afresh.
struct GCRememberedSet {
    GCWorkList<int32_t> indexes;
    uint32_t bit = 0;

    // The object's table index when it is a member, else -1. A walk of the
    // list that never reads an object out of the table, so the object may be
    // gone.
    int FindIndex(const NBObjectBase* object) const;
};

struct GCGeneration {
    // Objects scanned as roots when this generation is collected; made on
    // the first Add.
    GCRememberedSet* rememberedSet = nullptr;
    // Extra roots of the current collection; room for kFirstRoots at first
    // (made with the object table, see GC_NoteTableCapacity), doubling.
    static constexpr int32_t kFirstRoots = 128;
    NBObjectBase** rootList = nullptr;
    int32_t rootCount = 0;
    int32_t rootCapacity = 0;
    int32_t number = 0;
    int32_t lowestSlot = 0x7FFFFFFF;
    int32_t highestSlot = -1;
    // Statistics of this generation's collections, which choose the next one.
    int32_t lastTick = -1;          // tick of the last collection, -1 before the first
    int32_t baselineMarked = 0;     // marked count taken as reference for growth
    int32_t lastMarked = 0;         // objects marked by the last collection
    int32_t lastFreed = 0;          // objects found unreachable by it
    float baselineRatio = 4096.0f;  // freed per marked taken as reference
    int32_t baselineAge = 0;
    int32_t age = 0;              // largest epoch - creation epoch among its remembered objects
    int32_t promotionTarget = 0;  // highest generation collected since its previous collection
    int64_t lastDuration = 0;     // microseconds of the last collection

    // Puts a non-null object into the remembered set (made on the first
    // call, whatever the object).
    void Add(NBObjectBase* object);
    // Takes the object out of the remembered set.
    void Forget(NBObjectBase* object);
    // True when the remembered set holds the object.
    bool Holds(NBObjectBase* object) const;
    // Appends a non-null object to the root list; without force only an
    // object of this generation.
    void Remember(NBObjectBase* object, bool force);
    // Room in the root list for `count` roots at least.
    void ReserveRoots(int32_t count);
    void ClearList();
    // Widens the slot range to cover the object-table index.
    void NoteSlot(int32_t index)
    {
        if (index < lowestSlot)
            lowestSlot = index;
        if (index > highestSlot)
            highestSlot = index;
    }
    // Empties the remembered set (keeping its capacity), the root list and
    // the slot range, and restarts the statistics.
    void Reset();
};

// Puts a non-null object into generation g's remembered set (the loader
// files the global object in the oldest).
void GC_AddToRememberedSet(int32_t generation, NBObjectBase* object);
// A new object entered at its table index: generation 0's slot range widened
// to cover it, and a promotion walk under way leaves it young.
void GC_NoteNewObject(NBObjectBase* object);
// An object left table entry `index` (ObjectTable_Remove).
void GC_NoteObjectRemoved(int32_t index);

// Records that `holder` now refers to `target`: when collection is on, both
// are given and the target is younger, the target joins its generation's
// remembered set and the holder those of the generations in between.
void GC_WriteBarrier(NBObjectBase* holder, NBObjectBase* target);

// An array element was stored (an object, or an array of elements) with no
// holder named on the root stack: a built-in's store, where the array's
// holder is not known. An object younger than the oldest generation an
// object reaches may then be held by an older object that no barrier saw,
// so the array is remembered: scanned as a root by every collection short of
// a whole one, its elements keeping their disposed flags as the remembered
// set's do, until it is freed. An array value stored under a holder older
// than the youngest generation is remembered likewise (GC_ArrayStored): its
// elements came through no barrier that named that holder. While a marking
// spans ticks, a stored array's elements are queued for it, as a stored
// object is.
void GC_ArrayElementStored(ScriptArray* record, const ScriptValue* value);
void GC_ArrayStored(ScriptArray* record);
// A remembered array is freed (under the reference-count lock, on either
// thread): it leaves the list.
void GC_ForgetArray(ScriptArray* record);

// The stack of objects whose members are being written, naming the holder for
// the write barrier. Push does nothing while collection is off; Pop does
// nothing on an empty stack; Peek gives the top object or null.
void GC_PushRoot(NBObjectBase* object);
void GC_PopRoot();
NBObjectBase* GC_PeekRoot();

// Keeps the depth of the root stack and cuts the stack back to it when the
// guard ends. Frames push and pop their roots by hand; the run boundaries
// (RunCode, the pass steps' unwind point) hold one of these, so the roots
// of the frames a fatal error unwinds do not stay pushed.
class GCRootDepth {
public:
    GCRootDepth();
    ~GCRootDepth();
    GCRootDepth(const GCRootDepth&) = delete;
    GCRootDepth& operator=(const GCRootDepth&) = delete;

private:
    int32_t m_depth;
};

// Takes the object out of every generation's remembered set.
void GC_Forget(NBObjectBase* object);

// The object table was made or grew to `capacity` entries. While collection
// is on, the collector makes ready what its ticks would otherwise make or
// grow on first use: the bitmaps and the list of unreachable objects (and
// the collector thread's list, while it runs) for that many objects, their
// pages written once, the mark stacks' and root lists' first blocks. Any
// of them can still grow in a tick; this only moves the cost of fresh memory
// (a first touch of a page can cost tens of microseconds) out of the ticks.
// The big blocks in use before the table grew (`bigBlocksBefore`) tell what
// the table and the collector grew by: their own, not the game's allocation
// that the ticks' debt counts.
void GC_NoteTableCapacity(int32_t capacity, uint64_t bigBlocksBefore);

// A subsystem's roots: the visitor hands every object it keeps alive to the
// record, with record->Remember(object, true) or GC_PushValueObject. It runs
// on the main thread inside a collection or full mark and takes its own locks
// (the data structures hold "DsMutex" while they give up their objects). At
// most GC_ROOT_VISITOR_MAX visitors; registering one twice keeps one.
using GCRootVisitor = void (*)(GCGeneration* record);
constexpr int GC_ROOT_VISITOR_MAX = 16;
// False when the table is full.
bool GC_AddRootVisitor(GCRootVisitor visitor);
// A subsystem that keeps pointers to objects outside the object table's
// reach forgets them when GC_Shutdown has freed every object. At most
// GC_ROOT_VISITOR_MAX hooks; registering one twice keeps one.
using GCShutdownHook = void (*)();
// False when the table is full.
bool GC_AddShutdownHook(GCShutdownHook hook);
// Appends the object of an object or accessor value to the record's root
// list, and for an array the objects it holds (nested arrays too); other
// values do nothing.
void GC_PushValueObject(const ScriptValue* value, GCGeneration* record);
// Marks the object of an object or accessor value in the marking under way:
// queued for it unless it is marked already or older than the generations
// marked; other values do nothing. Every member, slot and array element the
// marking reads goes through here. The data structures need no mark pass of
// their own: their cells are roots, handed over through GC_PushValueObject
// by their root visitor, for a collection and a full mark alike.
void GC_MarkValueObject(const ScriptValue* value);

// The step's share of the collector's work, on the main thread; nothing
// while collection is off. A tick moves the collection under way on (or
// opens the next one) by what the game allocated since the tick before,
// and within its time budget (GC_SetPace); a collection may take many
// ticks, and objects the game drops are freed, and their dispose methods
// run, within some ticks of the drop. The tick counter counts the
// collections finished. How much a tick does, and why: docs/collector.md.
void GC_Tick();
// A full mark from the roots, ignoring generations (whether collection is on
// or not), dropping a collection under way (a sweep or promotion under way
// is finished first) and the collector thread's last batch taken back. With
// no object (game end or restart) every unmarked object is freed after the
// dispose methods of those that have one ran; the result is then false.
// Given an object, only answers whether it is unreachable.
bool GC_MarkRoots(NBObjectBase* object);

// Starts "GC Thread" when collection is on and it is not running: the data
// file's load, for a game with collection on. The thread is made once per
// process: a game's end leaves it waiting for the next game's batches.
void GC_StartThread();
// Waits for the thread's last batch and takes back what it freed, then
// restarts the generation choice and resets the four records. Only while
// collection is on.
void GC_ResetGenerations();
// A game's end: waits for the thread's last batch and takes back what it
// freed, frees every object of the table (instances excepted) without
// dispose calls, forgets the global object and scope chain, the pending
// exception and the root stack, and leaves the collector as a fresh start
// finds it, also when a fatal error ended the game inside a dispose method
// or a collection (no collection under way or running).
void GC_Shutdown();
