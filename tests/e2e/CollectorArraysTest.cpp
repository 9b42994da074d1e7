// The collector's work follows what a step allocates, in the real program:
// the games of tests/e2e/CollectorArrayGame.txt, CollectorDisposeGame.txt
// and CollectorDropGame.txt run step by step, and a game whose dispose
// method meets a fatal error.
//
// - A live set of objects that each hold a 2,000-element engine array, and
//   each step 500 plain objects dropped, with 3 more array-holding objects
//   a step or without them. With a tick budget of no time, each tick does
//   what the game's allocation owes (GC_UnitsDone counts it): the arrays
//   add about what marking them costs, not a share of the live set's
//   arrays, so the work stays within 1.25 times the game's without them,
//   and the peak stays under twice the live set plus 200 MB.
// - Dispose methods that allocate a thousand objects each, keep their
//   object, or throw and catch: every dropped object's method runs within
//   a few steps of its drop, no tick runs more than a few steps' methods,
//   and what they make is freed within some steps.
// - A live set dropped at once, then only short-lived objects: its dispose
//   methods all run within some hundreds of steps.
// - A fatal error inside a dispose method: the roots its frames pushed go
//   with the unwind, and the failed game's end still runs its full mark.
// The steps are counted, never timed (bench/collector_arrays.sh runs the
// games at full size on the real clock and measures the time). Under a
// sanitizer the games are smaller and shorter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "e2e/MemoryGames.h"
#include "vm/GCTesting.h"
#include "vm/MemoryManager.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace collector_arrays_test {

