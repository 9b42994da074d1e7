// The game itself, from its own content, through the whole program: the
// start-up room hands over to the title room, the title draws its two lines
// where the title screen puts them and nothing else, and a key released
// (played back from an input file) takes the game to the playing room in the
// same step.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "datafile/DescriptionText.h"
#include "datafile/GameDescription.h"
#include "data/GameDataFile.h"
#include "draw/GuiSettings.h"
#include "draw/Surface.h"
#include "e2e/GameRun.h"
#include "game/GameCode.h"
#include "game/GameTables.h"
#include "platform/InputRecord.h"
#include "platform/IO.h"
#include "vm/MemoryManager.h"
#include "vm/RoomState.h"
#include "vm/ValueConvert.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace game_title_test {

namespace {

std::string RepoPath(const char* relative)
{
    std::string file = __FILE__;
    return file.substr(0, file.rfind("/tests/")) + "/" + relative;
}

// A playback file of `frames` steps, the key held from step `press` up to
// `release` and released in step `release` (none when negative).
std::string PlaybackFile(int frames, int release, int key, int press = -1)
{
    const std::string path = (std::filesystem::temp_directory_path() / "title-XXXXXX").string();
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    EXPECT_GE(fd, 0);
    FILE* file = fdopen(fd, "wb");
    for (int step = 0; step < frames; ++step) {
        InputState state = {};
        if (press >= 0 && step >= press && step < release) {
            state.keyDown[key] = 1;
            state.keyPressed[key] = step == press ? 1 : 0;
            state.currentKey = key;
        }
        if (step == release) {
            state.keyReleased[key] = 1;
            state.lastKey = key;
        }
        std::vector<uint8_t> frame(INPUT_RECORD_FRAME_SIZE);
        InputRecord_Encode(state, frame.data());
        fwrite(frame.data(), 1, frame.size(), file);
    }
    fclose(file);
    return name.data();
}

class GameTitle : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameDescription game;
        DescError error;
        ASSERT_TRUE(Desc_ParseFile(RepoPath("content/farvane.txt").c_str(), &game, &error)) << error.text;
        run.WriteGame(game);
        CompiledCode_SetFill(CompiledCode_FillInterface);
    }
    void TearDown() override
    {
        if (started) {
            EXPECT_EQ(run.Finish(), 0);
        }
        if (!playback.empty())
            unlink(playback.c_str());
        CompiledCode_SetFill(nullptr);
        // Tests of one process share the drawing layer: the GUI size the
        // display manager set goes back to following the surface.
        g_GUISettings = GUISettings();
    }

    void Start()
    {
        run.Start({"-playback", playback});
        started = true;
    }

    GameRun run;
    std::string playback;
    bool started = false;
};

TEST_F(GameTitle, TitleDrawsItsTwoLinesAndNothingElse)
{
    playback = PlaybackFile(8, -1, 0);
    Start();
    ASSERT_EQ(run.Frames(4), 4);
    EXPECT_EQ(CurrentRoomIndex, 1) << run.Output();
    EXPECT_EQ(ValueToReal(&Game_Global(GameVar::gm)), -1);

    const int width = g_AppSurface.width;
    const int height = g_AppSurface.height;
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    uint32_t* pixels = Surface_GrabRect(g_AppSurface.id, 0, 0, width, height);
    ASSERT_NE(pixels, nullptr);
    // Room pixels per surface pixel: the view is 360 room pixels high.
    const double scale = height / 360.0;
    struct Line {
        const char* text;
        double top;
    };
    // Centred on x 320, the title's top at y 180 and the prompt's 16 lower;
    // each glyph cell is 6 wide and 8 high.
    const Line kLines[] = {{"Farvane", 180}, {"-press any key to start-", 196}};
    auto inLine = [&](int px, int py) {
        for (const Line& line : kLines) {
            const double half = 3.0 * static_cast<double>(strlen(line.text));
            const double x = px / scale, y = py / scale;
            if (x >= 320 - half - 1 && x < 320 + half + 1 && y >= line.top - 1 && y < line.top + 9)
                return true;
        }
        return false;
    };
    int lit[2] = {0, 0};
    int stray = 0;
    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
            const uint32_t pixel = pixels[static_cast<size_t>(py) * width + px];
            const bool white = (pixel & 0xFFFFFF) == 0xFFFFFF;
            const bool dark = (pixel & 0xFFFFFF) == 0;
            if (inLine(px, py)) {
                if (white)
                    ++lit[py / scale < 190 ? 0 : 1];
            } else if (!dark) {
                ++stray;
            }
        }
    }
    MemFree(pixels);
    EXPECT_GT(lit[0], 20 * scale * scale) << "the title's glyphs";
    EXPECT_GT(lit[1], 60 * scale * scale) << "the prompt's glyphs";
    EXPECT_EQ(stray, 0) << "nothing is drawn outside the two lines";
}

TEST_F(GameTitle, ReleasedKeyGoesToThePlayingRoomThatStep)
{
    // A key held from the start: the title waits for its release in step 5.
    playback = PlaybackFile(10, 5, 'A', 0);
    Start();
    // Right after start-up: no game manager, and the display manager's
    // camera made.
    EXPECT_EQ(ValueToReal(&Game_Global(GameVar::gm)), -1);
    EXPECT_GE(ValueToReal(&Game_Global(GameVar::Main_Camera)), 0);
    ASSERT_EQ(run.Frames(5), 5);
    EXPECT_EQ(CurrentRoomIndex, 1) << "a held key does nothing " << run.Output();
    ASSERT_EQ(run.Frames(1), 1);
    EXPECT_EQ(CurrentRoomIndex, 2) << run.Output();
    ASSERT_EQ(run.Frames(2), 2);
    EXPECT_EQ(CurrentRoomIndex, 2) << "nothing leads back without Escape";
}

}  // namespace

}  // namespace game_title_test
