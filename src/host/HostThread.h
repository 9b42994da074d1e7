// The thread stand-in: system threads with a priority, joining, and the
// sleep that paces frames (a timer wait in milliseconds).
//
// Priorities: 0 below normal, 1 normal, 2 time critical; any other value
// keeps the system's default. A priority the system refuses (raising one
// needs privileges) leaves the thread at its default.
#pragma once

#include <cstdint>

#include <pthread.h>

struct HostThread {
    pthread_t id;
    bool joinable;
};

using HostThreadEntry = int (*)(void* argument);

// Starts entry(argument) on a new thread. 0 on success, else the system's
// error code (the thread record is then not joinable).
int HostThread_Create(HostThreadEntry entry, void* argument, int priority, HostThread* thread);

// Waits for the thread to end; does nothing for a record that is not
// joinable. The record is not joinable afterwards.
void HostThread_Join(HostThread* thread);

// Sleeps at least that many milliseconds (0 or less: returns at once),
// resuming after signals.
void HostThread_Sleep(int64_t milliseconds);
