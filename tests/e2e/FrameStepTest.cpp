// The frame step on a running game: its phases in their fixed order, seen
// through events that record themselves, the pending room changes that end,
// restart and stop the game, and the layers the step advances.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "instance/CurrentRoom.h"
#include "instance/Instance.h"
#include "platform/InputEvents.h"
#include "platform/Window.h"
#include "room/Layer.h"
#include "room/Room.h"
#include "vm/BuiltinFunction.h"
#include "vm/MainLoop.h"
#include "vm/RoomState.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace frame_step_test {

namespace {

std::vector<std::string> s_record;
int s_roomChange = ROOM_NO_CHANGE;

// Records its argument; in the keyboard phase it also asks for the room
// change the test set.
void F_Record(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    result->kind = KIND_UNDEFINED;
    if (argCount < 1)
        return;
    s_record.emplace_back(GetArgString(args, 0));
    if (s_record.back() == "keyboard" && s_roomChange != ROOM_NO_CHANGE)
        NewRoom = s_roomChange;
}

// The probe has no sprite: the mouse is on it wherever it is.
bool Anywhere(CInstance*, float, float)
{
    return true;
}

// Every event of the probe calls record with its own name: "keyboard" is
// its no-key event and "mouse" its no-button event, which run every step
// while nothing is held.
std::string Recorder(const char* entry, const char* text)
{
    return std::string(".entry ") + entry + "\n    push.s \"" + text +
           "\"\n    conv.s.v\n    call.i record 1\n    popz.v\n    exit.i\n";
}

std::string ProbeGame()
{
    std::string game = "game name=\"Probe\" width=320 height=200\ncode\n";
    game += Recorder("ev_create", "create") + Recorder("ev_begin", "begin step") + Recorder("ev_step", "step") +
            Recorder("ev_end", "end step") + Recorder("ev_alarm", "alarm") + Recorder("ev_animation", "animation end") +
            Recorder("ev_game_start", "game start") + Recorder("ev_room_start", "room start") +
            Recorder("ev_game_end", "game end") + Recorder("ev_keyboard", "keyboard") + Recorder("ev_mouse", "mouse") +
            Recorder("ev_draw", "draw");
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
    event keyboard 0 code=ev_keyboard
    event mouse 3 code=ev_mouse
    event draw 0 code=ev_draw
end
room rm_probe width=320 height=200 speed=60
    instance o_probe x=100 y=100
end
)";
    return game;
}

// Takes the point test out again, so that later runs in the same process
// test points as the game does.
void StopProbe()
{
    InputEvents_SetPointTest(nullptr);
}

// Starts the probe game.
void StartProbe(GameRun* run)
{
    s_record.clear();
    s_roomChange = ROOM_NO_CHANGE;
    BuiltinFunction_Register("record", F_Record, 1, 0);
    InputEvents_SetPointTest(Anywhere);
    run->WriteGame(ProbeGame().c_str());
    run->Start();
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
    EXPECT_EQ(s_record, (std::vector<std::string>{"animation end", "begin step", "alarm", "keyboard", "mouse", "step",
                                                  "end step", "draw"}));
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
         {"animation end", "begin step", "keyboard", "game end", "create", "game start", "room start", "animation end",
          "begin step", "keyboard", "mouse", "step", "end step", "draw"},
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

// The step moves the layers of the running room on by their speeds.
TEST(FrameStepTest, TheStepAdvancesTheLayersOfTheCurrentRoom)
{
    GameRun run;
    run.WriteGame("game name=\"Layers\" width=64 height=64 v2=1\nobject o\nend\n"
                  "room r width=64 height=64 speed=60\n"
                  " layer Background type=background id=10 depth=100 hspeed=2 vspeed=-1\n"
                  "end\n");
    run.Start();
    ASSERT_NE(Run_Room, nullptr);
    RoomLayer* layer = Layer_FindByName(Run_Room, "Background");
    ASSERT_NE(layer, nullptr);
    const float x = layer->x;
    ASSERT_EQ(run.Frames(2), 2);
    EXPECT_FLOAT_EQ(layer->x, x + 4.0f);
    EXPECT_EQ(run.Finish(), 0);
}

}  // namespace

}  // namespace frame_step_test
