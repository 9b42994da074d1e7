// What a script object costs: the game tests/e2e/ObjectBytesGame.txt makes
// plain struct literals {x: i, k: i} and holds them (in an engine array, and
// in a ds_list), run step by step in the real program, while the process's
// resident memory (/proc/self/status) is read before the objects are made
// and once the game has held them for a second. The growth per object stays
// under a bound that the object, its member map and its two member slots
// with the object table's entry and the holder's value fit with room to
// spare (about 370 bytes in an array, 420 in a ds_list, whose cells the
// collector also lists as roots), and that the 256-byte blocks and 8-entry
// maps objects took before (about 510 and 560 bytes) pass. Each game runs in
// a fresh run of the test program, so that no memory other tests freed is
// reused for the objects. Under a sanitizer, whose shadow memory adds an
// eighth to every byte touched, the games make fewer objects and the bound
// is a little higher.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "FreshProcess.h"
#include "e2e/GameRun.h"
#include "e2e/MemoryGames.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace object_bytes_test {

namespace {

using memory_games::GameText;
using memory_games::kSanitized;
using memory_games::StatusKb;

constexpr long kObjects = kSanitized ? 40000 : 200000;

struct Case {
    const char* name;
    int holder;       // the game's @HOLDER@: 0 an engine array, 1 a ds_list
    long boundBytes;  // per object
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

void HeldObjectsStayUnderTheBound(const Case& c)
{
    GameRun game;
    game.WriteGame(
        GameText("ObjectBytesGame.txt", {{"@OBJECTS@", kObjects}, {"@HOLDER@", c.holder}, {"@STEPS@", 100}}).c_str());
    game.Start();
    ASSERT_EQ(game.Frames(2), 2);
    const long before = StatusKb("VmRSS");
    ASSERT_TRUE(game.FramesUntilOutput("held")) << game.Output();
    const long after = StatusKb("VmRSS");
    const std::string output = game.Output();
    EXPECT_EQ(game.Finish(), 0);
    EXPECT_NE(output.find("made"), std::string::npos) << output;
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
    const long perObject = (after - before) * 1024 / kObjects;
    // On the fresh run's error stream, which a failure shows.
    fprintf(stderr, "%s: %ld bytes an object (%ld kB for %ld objects)\n", c.name, perObject, after - before, kObjects);
    EXPECT_LT(perObject, c.boundBytes);
    // The objects are all there: memory grew by at least their own bytes.
    EXPECT_GT(perObject, 200);
}

class ObjectBytesTest : public ::testing::TestWithParam<Case> {};

TEST_P(ObjectBytesTest, HeldStructLiteralsTakeWhatTheirLayoutNeeds)
{
    EXPECT_IN_FRESH_PROCESS(HeldObjectsStayUnderTheBound(GetParam()));
}

const Case kCases[] = {
    {"Array", 0, kSanitized ? 800 : 420},
    {"DsList", 1, kSanitized ? 950 : 470},
};

INSTANTIATE_TEST_SUITE_P(Holders, ObjectBytesTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace object_bytes_test
