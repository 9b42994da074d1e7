// The garbage collector's state that the value and object layers use: the
// switches, the epoch, the generation records with their remembered sets and
// slot ranges, the write barrier and the root stack.
//
// Collection itself (marking, sweeping, the collector thread) is not here: it
// is off until the data file turns it on, and while it is off the write
// barrier and the root stack do nothing.
//
// Invariants:
// - An object of generation g that an older object (generation h > g) refers
//   to is in generation g's remembered set, and that older object is in the
//   remembered set of every generation strictly between g and h.
// - A generation's slot range covers every object-table index that may hold
//   one of its objects; empty is [0x7FFFFFFF, -1].
#pragma once

#include <cstdint>

#include "vm/RobinHoodMap.h"

class NBObjectBase;

// Collection is on (set from the data file's header flags).
extern bool GCEnabled;
// Freeing a plain object calls its "dispose" method (off during shutdown).
extern bool GCDisposeEnabled;
// Goes up at the start of every collection; new objects take it as their mark
// and creation epoch.
extern uint32_t GCEpoch;

constexpr int GC_GENERATION_COUNT = 4;

struct GCGeneration {
    using ObjectSet = RobinHoodMap<NBObjectBase*, NBObjectBase*>;

    // Made with 16 entries on the first Add.
    ObjectSet* rememberedSet = nullptr;
    int32_t lowestSlot = 0x7FFFFFFF;
    int32_t highestSlot = -1;

    // Puts a non-null object into the remembered set.
    void Add(NBObjectBase* object);
    // Widens the slot range to cover the object-table index.
    void NoteSlot(int32_t index);
};

extern GCGeneration GCGenerations[GC_GENERATION_COUNT];

// Records that `holder` now refers to `target`: when collection is on, both
// are given and the target is younger, the target joins its generation's
// remembered set and the holder those of the generations in between.
void GC_WriteBarrier(NBObjectBase* holder, NBObjectBase* target);

// The stack of objects whose members are being written, naming the holder for
// the write barrier. Push does nothing while collection is off; Pop does
// nothing on an empty stack; Peek gives the top object or null.
void GC_PushRoot(NBObjectBase* object);
void GC_PopRoot();
NBObjectBase* GC_PeekRoot();
