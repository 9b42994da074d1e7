// The debug overlay in the running program: with the options file's debug
// switch (as "-debug" gives it) or show_debug_overlay, every frame ends with
// the timing bars of the frame's work, the tick marks every sixteenth of a
// second and the frame-rate line drawn over it; without, nothing is drawn,
// and the frame-rate figures are printed when the game ends; the audio
// switch draws the audio view.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "overlay/DebugOverlay.h"
#include "e2e/GameRun.h"
#include "e2e/WindowEvents.h"
#include "platform/Window.h"
#include "render/GraphicsReadback.h"
#include "vm/BuiltinFunction.h"
#include "vm/RunnerState.h"
#include "vm/ScriptValue.h"

namespace {

// A step that takes at least 30 milliseconds, so that the frame's update
// bar covers at least the first eighth of the width (66.7 ms across it).
// The bars time the frame's work on the system's clock.
void F_SlowStep(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

std::string SlowGame(bool switchOn)
{
    std::string game = "game name=\"Overlay\" width=64 height=48\ncode\n.entry ev_step\n"
                       "    call.i slow_step 0\n    popz.v\n";
    if (switchOn)
        game += "    push.d 1\n    conv.d.v\n    call.i show_debug_overlay 1\n    popz.v\n";
    game += "    exit.i\nend\nobject o_slow\n    event step code=ev_step\nend\n"
            "room rm width=64 height=48 speed=30 colour=0x000000 show_colour=1\n"
            "    instance o_slow x=0 y=0\nend\n";
    return game;
}

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// The update phase's bar, the step's longest.
constexpr uint32_t kUpdate = 0xFF0000FFu;

// Some white pixel of the frame-rate line in the top rows.
bool TextDrawn()
{
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 40; ++x) {
            if (Graphics_GetPixel(x, y) == kWhite)
                return true;
        }
    }
    return false;
}

TEST(DebugOverlayTest, TheDebugSwitchDrawsTheTimingBarsTicksAndFrameRateLine)
{
    BuiltinFunction_Register("slow_step", F_SlowStep, 0, 0);
    GameRun run;
    run.WriteGame(SlowGame(false).c_str(), "[DEFAULT]\nDebug=1\n");
    run.Start();
    EXPECT_EQ(DebugOverlayFlags & DEBUG_OVERLAY_SHOWN, DEBUG_OVERLAY_SHOWN);
    ASSERT_EQ(run.Frames(2), 2);
    EXPECT_EQ(Graphics_GetPixel(8, 18), kUpdate) << "the update bar over the frame's first part";
    // The overlay's view sits a hair left of the pixel grid, so the line at
    // x = 16 lights the column before it.
    EXPECT_EQ(Graphics_GetPixel(15, 18), kWhite) << "the tick at a quarter of the width";
    EXPECT_EQ(Graphics_GetPixel(8, 30), kBlack) << "below the bars";
    EXPECT_TRUE(TextDrawn());
    EXPECT_GE(DebugOverlay_BarCount(), 6) << "Total, the collector, input, update, draw, scroll";
    EXPECT_GT(DebugOverlay_RealFrameRate(), 0.0f);
    EXPECT_LE(DebugOverlay_RealFrameRate(), 1000000.0f / 30000.0f) << "a frame of 30 ms or more";
    EXPECT_EQ(run.Finish(), 0);
    // Fewer than 101 frames: no minimum or maximum, the average thrice.
    EXPECT_NE(run.Output().find("minFPS, maxFPS, avgFPS\n30, 30, 30\n"), std::string::npos);
}

