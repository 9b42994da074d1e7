// Threads: the entry runs with its argument and the thread's marker, the
// running flag follows it, the stop request reaches it, and a refused start
// leaves the error.
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <cerrno>

// The file's own names, apart from those of the other tests compiled with it.
namespace thread_test {

namespace {

struct Seen {
    void* argument = nullptr;
    int marker = -1;
    int loops = 0;
};

int RecordEntry(Thread* thread)
{
    auto* seen = static_cast<Seen*>(thread->argument);
    seen->argument = thread->argument;
    seen->marker = TLS_GetValue();
    while (!thread->stopRequested.load()) {
        ++seen->loops;
        Thread_Sleep(1);
    }
    return 7;
}

TEST(ThreadTest, RunsUntilAskedToStop)
{
    TLS_SetValue(1);
    Seen seen;
    Thread thread;
    ASSERT_TRUE(thread.Start(RecordEntry, &seen, "worker", 1));
    EXPECT_TRUE(thread.running.load());
    {
        MutexGuard guard(thread.termMutex);
        thread.stopRequested.store(true);
    }
    thread.Join();
    EXPECT_FALSE(thread.running.load());
    EXPECT_EQ(seen.argument, &seen);
    EXPECT_EQ(seen.marker, 0);
    EXPECT_EQ(TLS_GetValue(), 1);
    EXPECT_EQ(thread.lastError, 0);
}

TEST(ThreadTest, EveryPriorityStarts)
{
    for (int priority : {0, 1, 2, 99}) {
        Seen seen;
        Thread thread;
        thread.stopRequested.store(true);
        ASSERT_TRUE(thread.Start(RecordEntry, &seen, "worker", priority)) << priority;
        thread.Join();
        EXPECT_EQ(seen.marker, 0) << priority;
    }
}

int RefuseToCreate(HostThreadEntry, void*, int, HostThread*)
{
    return EAGAIN;
}

TEST(ThreadTest, RefusedStartLeavesTheError)
{
    Thread_SetCreateRoutine(RefuseToCreate);
    Seen seen;
    Thread thread;
    EXPECT_FALSE(thread.Start(RecordEntry, &seen, "worker", 1));
    Thread_SetCreateRoutine(nullptr);
    EXPECT_FALSE(thread.running.load());
    EXPECT_EQ(thread.lastError, EAGAIN);
    thread.Join();  // nothing to wait for
    EXPECT_EQ(seen.marker, -1);
}

}  // namespace

}  // namespace thread_test
