// Threads and the thread-local marker.
//
// A Thread runs one entry on a system thread. It never stops on its own: the
// entry polls stopRequested, which the owner sets under termMutex before it
// joins. running is 1 from Start until the entry returns (or 0 at once when
// the thread could not start, with the system's error in lastError).
//
// The thread-local marker tells the main thread (1, stored at start-up) from
// threads started here (0).
#pragma once

#include <atomic>

#include "host/HostThread.h"
#include "vm/Mutex.h"

class Thread {
public:
    using Entry = int (*)(Thread* thread);

    Thread() : termMutex("TermMutex") {}
    // Waits for a thread that was started and not yet joined: the owner
    // asks it to stop first.
    ~Thread() { Join(); }
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts entry on a new thread with the argument; name is a label only.
    // priority: 0 below normal, 1 normal, 2 time critical, else the default.
    bool Start(Entry entry, void* argument, const char* name, int priority);
    void Join();

    HostThread handle{};
    int lastError = 0;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> running{false};
    void* argument = nullptr;
    Entry entry = nullptr;
    Mutex termMutex;
};

// Sleeps at least that many milliseconds.
void Thread_Sleep(int milliseconds);

// The calling thread's marker.
void TLS_SetValue(int value);
int TLS_GetValue();

// The routine Thread::Start creates system threads with; tests install one
// that refuses. Null returns to the system's.
using ThreadCreateRoutine = int (*)(HostThreadEntry entry, void* argument, int priority, HostThread* thread);
void Thread_SetCreateRoutine(ThreadCreateRoutine routine);
