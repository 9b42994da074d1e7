// How often each dropped object's dispose method runs, and how soon, in the
// real program: the games of tests/e2e/CollectorDisposeRunsGame.txt run
// step by step, each object counting its method's runs in an engine array.
//
// - Batches held only by an engine array in a ring of two, each object's
//   method its own closure (which holds the batch through the locals it
//   captured): each method runs once, though the look-up of a method while
//   a marking is open passes its closure through the write barrier.
// - Objects whose method keeps them in a ds_list, released hundreds of
//   steps later while the game turns its table over (collections of every
//   generation, whose promotion walk moves them): each method runs twice.
// - A backlog dropped at once, hundreds of steps after it was made (in an
//   old generation by then) while the game makes nothing: every method runs
//   within 300 steps of the drop.
// The steps are counted, never timed. Under a sanitizer the games are
// smaller.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "e2e/GameRun.h"
#include "e2e/MemoryGames.h"
#include "vm/GCTesting.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace collector_dispose_runs_test {

namespace {

using memory_games::GameText;
using memory_games::kSanitized;

enum Mode { kRing = 0, kKeep = 1, kBacklog = 2 };

struct RunsCase {
    const char* name;
    Mode mode;
    int batch;    // objects a batch
    int batches;  // batches (the ring's steps), or one batch of batch × batches
    int payload;  // numbers in each object's engine array
    bool own;     // each object's method its own closure
    bool garbage;
    int makes;  // plain objects each method makes
    int live;   // objects of the live graph
    int churn;  // plain objects made and dropped each step
    int release;
    int steps;
    bool threaded;
    int64_t budget;  // the tick's time budget, microseconds
};

void PrintTo(const RunsCase& c, std::ostream* os)
{
    *os << c.name;
}

// The counts of the game's line for a step.
struct RunsLine {
    long made = -1;
    long calls = -1;
    long once = -1;
    long twice = -1;
    long thrice = -1;
    long all = -1;
};

RunsLine LineAt(const std::string& output, int step)
{
    RunsLine line;
    const std::string head = "step " + std::to_string(step) + " made ";
    const size_t at = output.find(head);
    if (at != std::string::npos)
        sscanf(output.c_str() + at + head.size(), "%ld calls %ld once %ld twice %ld thrice %ld all %ld", &line.made,
               &line.calls, &line.once, &line.twice, &line.thrice, &line.all);
    return line;
}

class CollectorDisposeRunsTest : public ::testing::TestWithParam<RunsCase> {};

TEST_P(CollectorDisposeRunsTest, EachMethodRunsOnceEachTimeItsObjectIsDroppedAndSoon)
{
    const RunsCase& c = GetParam();
    GameRun game;
    game.WriteGame(GameText("CollectorDisposeRunsGame.txt", {{"@MODE@", c.mode},
                                                             {"@BATCH@", c.batch},
                                                             {"@BATCHES@", c.batches},
                                                             {"@PAYLOAD@", c.payload},
                                                             {"@OWN@", c.own ? 1 : 0},
                                                             {"@GARBAGE@", c.garbage ? 1 : 0},
                                                             {"@MAKES@", c.makes},
                                                             {"@LIVE@", c.live},
                                                             {"@CHURN@", c.churn},
                                                             {"@RELEASE@", c.release},
                                                             {"@STEPS@", c.steps}})
                       .c_str());
    game.Start();
    const GCTickPace pace = GC_Pace();
    const bool threaded = GC_Multithreaded();
    GC_SetPace({.budget = c.budget});
    GC_SetMultithreaded(c.threaded);
    for (int step = 0; step < c.steps - 1; ++step)
        ASSERT_EQ(game.Frames(1), 1) << "at step " << step;
    GC_SetPace(pace);
    GC_SetMultithreaded(threaded);
    ASSERT_EQ(game.Frames(1), 1);
    const std::string output = game.Output();
    EXPECT_EQ(game.Finish(), 0);
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;

    const RunsLine end = LineAt(output, c.steps);
    ASSERT_GE(end.made, 0) << output;
    EXPECT_EQ(end.made, static_cast<long>(c.batch) * c.batches);
    EXPECT_EQ(end.once, end.made) << "objects whose method ran";
    EXPECT_EQ(end.twice, c.mode == kKeep ? end.made : 0) << "objects whose method ran twice";
    EXPECT_EQ(end.thrice, 0) << "objects whose method ran three times";
    // Every object is dropped by the ring's last steps, or at the step of the
    // release (the keep drops its objects at step 2).
    const int dropped = c.mode == kRing ? c.batches + 2 : (c.mode == kKeep ? 2 : c.release);
    EXPECT_GT(end.all, 0);
    EXPECT_LE(end.all, dropped + 300) << "the step by which every method had run";
}

const int kScale = kSanitized ? 5 : 1;

const RunsCase kRunsCases[] = {
    {"RingOfClosuresSingleThread", kRing, 100, 80, 512, true, false, 0, 0, 0, 0, 400, false, 100},
    {"RingOfClosuresCollectorThread", kRing, 100, 80, 512, true, false, 0, 0, 0, 0, 400, true, 100},
    {"RingBesideALiveGraph", kRing, 20, 30, 1, true, false, 0, 20000 / kScale, 0, 0, 400, true, 500},
    {"KeptAndReleasedAfterTheTableTurnsOver", kKeep, 2000 / kScale, 1, 1, false, true, 0, 0, 500, 1000, 1300, true,
     500},
    {"BacklogDroppedAtOnceOnceOld", kBacklog, 50000 / kScale, 1, 1, false, false, 0, 0, 0, 300, 650, true, 500},
};

INSTANTIATE_TEST_SUITE_P(Games, CollectorDisposeRunsTest, ::testing::ValuesIn(kRunsCases),
                         [](const ::testing::TestParamInfo<RunsCase>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace collector_dispose_runs_test
