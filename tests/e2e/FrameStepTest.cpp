// The frame step on a running game: its phases in their fixed order, seen
// through events that record themselves, and the pending room changes that
// end, restart and stop the game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "instance/FramePasses.h"
#include "platform/Window.h"
#include "vm/BuiltinFunction.h"
#include "vm/Instance.h"
#include "vm/MainLoop.h"
#include "vm/RoomState.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

namespace {

std::vector<std::string> s_record;
int s_roomChange = ROOM_NO_CHANGE;

void F_Record(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        s_record.emplace_back(GetArgString(args, 0));
    result->kind = KIND_UNDEFINED;
}

void RecordKeyboard()
{
    s_record.emplace_back("keyboard");
    if (s_roomChange != ROOM_NO_CHANGE)
        NewRoom = s_roomChange;
}
void RecordJoystick()
{
    s_record.emplace_back("joystick");
}
void RecordMouse()
{
    s_record.emplace_back("mouse");
}
void RecordDraw()
{
    s_record.emplace_back("draw");
}

// Every event of the probe calls record with its own name.
std::string Recorder(const char* entry, const char* text)
{
    return std::string(".entry ") + entry + "\n    push.s \"" + text +
           "\"\n    conv.s.v\n    call.i record 1\n    popz.v\n    exit.i\n";
}

std::string ProbeGame()
{
    std::string game = "game name=\"Probe\" width=320 height=200\ncode\n";
    game += Recorder("ev_create", "create") + Recorder("ev_begin", "begin step") + Recorder("ev_step", "step") +
            Recorder("ev_end", "end step") + Recorder("ev_alarm", "alarm") +
            Recorder("ev_animation", "animation end") + Recorder("ev_game_start", "game start") +
            Recorder("ev_room_start", "room start") + Recorder("ev_game_end", "game end");
    game += R"(end
object o_probe
    event create code=ev_create
    event step 1 code=ev_begin
    event step 0 code=ev_step
    event step 2 code=ev_end
    event alarm 0 code=ev_alarm
    event other 7 code=ev_animation
    event other 2 code=ev_game_start
    event other 4 code=ev_room_start
    event other 3 code=ev_game_end
end
room rm_probe width=320 height=200 speed=60
    instance o_probe x=100 y=100
end
)";
    return game;
}

// Takes the recorders out again, so that later runs in the same process
// install their own passes.
void StopProbe()
{
    FramePasses_SetKeyboardHandler(nullptr);
    FramePasses_SetJoystickHandler(nullptr);
    FramePasses_SetMouseHandler(nullptr);
    FramePasses_SetDrawHandler(nullptr);
}

// Starts the probe game and installs the recorders in place of the passes
// that start-up installed.
void StartProbe(GameRun* run)
{
    s_record.clear();
    s_roomChange = ROOM_NO_CHANGE;
    BuiltinFunction_Register("record", F_Record, 1, 0);
    run->WriteGame(ProbeGame().c_str());
    run->Start();
    FramePasses_SetKeyboardHandler(RecordKeyboard);
    FramePasses_SetJoystickHandler(RecordJoystick);
    FramePasses_SetMouseHandler(RecordMouse);
    FramePasses_SetDrawHandler(RecordDraw);
}

TEST(FrameStepTest, PhasesRunInTheirFixedOrder)
{
    GameRun run;
    StartProbe(&run);
    ASSERT_EQ(s_record, (std::vector<std::string>{"create", "game start", "room start"}));
    CInstance* probe = RoomActiveInstances.first;
    ASSERT_NE(probe, nullptr);
    probe->SetAlarm(0, 1);
    probe->m_hspeed = 3.0f;
    s_record.clear();

    ASSERT_EQ(run.Frames(1), 1);
    // The probe has no sprite, so its image wraps (Animation End) in the
    // first phase of every step.
    EXPECT_EQ(s_record, (std::vector<std::string>{"animation end", "begin step", "alarm", "keyboard", "joystick",
                                                  "mouse", "step", "end step", "draw"}));
    EXPECT_FLOAT_EQ(probe->m_x, 103.0f);
    EXPECT_FLOAT_EQ(probe->m_xPrevious, 100.0f);
    EXPECT_EQ(FrameCounter, 1);
    EXPECT_EQ(run.Finish(), 0);
    StopProbe();
}

TEST(FrameStepTest, PendingRoomCodesEndRestartAndStopTheGame)
{
    struct Case {
        int code;
        int framesRun;
        bool running;
        // Recorded from the frame that set the code through the frame after.
        std::vector<std::string> record;
        int frameCounter;
    };
    const Case cases[] = {
        {ROOM_END_GAME, 1, false, {"animation end", "begin step", "keyboard"}, 0},
        {ROOM_STOP_GAME, 1, false, {"animation end", "begin step", "keyboard"}, 0},
        {ROOM_RESTART_GAME,
         2,
         true,
         {"animation end", "begin step", "keyboard", "game end", "create", "game start", "room start",
          "animation end", "begin step", "keyboard", "joystick", "mouse", "step", "end step", "draw"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        GameRun run;
        StartProbe(&run);
        s_record.clear();
        // Asked for in the keyboard phase: the step ends there, uncounted.
        s_roomChange = c.code;
        int frames = run.Frames(1);
        s_roomChange = ROOM_NO_CHANGE;
        frames += run.Frames(1);
        EXPECT_EQ(frames, c.framesRun);
        EXPECT_EQ(GameRunning, c.running);
        EXPECT_EQ(s_record, c.record);
        EXPECT_EQ(FrameCounter, c.frameCounter);
        EXPECT_EQ(run.Finish(), 0);
        StopProbe();
    }
}

} // namespace
