// Frame pacing on a stepped clock: the sync interval chosen for the game's
// rate and the display's, the vertical-blank waits that make pacing fall
// back to sleeping, and the drift that carries over between frames.
#include <gtest/gtest.h>

#include <string>

#include "RenderTestSupport.h"
#include "render/RenderServices.h"
#include "vm/Timing.h"

namespace {

int64_t g_now = 0;
// Added to every wait: how much longer than asked the system sleeps.
int64_t g_oversleep = 0;
int g_waits = 0;

int64_t FakeClock()
{
    return g_now;
}

void FakeWait(int64_t microseconds)
{
    ++g_waits;
    g_now += (microseconds > 0 ? microseconds : 0) + g_oversleep;
}

class FramePacingTest : public GpuTest {
protected:
    void SetUp() override
    {
        GpuTest::SetUp();
        g_now = 1000000;
        g_oversleep = 0;
        g_waits = 0;
        Timing_SetSource(FakeClock);
        g_RenderServices.frameWait = FakeWait;
        FramePacing_Reset();
        Display_SetVSync(false);
    }
    void TearDown() override
    {
        g_RenderServices.frameWait = RenderServices().frameWait;
        Timing_SetSource(nullptr);
        Display_ShareResetCountdown(nullptr);
        GpuTest::TearDown();
    }
};

TEST_F(FramePacingTest, SyncIntervalFollowsTheRatioOfRefreshToGameRate)
{
    const struct {
        float refresh;
        int fps;
        bool vsync;
        int interval;
        int64_t loopWait;  // with 5 ms spent since the last frame
    } table[] = {
        {60.0f, 60, false, 1, 0},
        {60.0f, 30, false, 2, 0},
        {60.0f, 15, false, 4, 0},
        {60.0f, 12, false, 0, 83333 - 5000},
        {60.0f, 50, false, 0, 20000 - 5000},
        {60.0f, 50, true, 1, 20000 - 5000},
        {59.94f, 60, false, 1, 0},
        {144.0f, 60, false, 0, 16666 - 5000},
        {60.0f, 1000, false, 0, 0},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(std::to_string(row.refresh) + " Hz at " + std::to_string(row.fps) + " fps");
        FramePacing_Reset();
        FramePacing_SetRefreshRate(row.refresh);
        Display_SetVSync(row.vsync);
        EXPECT_EQ(FramePacing_BeginFrame(row.fps, 5000), row.loopWait);
        EXPECT_EQ(FramePacing_GetSyncInterval(), row.interval);
    }
}

TEST_F(FramePacingTest, SleepTimingAndTheFallBackLeaveTheIntervalToTheVSyncFlag)
{
    FramePacing_SetRefreshRate(60.0f);
    FramePacing_SetSyncInterval(3);
    FramePacing_SetTimingSleep(true);
    EXPECT_EQ(FramePacing_BeginFrame(30, 0), 33333);
    EXPECT_EQ(FramePacing_GetSyncInterval(), 3) << "left alone";
    int64_t wait = -1;
    Display_SetVSync(true);
    EXPECT_EQ(FramePacing_PresentInterval(&wait), 1);
    EXPECT_EQ(wait, 0);
    EXPECT_EQ(g_waits, 0) << "sleep timing never waits for the vertical blank";
}

TEST_F(FramePacingTest, SlowVerticalBlankWaitsSwitchToSleepTiming)
{
    ConsoleCapture capture;
    FramePacing_SetRefreshRate(60.0f);
    FramePacing_BeginFrame(30, 0);
    ASSERT_EQ(FramePacing_GetSyncInterval(), 2);
    // Every wait overruns by more than a monitor period.
    g_oversleep = 20000;
    for (int frame = 0; frame < 9; ++frame) {
        Display_WaitFrame();
        ASSERT_FALSE(FramePacing_HasFallenBack()) << "after " << frame + 1 << " long waits";
    }
    Display_WaitFrame();
    EXPECT_TRUE(FramePacing_HasFallenBack());
    EXPECT_EQ(capture.console.text, "Vsync wait times out of bounds - reverting to sleep based timing\n");
    // From now on the frame loop sleeps and the interval follows the flag.
    EXPECT_EQ(FramePacing_BeginFrame(30, 0), 33333);
    int64_t wait = -1;
    EXPECT_EQ(FramePacing_PresentInterval(&wait), 0);
    // A resize brings vertical-blank timing back.
    FramePacing_ClearFallback();
    EXPECT_EQ(FramePacing_BeginFrame(30, 0), 0);
}

TEST_F(FramePacingTest, PromptVerticalBlanksKeepVerticalBlankTiming)
{
    ConsoleCapture capture;
    FramePacing_SetRefreshRate(60.0f);
    FramePacing_BeginFrame(30, 0);
    const int64_t start = g_now;
    for (int frame = 0; frame < 120; ++frame) {
        Display_WaitFrame();
        g_now += 1000;  // the frame's own work
    }
    EXPECT_FALSE(FramePacing_HasFallenBack());
    EXPECT_EQ(capture.console.text, "");
    // 120 frames at 30 fps: four seconds, give or take a monitor period.
    EXPECT_NEAR(static_cast<double>(g_now - start), 4000000.0, 16667.0);
}

TEST_F(FramePacingTest, AnOutputThatCannotBeFoundSwitchesToSleepTiming)
{
    ConsoleCapture capture;
    FramePacing_BeginFrame(30, 0);
    HostGpu_InjectFault(HOSTGPU_FAULT_NO_OUTPUT);
    EXPECT_FALSE(Display_WaitFrame());
    EXPECT_TRUE(FramePacing_HasFallenBack());
    EXPECT_EQ(capture.console.text,
              "Vsync timing not supported in this output configuration - reverting to sleep-based timing\n");
}

TEST_F(FramePacingTest, DriftStaysWithinOneMonitorPeriod)
{
    FramePacing_SetRefreshRate(60.0f);
    FramePacing_BeginFrame(30, 0);
    const int64_t work[] = {0, 90000, 0, 0, 200000, 1000, 70000, 0, 0, 0};
    for (int64_t spent : work) {
        g_now += spent;
        Display_WaitFrame();
        EXPECT_LE(FramePacing_GetDrift(), 16666);
        EXPECT_GE(FramePacing_GetDrift(), -16666);
    }
}

TEST_F(FramePacingTest, AFrameDuringTheDisplayResetNeitherWaitsNorPresents)
{
    int countdown = 1;
    Display_ShareResetCountdown(&countdown);
    FramePacing_BeginFrame(30, 0);
    EXPECT_FALSE(Display_WaitFrame());
    EXPECT_EQ(g_waits, 0);
    ASSERT_TRUE(Start_Frame());
    ASSERT_TRUE(End_Frame(true));
    EXPECT_EQ(g_waits, 0);
    countdown = 0;
}

}  // namespace