namespace {

using memory_games::GameText;
using memory_games::kMB;
using memory_games::kSanitized;
using memory_games::StatusKb;
using memory_games::StepLine;

struct ArrayRun {
    int64_t units = 0;  // the ticks' work after the first step
    long live = 0;      // kB the live set took
    long peak = 0;      // kB over what the process held before the game
};

ArrayRun RunArrayGame(int live, int arrays, int steps)
{
    GameRun game;
    game.WriteGame(GameText("CollectorArrayGame.txt", {{"@LIVE@", live},
                                                       {"@ARRAY@", 2000},
                                                       {"@PLAIN@", 500},
                                                       {"@ARRAYS@", arrays},
                                                       {"@GROW@", 0},
                                                       {"@GROW_TO@", 0},
                                                       {"@STEPS@", steps}})
                       .c_str());
    const long before = StatusKb("VmRSS");
    std::ofstream("/proc/self/clear_refs") << "5";
    game.Start();
    // Each tick does what it owes and no more, whatever the machine's speed.
    const GCTickPace pace = GC_Pace();
    GC_SetPace({.budget = 0});
    ArrayRun run;
    EXPECT_EQ(game.Frames(1), 1);
    run.live = StatusKb("VmRSS") - before;
    const int64_t unitsAtOne = GC_UnitsDone();
    EXPECT_EQ(game.Frames(steps - 1), steps - 1);
    run.units = GC_UnitsDone() - unitsAtOne;
    run.peak = StatusKb("VmHWM") - before;
    GC_SetPace(pace);
    const std::string output = game.Output();
    EXPECT_NE(output.find("step " + std::to_string(steps) + "\n"), std::string::npos) << output;
    EXPECT_EQ(game.Finish(), 0);
    return run;
}

TEST(CollectorArraysTest, ArraysMadeBesideALiveSetOfArraysCostAboutWhatMarkingThemCosts)
{
    const int steps = kSanitized ? 240 : 1200;
    for (int live : kSanitized ? std::vector<int>{300, 1500} : std::vector<int>{300, 3000, 10000}) {
        SCOPED_TRACE(std::to_string(live) + " live objects holding arrays");
        const ArrayRun with = RunArrayGame(live, 3, steps);
        const ArrayRun without = RunArrayGame(live, 0, steps);
        EXPECT_LE(with.units * 4, without.units * 5)
            << "the ticks' work with 3 arrays a step " << with.units << " units, without " << without.units;
        if (!kSanitized) {
            EXPECT_LT(with.peak, 2 * with.live + 200 * kMB)
                << "peak " << with.peak / kMB << " MB, live set " << with.live / kMB << " MB";
        }
    }
}

TEST(CollectorArraysTest, DisposeMethodsThatAllocateKeepTheirObjectOrThrowAllRunSoonAfterTheDrop)
{
    const int steps = 600;
    const int keepers = kSanitized ? 5 : 20;
    const int throwers = keepers;
    GameRun game;
    game.WriteGame(GameText("CollectorDisposeGame.txt",
                            {{"@KEEPERS@", keepers}, {"@MAKES@", 1000}, {"@THROWERS@", throwers}, {"@STEPS@", steps}})
                       .c_str());
    const long before = StatusKb("VmRSS");
    std::ofstream("/proc/self/clear_refs") << "5";
    game.Start();
    ASSERT_EQ(game.Frames(steps), steps);
    const long peak = StatusKb("VmHWM") - before;
    const std::string output = game.Output();
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
    // The methods run about as fast as the game drops their objects: no
    // tick runs more than a few steps' methods (before the queue, a
    // collection's backlog of a dozen steps' ran at once). Under a
    // sanitizer a step's few methods are too few to tell.
    long most = 0;
    const size_t at = output.find("most calls between steps ");
    ASSERT_NE(at, std::string::npos) << output;
    most = std::stol(output.substr(at + strlen("most calls between steps ")));
    if (!kSanitized) {
        EXPECT_LE(most, 6L * (keepers + throwers));
    }
    // What the methods make is garbage within some steps: each step's
    // 20,000 objects take some 7 MB.
    if (!kSanitized) {
        EXPECT_LT(peak, 200 * kMB) << "peak " << peak / kMB << " MB over the start";
    }
    // Every method of an object dropped a second ago (60 steps) has run;
    // three seconds under a sanitizer, whose checks slow the methods tenfold.
    constexpr long kLagSteps = kSanitized ? 180 : 60;
    for (int step : {300, steps}) {
        long made = 0;
        long disposed = 0;
        long calls = 0;
        ASSERT_TRUE(StepLine(output, step, &made, &disposed, &calls)) << output;
        EXPECT_EQ(made, static_cast<long>(keepers + throwers) * step);
        EXPECT_GE(disposed, made - kLagSteps * (keepers + throwers)) << "at step " << step;
        EXPECT_GE(calls, disposed);
    }
    EXPECT_EQ(game.Finish(), 0);
}

// A live set dropped at once, after which the game makes only objects the
// young collections free: neither the table nor the heap grows towards its
// goal, and the dropped objects reached an older generation. They are
// found all the same, once the game has made as many objects as the table
// held: every method has run within 300 steps of the drop.
TEST(CollectorArraysTest, ALiveSetDroppedIsDisposedThoughTheHeapNeverGrowsAgain)
{
    const int live = kSanitized ? 2000 : 12000;
    const int steps = 480;
    GameRun game;
    game.WriteGame(GameText("CollectorDropGame.txt",
                            {{"@LIVE_PLUS_ONE@", live + 1}, {"@LIVE@", live}, {"@SIZE@", 1000}, {"@STEPS@", steps}})
                       .c_str());
    game.Start();
    ASSERT_EQ(game.Frames(steps), steps);
    const std::string output = game.Output();
    EXPECT_NE(output.find("step 120 disposed 0\n"), std::string::npos) << "nothing before the drop: " << output;
    EXPECT_NE(output.find("step 420 disposed " + std::to_string(live) + "\n"), std::string::npos) << output;
    EXPECT_EQ(game.Finish(), 0);
}

// A live set of some hundred megabytes dropped at once while the game then
// makes little: no object, or a few plain ones a step. Neither the heap's
// goal nor the turnover comes, so a collection of every generation is forced
// once the heap has been quiet a while, and what it frees goes back to the
// system (the free objects and member slots, the pools' free pages, the C
// allocator's free pages): within 2,400 steps of the drop the process holds
// less than 200 MB over what it held before the game, or less than the
// case's own bound. Under the sanitizers the sets are smaller and their
// allocator keeps freed memory: there only the run itself is checked.
TEST(CollectorArraysTest, ADroppedLiveSetGoesBackToTheSystemWhileTheGameMakesLittle)
{
    struct Case {
        const char* name;
        int kind;  // 0: objects holding a string, 1: small objects with a member object
        int live;
        int size;  // bytes of each string
        int perStep;
        int64_t tickWork;   // units a tick may do (GCTickPace::work), 0 for the time budget alone
        int keepEvery = 0;  // one object in this many survives the drop (none for 0)
        long boundMB = 200;
    };
    const Case cases[] = {
        {"100 KB strings, nothing made", 0, kSanitized ? 200 : 3000, 100000, 0, 0},
        {"100 KB strings, 50 objects a step", 0, kSanitized ? 200 : 3000, 100000, 50, 0},
        {"small objects, nothing made", 1, kSanitized ? 20000 : 400000, 0, 0, 0},
        {"small objects, 50 objects a step", 1, kSanitized ? 20000 : 400000, 0, 50, 0},
        {"small objects, 500 objects a step", 1, kSanitized ? 20000 : 400000, 0, 500, 0},
        // A sweep that goes on for more than a second of ticks after the
        // object table has halved, as a large live set's does.
        {"small objects, nothing made, sweeps of many ticks", 1, kSanitized ? 20000 : 400000, 0, 0,
         kSanitized ? 500 : 10000},
        // Less than half the heap dropped: it stays above half its peak,
        // where a heap on its way back up to its goal would be, for good.
        {"100 KB strings, one in two kept", 0, kSanitized ? 200 : 3000, 100000, 0, 0, 2},
        // A survivor every few pages of each pool: no page is empty, while
        // all but a few of the system's pages of each are.
        {"small objects, one in 1,000 kept", 1, kSanitized ? 20000 : 400000, 0, 0, 0, 1000, 60},
    };
    constexpr int kDrop = 360;
    constexpr int kSteps = kDrop + 2400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameRun game;
        game.WriteGame(GameText("CollectorQuietDropGame.txt", {{"@LIVE_PLUS_ONE@", c.live + 1},
                                                               {"@LIVE@", c.live},
                                                               {"@KIND@", c.kind},
                                                               {"@SIZE@", c.size},
                                                               {"@PER_STEP@", c.perStep},
                                                               {"@DROP@", kDrop},
                                                               {"@STEPS@", kSteps},
                                                               {"@KEEP_EVERY@", c.keepEvery},
                                                               {"@SURVIVORS@", c.live / std::max(c.keepEvery, 1) + 1}})
                           .c_str());
        // What earlier games freed goes back first, so that none of it
        // stands in for this game's memory.
        MemoryManager_GiveBack();
        const long before = StatusKb("VmRSS");
        game.Start();
        GC_SetPace({.work = c.tickWork});
        ASSERT_EQ(game.Frames(kDrop - 1), kDrop - 1);
        const long held = StatusKb("VmRSS") - before;
        ASSERT_EQ(game.Frames(kSteps - kDrop), kSteps - kDrop);
        GC_SetPace({});
        const long after = StatusKb("VmRSS") - before;
        const std::string output = game.Output();
        EXPECT_NE(output.find("step " + std::to_string(kSteps - 60) + "\n"), std::string::npos) << output;
        EXPECT_EQ(game.Finish(), 0);
        if (!kSanitized) {
            EXPECT_GT(held, 250 * kMB) << "the live set";
            EXPECT_LT(after, c.boundMB * kMB) << held / kMB << " MB held before the drop";
        }
    }
}

