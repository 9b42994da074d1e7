// Frame waits on a stepped clock, the frame timer and the run-time clock.
#include "platform/TimingWait.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/IO.h"
#include "platform/OffscreenWindow.h"
#include "vm/MainLoop.h"
#include "vm/Timing.h"

namespace {

// A clock that moves only when the wait reads it or sleeps.
struct SteppedClock {
    static inline int64_t now = 0;
    // Microseconds each reading takes (the waits' tests read the clock with a
    // step, since the end of a wait spins on it); how late the timer wakes;
    // a step taken once, before the reading of that number (1 the first).
    static inline int64_t readStep = 0;
    static inline int64_t timerLateness = 0;
    static inline int readings = 0;
    static inline int jumpAtReading = 0;
    static inline int64_t jump = 0;
    static inline std::vector<int64_t> sleeps;

    static int64_t Read()
    {
        if (++readings == jumpAtReading)
            now += jump;
        now += readStep;
        return now;
    }
    static void Sleep(int64_t milliseconds)
    {
        sleeps.push_back(milliseconds);
        now += milliseconds * 1000 + timerLateness;
    }
};

class TimingWaitTest : public testing::Test {
protected:
    void SetUp() override
    {
        SteppedClock::now = 1000000;
        SteppedClock::readStep = 0;
        SteppedClock::timerLateness = 0;
        SteppedClock::readings = 0;
        SteppedClock::jumpAtReading = 0;
        SteppedClock::jump = 0;
        SteppedClock::sleeps.clear();
        Timing_SetSource(SteppedClock::Read);
        Timing_SetSleepRoutine(SteppedClock::Sleep);
    }
    void TearDown() override
    {
        Timing_SetSource(nullptr);
        Timing_SetSleepRoutine(nullptr);
        SleepMargin = 10;
    }
};

// The timer sleeps to one margin before the deadline; then, while more than
// 1 ms is left, naps of a millisecond follow; the messages are pumped once
// (TheWaitPumpsOnce) and the rest is spun on the clock, and the wait ends at
// the first clock reading at or past its deadline.
TEST_F(TimingWaitTest, SleepsToTheMarginThenNapsAndSpinsToTheDeadline)
{
    struct Case {
        int64_t wait;
        int margin;
        int64_t lateness;
        int64_t sleep;   // the timer's sleep to the margin (0: none)
        int naps;        // 1 ms naps after it
        int64_t waited;  // clock at the end less the clock before the call
    };
    const Case cases[] = {
        {16666, 10, 0, 6, 10, 16680},         // 6 ms timer, then 10 naps within the margin
        {10000, 10, 0, 0, 9, 10010},          // no timer: all of it napping
        {9999, 10, 0, 0, 9, 10010},           //
        {16666, 0, 0, 16, 0, 16680},          // margin 0: the timer nearly all the way, spun
        {16666, 0, 900, 16, 0, 16930},        // a late timer: done at the next reading
        {25000, 2, 0, 23, 1, 25010},          // a short margin: one nap
        {20000, -5, 0, 20, 0, 20030},         // a negative margin never sleeps past the deadline
        {5000000, 10, 0, 2990, 9, 3000010},   // held at 3 seconds
        {3000000, 10, 0, 2990, 9, 3000010},   //
        {2999999, 10, 0, 2989, 10, 3000010},  //
        {1200, 10, 0, 0, 1, 1210},            // one nap to the spin
        {900, 10, 0, 0, 0, 910},              // a wait inside the spin: one pump
    };
    for (const Case& c : cases) {
        SetUp();
        SteppedClock::readStep = 10;
        SleepMargin = c.margin;
        SteppedClock::timerLateness = c.lateness;
        const int64_t start = SteppedClock::now;
        const int64_t end = Timing_Wait(c.wait);
        std::vector<int64_t> sleeps;
        if (c.sleep > 0)
            sleeps.push_back(c.sleep);
        sleeps.insert(sleeps.end(), static_cast<size_t>(c.naps), 1);
        EXPECT_EQ(SteppedClock::sleeps, sleeps) << "wait " << c.wait << " margin " << c.margin;
        EXPECT_EQ(end - start, c.waited) << "wait " << c.wait << " margin " << c.margin;
        EXPECT_EQ(end, SteppedClock::now);
    }
}

TEST_F(TimingWaitTest, NothingToWaitReturnsAtOnce)
{
    for (int64_t wait : {int64_t{0}, int64_t{-5}, INT64_MIN}) {
        EXPECT_EQ(Timing_Wait(wait), 0);
        EXPECT_TRUE(SteppedClock::sleeps.empty());
    }
}

// A wait pumps the window's messages once, so what arrived during it reaches
// the next step; nothing to wait pumps nothing.
TEST_F(TimingWaitTest, TheWaitPumpsOnce)
{
    IO_Init();
    OffscreenWindow_Open("Waits");
    OffscreenWindow_PushKey(SDLK_a, SDL_SCANCODE_A);
    Timing_Wait(0);
    EXPECT_EQ(IO_Pending.keyPressed['A'], 0) << "nothing to wait pumps nothing";
    SteppedClock::readStep = 10;
    Timing_Wait(900);
    EXPECT_EQ(IO_Pending.keyPressed['A'], 1);
    OffscreenWindow_Close();
    IO_End();
}

TEST_F(TimingWaitTest, ClockGoingBackEndsTheWait)
{
    SteppedClock::readStep = 10;
    // The start, the reading after the (absent) timer sleep, four naps of a
    // millisecond with their readings, then the clock going back behind the
    // start at the reading after the pump, which ends the wait.
    SteppedClock::jumpAtReading = 7;
    SteppedClock::jump = -5000;
    const int64_t end = Timing_Wait(5000);
    EXPECT_EQ(end, 1000000 + 10 + 10 + 4 * 1010 - 5000 + 10);
}

TEST_F(TimingWaitTest, FrameTimerWithARateStepsOneFrameEachUpdate)
{
    CFrameTimer timer;
    timer.SetFPS(30.0);
    EXPECT_EQ(timer.LastTime(), 1000000);
    SteppedClock::now += 123456;  // the real clock does not matter
    for (int i = 1; i <= 3; ++i) {
        timer.Update();
        EXPECT_EQ(timer.LastTime(), 1000000 + 33333 * i);
        EXPECT_EQ(timer.Accumulated(), 33333 * i);
        EXPECT_EQ(timer.Delta(), 33333);
    }
    EXPECT_EQ(timer.GetFPS(), 30.0);

    timer.SetPaused(true);
    timer.Update();
    EXPECT_EQ(timer.Accumulated(), 99999);
    EXPECT_EQ(timer.LastTime(), 1000000 + 33333 * 4);

    timer.Reset();
    EXPECT_EQ(timer.Accumulated(), 0);
    EXPECT_EQ(timer.LastTime(), SteppedClock::now);
    EXPECT_EQ(timer.GetFPS(), 30.0);
}

TEST_F(TimingWaitTest, FrameTimerFollowingTheClock)
{
    CFrameTimer timer;
    timer.SetFPS(0.0);
    EXPECT_EQ(timer.LastTime(), 0);
    EXPECT_EQ(timer.GetFPS(), 30.0);
    timer.Update();  // from 0 to the clock
    SteppedClock::now += 20000;
    timer.Update();
    EXPECT_EQ(timer.Delta(), 20000);
    EXPECT_EQ(timer.GetFPS(), 50.0);
    EXPECT_EQ(timer.Accumulated(), 1020000);
}

// A rate that makes a frame longer than anything the sums can hold is held
// to a long frame instead of overflowing.
TEST_F(TimingWaitTest, FrameTimerWithATinyRate)
{
    CFrameTimer timer;
    timer.SetFPS(1e-300);
    timer.Update();
    EXPECT_EQ(timer.Delta(), 1000000000000);
    EXPECT_EQ(timer.GetFPS(), 1e-300);
}

TEST(TimingClockTest, StartsAtInitAndNeverGoesBack)
{
    Timing_Init();
    const int64_t first = Timing_Time();
    EXPECT_GE(first, 0);
    EXPECT_LT(first, 1000000);
    int64_t last = first;
    for (int i = 0; i < 1000; ++i) {
        const int64_t now = Timing_Time();
        EXPECT_GE(now, last);
        last = now;
    }
}

}  // namespace
