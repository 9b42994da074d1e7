// The whole program on small games: the start-up trace in its fixed order,
// frames running and a clean end, and passes that cannot run their game
// ending with a failure code and no frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "data/Header.h"
#include "image/Image.h"
#include "datafile/GameDescription.h"
#include "e2e/GameRun.h"
#include "particle/ParticleShapes.h"
#include "platform/HighScore.h"
#include "platform/RunLoop.h"
#include "platform/Splash.h"
#include "platform/TimingWait.h"
#include "platform/Window.h"
#include "platform/WindowOps.h"
#include "render/GraphicsReadback.h"
#include "vm/BuiltinFunction.h"
#include "vm/MainLoop.h"
#include "vm/MemoryManager.h"
#include "render/Display.h"
#include "render/GPUTexture.h"
#include "vm/DebugLink.h"
#include "vm/VMInterpreter.h"

namespace {

const char* const kSmallGame = R"(
game name="Small" width=320 height=200
code
.entry o_thing_create
    push.i.i 1
    pop.v.i self.made
    exit.i
end
object o_thing
    event create code=o_thing_create
end
room rm_one width=320 height=200 speed=30
    instance o_thing x=10 y=10
end
)";

TEST(StartUpTest, TraceLinesInTheirOrderThenFramesAndACleanEnd)
{
    GameRun run;
    run.WriteGame(kSmallGame);
    run.Start();
    EXPECT_EQ(run.Frames(3), 3);
    EXPECT_TRUE(GameRunning);
    EXPECT_EQ(FrameCounter, 3);
    EXPECT_EQ(DisplayPacing.presentedFrames, 3);
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(MainWindow.handle, nullptr);

    std::string missing;
    EXPECT_TRUE(InOrder(run.Output(),
                        {"Create Error Form\n",
                         "*     Nimbo Games Runner v1.0(999)[r32908]    *\n",
                         "RunnerLoadGame: ",
                         "Checking if INIFile exists at ",
                         "Reading File ",
                         "Get Resolution\n",
                         "Get Header Information\n",
                         "InitVTLFunctions\n",
                         "HighScore..Game..Math..Graphic..Action..File..Resource..Interaction..3D..Particle..Misc..DS.."
                         "Sound..Physics..Gamepad..Buffers..Networking..Shaders..Nimbo..InitPushFunctions...Fini\n",
                         "Create Window\n",
                         "Init Graphics\n",
                         "IO Init\n",
                         "Process Messages\n",
                         "Splash!\n",
                         "Start Frame\n",
                         "Part Create Textures\n",
                         "Debug Init Remote Interface\n",
                         "VM Init\n",
                         "Create Score Form\n",
                         "Create Load Form\n",
                         "Do The Work\n",
                         "LoadGameData()\n",
                         "PrepareGame()\n",
                         "Sound_Prepare() \nInitGraphics() \nFinished PrepareGame() \n",
                         "Run_Start\n",
                         "Total memory used = ",
                         "Entering main loop.\n"},
                        &missing))
        << "missing, or out of order: " << missing;
}

TEST(StartUpTest, TheStartUpStepsDoWhatTheirTraceLinesSay)
{
    // Left over from an earlier run in this process.
    VM_DebugInstructionCount = 12345;
    DebugStepState.mode = 1;
    GameRun run;
    run.WriteGame(kSmallGame);
    run.Start();
    // "Part Create Textures": the particle shapes' textures from the
    // program's own images, and the white one.
    for (int32_t slot = 0; slot < PARTICLE_SHAPE_TEXTURE_SLOTS; ++slot) {
        const GPUTexture* texture = Particle_GetShapeTexture(slot);
        ASSERT_NE(texture, nullptr) << "slot " << slot;
        EXPECT_EQ(texture->width, 64) << "slot " << slot;
        EXPECT_EQ(texture->height, 64) << "slot " << slot;
    }
    // "VM Init": the interpreter's debugger state starts anew.
    EXPECT_EQ(VM_DebugInstructionCount, 0);
    EXPECT_EQ(DebugStepState.mode, -1);
    // "Debug Init Remote Interface" opens no debugger link unless asked for.
    EXPECT_EQ(run.Output().find("Debugger link on"), std::string::npos);
    // The highscore table's display texts are set at start.
    const HighScoreStrings texts = HighScore_Strings();
    ASSERT_NE(texts.caption, nullptr);
    EXPECT_STREQ(texts.caption, "Top Ten Players");
    EXPECT_STREQ(texts.nobody, "<nobody>");
    EXPECT_STREQ(texts.closingHint, "press <Escape> to close");
    EXPECT_STREQ(texts.fontName, "Times New Roman");
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(Particle_GetShapeTexture(0), nullptr) << "shutdown frees the shapes' textures";
}

