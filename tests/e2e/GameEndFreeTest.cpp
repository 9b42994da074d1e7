// What a game made lives no longer than the game: a launching game that
// runs another one (nbg_player_run) and comes back finds nothing of its
// first run's vertex formats, and the shutdown of every run frees the
// texture table and every texture in it, a surface left set as the draw
// target included.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "e2e/GameRun.h"
#include "render/GPUTexture.h"
#include "render/TextureTable.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace game_end_free_test {

namespace {

using Asm::Call;
using Asm::Number;
using Asm::Text;

// A game whose create event runs first on its first run (the launch of
// other.win, a copy of itself, with the save folder "other saves" follows)
// and again on every later run (in the launched game and back in the
// launching one).
std::string Launcher(bool version2, const std::string& first, const std::string& again)
{
    return std::string("game name=\"Launcher\" width=64 height=48") + (version2 ? " v2=1" : "") +
           "\n"
           "code\n"
           ".entry o_create\n"
           "    call.i nbg_player_restarted 0\n"
           "    push.i.i 0\n"
           "    conv.i.v\n"
           "    set.v.v eq\n"
           "    bf again\n" +
           first + Call("nbg_player_run", Number(0) + Number(0) + Text("other saves") + Text("other.win"), 4) +
           "    exit.i\n"
           "again:\n" +
           again +
           "    exit.i\n"
           "end\n"
           "object o_launcher\n"
           "    event create code=o_create\n"
           "end\n"
           "room rm_main width=64 height=48 speed=30\n"
           "    instance o_launcher x=0 y=0\n"
           "end\n";
}

void WriteLauncher(GameRun* run, const std::string& game)
{
    run->WriteGame(game.c_str());
    std::filesystem::copy_file(run->GamePath(), run->Folder() + "/other.win");
}

int GPUTextureCount()
{
    int count = 0;
    for (const GPUTexture* texture = GPUTexture_First(); texture != nullptr; texture = texture->next)
        ++count;
    return count;
}

// Makes a format of one position, shows its id and begins and ends a vertex
// buffer in it.
const std::string kNewFormat = Call("vertex_format_begin", "", 0) + Call("vertex_format_add_position", "", 0) +
                               Call("vertex_format_end", "", 0, "format") + Asm::Global("format") + Asm::kPrint +
                               Call("vertex_create_buffer_ext", Number(64), 1, "vb") +
                               Call("vertex_begin", Asm::Global("format") + Asm::Global("vb"), 2) +
                               Call("vertex_end", Asm::Global("vb"), 1);

// The first run makes the process's first vertex format, id 0x1000000; the
// later runs make one of their own (the ids go on counting) and then begin a
// vertex buffer with the first id, which names no format of theirs.
TEST(GameEndFree, AVertexFormatIdOfAnEarlierRunIsRefused)
{
    const std::string again = kNewFormat + Text("stale format") + Asm::kPrint +
                              Call("vertex_begin", "    push.i 16777216\n    conv.i.v\n" + Asm::Global("vb"), 2) +
                              Text("accepted") + Asm::kPrint;
    const std::string previousStyle = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Both later runs end at the refusal: the launched game, and then the
    // launching one it goes back to, whose error's exit code is the
    // process's.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            GameRun run;
            WriteLauncher(&run, Launcher(true, kNewFormat, again));
            run.Start();
            run.Frames(2);
            run.NextPass();
            run.Frames(2);
            run.NextPass();
            run.Frames(2);
            exit(run.Finish());
        },
        testing::ExitedWithCode(1),
        "16777216\n(.|\n)*16777217\nstale format\n(.|\n)*Illegal vertex format specified(.|\n)*"
        "16777218\nstale format\n(.|\n)*Illegal vertex format specified");
    GTEST_FLAG_SET(death_test_style, previousStyle);
}

class GameEndFreeTextures : public testing::TestWithParam<bool> {};

// Each run leaves a surface of its own set as the draw target; version-1
// games also put the debug font's sheet into the table.
TEST_P(GameEndFreeTextures, EveryRunFreesItsTextureTable)
{
    const std::string surface =
        Call("surface_create", Number(16) + Number(16), 2, "s") + Call("surface_set_target", Asm::Global("s"), 1);
    GameRun run;
    WriteLauncher(&run, Launcher(GetParam(), surface, surface));
    run.Start();
    EXPECT_GT(Texture_Count(), 0);
    run.Frames(2);
    ASSERT_TRUE(run.NextPass()) << "the launched game runs";
    run.Frames(2);
    ASSERT_TRUE(run.NextPass()) << "the launching game comes back";
    run.Frames(2);
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_NE(run.Output().find("Launching game from nbg_player_run.."), std::string::npos) << run.Output();
    EXPECT_EQ(run.Output().find("Cannot free this surface"), std::string::npos) << run.Output();
    EXPECT_EQ(Texture_Count(), 0);
    EXPECT_EQ(GPUTextureCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Runtimes, GameEndFreeTextures, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Version2" : "Version1"; });

}  // namespace

}  // namespace game_end_free_test
