// Dispose methods run once each time their object becomes unreachable, in
// the real program, while collections stay open across the steps in which
// the methods run: the games of tests/e2e/CollectorDisposeOnceGame.txt and
// CollectorPayloadGame.txt run step by step.
//
// - Methods that store their object in a global for the length of their
//   call, beside a live graph large enough that each collection takes many
//   steps at a small tick budget, the collector thread off and on: 100,000
//   objects dropped at once and 40 more a step each run their method
//   once; every 1,000th of the dropped ones, which its method keeps in a
//   list until the game clears it some 600 steps later, runs it twice
//   (the game then turns its table over, so that the collections that
//   follow take the old generations, where those objects are by then).
// - A prototype whose dispose member is switched each step between two
//   methods and 0, its heirs holding 80 KB engine arrays: no method runs
//   twice for an object, and an object whose member was not callable when
//   its turn came is freed as one without a method rather than kept and
//   queued again, so the table holds no more than some steps' objects.
// - Objects holding 800 KB engine arrays whose methods keep them in a
//   256-slot ring: the big blocks in use stay within twice what the ring
//   holds and 200 MB, though each collection keeps the arrays of the
//   objects whose methods wait (they are not survivors of it).
// The steps are counted, never timed. Under a sanitizer the games are
// smaller, and the table's size is not checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>

#include "e2e/GameRun.h"
#include "e2e/MemoryGames.h"
#include "vm/GCTesting.h"
#include "vm/MemoryManager.h"
#include "vm/ObjectBase.h"
#include "vm/ScriptValue.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace collector_dispose_once_test {

