// The debug overlay's records without a display: bars nest and stop at 1024
// a frame, text widths come from the debug font's glyph table, and the
// frame-rate report before any figure prints the average three times.
#include <gtest/gtest.h>

#include "ConsoleTestSupport.h"
#include "overlay/DebugOverlay.h"

namespace {

TEST(DebugOverlayBarsTest, AFrameKeepsAtMost1024BarsAndANewFrameStartsWithTotal)
{
    DebugOverlay_BeginFrame();
    EXPECT_EQ(DebugOverlay_BarCount(), 1) << "Total";
    for (int i = 0; i < 1100; ++i) {
        DebugOverlay_BeginBar(0xFF00FF00u, "Update");
        DebugOverlay_EndBar();
    }
    EXPECT_EQ(DebugOverlay_BarCount(), 1024) << "the 1025th bar is dropped";
    DebugOverlay_BeginFrame();
    EXPECT_EQ(DebugOverlay_BarCount(), 1);
}

TEST(DebugOverlayBarsTest, TextWidthsAddTheGlyphsOfTheFirstCharacters)
{
    EXPECT_GT(DebugOverlay_TextWidth(" ", 10), 0.0f) << "the space advances";
    const float one = DebugOverlay_TextWidth("W", 10);
    EXPECT_GT(one, 0.0f);
    EXPECT_EQ(DebugOverlay_TextWidth("WWW", 2), 2 * one);
    EXPECT_EQ(DebugOverlay_TextWidth("\x01\xff", 10), 0.0f) << "characters outside 32..136 have no glyph";
}

TEST(DebugOverlayBarsTest, TheReportBeforeAnyFigurePrintsTheAverageThrice)
{
    CaptureConsole console;
    tagIConsole* saved = DebugConsole;
    DebugConsole = &console;
    DebugOverlay_PrintFPSStats();
    DebugConsole = saved;
    const char* rule = "---------------------------------------------------------------\n";
    EXPECT_EQ(console.text, std::string(rule) + "minFPS, maxFPS, avgFPS\n30, 30, 30\n" + rule);
}

}  // namespace