TEST(StartUpTest, BuiltInGroupsTakeTheirIdsInTheFixedOrder)
{
    GameRun run;
    run.WriteGame(kSmallGame);
    run.Start();
    // Registration ran while the header was read: each group's built-ins
    // come after those of the groups registered before it.
    const char* const inOrder[] = {"is_real", "show_debug_message", "ds_list_create", "base64_encode"};
    int32_t previous = -1;
    for (const char* name : inOrder) {
        int32_t id = -1;
        ASSERT_TRUE(BuiltinFunction_FindByName(name, &id)) << name;
        EXPECT_GT(id, previous) << name;
        previous = id;
    }
    EXPECT_EQ(run.Finish(), 0);
}

TEST(StartUpTest, AnOptionsFileBesideTheGameIsRead)
{
    GameRun run;
    run.WriteGame(kSmallGame, "[Windows]\nSleepMargin=4\n");
    run.Start({"-sleepmargin", "2"});
    run.Frames(1);
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_NE(run.Output().find("Exists, loading....\n"), std::string::npos);
}

TEST(StartUpTest, TheGamesOptionsSetUpTheWindowAndTheSleepMargin)
{
    // The options chunk is read before the window is made: its cursor,
    // Alt+Enter and colour settings are the window's, and its sleep margin
    // replaces the command line's and the options file's.
    std::string game = kSmallGame;
    game += "options flags=0 colour=0x102030\nconstant @@SleepMargin \"3\"\n";
    GameRun run;
    run.WriteGame(game.c_str(), "[Windows]\nSleepMargin=4\n");
    run.Start({"-sleepmargin", "7"});
    EXPECT_FALSE(MainWindow.settings.showCursor);
    EXPECT_FALSE(MainWindow.settings.allowFullscreenSwitching);
    EXPECT_EQ(Window_GetColour(), 0x102030u);
    EXPECT_EQ(SleepMargin, 3);
    EXPECT_EQ(Window_GetCursor(), -1) << "the game starts without a cursor";
    EXPECT_EQ(run.Finish(), 0);

    // Without an options chunk: the defaults.
    GameRun plain;
    plain.WriteGame(kSmallGame);
    plain.Start({"-sleepmargin", "7"});
    EXPECT_TRUE(MainWindow.settings.showCursor);
    EXPECT_TRUE(MainWindow.settings.allowFullscreenSwitching);
    EXPECT_EQ(Window_GetColour(), 0xFFFFFFu);
    EXPECT_EQ(SleepMargin, 7);
    EXPECT_EQ(Window_GetCursor(), 0);
    EXPECT_EQ(plain.Finish(), 0);
}

// A splash.png of 32 x 16 red pixels beside the written game.
void WriteSplash(const GameRun& run)
{
    std::vector<uint32_t> pixels(32 * 16, 0xFF0000FFu);
    int32_t size = 0;
    uint8_t* png = PNG_Encode(reinterpret_cast<const uint8_t*>(pixels.data()), 32, 16, &size);
    ASSERT_NE(png, nullptr);
    std::ofstream(run.Folder() + "/splash.png", std::ios::binary).write(reinterpret_cast<const char*>(png), size);
    MemFree(png);
}

