// The collector keeps pace with a game that keeps making garbage, whatever
// its objects hold: the games of tests/e2e/CollectorChurnGame.txt run step
// by step in the real program while the process's resident memory is read
// (/proc/self/status) after the first step (the game's live set is built
// by then), at step 600 and at the last step, and the peak in between
// (VmHWM, reset at the game's start through /proc/self/clear_refs).
//
// Each game holds: a peak under 400 MB over what the process held before
// the game, or under twice its live set plus 200 MB where that is more;
// memory at the last step within 10 % of step 600's; and every dispose
// method of a dropped object run within a second (60 steps) of the drop,
// at step 600 and at the last step. A game whose memory passes its bound
// stops there, a few steps later, rather than run on into gigabytes. The
// games count their own objects
// (made, and those a dispose method ran for). The steps are counted, never
// timed: the game prints its step times too, which the stepped clock makes
// meaningless here (bench/collector_games.sh runs the same games at full
// size on the real clock). Under a sanitizer, whose allocator keeps freed
// memory aside and whose checks slow each step tenfold, the games make
// fewer objects a step (the arrays keep their size), run 720 steps, and
// only the growth after step 600 and the dispose methods (within three
// seconds) are checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "e2e/GameRun.h"
#include "e2e/MemoryGames.h"
#include "vm/GC.h"
#include "vm/ObjectBase.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace collector_pace_test {

