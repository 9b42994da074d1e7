// The miscellaneous group in the running program: its built-ins take their
// ids between the maths and data-structure groups in the group's order, and a
// game that sets its speed from a script is paced at that speed.
#include <gtest/gtest.h>

#include "e2e/GameRun.h"
#include "platform/RunLoop.h"
#include "platform/TimingWait.h"
#include "vm/BuiltinFunction.h"

namespace {

// The version-2 runtime paces frames by the game timer, which the create
// event sets to 20 frames per second (50,000 microseconds a frame).
const char* const kTimedGame = R"(
game name="Timed" width=320 height=200 v2=1
code
.entry o_clock_create
    push.i.i 1
    conv.i.v
    push.i 50000
    conv.i.v
    call.i game_set_speed 2
    popz.v
    exit.i
end
object o_clock
    event create code=o_clock_create
end
room rm_one width=320 height=200 speed=30
    instance o_clock x=0 y=0
end
)";

TEST(MiscGroupTest, TheGroupsBuiltinsTakeIdsInTheirOrder)
{
    GameRun run;
    run.WriteGame(kTimedGame);
    run.Start();
    const char* const inOrder[] = {
        "is_real",
        "event_inherited",
        "event_perform",
        "event_user",
        "event_perform_object",
        "show_debug_message",
        "debug_event",
        "alarm_set",
        "alarm_get",
        "variable_global_exists",
        "date_get_timezone",
        "game_set_speed",
        "game_get_speed",
        "ds_list_create",
    };
    int32_t previous = -1;
    for (const char* name : inOrder) {
        int32_t id = -1;
        ASSERT_TRUE(BuiltinFunction_FindByName(name, &id)) << name;
        EXPECT_GT(id, previous) << name;
        previous = id;
    }
    EXPECT_EQ(run.Finish(), 0);
}

TEST(MiscGroupTest, AScriptSetSpeedPacesTheFrames)
{
    GameRun run;
    run.WriteGame(kTimedGame);
    run.Start();
    EXPECT_EQ(GameTimer.TargetFPS(), 20.0);
    const int64_t start = GameRun::Clock();
    EXPECT_EQ(run.Frames(4), 4);
    EXPECT_EQ(DisplayPacing.targetFrameRate, 20);
    // Four frames of 50 ms, within the clock's read steps.
    EXPECT_NEAR(static_cast<double>(GameRun::Clock() - start), 200000.0, 2000.0);
    EXPECT_EQ(run.Finish(), 0);
}

}  // namespace
