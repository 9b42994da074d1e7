// The debug overlay in the running program: with the options file's debug
// switch (as "-debug" gives it) or show_debug_overlay, every frame ends with
// the timing bars of the frame's work, the tick marks every sixteenth of a
// second and the frame-rate line drawn over it; without, nothing is drawn,
// and the frame-rate figures are printed when the game ends; the audio
// switch draws the audio view.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "overlay/DebugOverlay.h"
#include "e2e/GameRun.h"
#include "render/GraphicsReadback.h"
#include "vm/BuiltinFunction.h"
#include "vm/RunnerState.h"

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

} // namespace
