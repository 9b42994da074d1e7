// The script callbacks a service delivers from outside the game loop: a
// ds_queue of runs of values (script id, argument count n, then n argument
// values), guarded by "comsvtlcallbacks" and run by the step's asynchronous
// pass. No service on this platform makes the queue, so it stays -1 unless a
// back end hands one over.
//
// The lock is re-entrant and taken only on the main thread here; a back end
// enqueues under it.
#pragma once

#include <cstdint>

void Social_LockCallbacks();
void Social_UnlockCallbacks();
// The queue's id, -1 for none.
int32_t Social_CallbackQueue();
void Social_SetCallbackQueue(int32_t queueId);
// Runs every queued callback, each script with no self or other; a value
// where a script id belongs that is not a number of 0 or more is dropped. A
// script ending in a run-time error has that error reported, not fatal.
void Social_ProcessCallbacks();
