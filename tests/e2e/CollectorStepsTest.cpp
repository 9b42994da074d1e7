// The collector in the running program: a game with collection on makes
// thousands of objects every step, drops most of them and keeps the rest in
// a chain from a global variable, while each step's tick collects (the table
// grows under the collections under way); after the last step the chain
// still holds every kept object.
#include <gtest/gtest.h>

#include <string>

#include "e2e/GameRun.h"
#include "vm/GC.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace collector_steps_test {

namespace {

constexpr int kSteps = 40;
constexpr int kKeptPerStep = 200;

// Each step: global.head = {n: global.made++, next: global.head} 200 times,
// and 1800 objects {n: i} dropped as soon as made. At step 40 the chain is
// walked: its length and the sum of its numbers are printed.
const char* const kGame = R"(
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
    push.i.i 0
    conv.i.v
    pop.v.v local.i
drop:
    push.v local.i
    push.i 1800
    conv.i.v
    set.v.v lt
    bf counted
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
counted:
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
)";

TEST(CollectorStepsTest, ObjectsKeptInAChainOutliveTheCollectionsOfTheSteps)
{
    GameRun game;
    game.WriteGame(kGame);
    game.Start();
    EXPECT_EQ(game.Frames(kSteps + 1), kSteps + 1);
    constexpr long long kKept = static_cast<long long>(kSteps) * kKeptPerStep;
    const std::string expected = "kept " + std::to_string(kKept) + " sum " + std::to_string(kKept * (kKept - 1) / 2);
    EXPECT_NE(game.Output().find(expected + "\n"), std::string::npos) << expected << "\n" << game.Output();
    EXPECT_GT(GC_TickCounter(), 0) << "collections finished during the steps";
    EXPECT_EQ(game.Finish(), 0);
}

}  // namespace

}  // namespace collector_steps_test