TEST(StartUpTest, ASplashBesideTheGameShowsForFiveFramesLetterboxed)
{
    GameRun run;
    run.WriteGame(kSmallGame);
    WriteSplash(run);
    const int32_t before = Splash_FrameCount();
    run.Start();
    EXPECT_EQ(Splash_FrameCount() - before, 5);
    // The last splash frame is still on screen: the 2:1 image on the 320 x 200
    // window fills its width, with bars of 20 pixels above and below.
    EXPECT_EQ(Graphics_GetPixel(160, 100), 0xFF0000FFu);
    EXPECT_EQ(Graphics_GetPixel(160, 10), 0xFF000000u);
    EXPECT_EQ(Graphics_GetPixel(160, 190), 0xFF000000u);
    // Every splash frame after the process's first waits half a second.
    int halfSeconds = 0;
    for (int64_t sleep : GameRun::Sleeps())
        halfSeconds += sleep >= 490 && sleep <= 500 ? 1 : 0;
    EXPECT_GE(halfSeconds, before == 0 ? 4 : 5);
    EXPECT_EQ(run.Finish(), 0);
}

TEST(StartUpTest, NoSplashWithoutItsFileOrInAHeadlessRun)
{
    GameRun plain;
    plain.WriteGame(kSmallGame);
    const int32_t before = Splash_FrameCount();
    plain.Start();
    EXPECT_EQ(Splash_FrameCount(), before);
    EXPECT_EQ(plain.Finish(), 0);

    GameRun headless;
    headless.WriteGame(kSmallGame);
    WriteSplash(headless);
    headless.Start({"-headless"});
    EXPECT_EQ(Splash_FrameCount(), before);
    headless.Finish();
}

TEST(StartUpTest, AGameThatFailsToLoadRunsNoFrameAndEndsWithAFailure)
{
    GameDescription game;
    GameRun::Parse(kSmallGame, &game);
    // A chunk no reader knows: the main walk fails after the window exists.
    const uint32_t word = 0;
    Desc_AddRawChunk(&game, "ZZZZ", &word, sizeof word, nullptr);
    GameRun run;
    run.WriteGame(game);
    run.Start();
    EXPECT_FALSE(GameRunning);
    EXPECT_EQ(run.Frames(5), 0);
    EXPECT_EQ(FrameCounter, 0);
    EXPECT_EQ(run.Finish(), 1);
    const std::string output = run.Output();
    EXPECT_NE(output.find("Failed to load the game\n"), std::string::npos);
    EXPECT_EQ(output.find("Entering main loop."), std::string::npos);
    // The failure is reported once, as the error reporter writes it.
    const std::string report = "ERROR!!! :: chunk ZZZZ: unknown chunk tag\n";
    const size_t at = output.find(report);
    EXPECT_NE(at, std::string::npos) << output;
    EXPECT_EQ(output.find("unknown chunk tag", at + report.size()), std::string::npos) << output;
    EXPECT_EQ(output.find("unknown chunk tag"), at + report.find("unknown chunk tag")) << output;
}

// A game file the start-up cannot use ends the process before any window:
// the reason goes to the release console (here sent to standard error, which
// the death test reads) once.
struct RefusedGameFile {
    const char* name;
    std::vector<std::string> words;  // after "-game <the written game>"
    const char* report;
};

class RefusedGameFileTest : public testing::TestWithParam<RefusedGameFile> {};

TEST_P(RefusedGameFileTest, EndsWithItsReasonAndExitCodeOne)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    const RefusedGameFile& c = GetParam();
    std::vector<std::string> words = c.words;
    for (std::string& word : words) {
        if (word == "<folder>")
            word = testing::TempDir();
    }
    EXPECT_EXIT(
        {
            dup2(2, 1);
            GameRun run;
            run.WriteGame(kSmallGame);
            run.Start(words);
        },
        testing::ExitedWithCode(1), c.report);
}

const RefusedGameFile kRefused[] = {
    {"GameWithoutAFile",
     {"-game"},
     "ERROR!!! :: -game names no file: give the game data file after it \\(-game FILE\\)"},
    {"GameNamingAFolder",
     {"-game", "<folder>"},
     "ERROR!!! :: Unable to open the game: .* is a folder, not a game data file"},
};

INSTANTIATE_TEST_SUITE_P(StartUp, RefusedGameFileTest, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<RefusedGameFile>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
