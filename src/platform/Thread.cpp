// Threads and the thread-local marker (see Thread.h).
#include "platform/Thread.h"

namespace {

// Runs a Thread's entry on a system thread through a replaceable create routine, and keeps one
// marker per thread.
thread_local int t_marker = 0;

ThreadCreateRoutine s_create = HostThread_Create;

int Thread_EntryPoint(void* raw)
{
    auto* thread = static_cast<Thread*>(raw);
    TLS_SetValue(0);
    const int result = thread->entry(thread);
    thread->running.store(false);
    return result;
}

}  // namespace

bool Thread::Start(Entry threadEntry, void* threadArgument, const char* /*name*/, int priority)
{
    argument = threadArgument;
    entry = threadEntry;
    // Set, like the fields above, before the thread exists: a short entry may finish before
    // s_create returns, and setting running afterwards would leave it true for good.
    running.store(true);
    const int error = s_create(Thread_EntryPoint, this, priority, &handle);
    if (error != 0) {
        lastError = error;
        running.store(false);
        return false;
    }
    return true;
}

void Thread::Join()
{
    HostThread_Join(&handle);
}

void Thread_Sleep(int milliseconds)
{
    HostThread_Sleep(milliseconds);
}

void TLS_SetValue(int value)
{
    t_marker = value;
}

int TLS_GetValue()
{
    return t_marker;
}

void Thread_SetCreateRoutine(ThreadCreateRoutine routine)
{
    s_create = routine != nullptr ? routine : HostThread_Create;
}