namespace {

using memory_games::GameText;
using memory_games::kSanitized;
using memory_games::StepLine;

struct OnceCase {
    const char* name;
    bool threaded;
    int64_t budget;  // the tick's time budget, microseconds
};

void PrintTo(const OnceCase& c, std::ostream* os)
{
    *os << c.name;
}

// The counts of the once game's line for a step.
struct OnceCounts {
    long made = -1;
    long kept = -1;
    long calls = -1;
    long extra = -1;
    long again = -1;
};

OnceCounts OnceLine(const std::string& output, int step)
{
    OnceCounts counts;
    const std::string key = "step " + std::to_string(step) + " made ";
    const size_t at = output.find(key);
    if (at == std::string::npos)
        return counts;
    std::istringstream line(output.substr(at + key.size(), output.find('\n', at) - at - key.size()));
    std::string word;
    line >> counts.made >> word >> counts.kept >> word >> counts.calls >> word >> counts.extra >> word >> counts.again;
    return counts;
}

class CollectorDisposeOnceTest : public ::testing::TestWithParam<OnceCase> {};

TEST_P(CollectorDisposeOnceTest, MethodsThatStoreTheirObjectDuringTheCallRunOnceAndAKeptOneTwice)
{
    const OnceCase& c = GetParam();
    const int live = kSanitized ? 20000 : 200000;
    const int drop = kSanitized ? 10000 : 100000;
    constexpr int kStream = 40;
    constexpr int kRelease = 620;
    constexpr int kSteps = 1200;
    GameRun game;
    game.WriteGame(GameText("CollectorDisposeOnceGame.txt", {{"@LIVE@", live},
                                                             {"@DROP@", drop},
                                                             {"@STREAM@", kStream},
                                                             {"@RELEASE@", kRelease},
                                                             {"@CHURN@", live + drop},
                                                             {"@STEPS@", kSteps}})
                       .c_str());
    game.Start();
    const GCTickPace pace = GC_Pace();
    const bool threaded = GC_Multithreaded();
    GC_SetPace({.budget = c.budget});
    GC_SetMultithreaded(c.threaded);
    // Collections stay open while the methods run: the live graph takes
    // many ticks to mark at this budget.
    int openSteps = 0;
    for (int step = 0; step < kSteps - 1; ++step) {
        ASSERT_EQ(game.Frames(1), 1) << "at step " << step;
        openSteps += GC_CollectionInProgress() ? 1 : 0;
    }
    GC_SetPace(pace);
    GC_SetMultithreaded(threaded);
    ASSERT_EQ(game.Frames(1), 1);
    const std::string output = game.Output();
    EXPECT_EQ(game.Finish(), 0);
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
    EXPECT_GT(openSteps, kSteps / 2) << "steps that ended with a collection open";

    const OnceCounts end = OnceLine(output, kSteps);
    ASSERT_GE(end.made, 0) << output;
    EXPECT_EQ(end.made, drop + static_cast<long>(kStream) * kSteps);
    EXPECT_EQ(end.kept, drop / 1000);
    EXPECT_EQ(end.extra, 0) << "methods run again for objects nothing kept";
    EXPECT_EQ(end.again, end.kept) << "kept objects, released, disposed again";
    EXPECT_LE(end.calls, end.made + end.kept);
    // Before the release, the kept ones have run theirs once.
    const OnceCounts before = OnceLine(output, 600);
    EXPECT_EQ(before.again, 0);
    EXPECT_EQ(before.extra, 0);
}

const OnceCase kOnceCases[] = {
    {"SingleThreadSmallBudget", false, 100},
    {"CollectorThreadSmallBudget", true, 100},
    {"SingleThreadDefaultBudget", false, 500},
};

INSTANTIATE_TEST_SUITE_P(Games, CollectorDisposeOnceTest, ::testing::ValuesIn(kOnceCases),
                         [](const ::testing::TestParamInfo<OnceCase>& info) { return std::string(info.param.name); });

TEST(CollectorDisposePayloadTest, ASwitchedDisposeMemberRunsEachObjectsMethodAtMostOnceAndFreesTheRest)
{
    const int objects = kSanitized ? 25 : 250;
    constexpr int kSteps = 600;
    GameRun game;
    game.WriteGame(GameText("CollectorPayloadGame.txt",
                            {{"@MODE@", 1}, {"@OBJECTS@", objects}, {"@ARRAY@", 5120}, {"@STEPS@", kSteps}})
                       .c_str());
    game.Start();
    ASSERT_EQ(game.Frames(1), 1);
    // The table never holds more than some steps' objects beside what it
    // held at the first step: one whose member was 0 at its turn is freed,
    // not found and queued again.
    const int32_t atStart = ObjectTable.count;
    int32_t most = 0;
    for (int step = 1; step < kSteps; ++step) {
        ASSERT_EQ(game.Frames(1), 1) << "at step " << step;
        most = std::max(most, ObjectTable.count - atStart);
    }
    const std::string output = game.Output();
    EXPECT_EQ(game.Finish(), 0);
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
    // Under a sanitizer each collection takes many more steps of the time
    // budget.
    if (!kSanitized) {
        EXPECT_LT(most, 80 * objects) << "objects in the table at most, over the first step's";
    }
    for (int step : {300, kSteps}) {
        long made = 0;
        long disposed = 0;
        long calls = 0;
        ASSERT_TRUE(StepLine(output, step, &made, &disposed, &calls)) << output;
        EXPECT_EQ(made, static_cast<long>(objects) * step);
        EXPECT_EQ(calls, disposed) << "a method ran twice for an object, at step " << step;
        // A sanitized run on a loaded machine lags some collections behind
        // what the game made: fewer of its objects have been found yet.
        EXPECT_GT(disposed, made / (kSanitized ? 8 : 4)) << "at step " << step;
    }
}

TEST(CollectorDisposePayloadTest, ARingOfDisposedObjectsKeepsTheHeapWithinTwiceWhatTheRingHolds)
{
    const int objects = kSanitized ? 10 : 50;
    const int array = kSanitized ? 5000 : 50000;
    constexpr int kSteps = 150;
    constexpr int kRing = 256;
    GameRun game;
    game.WriteGame(GameText("CollectorPayloadGame.txt",
                            {{"@MODE@", 0}, {"@OBJECTS@", objects}, {"@ARRAY@", array}, {"@STEPS@", kSteps}})
                       .c_str());
    game.Start();
    uint64_t most = 0;
    for (int step = 0; step < kSteps; ++step) {
        ASSERT_EQ(game.Frames(1), 1) << "at step " << step;
        most = std::max(most, MemoryManager_BigBlockBytesInUse());
    }
    const std::string output = game.Output();
    EXPECT_EQ(game.Finish(), 0);
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
    long made = 0;
    long disposed = 0;
    long calls = 0;
    ASSERT_TRUE(StepLine(output, kSteps, &made, &disposed, &calls)) << output;
    EXPECT_EQ(made, static_cast<long>(objects) * kSteps);
    EXPECT_GT(disposed, made / 2);
    EXPECT_LE(disposed, made);
    // A displaced object kept by a collection opened after its method ran
    // runs it again.
    EXPECT_GE(calls, disposed);
    // Under a sanitizer each collection takes many more steps of the time
    // budget.
    if (!kSanitized) {
        const uint64_t ring = uint64_t{kRing} * static_cast<uint64_t>(array) * sizeof(ScriptValue);
        EXPECT_LE(most, 2 * ring + (uint64_t{200} << 20)) << "big blocks in use at most, bytes";
    }
}

}  // namespace

}  // namespace collector_dispose_once_test
