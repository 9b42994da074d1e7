// The mouse events of a running game: which instances the positional events
// reach, enter and leave as the mouse moves, the order of the held-button
// and press events in the two runtimes, the wheel, and no mouse events at
// all while the window is hidden.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "host/WindowMessage.h"
#include "draw/RenderFrame.h"
#include "instance/Instance.h"
#include "platform/InputEvents.h"
#include "instance/CurrentRoom.h"
#include "platform/Window.h"
#include "render/Display.h"
#include "render/GraphicsReadback.h"
#include "room/Room.h"
#include "vm/BuiltinFunction.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace input_events_test {

namespace {

std::vector<std::string> s_notes;

void F_Note(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    result->kind = KIND_UNDEFINED;
    if (argCount >= 1)
        s_notes.emplace_back(GetArgString(args, 0));
}

// Instances here have no sprite: a point within 10 pixels of one counts as
// on it.
bool NearInstance(CInstance* instance, float x, float y)
{
    return std::fabs(x - instance->m_x) <= 10.0f && std::fabs(y - instance->m_y) <= 10.0f;
}

std::string Say(const char* entry, const char* text)
{
    return std::string(".entry ") + entry + "\n    push.s \"" + text +
           "\"\n    conv.s.v\n    call.i note 1\n    popz.v\n    exit.i\n";
}

std::string MouseGame(bool version2)
{
    std::string game = std::string("game name=\"Mouse\" width=320 height=200") + (version2 ? " v2=1" : "") + "\ncode\n";
    game += Say("ev_left_button", "left button") + Say("ev_no_button", "no button") +
            Say("ev_left_press", "left press") + Say("ev_enter", "enter") + Say("ev_leave", "leave") +
            Say("ev_global_left_button", "global left button") + Say("ev_wheel_up", "wheel up");
    game += R"(end
object o_target
    event mouse 0 code=ev_left_button
    event mouse 3 code=ev_no_button
    event mouse 4 code=ev_left_press
    event mouse 10 code=ev_enter
    event mouse 11 code=ev_leave
    event mouse 50 code=ev_global_left_button
    event mouse 60 code=ev_wheel_up
end
room rm_mouse width=320 height=200 speed=60
    instance o_target x=100 y=100
end
)";
    return game;
}

void Send(uint32_t message, uint64_t wParam, int x, int y)
{
    Window_WndProc({MainWindow.handle, message, wParam, WindowMessage_PackWords(x, y), 0});
}

using Notes = std::vector<std::string>;

// Tests of one process share the drawing layer's state: put the surface
// back to the window's size, its aspect not kept, and let a frame apply it.
void DefaultSurface(GameRun* run)
{
    Render_SetKeepAspect(false);
    Render_RequestAppSurfaceResize(320, 200);
    ASSERT_EQ(run->Frames(1), 1);
}

struct Step {
    void (*play)();
    Notes legacy;
    Notes version2;
};

TEST(InputEventsTest, MouseEventsFollowThePointer)
{
    const Step kSteps[] = {
        {[] { Send(WM_MOUSEMOVE, 0, 100, 100); }, {"no button", "enter"}, {"no button", "enter"}},
        {[] { Send(WM_LBUTTONDOWN, 1, 100, 100); },
         {"left button", "global left button", "left press"},
         {"left press", "left button", "global left button"}},
        {[] { Send(WM_MOUSEMOVE, 1, 200, 150); }, {"global left button", "leave"}, {"global left button", "leave"}},
        {[] {
             Send(WM_LBUTTONUP, 0, 200, 150);
             Send(WM_MOUSEWHEEL, static_cast<uint64_t>(120) << 16, 200, 150);
         },
         {"wheel up"},
         {"wheel up"}},
        {[] { Send(WM_MOUSEMOVE, 0, 95, 105); }, {"no button", "enter"}, {"no button", "enter"}},
    };
    for (bool version2 : {false, true}) {
        SCOPED_TRACE(version2 ? "version 2" : "legacy");
        GameRun run;
        BuiltinFunction_Register("note", F_Note, 1, 0);
        run.WriteGame(MouseGame(version2).c_str());
        run.Start();
        DefaultSurface(&run);
        InputEvents_SetPointTest(NearInstance);
        for (size_t n = 0; n < sizeof kSteps / sizeof kSteps[0]; ++n) {
            s_notes.clear();
            kSteps[n].play();
            ASSERT_EQ(run.Frames(1), 1);
            EXPECT_EQ(s_notes, version2 ? kSteps[n].version2 : kSteps[n].legacy) << "step " << n;
        }
        // A hidden window gets no mouse events at all.
        SDL_HideWindow(reinterpret_cast<SDL_Window*>(MainWindow.handle));
        s_notes.clear();
        Send(WM_LBUTTONDOWN, 1, 95, 105);
        ASSERT_EQ(run.Frames(1), 1);
        EXPECT_EQ(s_notes, Notes{});
        InputEvents_SetPointTest(nullptr);
        EXPECT_EQ(run.Finish(), 0);
    }
}

// The step notes the mouse's room position.
const char* const kViewGame = R"(
game name="Views" width=320 height=200
code
.entry ev_step
    push.i 0
    conv.i.v
    call.i device_mouse_x 1
    call.i note_number 1
    popz.v
    push.i 0
    conv.i.v
    call.i device_mouse_y 1
    call.i note_number 1
    popz.v
    exit.i
end
object o_mouse
    event step 0 code=ev_step
end
room rm_views width=640 height=400 speed=60 views=1
    view 0 visible=1 x=100 y=50 width=320 height=200 port_width=320 port_height=200
    instance o_mouse x=0 y=0