namespace {

using memory_games::GameText;
using memory_games::kMB;
using memory_games::kSanitized;
using memory_games::StatusKb;
using memory_games::StepLine;

// What each object of a step holds (the game's @KIND@).
enum Kind { kPlain = 0, kRich = 1, kContainers = 2, kArray = 3 };

struct Case {
    const char* name;
    int objects;  // made a step
    Kind kind;
    bool disposable;
    int keep;   // of a step's objects, kept in the list and the map
    int hold;   // steps they are kept
    int live;   // objects of the live graph built at the start
    int array;  // elements of each object's engine array (kArray)
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

constexpr int kSteps = kSanitized ? 720 : 1200;
// A sanitizer's run makes a twentieth of the objects a step.
constexpr int kScale = kSanitized ? 20 : 1;
// What a sanitizer's allocator may keep aside of freed memory (its
// quarantine, 256 MB by default), above the bound, before a run stops.
constexpr long kSanitizerAside = 1024 * kMB;

int Objects(const Case& c)
{
    return std::max(1, c.objects / kScale);
}

std::string ChurnGameText(const Case& c)
{
    return GameText("CollectorChurnGame.txt", {{"@OBJECTS@", Objects(c)},
                                               {"@STEPS@", kSteps},
                                               {"@KIND@", c.kind},
                                               {"@DISPOSABLE@", c.disposable ? 1 : 0},
                                               {"@KEEP@", c.keep},
                                               {"@HOLD@", c.hold},
                                               {"@LIVE@", c.live / kScale},
                                               {"@ARRAY@", c.array}});
}

// Runs n steps a few at a time; false once the process holds more than
// `ceiling` kB or the game ended early.
bool RunSteps(GameRun& game, int n, long ceiling)
{
    constexpr int kSlice = 10;
    for (int done = 0; done < n; done += kSlice) {
        const int slice = std::min(kSlice, n - done);
        if (game.Frames(slice) != slice && done + slice < n)
            return false;
        if (StatusKb("VmRSS") > ceiling)
            return false;
    }
    return true;
}

class CollectorPaceTest : public ::testing::TestWithParam<Case> {};

TEST_P(CollectorPaceTest, MemoryStaysBoundedAndDisposeMethodsRunSoonAfterTheDrop)
{
    const Case& c = GetParam();
    GameRun game;
    game.WriteGame(ChurnGameText(c).c_str());
    const long before = StatusKb("VmRSS");
    // The peak from here on.
    std::ofstream("/proc/self/clear_refs") << "5";
    game.Start();
    ASSERT_EQ(game.Frames(1), 1);
    const long live = StatusKb("VmRSS") - before;
    const long limit = std::max(400 * kMB, 2 * live + 200 * kMB);
    // A collector that falls behind fails here within a few steps of the
    // bound, before the process holds gigabytes.
    const long ceiling = before + (kSanitized ? limit + kSanitizerAside : limit);
    ASSERT_TRUE(RunSteps(game, 599, ceiling))
        << "over " << (ceiling - before) / kMB << " MB (or the game ended) before step 600";
    const long at600 = StatusKb("VmRSS");
    ASSERT_TRUE(RunSteps(game, kSteps - 600, ceiling))
        << "over " << (ceiling - before) / kMB << " MB (or the game ended) before step " << kSteps;
    const long atEnd = StatusKb("VmRSS");
    const long peak = StatusKb("VmHWM");
    const std::string output = game.Output();
    EXPECT_EQ(game.Finish(), 0);
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;

    EXPECT_LE(atEnd, at600 + at600 / 10) << "RSS " << at600 / kMB << " MB at step 600, " << atEnd / kMB
                                         << " MB at step " << kSteps;
    if (!kSanitized) {
        EXPECT_LT(peak - before, limit) << "peak " << peak / kMB << " MB, " << before / kMB
                                        << " MB before the game, live set " << live / kMB << " MB";
    }
    // Dropped: all but the objects the list and the map hold. Every dispose
    // method of an object dropped a second ago (60 steps) has run; three
    // seconds under a sanitizer, whose collector thread, slowed tenfold and
    // sharing the cores with other tests, marks what the step owes it later.
    constexpr long kLagSteps = kSanitized ? 180 : 60;
    const long held = static_cast<long>(c.keep) * c.hold;
    for (int step : {600, kSteps}) {
        long made = 0;
        long disposed = 0;
        long calls = 0;
        ASSERT_TRUE(StepLine(output, step, &made, &disposed, &calls)) << output;
        EXPECT_EQ(made, static_cast<long>(Objects(c)) * step);
        if (c.disposable) {
            EXPECT_GE(disposed, made - kLagSteps * Objects(c) - held) << "at step " << step;
            EXPECT_GE(calls, disposed);
        } else {
            EXPECT_EQ(calls, 0);
        }
    }
}

// 80 KB and 800 KB of 16-byte values.
constexpr int kArray80k = 5120;
constexpr int kArray800k = 51200;

const Case kCases[] = {
    // A member object, an array holding an object, a method, a closure and a
    // dispose method that uses them all and makes its object reachable again;
    // one a step kept 40 steps.
    {"ObjectsWithDisposeMethodsThatKeepThem", 2000, kRich, true, 1, 40, 0, 0},
    {"TheSameObjectsWithoutDisposeMethods", 2000, kRich, false, 1, 40, 0, 0},
    // Memory the collector does not hold: freed by the dispose methods.
    {"ObjectsWhoseDisposeMethodsDestroyTheirContainers", 300, kContainers, true, 0, 1, 0, 0},
    // Objects that hold far more than their own size.
    {"ObjectsHolding80KBArraysBesideASmallLiveSet", 20, kArray, true, 0, 1, 2000, kArray80k},
    {"ObjectsHolding800KBArraysBesideASmallLiveSet", 20, kArray, true, 0, 1, 2000, kArray800k},
    {"ObjectsHolding800KBArraysBesideALargeLiveGraph", 20, kArray, true, 0, 1, 200000, kArray800k},
    {"FewDisposingObjectsWithoutArrays", 20, kPlain, true, 0, 1, 2000, 0},
    {"GarbageBesideALargeLiveGraph", 2000, kPlain, false, 0, 1, 200000, 0},
    {"PlainStructLiterals", 2000, kPlain, false, 0, 1, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Games, CollectorPaceTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A large live graph rewired a little each step while the game makes chains
// of garbage beside it (tests/e2e/CollectorGraphGame.txt): the write barrier
// marks what the game stores while a marking is open, the chains among it,
// and a live set measured with those objects raised each collection's goal
// above the last, so that the object table held three times the live graph
// and went on growing. Counted in objects, which the sanitizer's allocator
// does not change: the table's peak stays under twice the graph plus what
// the game makes while a collection runs (the goal's floor at least), and
// the last third of the run peaks no higher than the middle third.
TEST(CollectorGraphTest, TheTableStaysNearTwiceALargeLiveGraphThatIsRewiredBesideGarbage)
{
    const int live = kSanitized ? 40000 : 200000;
    const int garbage = kSanitized ? 400 : 2000;
    const int steps = kSanitized ? 1200 : 2400;
    GameRun game;
    game.WriteGame(GameText("CollectorGraphGame.txt", {{"@LIVE@", live},
                                                       {"@PAYLOAD@", 64},
                                                       {"@REWIRE@", garbage / 20},
                                                       {"@GARBAGE@", garbage},
                                                       {"@STEPS@", steps}})
                       .c_str());
    game.Start();
    int32_t peaks[3] = {0, 0, 0};
    for (int step = 0; step < steps - 1; ++step) {
        ASSERT_EQ(game.Frames(1), 1) << "at step " << step;
        int32_t& peak = peaks[3 * step / steps];
        peak = std::max(peak, ObjectTable.count);
    }
    const std::string output = game.Output();
    EXPECT_NE(output.find("step 1 made "), std::string::npos) << output;
    EXPECT_EQ(game.Finish(), 0);
    const int32_t bound = std::max(2 * live, kGCPace.objectGoalFloor) + 100 * garbage;
    EXPECT_LT(std::max(peaks[1], peaks[2]), bound) << "table peaks " << peaks[0] << ", " << peaks[1] << ", " << peaks[2]
                                                   << " objects beside a live graph of " << live;
    EXPECT_LE(peaks[2], peaks[1] + peaks[1] / 10) << "the middle third " << peaks[1] << ", the last " << peaks[2];
}

// The program takes the collector's tick budget from the environment
// (FARVANE_GC_TICK_BUDGET_US), so that a game can be run at each budget; a
// value that is none leaves the budget as it was.
TEST(CollectorGraphTest, TheProgramTakesItsTickBudgetFromTheEnvironment)
{
    struct Case {
        const char* text;
        int64_t budget;  // -1: the budget kept
    };
    const Case cases[] = {{"0", 0}, {"100", 100}, {"500", 500}, {"-5", -1}, {"12x", -1}, {"", -1}, {"2000000", -1}};
    const GCTickPace before = GC_Pace();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("FARVANE_GC_TICK_BUDGET_US=") + c.text);
        constexpr int64_t kSet = 321;
        GC_SetPace({.budget = kSet});
        GameRun game;
        game.WriteGame(GameText("CollectorGraphGame.txt",
                                {{"@LIVE@", 10}, {"@PAYLOAD@", 4}, {"@REWIRE@", 2}, {"@GARBAGE@", 10}, {"@STEPS@", 3}})
                           .c_str());
        setenv("FARVANE_GC_TICK_BUDGET_US", c.text, 1);
        game.Start();
        unsetenv("FARVANE_GC_TICK_BUDGET_US");
        EXPECT_EQ(GC_Pace().budget, c.budget < 0 ? kSet : c.budget);
        EXPECT_EQ(game.Frames(2), 2);
        EXPECT_EQ(game.Finish(), 0);
    }
    GC_SetPace(before);
}

}  // namespace

}  // namespace collector_pace_test
