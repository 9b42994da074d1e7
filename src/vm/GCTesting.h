// The collector's test seams: what tests and benchmarks read of the
// collector's state and the settings they drive it with, kept apart from
// its interface (GC.h), which is what the program calls. Nothing in src
// outside the collector's own files uses these.
#pragma once

#include <cstdint>

#include "vm/GC.h"

inline uint32_t GC_Epoch()
{
    return GC_Facts().epoch;
}

// Dispose methods on or off.
void GC_SetDisposeEnabled(bool enabled);
// The requested multi-threaded clearing (GC_SetMultithreaded).
bool GC_Multithreaded();
// The pace kept with the game's allocation (the work a tick owes for what
// the game allocated, the backstop, the heap goal and the follow-up of
// dispose methods): on at start. Off, the time budget and the work
// allowance alone bound each tick, and the generations' statistics alone
// choose the next, as tests of the slices and of the generation order want.
void GC_SetPaced(bool paced);

// Generation g's record (0-3), to read.
const GCGeneration& GC_Generation(int32_t generation);
// Widens generation g's slot range to cover the object-table index, for an
// object a test has placed in an older generation.
void GC_NoteSlot(int32_t generation, int32_t index);
// The generation GC_Tick collects next; setting it makes the next collection
// opened be of that generation.
int32_t GC_NextGeneration();
void GC_SetNextGeneration(int32_t generation);
// Collections finished by GC_Tick (their sweeps done) since the last
// GC_ResetGenerations.
int32_t GC_TickCounter();
// Units of work (about one object, value or table entry visited each) the
// ticks have done since the last GC_ResetGenerations.
int64_t GC_UnitsDone();

// True between a tick that opened a collection and the one that finishes it
// (its promotion walk included).
bool GC_CollectionInProgress();

// The number of objects on the root stack (GC_PushRoot).
int32_t GC_RootDepth();
// One whole collection of generation g (0-3) at tick t, dropping one under
// way (or finishing its sweep and promotion); the registered visitors are
// asked for roots only with `withRoots`.
void GC_Collect(int32_t generation, int32_t tick, bool withRoots);

// True while the collector thread runs.
bool GC_ThreadRunning();
// Batches the collector thread has finished since the process started.
uint64_t GC_ThreadBatchesFinished();
// Lets the thread finish its batch, stops and joins it, and takes its chains
// back; GC_StartThread starts it again. Only tests stop it: in the program
// it is made once per process and ends with the process.
void GC_StopThread();
