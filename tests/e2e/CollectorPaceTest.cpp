// The collector keeps pace with a game that keeps making garbage: the games
// of tests/e2e/CollectorChurnGame.txt run step by step in the real program
// while the process's resident memory is read (/proc/self/status) at step
// 300 and at the last step, and the peak in between (VmHWM, reset at the
// game's start through /proc/self/clear_refs). Memory at the last step is
// within 15 % of step 300's, the peak grows by less than 300 MB over what
// the process held before the game, and the dispose methods of dropped
// objects have run within a few steps of the drop. Before the collector
// kept pace, the first game grew by gigabytes and ran no dispose method. The steps are counted,
// never timed: the game prints its own figures, which the stepped clock
// makes meaningless here (bench/collector_games.sh reads them on the real
// clock). Under a sanitizer, whose allocator keeps freed memory aside and
// whose checks slow each step tenfold, the games are a quarter of the size
// and only the growth and the dispose methods are checked.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/GameRun.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace collector_pace_test {

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

struct Case {
    const char* name;
    int objects;  // made a step
    int steps;
    bool disposable;
    int keep;  // of a step's objects, kept in the list and the map
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// A field of /proc/self/status in kB.
long StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, key.size(), key) == 0)
            return std::stol(line.substr(key.size()));
    }
    return -1;
}

std::string GameText(const Case& c)
{
    std::ifstream file(FARVANE_E2E_DIR "/CollectorChurnGame.txt");
    std::stringstream text;
    text << file.rdbuf();
    std::string game = text.str();
    const std::pair<const char*, int> fills[] = {
        {"@OBJECTS@", c.objects}, {"@STEPS@", c.steps}, {"@DISPOSABLE@", c.disposable ? 1 : 0}, {"@KEEP@", c.keep}};
    for (const auto& [placeholder, value] : fills) {
        for (size_t at = game.find(placeholder); at != std::string::npos; at = game.find(placeholder))
            game.replace(at, strlen(placeholder), std::to_string(value));
    }
    return game;
}

// The numbers of the game's line "step S made M disposed D".
bool StepLine(const std::string& output, int step, long* made, long* disposed)
{
    const std::string head = "step " + std::to_string(step) + " made ";
    const size_t at = output.find(head);
    if (at == std::string::npos)
        return false;
    return sscanf(output.c_str() + at + head.size(), "%ld disposed %ld", made, disposed) == 2;
}

class CollectorPaceTest : public ::testing::TestWithParam<Case> {};

TEST_P(CollectorPaceTest, MemoryStaysBoundedAndDisposeMethodsRunSoonAfterTheDrop)
{
    const Case& c = GetParam();
    GameRun game;
    game.WriteGame(GameText(c).c_str());
    const long before = StatusKb("VmRSS");
    // The peak from here on.
    std::ofstream("/proc/self/clear_refs") << "5";
    game.Start();
    ASSERT_EQ(game.Frames(300), 300);
    const long at300 = StatusKb("VmRSS");
    game.Frames(c.steps - 300);
    const long atEnd = StatusKb("VmRSS");
    const long peak = StatusKb("VmHWM");
    const std::string output = game.Output();
    EXPECT_EQ(game.Finish(), 0);

    EXPECT_LE(atEnd, at300 + at300 * 15 / 100)
        << "RSS " << at300 / 1024 << " MB at step 300, " << atEnd / 1024 << " MB at step " << c.steps;
    if (!kSanitized) {
        EXPECT_LT(peak - before, 300 * 1024)
            << "peak " << peak / 1024 << " MB, " << before / 1024 << " MB before the game";
    }
    // Dropped: all but the (at most 200 + 40) objects the list and the map
    // hold. A dropped object's method runs in the first collection that
    // finds it unreachable: one that opens after the drop (a collection is
    // finished whole once it is four steps old and the game has made 16,384
    // objects since it opened), or, for an object made after a marking
    // ended and promoted by that collection's compaction, the next
    // collection of its generation, which the statistics choose. Every
    // dispose method of an object dropped a second ago (60 steps) has run.
    constexpr long kLagSteps = 60;
    for (int step : {300, c.steps}) {
        long made = 0;
        long disposed = 0;
        ASSERT_TRUE(StepLine(output, step, &made, &disposed)) << output;
        EXPECT_EQ(made, static_cast<long>(c.objects) * step);
        if (c.disposable) {
            EXPECT_GE(disposed, made - kLagSteps * c.objects - 240) << "at step " << step;
        }
    }
}

const Case kCases[] = {
    {"DisposingObjectsWithClosures", kSanitized ? 500 : 2000, kSanitized ? 600 : 1200, true, 40},
    {"PlainObjects", kSanitized ? 300 : 300, kSanitized ? 600 : 900, false, 0},
};

INSTANTIATE_TEST_SUITE_P(Games, CollectorPaceTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace collector_pace_test