// Drops an object whose dispose method passes an array to abs: a fatal
// error that unwinds out of the collection running the method.
const char* const kFatalGame = R"(
game name="FatalDispose" width=64 height=64 v2=1 info=32768
code
.entry scripts_top
    exit.i
.entry fail
    push.i.i 1
    conv.i.v
    call.i array_create 1
    call.i abs 1
    popz.v
    exit.i
end
code
.entry o_step
    push.i 100000
    conv.i.v
    call.i @@script_ref@@ 1
    push.s "dispose"
    conv.s.v
    call.i @@NewObject@@ 2
    popz.v
    exit.i
end
script fail code=fail
object o_fatal
    event step 0 code=o_step
end
room rm width=64 height=64 speed=60
    instance o_fatal x=0 y=0
end
)";

TEST(CollectorArraysTest, AGameWhoseDisposeMethodMeetsAFatalErrorStillRunsItsEndsFullMark)
{
    GameRun game;
    game.WriteGame(kFatalGame);
    game.Start();
    const int32_t rootDepth = GC_RootDepth();
    EXPECT_LT(game.Frames(600), 600) << "the error ends the game";
    EXPECT_NE(game.Output().find("abs argument 1 incorrect type"), std::string::npos) << game.Output();
    // The roots the method's frames pushed went with the unwind: the end's
    // mark starts from the game's own roots alone.
    EXPECT_EQ(GC_RootDepth(), rootDepth);
    const uint32_t epoch = GC_Epoch();
    EXPECT_EQ(game.Finish(), 1);
    EXPECT_GT(GC_Epoch(), epoch) << "the game's end marked from the roots";
}

}  // namespace

}  // namespace collector_arrays_test