end
)";

std::vector<double> s_numbers;

void F_NoteNumber(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    result->kind = KIND_UNDEFINED;
    if (argCount >= 1)
        s_numbers.push_back(ValueToReal(&args[0]));
}

TEST(InputEventsTest, MouseRoomPositionThroughALetterboxedView)
{
    GameRun run;
    BuiltinFunction_Register("note_number", F_NoteNumber, 1, 0);
    run.WriteGame(kViewGame);
    run.Start();
    // A 160x200 application surface in the 320x200 window with its aspect
    // kept: the image is 160 wide from x = 80, bars left and right. The
    // 320-wide port is drawn at half its width.
    Render_SetKeepAspect(true);
    Render_RequestAppSurfaceResize(160, 200);
    // The first frame resizes the surface and draws the view, which the
    // mapping then goes through.
    ASSERT_EQ(run.Frames(1), 1);
    struct Case {
        const char* name;
        int wx, wy;
        double rx, ry;
    };
    const Case kCases[] = {
        {"the image's top-left corner", 80, 0, 100, 50},
        {"inside the image", 90, 20, 120, 70},
        {"its bottom-right pixel", 239, 199, 418, 249},
        {"the bar left of it, through the view all the same", 40, 20, 20, 70},
    };
    for (const Case& c : kCases) {
        s_numbers.clear();
        Send(WM_MOUSEMOVE, 0, c.wx, c.wy);
        ASSERT_EQ(run.Frames(1), 1);
        EXPECT_EQ(s_numbers, (std::vector<double>{c.rx, c.ry})) << c.name;
    }
    DefaultSurface(&run);
    EXPECT_EQ(run.Finish(), 0);
}

TEST(InputEventsTest, MouseRoomPositionThroughAViewsCamera)
{
    GameRun run;
    BuiltinFunction_Register("note_number", F_NoteNumber, 1, 0);
    std::string game = kViewGame;
    game.replace(game.find("height=200\n"), 11, "height=200 v2=1\n");
    run.WriteGame(game.c_str());
    run.Start();
    DefaultSurface(&run);
    struct Case {
        int wx, wy;
        double rx, ry;
    };
    const Case kCases[] = {{0, 0, 100, 50}, {10, 20, 110, 70}, {319, 199, 419, 249}};
    for (const Case& c : kCases) {
        s_numbers.clear();
        Send(WM_MOUSEMOVE, 0, c.wx, c.wy);
        ASSERT_EQ(run.Frames(1), 1);
        EXPECT_EQ(s_numbers, (std::vector<double>{c.rx, c.ry})) << c.wx << "," << c.wy;
    }
    EXPECT_EQ(run.Finish(), 0);
}

// A red block drawn above the view's centre; the step notes the mouse's
// room position.
const char* const kRotatedGame = R"(
game name="Rotated" width=200 height=200
code
.entry ev_step
    push.i 0
    conv.i.v
    call.i device_mouse_x 1
    call.i note_number 1
    popz.v
    push.i 0
    conv.i.v
    call.i device_mouse_y 1
    call.i note_number 1
    popz.v
    exit.i
.entry ev_draw
    push.i 255
    conv.i.v
    call.i draw_set_colour 1
    popz.v
    push.i 0
    conv.i.v
    push.i 40
    conv.i.v
    push.i 110
    conv.i.v
    push.i 20
    conv.i.v
    push.i 90
    conv.i.v
    call.i draw_rectangle 5
    popz.v
    exit.i
end
object o_block
    event step 0 code=ev_step
    event draw 0 code=ev_draw
end
room rm_rotated width=200 height=200 speed=60 views=1
    view 0 visible=1 width=200 height=200 port_width=200 port_height=200
    instance o_block x=0 y=0
end
)";

// The mouse over what a turned view shows maps to the room point drawn
// there.
TEST(InputEventsTest, TheMouseMapsToWhatATurnedViewShowsUnderIt)
{
    GameRun run;
    BuiltinFunction_Register("note_number", F_NoteNumber, 1, 0);
    run.WriteGame(kRotatedGame);
    run.Start();
    Render_SetKeepAspect(false);
    Render_RequestAppSurfaceResize(200, 200);
    ASSERT_NE(Run_Room, nullptr);
    Run_Room->views[0].angle = 90.0f;
    ASSERT_EQ(run.Frames(1), 1);
    // Where the block landed on the frame.
    constexpr uint32_t kRed = 0xFF0000FFu;
    long sumX = 0;
    long sumY = 0;
    long count = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (Graphics_GetPixel(x, y) == kRed) {
                sumX += x;
                sumY += y;
                ++count;
            }
        }
    }
    ASSERT_GT(count, 100);
    const int wx = static_cast<int>(sumX / count);
    const int wy = static_cast<int>(sumY / count);
    // Turned by 90 degrees, the block above the centre shows left of it;
    // so a point right of the port's centre is below the view's centre.
    EXPECT_NEAR(wx, 30, 2);
    EXPECT_NEAR(wy, 100, 2);
    s_numbers.clear();
    Send(WM_MOUSEMOVE, 0, wx, wy);
    ASSERT_EQ(run.Frames(1), 1);
    ASSERT_EQ(s_numbers.size(), 2u);
    EXPECT_NEAR(s_numbers[0], 100, 2);
    EXPECT_NEAR(s_numbers[1], 30, 2);
    EXPECT_EQ(run.Finish(), 0);
}

}  // namespace

}  // namespace input_events_test
