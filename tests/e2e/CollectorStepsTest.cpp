// The collector in the running program: a game with collection on makes
// thousands of objects every step, drops most of them and keeps the rest in
// a chain from a global variable, while each step's tick collects (the table
// grows under the collections under way); after the last step the chain
// still holds every kept object. And the collector thread: the load of a
// game with collection on starts "GC Thread", which clears what the
// collections hand it until the debugger's MultithreadGCOff, and again after
// MultithreadGCOn.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <string>

#include "e2e/GameRun.h"
#include "vm/GC.h"
#include "vm/GCTesting.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace collector_steps_test {

namespace {

constexpr int kSteps = 40;
constexpr int kKeptPerStep = 200;

// Makes `count` objects {n: i} one after another, each dropped as soon as
// made (local.i counts them), and goes on at the label "dropped".
std::string DropObjects(int count)
{
    return R"(    push.i.i 0
    conv.i.v
    pop.v.v local.i
drop:
    push.v local.i
    push.i )" +
           std::to_string(count) + R"(
    conv.i.v
    set.v.v lt
    bf dropped
    push.v local.i
    push.s "n"
    conv.s.v
    call.i @@NewObject@@ 2
    popz.v
    push.v local.i
    push.i.i 1
    conv.i.v
    add.v.v
    pop.v.v local.i
    b drop
dropped:)";
}

// Each step: global.head = {n: global.made++, next: global.head} 200 times,
// and 1800 objects {n: i} dropped as soon as made. At step 40 the chain is
// walked: its length and the sum of its numbers are printed.
const std::string kGame = std::string(R"(
game name="Collector" width=320 height=200 v2=1 info=32768
code
.entry o_churn_create
    push.i.i 0
    conv.i.v
    pop.v.v global.head
    push.i.i 0
    conv.i.v
    pop.v.v global.made
    push.i.i 0
    conv.i.v
    pop.v.v global.steps
    exit.i
.entry o_churn_step locals=4
    push.i.i 0
    conv.i.v
    pop.v.v local.i
keep:
    push.v local.i
    push.i 200
    conv.i.v
    set.v.v lt
    bf drop_start
    push.v global.head
    push.s "next"
    conv.s.v
    push.v global.made
    push.s "n"
    conv.s.v
    call.i @@NewObject@@ 4
    pop.v.v global.head
    push.v global.made
    push.i.i 1
    conv.i.v
    add.v.v
    pop.v.v global.made
    push.v local.i
    push.i.i 1
    conv.i.v
    add.v.v
    pop.v.v local.i
    b keep
drop_start:
)" + DropObjects(1800) + R"(
    push.v global.steps
    push.i.i 1
    conv.i.v
    add.v.v
    pop.v.v global.steps
    push.v global.steps
    push.i 40
    conv.i.v
    set.v.v eq
    bf end
    push.i.i 0
    conv.i.v
    pop.v.v local.count
    push.i.i 0
    conv.i.v
    pop.v.v local.sum
    push.v global.head
    pop.v.v local.p
walk:
    push.v local.p
    call.i @@typeof@@ 1
    push.s "object"
    conv.s.v
    set.v.v js_eq
    bf walked
    push.v local.count
    push.i.i 1
    conv.i.v
    add.v.v
    pop.v.v local.count
    push.v local.sum
    push.v local.p
    push.v member.n
    add.v.v
    pop.v.v local.sum
    push.v local.p
    push.v member.next
    pop.v.v local.p
    b walk
walked:
    push.s "kept "
    conv.s.v
    push.v local.count
    call.i string 1
    add.v.v
    push.s " sum "
    conv.s.v
    add.v.v
    push.v local.sum
    call.i string 1
    add.v.v
    call.i show_debug_message 1
    popz.v
end:
    exit.i
end
object o_churn
    event create code=o_churn_create
    event step code=o_churn_step
end
room rm_churn width=320 height=200 speed=30
    instance o_churn x=0 y=0
end
)");