TEST(DebugOverlayTest, WithoutTheSwitchNothingIsDrawnUntilAScriptShowsTheOverlay)
{
    BuiltinFunction_Register("slow_step", F_SlowStep, 0, 0);
    GameRun run;
    run.WriteGame(SlowGame(false).c_str());
    run.Start();
    ASSERT_EQ(run.Frames(2), 2);
    EXPECT_EQ(Graphics_GetPixel(8, 18), kBlack);
    EXPECT_EQ(Graphics_GetPixel(16, 18), kBlack);
    EXPECT_FALSE(TextDrawn());
    EXPECT_GT(DebugOverlay_RealFrameRate(), 0.0f) << "the figures are kept all the same";
    EXPECT_EQ(run.Finish(), 0);

    GameRun shown;
    BuiltinFunction_Register("slow_step", F_SlowStep, 0, 0);
    shown.WriteGame(SlowGame(true).c_str());
    shown.Start();
    ASSERT_EQ(shown.Frames(2), 2);
    EXPECT_EQ(Graphics_GetPixel(8, 18), kUpdate);
    EXPECT_TRUE(TextDrawn());
    EXPECT_EQ(shown.Finish(), 0);
}

// The audio debug view ("-audiodebug"): its heading drawn over the frame
// 100 pixels down, without the timing bars.
TEST(DebugOverlayTest, TheAudioSwitchDrawsTheAudioView)
{
    GameRun run;
    run.WriteGame("game name=\"Audio view\" width=160 height=140\n"
                  "room rm width=160 height=140 speed=30 colour=0x000000 show_colour=1\nend\n");
    run.Start({"-audiodebug"});
    EXPECT_EQ(DebugOverlayFlags, DEBUG_OVERLAY_AUDIO);
    ASSERT_EQ(run.Frames(2), 2);
    int white = 0;
    for (int y = 100; y < 128; ++y)
        for (int x = 8; x < 100; ++x)
            white += Graphics_GetPixel(x, y) == kWhite ? 1 : 0;
    EXPECT_GT(white, 20) << "\"Audio Debug!\" and \"Active Sources\"";
    EXPECT_EQ(Graphics_GetPixel(8, 18), kBlack) << "no timing bars";
    EXPECT_FALSE(TextDrawn());
    EXPECT_EQ(run.Finish(), 0);
}

// A slow step and a slow draw: the update bar over the frame's first part,
// the draw bar (yellow) after it; each step notes fps_real as the script
// reads it.
std::vector<double> s_noted;

void F_Note(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    result->kind = KIND_UNDEFINED;
    if (argCount >= 1)
        s_noted.push_back(args[0].Kind() == KIND_NUMBER ? args[0].real : -1.0);
}

const char* const kTwoPartGame = "game name=\"Bars\" width=64 height=48\nbuiltin fps_real\ncode\n"
                                 ".entry ev_step\n    call.i slow_step 0\n    popz.v\n"
                                 "    push.b.v builtin.fps_real\n    call.i note 1\n    popz.v\n    exit.i\n"
                                 ".entry ev_draw\n    call.i slow_step 0\n    popz.v\n    exit.i\nend\n"
                                 "object o_slow\n    event step code=ev_step\n    event draw 0 code=ev_draw\nend\n"
                                 "room rm width=64 height=48 speed=30 colour=0x000000 show_colour=1\n"
                                 "    instance o_slow x=0 y=0\nend\n";

constexpr uint32_t kDraw = 0xFF00FFFFu;

