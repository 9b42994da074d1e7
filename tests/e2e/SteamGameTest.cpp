// A game with a store application id, made with the datafile command, runs
// through the real start-up and frame step: with the scriptable client in
// place of the store's library it starts the store, a score upload waits
// for its board and its answer reaches the game as an asynchronous event in
// a later step, and the shutdown prints its lines; without the library the
// start fails with its messages and the game runs on.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "e2e/GameRun.h"
#include "platform/FakeStore.h"
#include "platform/Steam.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace steam_game_test {

namespace {

const char* const kGame = R"(
game name="Store" width=64 height=48 steam=480
builtin async_load
code
.entry o_store_create
    call.i steam_initialised 0
    call.i show_debug_message 1
    popz.v
    call.i steam_get_persona_name 0
    call.i show_debug_message 1
    popz.v
    push.i.i 10
    conv.i.v
    push.s "lb"
    conv.s.v
    call.i steam_upload_score 2
    call.i show_debug_message 1
    popz.v
    exit.i
.entry o_store_async
    push.s "event_type"
    conv.s.v
    push.v self.async_load
    call.i ds_map_find_value 2
    call.i show_debug_message 1
    popz.v
    push.s "lb_name"
    conv.s.v
    push.v self.async_load
    call.i ds_map_find_value 2
    call.i show_debug_message 1
    popz.v
    exit.i
end
object o_store
    event create code=o_store_create
    event other 69 code=o_store_async
end
room rm_main width=64 height=48 speed=30
    instance o_store x=0 y=0
end
)";

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SteamGameTest, AStoreGameStartsUploadsAScoreAndHearsTheAnswerInAStep)
{
    Steam_ForgetFailedStart();
    GameRun run;
    run.WriteGame(kGame);
    FakeStore fake(run.Folder());
    run.Start();
    run.Frames(1);
    EXPECT_EQ(ReadFile(run.Folder() + "/steam_appid.txt"), "480");
    std::string missing;
    EXPECT_TRUE(InOrder(run.Output(), {"LoadSteamLib and _steamInit both ok\n", "1\nPilot\n1\n"}, &missing))
        << missing << "\n"
        << run.Output();
    ASSERT_EQ(fake.Count("FindLeaderboard lb"), 1);
    fake.boards["lb"] = 5;
    fake.Complete(fake.lastCall, StoreLeaderboardFindResult{5, 1});
    run.Frames(1);
    ASSERT_EQ(fake.Count("UploadLeaderboardScore 5 1 10"), 1);
    EXPECT_EQ(run.Output().find("leaderboard_upload"), std::string::npos);
    fake.Complete(fake.lastCall, StoreLeaderboardScoreUploaded{1, 5, 10, 0});
    run.Frames(1);
    EXPECT_TRUE(InOrder(run.Output(),
                        {"found leaderboard: lb\n", "Sending queued LB post: lb, 10 \n",
                         "uploaded score 10 to lb lb - score was not updated\n", "leaderboard_upload\nlb\n"},
                        &missing))
        << missing << "\n"
        << run.Output();
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_TRUE(InOrder(run.Output(), {"Steam_Shutdown1\n", "Steam_Shutdown9\n"}, &missing)) << missing;
    EXPECT_EQ(fake.Count("Shutdown"), 1);
}

TEST(SteamGameTest, WithoutTheLibraryTheGameRunsOnWithTheStoreOff)
{
    Steam_ForgetFailedStart();
    GameRun run;
    run.WriteGame(kGame);
    Steam_SetProgramFolder(run.Folder().c_str());
    run.Start();
    run.Frames(2);
    Steam_SetProgramFolder(nullptr);
    EXPECT_EQ(ReadFile(run.Folder() + "/steam_appid.txt"), "480");
    std::string missing;
    EXPECT_TRUE(InOrder(run.Output(),
                        {"steamfile:" + run.Folder() + "/steam_appid.txt\nSteam_Init\n",
                         "ERROR: Failed to load steam_api.dll error 2\n",
                         "Failed LoadSteamLib() call: Error loading steam_api.dll\n",
                         "SteamInit failed: Error loading steam_api.dll\n", "0\n\n-1\n"},
                        &missing))
        << missing << "\n"
        << run.Output();
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_NE(run.Output().find("Not shutting down steam as it is not initialised\n"), std::string::npos);
    Steam_ForgetFailedStart();
}

}  // namespace

}  // namespace steam_game_test
