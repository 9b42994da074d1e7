// Frame pacing: the wait before each frame, computed and as the running
// program sleeps it on the stepped clock (the sleep stops one margin before
// the frame is due, never waits more than a second, and nothing is slept
// after a frame that overran). Real pacing is measured in bench/, not here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "instance/CurrentRoom.h"
#include "platform/RunLoop.h"
#include "room/Room.h"
#include "vm/BuiltinFunction.h"
#include "vm/ScriptValue.h"

namespace {

TEST(FramePacingTest, WaitIsTheFrameLengthLessTheElapsedTimeWithinOneSecond)
{
    struct Case {
        int32_t rate;
        int64_t elapsed;
        int64_t wait;
    };
    const Case cases[] = {
        {60, 0, 16666},  {60, 6666, 10000}, {30, 0, 33333},         {60, 20000, 0},  {1, 0, 1000000}, {1, 1, 999999},
        {0, 0, 1000000}, {-5, 0, 1000000},  {1, -5000000, 1000000}, {1000, 0, 1000}, {2000000, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunLoop_FrameWait(c.rate, c.elapsed), c.wait) << c.rate << " " << c.elapsed;
}

TEST(FramePacingTest, BlanksPaceFramesAtSmallWholeMultiplesOfTheRate)
{
    struct Case {
        float refresh;
        int32_t rate;
        bool useBlanks;
        int32_t blanks;
    };
    const Case cases[] = {
        {60.0f, 60, true, 1},    {120.0f, 60, true, 2}, {75.0f, 60, false, 0},  {59.94f, 60, true, 1},
        {144.0f, 30, false, 0},  {240.0f, 60, true, 4}, {300.0f, 60, false, 0}, {90.0f, 60, false, 0},
        {60.0f, 1000, false, 0}, {60.0f, 0, false, 0},
    };
    for (const Case& c : cases) {
        const FrameBlankPacing pacing = RunLoop_BlankPacing(c.refresh, c.rate);
        EXPECT_EQ(pacing.useBlanks, c.useBlanks) << c.refresh << " / " << c.rate;
        EXPECT_EQ(pacing.blanks, c.blanks) << c.refresh << " / " << c.rate;
    }
}

std::vector<int64_t> s_frameTimes;
int64_t s_overrunFrame = -1;

// The draw phase (the one instance's draw event) notes when each frame ran;
// one frame may overrun.
void F_NoteFrame(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    result->kind = KIND_UNDEFINED;
    if (static_cast<int64_t>(s_frameTimes.size()) == s_overrunFrame)
        GameRun::Advance(5000000);
    s_frameTimes.push_back(GameRun::Clock());
}

// The sleeps to the margin, without the naps of a millisecond inside it.
std::vector<int64_t> FrameSleeps()
{
    std::vector<int64_t> sleeps;
    for (int64_t sleep : GameRun::Sleeps()) {
        if (sleep != 1)
            sleeps.push_back(sleep);
    }
    return sleeps;
}

std::string PacedGame(int speed)
{
    BuiltinFunction_Register("note_frame", F_NoteFrame, 0, 0);
    return "game name=\"Paced\" width=64 height=64\ncode\n.entry ev_draw\n    call.i note_frame 0\n    popz.v\n"
           "    exit.i\nend\nobject o_x\n    event draw 0 code=ev_draw\nend\nroom r width=64 height=64 speed=" +
           std::to_string(speed) + "\n    instance o_x x=0 y=0\nend\n";
}

TEST(FramePacingTest, TheRunningLoopSleepsToEachFrameWithTheMargin)
{
    struct Case {
        int speed;
        const char* margin;
        int64_t interval;
        // The sleep each frame asks for, in milliseconds, give or take one.
        int64_t sleep;
    };
    const Case cases[] = {
        {30, "10", 33333, 23},
        {30, "0", 33333, 33},
        {60, "5", 16666, 11},
        // Speed 0 is raised to 1 in the room itself: one frame a second.
        {0, "10", 1000000, 990},
        // Shorter frames than the margin are reached without sleeping.
        {1000, "10", 1000, -1},
    };
    // Frame times are exact to the clock's read step, a few reads a frame.
    const int64_t tolerance = 20 * GameRun::kClockReadStep;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        s_frameTimes.clear();
        s_overrunFrame = -1;
        GameRun run;
        run.WriteGame(PacedGame(c.speed).c_str());
        run.Start({"-sleepmargin", c.margin});
        ASSERT_EQ(run.Frames(6), 6);
        ASSERT_NE(Run_Room, nullptr);
        EXPECT_GE(Run_Room->speed, 1);
        for (size_t i = 1; i < s_frameTimes.size(); ++i)
            EXPECT_NEAR(s_frameTimes[i] - s_frameTimes[i - 1], c.interval, tolerance) << "frame " << i;
        if (c.sleep < 0) {
            EXPECT_TRUE(GameRun::Sleeps().empty());
        } else {
            // One sleep to the margin a frame, then naps of a millisecond
            // inside the margin, fewer than the margin's milliseconds.
            const std::vector<int64_t> sleeps = FrameSleeps();
            ASSERT_EQ(sleeps.size(), 6u);
            for (int64_t sleep : sleeps)
                EXPECT_NEAR(sleep, c.sleep, 1);
            EXPECT_LT(GameRun::Sleeps().size() - sleeps.size(), 6 * static_cast<size_t>(atoi(c.margin)) + 1);
        }
        run.Finish();
    }
}

TEST(FramePacingTest, AVersionTwoGameRunsAtItsHeadersFramesPerSecond)
{
    // The game timer takes the header's rate at start-up, whatever the room
    // speed, and the start-up's length does not slow the frames after it.
    s_frameTimes.clear();
    s_overrunFrame = -1;
    GameRun run;
    BuiltinFunction_Register("note_frame", F_NoteFrame, 0, 0);
    run.WriteGame(
        "game name=\"Timed\" width=64 height=64 v2=1 fps=30\ncode\n.entry ev_draw\n"
        "    call.i note_frame 0\n    popz.v\n    exit.i\nend\nobject o_x\n    event draw 0 code=ev_draw\nend\n"
        "room r width=64 height=64 speed=60\n    instance o_x x=0 y=0\nend\n");
    GameRun::Advance(3000000);
    run.Start({"-sleepmargin", "0"});
    ASSERT_EQ(run.Frames(5), 5);
    ASSERT_EQ(s_frameTimes.size(), 5u);
    for (size_t i = 2; i < s_frameTimes.size(); ++i)
        EXPECT_NEAR(s_frameTimes[i] - s_frameTimes[i - 1], 33333, 20 * GameRun::kClockReadStep) << "frame " << i;
    run.Finish();
}

TEST(FramePacingTest, AFrameThatOverranIsFollowedAtOnce)
{
    s_frameTimes.clear();
    s_overrunFrame = 2;
    GameRun run;
    run.WriteGame(PacedGame(1).c_str());
    run.Start({"-sleepmargin", "10"});
    ASSERT_EQ(run.Frames(5), 5);
    // Frame 2 took five seconds: frame 3 starts right after it, and the
    // frames after it are a second apart again, never more.
    ASSERT_EQ(s_frameTimes.size(), 5u);
    EXPECT_LT(s_frameTimes[3] - s_frameTimes[2], 1000);
    EXPECT_NEAR(s_frameTimes[4] - s_frameTimes[3], 1000000, 1000);
    EXPECT_EQ(FrameSleeps().size(), 4u);
    for (int64_t sleep : GameRun::Sleeps())
        EXPECT_LE(sleep, 1000);
    run.Finish();
}

}  // namespace