TEST(DebugOverlayTest, DebugOnTheCommandLineShowsTheBarsInOrderWithTheTextOverThem)
{
    BuiltinFunction_Register("slow_step", F_SlowStep, 0, 0);
    BuiltinFunction_Register("note", F_Note, 1, 0);
    s_noted.clear();
    GameRun run;
    run.WriteGame(kTwoPartGame);
    // After the game file, as a user types it after the default one.
    run.Start({"-debug"});
    EXPECT_EQ(DebugOverlayFlags & DEBUG_OVERLAY_SHOWN, DEBUG_OVERLAY_SHOWN);
    // 30 ms of update from the frame's start, then 30 ms of drawing: 64
    // pixels are 66.7 ms. Where the update bar ends follows how long the
    // step really took (a loaded machine stretches the sleep, now and then
    // past the whole scale), so frames run until one whose update bar ends
    // within it, and the draw bar is looked for there (past the white
    // ticks).
    std::vector<float> overlayRates;
    int updateEnd = 64;
    while (overlayRates.size() < 3 || (updateEnd >= 64 && overlayRates.size() < 200)) {
        ASSERT_EQ(run.Frames(1), 1);
        overlayRates.push_back(DebugOverlay_RealFrameRate());
        updateEnd = 8;
        while (updateEnd < 64 &&
               (Graphics_GetPixel(updateEnd, 18) == kUpdate || Graphics_GetPixel(updateEnd, 18) == kWhite))
            ++updateEnd;
    }
    EXPECT_EQ(Graphics_GetPixel(8, 18), kUpdate) << "the update bar first";
    ASSERT_LT(updateEnd, 64) << "the step took the whole scale in every frame";
    EXPECT_EQ(Graphics_GetPixel(updateEnd, 18), kDraw) << "the draw bar after it";
    // The frame-rate line's glyphs reach into the bars' rows: drawn after
    // them, they stay readable there.
    int textOverBars = 0;
    for (int y = 10; y < 14; ++y)
        for (int x = 0; x < 28; ++x)
            textOverBars += Graphics_GetPixel(x, y) == kWhite || Graphics_GetPixel(x, y) == kBlack ? 1 : 0;
    EXPECT_GT(textOverBars, 0);
    // fps_real is the overlay's real rate of the frame before: the frame's
    // work without the pacing wait, not the room's speed.
    ASSERT_EQ(s_noted.size(), overlayRates.size());
    for (size_t i = 1; i < s_noted.size(); ++i)
        EXPECT_FLOAT_EQ(static_cast<float>(s_noted[i]), overlayRates[i - 1]) << i;
    EXPECT_LT(overlayRates[1], 1000000.0f / 60000.0f) << "60 ms of work or more";
    EXPECT_EQ(run.Finish(), 0);
}

// One tap at x, y: the pointer moves there, the left button goes down and
// up, a frame after each.
void Tap(GameRun& run, int x, int y)
{
    PushMotion(x, y);
    for (bool down : {true, false}) {
        PushButton(down, x, y);
        ASSERT_EQ(run.Frames(1), 1);
    }
}

// The centre of a cell of the 10 x 10 grid over a 160 x 120 window.
struct Cell {
    int column;
    int row;
};
void TapCells(GameRun& run, const std::vector<Cell>& cells)
{
    for (const Cell& cell : cells)
        Tap(run, cell.column * 16 + 8, cell.row * 12 + 6);
}

