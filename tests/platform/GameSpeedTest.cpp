// game_set_speed and game_get_speed on the game timer: both units, a rate of
// 0, the complaint about negative values, types that set nothing, and values
// whose rate would not fit the main loop's integer rate.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ds/BuiltinCallSupport.h"
#include "platform/GameSpeedFunctions.h"
#include "platform/RunLoop.h"
#include "platform/TimingWait.h"
#include "vm/ErrorTestSupport.h"

namespace {

constexpr const char* kBackwards = "game_set_speed() - game time can't run backwards";

class GameSpeedTest : public ::testing::Test {
protected:
    void SetUp() override { GameSpeedFunctions_Register(); }
    void TearDown() override
    {
        GameTimer.SetFPS(0.0);
        BuiltinFunction_FreeAll();
    }
};

TEST_F(GameSpeedTest, SettingChangesTheTimerRateInEitherUnit)
{
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        Value value;
        int type;
        double rate;
        bool complaint;
    };
    // The timer runs at 45 frames per second before each case.
    const Case cases[] = {
        {"frames per second", 30, 0, 30, false},
        {"a fractional rate", 59.94, 0, 59.94, false},
        {"microseconds per frame", 16666, 1, 1000000.0 / 16666, false},
        {"a long frame", 2000000, 1, 0.5, false},
        {"0 in frames", 0, 0, 0, false},
        {"0 in microseconds", 0, 1, 0, false},
        {"0 whatever the type", 0, 9, 0, false},
        {"a type that sets nothing", 50, 2, 45, false},
        {"a negative type", 50, -1, 45, false},
        {"a negative rate", -1, 0, 45, true},
        {"a negative frame length", -16666, 1, 45, true},
        {"not a number", std::nan(""), 0, 45, false},
        {"a rate beyond the loop's integer", 1e12, 0, GAME_SPEED_MAX_FPS, false},
        {"an endless rate", infinity, 0, GAME_SPEED_MAX_FPS, false},
        {"a frame too short to count", 1e-300, 1, GAME_SPEED_MAX_FPS, false},
        {"an endless frame", infinity, 1, 0, false},
    };
    for (const Case& c : cases) {
        GameTimer.SetFPS(45.0);
        ErrorGuard errors;
        const Value result = CallBuiltin("game_set_speed", {c.value, c.type});
        EXPECT_EQ(GameTimer.TargetFPS(), c.rate) << c.what;
        EXPECT_EQ(errors.Occurred(), c.complaint) << c.what;
        if (c.complaint) {
            EXPECT_EQ(errors.Report(), kBackwards) << c.what;
        }
        // The complaint does not stop the game.
        EXPECT_FALSE(ErrorAborted) << c.what;
        EXPECT_EQ(result.Real(), 0.0) << c.what;
    }
}

TEST_F(GameSpeedTest, ReadingGivesTheRateOrTheFrameLengthAndZeroWhenTheTimerFollowsTheClock)
{
    struct Case {
        double rate;
        int type;
        double read;
    };
    const Case cases[] = {
        {30, 0, 30},
        {30, 1, 1000000.0 / 30},
        {30, 7, 1000000.0 / 30},
        {30, -1, 1000000.0 / 30},
        {0.5, 0, 0.5},
        {0.5, 1, 2000000},
        {0, 0, 0},
        {0, 1, 0},
    };
    for (const Case& c : cases) {
        GameTimer.SetFPS(c.rate);
        // A frame has passed, so a timer that follows the clock has a rate of
        // its own to give; the reading stays 0 for it.
        GameTimer.Update();
        EXPECT_DOUBLE_EQ(CallBuiltin("game_get_speed", {c.type}).Real(), c.read) << c.rate << " " << c.type;
    }
}

TEST_F(GameSpeedTest, SetThenGetRoundTripsThroughTheOtherUnit)
{
    CallBuiltin("game_set_speed", {30, 0});
    EXPECT_NEAR(CallBuiltin("game_get_speed", {1}).Real(), 33333.333333, 1e-5);
    CallBuiltin("game_set_speed", {16666, 1});
    EXPECT_NEAR(CallBuiltin("game_get_speed", {0}).Real(), 60.0024, 1e-4);
    // A short call reads nothing and leaves everything as it was.
    CallBuiltin("game_set_speed", {120});
    EXPECT_EQ(CallBuiltin("game_get_speed", {}).Real(), 0.0);
    EXPECT_NEAR(GameTimer.TargetFPS(), 60.0024, 1e-4);
}

}  // namespace
