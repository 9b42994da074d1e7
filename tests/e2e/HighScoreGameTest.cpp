// A game made with the datafile command adds a highscore: the real start-up
// loads the table, the script reads it back, the shutdown writes
// "hiscore.dat" to the save folder and the next run of the game reads it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e/GameRun.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace high_score_game_test {

namespace {

namespace fs = std::filesystem;

fs::path SaveFolder(const char* game)
{
    const char* data = getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] != '\0')
        return fs::path(data) / game;
    const char* home = getenv("HOME");
    return fs::path(home != nullptr ? home : "/") / ".local" / "share" / game;
}

// Create: highscore_add("Zed", 5) when asked, then prints place 1.
std::string Game(bool add)
{
    std::string code = add ? "    push.i.i 5\n"
                             "    conv.i.v\n"
                             "    push.s \"Zed\"\n"
                             "    conv.s.v\n"
                             "    call.i highscore_add 2\n"
                             "    popz.v\n"
                           : "";
    return "game name=\"Scores\" project=\"HighScoreGame\" width=64 height=48\n"
           "code\n"
           ".entry o_score_create\n" +
           code +
           "    push.i.i 1\n"
           "    conv.i.v\n"
           "    call.i highscore_name 1\n"
           "    call.i show_debug_message 1\n"
           "    popz.v\n"
           "    push.i.i 1\n"
           "    conv.i.v\n"
           "    call.i highscore_value 1\n"
           "    call.i show_debug_message 1\n"
           "    popz.v\n"
           "    exit.i\n"
           "end\n"
           "object o_score\n"
           "    event create code=o_score_create\n"
           "end\n"
           "room rm_main width=64 height=48 speed=30\n"
           "    instance o_score x=0 y=0\n"
           "end\n";
}

TEST(HighScoreGame, AnAddedScoreIsSavedAtShutdownAndLoadedByTheNextRun)
{
    const fs::path file = SaveFolder("HighScoreGame") / "hiscore.dat";
    fs::remove(file);
    {
        GameRun run;
        run.WriteGame(Game(true).c_str());
        run.Start();
        EXPECT_NE(run.Output().find("Zed\n5\n"), std::string::npos) << run.Output();
        EXPECT_EQ(run.Finish(), 0);
    }
    ASSERT_TRUE(fs::exists(file));
    // "Zed" with one padding byte, nine "<nobody>".
    EXPECT_EQ(fs::file_size(file), 8u + 12u + 9u * 16u);
    {
        GameRun run;
        run.WriteGame(Game(false).c_str());
        run.Start();
        EXPECT_NE(run.Output().find("Zed\n5\n"), std::string::npos) << run.Output();
        EXPECT_EQ(run.Finish(), 0);
    }
    fs::remove(file);
}

}  // namespace

}  // namespace high_score_game_test
