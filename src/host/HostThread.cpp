// System threads and the timer sleep (see HostThread.h).
//
// A thread's priority is its nice value: Linux keeps one per thread, so the
// new thread sets its own before it runs the entry. Below normal is one step
// nicer than the process; time critical asks for the strongest value an
// ordinary process may be granted by its limits.
#include "host/HostThread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "vm/MemoryManager.h"

namespace {

struct StartRecord {
    HostThreadEntry entry;
    void* argument;
    int priority;
};

void ApplyPriority(int priority)
{
    const pid_t self = gettid();
    errno = 0;
    const int base = getpriority(PRIO_PROCESS, 0);
    if (errno != 0)
        return;
    switch (priority) {
    case 0:
        setpriority(PRIO_PROCESS, static_cast<id_t>(self), base < 19 ? base + 1 : 19);
        break;
    case 2:
        // Refused without the right to raise priorities: the thread keeps
        // the default.
        setpriority(PRIO_PROCESS, static_cast<id_t>(self), -10);
        break;
    default:
        break;
    }
}

void* Trampoline(void* raw)
{
    StartRecord record = *static_cast<StartRecord*>(raw);
    MemFree(raw);
    ApplyPriority(record.priority);
    const int result = record.entry(record.argument);
    return reinterpret_cast<void*>(static_cast<intptr_t>(result));
}

}  // namespace

int HostThread_Create(HostThreadEntry entry, void* argument, int priority, HostThread* thread)
{
    thread->joinable = false;
    auto* record = static_cast<StartRecord*>(MEM_ALLOC(sizeof(StartRecord)));
    if (record == nullptr)
        return ENOMEM;
    *record = {entry, argument, priority};
    const int error = pthread_create(&thread->id, nullptr, Trampoline, record);
    if (error != 0) {
        MemFree(record);
        return error;
    }
    thread->joinable = true;
    return 0;
}

void HostThread_Join(HostThread* thread)
{
    if (!thread->joinable)
        return;
    pthread_join(thread->id, nullptr);
    thread->joinable = false;
}

void HostThread_Sleep(int64_t milliseconds)
{
    if (milliseconds <= 0)
        return;
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(milliseconds / 1000);
    deadline.tv_nsec += static_cast<long>((milliseconds % 1000) * 1000000);
    if (deadline.tv_nsec >= 1000000000) {
        deadline.tv_nsec -= 1000000000;
        ++deadline.tv_sec;
    }
    // An absolute deadline: a signal that interrupts the wait does not
    // lengthen it when the wait resumes.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}