TEST(DebugOverlayTest, TapPatternsOpenTheAboutBoxAndItsTouchMenu)
{
    GameRun run;
    run.WriteGame("game name=\"Taps\" width=160 height=120\n"
                  "room rm width=160 height=120 speed=30 colour=0xFFFFFF show_colour=1\nend\n");
    run.Start();
    ASSERT_EQ(DebugOverlayFlags, 0);
    const std::vector<Cell> about = {{0, 0}, {5, 5}, {9, 0}, {5, 5}, {9, 9}, {5, 5}, {0, 9}};
    // A wrong cell in between starts the pattern again.
    TapCells(run, {{0, 0}, {5, 5}});
    EXPECT_EQ(DebugOverlay_TapStep(), 2);
    TapCells(run, {{9, 9}});
    EXPECT_EQ(DebugOverlay_TapStep(), 0);
    // Within a cell's tolerance: the centre takes two cells either way.
    TapCells(run, {{1, 1}, {7, 3}, {9, 0}, {5, 5}, {9, 9}, {5, 5}});
    EXPECT_EQ(DebugOverlayFlags, 0);
    TapCells(run, {about.back()});
    EXPECT_EQ(DebugOverlayFlags, DEBUG_OVERLAY_ABOUT);
    ASSERT_EQ(run.Frames(1), 1);
    // The box darkens the top 100 rows of the white room; "CLOSE" is
    // written in white on it.
    const uint32_t box = Graphics_GetPixel(4, 4);
    EXPECT_NE(box, kWhite);
    EXPECT_EQ(Graphics_GetPixel(4, 110), kWhite) << "below the box";
    int closeWhite = 0;
    for (int y = 80; y < 94; ++y)
        for (int x = 80; x < 120; ++x)
            closeWhite += Graphics_GetPixel(x, y) == kWhite ? 1 : 0;
    EXPECT_GT(closeWhite, 10) << "CLOSE";

    // The second pattern opens the touch menu; its FPS item shows the bars,
    // its AUDIO item the audio view; CLOSE shuts both box and menu.
    TapCells(run, {{0, 0}, {0, 0}, {9, 0}, {9, 0}, {9, 9}, {9, 9}, {0, 9}, {0, 9}});
    EXPECT_EQ(DebugOverlayFlags, DEBUG_OVERLAY_ABOUT | DEBUG_OVERLAY_TOUCH_MENU);
    Tap(run, 30, 18);
    EXPECT_EQ(DebugOverlayFlags & DEBUG_OVERLAY_SHOWN, DEBUG_OVERLAY_SHOWN);
    Tap(run, 30, 38);
    EXPECT_EQ(DebugOverlayFlags & DEBUG_OVERLAY_AUDIO, DEBUG_OVERLAY_AUDIO);
    Tap(run, 30, 18);
    Tap(run, 30, 38);
    EXPECT_EQ(DebugOverlayFlags, DEBUG_OVERLAY_ABOUT | DEBUG_OVERLAY_TOUCH_MENU);
    Tap(run, 100, 88);
    EXPECT_EQ(DebugOverlayFlags, 0);
    ASSERT_EQ(run.Frames(1), 1);
    EXPECT_EQ(Graphics_GetPixel(4, 4), kWhite) << "the box is gone";
    EXPECT_EQ(run.Finish(), 0);
}

// A game's clicks are not the first taps of the next game run in the
// process: each run follows the patterns from their start.
TEST(DebugOverlayTest, TapsOfAnEarlierRunDoNotCountInTheNext)
{
    const char* game = "game name=\"Taps\" width=160 height=120\n"
                       "room rm width=160 height=120 speed=30 colour=0xFFFFFF show_colour=1\nend\n";
    {
        GameRun first;
        first.WriteGame(game);
        first.Start();
        TapCells(first, {{0, 0}});
        EXPECT_EQ(DebugOverlay_TapStep(), 1);
        EXPECT_EQ(first.Finish(), 0);
    }
    GameRun second;
    second.WriteGame(game);
    second.Start();
    TapCells(second, {{0, 0}, {5, 5}});
    EXPECT_EQ(DebugOverlay_TapStep(), 2);
    EXPECT_EQ(second.Finish(), 0);
}

// Each text drawing of a frame is one "Text" bar of the frame's record.
TEST(DebugOverlayTest, EachTextDrawingIsTimedAsATextBar)
{
    const std::string drawText = "    push.s \"hi\"\n    conv.s.v\n    push.i.i 4\n    conv.i.v\n    push.i.i 4\n"
                                 "    conv.i.v\n    call.i draw_text 3\n    popz.v\n";
    auto game = [&](int texts) {
        std::string code = ".entry ev_draw\n";
        for (int i = 0; i < texts; ++i)
            code += drawText;
        return "game name=\"Texts\" width=64 height=48\ncode\n" + code +
               "    exit.i\nend\nobject o_text\n    event draw 0 code=ev_draw\nend\n"
               "room rm width=64 height=48 speed=30\n    instance o_text x=0 y=0\nend\n";
    };
    int32_t bars[2] = {};
    for (int texts : {0, 2}) {
        GameRun run;
        run.WriteGame(game(texts).c_str());
        run.Start();
        ASSERT_EQ(run.Frames(2), 2);
        bars[texts / 2] = DebugOverlay_BarCount();
        EXPECT_EQ(run.Finish(), 0);
    }
    EXPECT_EQ(bars[1], bars[0] + 2);
}

}  // namespace
