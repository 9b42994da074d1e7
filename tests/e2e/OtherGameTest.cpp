// A game made with the datafile command runs in the program as the program
// runs it: with the game's compiled routines installed, a data file that is
// not the game they were made for runs its own bytecode. The game is the
// example of tools/README.md, so the example stays one that runs.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "data/GameDataFile.h"
#include "render/Display.h"
#include "e2e/GameRun.h"
#include "game/GameTables.h"
#include "render/GraphicsReadback.h"
#include "vm/Code.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace other_game_test {

namespace {

std::string RepoPath(const char* relative)
{
    std::string file = __FILE__;
    return file.substr(0, file.rfind("/tests/")) + "/" + relative;
}

// The description of the README's "A game of its own" example: the fenced
// block that follows the section's heading and begins with a comment.
std::string ReadmeExample()
{
    std::ifstream in(RepoPath("tools/README.md"));
    std::stringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    const size_t section = readme.find("### A game of its own");
    if (section == std::string::npos)
        return "";
    const size_t start = readme.find("```\n;", section);
    if (start == std::string::npos)
        return "";
    const size_t end = readme.find("\n```", start + 4);
    return readme.substr(start + 4, end - start - 4);
}

class OtherGame : public ::testing::Test {
protected:
    void SetUp() override { CompiledCode_SetFill(CompiledCode_FillInterface); }
    void TearDown() override { CompiledCode_SetFill(nullptr); }
};

TEST_F(OtherGame, TheReadmeExampleRunsItsOwnBytecode)
{
    const std::string example = ReadmeExample();
    ASSERT_NE(example.find("game name=\"Bounce\""), std::string::npos) << "the README's example is missing";
    GameRun run;
    run.WriteGame(example.c_str());
    run.Start();
    EXPECT_FALSE(Code_HasCompiledCode());
    ASSERT_EQ(run.Frames(1), 1);
    // The square at x = 20, y = 112, red in 0xBBGGRR.
    EXPECT_EQ(Graphics_GetPixel(28, 120), 0xFF0000FFu);
    EXPECT_NE(Graphics_GetPixel(10, 120), 0xFF0000FFu);
    // It turns at x > 288: the 68th step.
    EXPECT_EQ(run.Output().find("bounce\n"), std::string::npos);
    ASSERT_EQ(run.Frames(80), 80);
    const std::string output = run.Output();
    EXPECT_NE(output.find("bounce\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("Unable to find function"), std::string::npos);
    EXPECT_EQ(run.Finish(), 0);
}

}  // namespace

}  // namespace other_game_test