TEST(CollectorStepsTest, ObjectsKeptInAChainOutliveTheCollectionsOfTheSteps)
{
    GameRun game;
    game.WriteGame(kGame.c_str());
    game.Start();
    EXPECT_EQ(game.Frames(kSteps + 1), kSteps + 1);
    constexpr long long kKept = static_cast<long long>(kSteps) * kKeptPerStep;
    const std::string expected = "kept " + std::to_string(kKept) + " sum " + std::to_string(kKept * (kKept - 1) / 2);
    EXPECT_NE(game.Output().find(expected + "\n"), std::string::npos) << expected << "\n" << game.Output();
    EXPECT_GT(GC_TickCounter(), 0) << "collections finished during the steps";
    EXPECT_EQ(game.Finish(), 0);
}

// Each step 200 objects {n: i} made and dropped; at step 100
// debug_event("MultithreadGCOff"), at step 200 debug_event("MultithreadGCOn").
const std::string kThreadGame = std::string(R"(
game name="CollectorThread" width=320 height=200 v2=1 info=32768
code
.entry o_drop_create
    push.i.i 0
    conv.i.v
    pop.v.v global.steps
    exit.i
.entry o_drop_step locals=1
)" + DropObjects(200) + R"(
    push.v global.steps
    push.i.i 1
    conv.i.v
    add.v.v
    pop.v.v global.steps
    push.v global.steps
    push.i 100
    conv.i.v
    set.v.v eq
    bf on
    push.s "MultithreadGCOff"
    conv.s.v
    call.i debug_event 1
    popz.v
on:
    push.v global.steps
    push.i 200
    conv.i.v
    set.v.v eq
    bf end
    push.s "MultithreadGCOn"
    conv.s.v
    call.i debug_event 1
    popz.v
end:
    exit.i
end
object o_drop
    event create code=o_drop_create
    event step code=o_drop_step
end
room rm_drop width=320 height=200 speed=30
    instance o_drop x=0 y=0
end
)");

// True when a thread of this process is named "GC Thread".
bool CollectorThreadListed()
{
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return false;
    bool found = false;
    while (dirent* entry = readdir(tasks)) {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name) && name == "GC Thread")
            found = true;
    }
    closedir(tasks);
    return found;
}

TEST(CollectorStepsTest, TheCollectorThreadRunsUntilTheDebuggerSwitchesItOffAndBackOn)
{
    GameRun game;
    game.WriteGame(kThreadGame.c_str());
    game.Start();
    EXPECT_TRUE(CollectorThreadListed()) << "running in a game with collection on";
    // A collection takes a tick or some dozens of them, as the machine's
    // speed and load give: each phase runs until what it waits for happens,
    // within its steps.
    int step = 0;
    auto stepUntil = [&](int last, auto done) {
        while (!done() && step < last && game.Frames(1) == 1)
            ++step;
    };
    const uint64_t atStart = GC_ThreadBatchesFinished();
    stepUntil(99, [&] { return GC_ThreadBatchesFinished() > atStart; });
    EXPECT_GT(GC_ThreadBatchesFinished(), atStart) << "the collections handed their objects to the thread";
    stepUntil(100, [] { return false; });
    // The collection under way at the switch still hands its batch over; the
    // next one opens only once that batch is finished. From the end of that
    // next one on, nothing goes to the thread.
    const int32_t collected = GC_TickCounter();
    stepUntil(180, [&] { return GC_TickCounter() >= collected + 2; });
    ASSERT_LT(step, 180) << "two collections in 80 steps";
    const uint64_t off = GC_ThreadBatchesFinished();
    stepUntil(199, [] { return false; });
    EXPECT_EQ(GC_ThreadBatchesFinished(), off) << "MultithreadGCOff clears on the main thread";
    stepUntil(400, [&] { return GC_ThreadBatchesFinished() > off; });
    EXPECT_GT(GC_ThreadBatchesFinished(), off) << "MultithreadGCOn hands batches to the thread again";
    EXPECT_EQ(game.Finish(), 0);
    EXPECT_TRUE(CollectorThreadListed()) << "made once per process: the next game reuses it";
}

}  // namespace

}  // namespace collector_steps_test
