// A version-2 game made with the datafile command receives gesture events
// through the real frame step from scripted pointer timelines: taps, double
// taps, drags and flicks, each with its map in event_data, aimed at the
// instances under the gesture and, in their global form, at every instance
// that has one; event_data is -1 once the step's events are delivered.
// Fingers on the window, as the video system delivers them, become pointer
// devices 1..9: two moving apart or turning about their midpoint pinch or
// rotate, with the two-finger maps, aimed at the instance under the
// midpoint.
#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "e2e/RecordedGame.h"
#include "platform/IO.h"
#include "platform/Window.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace gesture_game_test {

namespace {

// Prints the text, then event_data[? key] for each key.
std::string Say(const char* entry, const char* text, std::initializer_list<const char*> keys)
{
    std::string code = std::string(".entry ") + entry + "\n    push.s \"" + text +
                       "\"\n    conv.s.v\n    call.i show_debug_message 1\n    popz.v\n";
    for (const char* key : keys)
        code += std::string("    push.s \"") + key +
                "\"\n    conv.s.v\n    push.v self.event_data\n    call.i ds_map_find_value 2\n"
                "    call.i show_debug_message 1\n    popz.v\n";
    return code + "    exit.i\n";
}

std::string Game(const std::string& square)
{
    return "game name=\"Touch\" width=100 height=100 v2=1\n"
           "builtin event_data\n"
           "code\n" +
           Say("o_tap", "tap", {"tapcount", "posX", "rawposX", "touch"}) + Say("o_double", "double tap", {"posX"}) +
           Say("o_global_tap", "global tap", {}) + Say("o_drag_start", "drag start", {"rawposX", "rawstartposX"}) +
           Say("o_dragging", "dragging", {"rawposX", "rawdiffX"}) +
           Say("o_drag_end", "drag end", {"isflick", "rawposX"}) + Say("o_flick", "flick", {"rawposX"}) +
           ".entry o_step_end\n"
           "    push.v self.event_data\n    call.i show_debug_message 1\n    popz.v\n    exit.i\n"
           "end\n"
           "sprite spr_square file=" +
           square +
           " width=16 height=16\n"
           "object o_pad sprite=0\n"
           "    event gesture 0 code=o_tap\n"
           "    event gesture 1 code=o_double\n"
           "    event gesture 2 code=o_drag_start\n"
           "    event gesture 3 code=o_dragging\n"
           "    event gesture 4 code=o_drag_end\n"
           "    event gesture 5 code=o_flick\n"
           "end\n"
           "object o_watch\n"
           "    event gesture 64 code=o_global_tap\n"
           "    event step 2 code=o_step_end\n"
           "end\n"
           "room rm width=100 height=100 speed=30\n"
           "    instance o_pad x=10 y=10\n"
           "    instance o_watch x=90 y=90\n"
           "end\n";
}

// A game on the 100 x 100 window with the square sprite written for it;
// its first frame run.
class TouchGame : public ::testing::Test {
protected:
    virtual std::string Description(const std::string& square) const = 0;
    void SetUp() override
    {
        m_square = RecordedGame_WriteFrame();
        m_run.WriteGame(Description(m_square).c_str());
        m_run.Start();
        // The window shows (and takes the focus, clearing input) in the
        // first frame.
        m_run.Frames(1);
        m_mark = m_run.Output().size();
    }
    void TearDown() override
    {
        EXPECT_EQ(m_run.Finish(), 0);
        unlink(m_square.c_str());
    }
    // The game's output since the last call. The runtime's own resize lines
    // are left out: when an earlier game in the process left the window at
    // another size, the swap chain follows it a few frames into this one.
    std::string Fresh()
    {
        const std::string all = m_run.Output();
        std::istringstream lines(all.substr(m_mark));
        m_mark = all.size();
        std::string fresh;
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("Resizing ", 0) != 0)
                fresh += line + "\n";
        return fresh;
    }

    GameRun m_run;
    std::string m_square;
    size_t m_mark = 0;
};

class GestureGame : public TouchGame {
protected:
    std::string Description(const std::string& square) const override { return Game(square); }
    void Press(int x, int y)
    {
        IO_OnMouseMove(x, y);
        IO_OnButtonDown(1, x, y);
        m_run.Frames(1);
    }
    void Move(int x, int y)
    {
        IO_OnMouseMove(x, y);
        m_run.Frames(1);
    }
    void Release(int x, int y)
    {
        IO_OnButtonUp(1, x, y);
        m_run.Frames(1);
    }
};

TEST_F(GestureGame, ATapReachesTheInstanceUnderItAndEveryGlobalOne)
{
    Press(15, 15);
    EXPECT_EQ(Fresh(), "-1\n");
    Release(15, 15);
    // The tap in the step of the release: the instance form, then the
    // global one; event_data is gone by the end step.
    EXPECT_EQ(Fresh(), "tap\n1\n15\n15\n0\nglobal tap\n-1\n");
    // A tap outside the square reaches only the global form.
    Press(60, 60);
    Release(60, 60);
    EXPECT_EQ(Fresh(), "-1\nglobal tap\n-1\n");
}

TEST_F(GestureGame, ASecondTapSoonAndCloseIsADoubleTap)
{
    Press(15, 15);
    Release(15, 15);
    Press(16, 15);
    Release(16, 15);
    const std::string output = Fresh();
    EXPECT_NE(output.find("tap\n1\n"), std::string::npos) << output;
    EXPECT_NE(output.find("tap\n2\n16\n16\n0\nglobal tap\ndouble tap\n16\n"), std::string::npos) << output;
}

TEST_F(GestureGame, ADragFollowsItsStartAndEndsInAFlickWhenFast)
{
    Press(12, 12);
    // Moving more than a tenth of an inch in one step starts a drag, at
    // its start.
    Move(40, 12);
    std::string output = Fresh();
    EXPECT_EQ(output, "-1\ndrag start\n12\n12\n-1\n") << "nothing in the press's step";
    // Far from the square, the drag still reaches it.
    Move(90, 12);
    EXPECT_EQ(Fresh(), "dragging\n90\n50\n-1\n");
    Release(90, 12);
    output = Fresh();
    EXPECT_NE(output.find("drag end\n1\n90\nflick\n90\n"), std::string::npos) << output;

    // A slow drag, held past the drag time: no flick.
    Press(12, 12);
    for (int x = 13; x <= 30; ++x)
        Move(x, 12);
    Release(30, 12);
    output = Fresh();
    EXPECT_NE(output.find("drag start\n12\n12\n"), std::string::npos) << output;
    EXPECT_NE(output.find("drag end\n0\n30\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("flick"), std::string::npos) << output;
}

// Two fingers: a game whose square at the window's middle has the pinch
// and rotate events.
std::string FingerGameText(const std::string& square)
{
    return "game name=\"Fingers\" width=100 height=100 v2=1\n"
           "builtin event_data\n"
           "code\n" +
           Say("o_pinch_start", "pinch start", {"touch1", "touch2", "rawmidpointX", "midpointY", "absolutescale"}) +
           Say("o_pinch_in", "pinch in", {"relativescale"}) +
           Say("o_pinch_out", "pinch out", {"relativescale", "absolutescale", "rawposX1", "rawposX2"}) +
           Say("o_pinch_end", "pinch end", {"relativescale", "absolutescale"}) +
           Say("o_rotate_start", "rotate start", {"rawpivotX", "rawpivotY", "absoluteangle"}) +
           Say("o_rotating", "rotating", {"relativeangle"}) + Say("o_rotate_end", "rotate end", {"absoluteangle"}) +
           "end\n"
           "sprite spr_square file=" +
           square +
           " width=16 height=16\n"
           "object o_pad sprite=0\n"
           "    event gesture 6 code=o_pinch_start\n"
           "    event gesture 7 code=o_pinch_in\n"
           "    event gesture 8 code=o_pinch_out\n"
           "    event gesture 9 code=o_pinch_end\n"
           "    event gesture 10 code=o_rotate_start\n"
           "    event gesture 11 code=o_rotating\n"
           "    event gesture 12 code=o_rotate_end\n"
           "end\n"
           "room rm width=100 height=100 speed=30\n"
           "    instance o_pad x=42 y=42\n"
           "end\n";
}

class FingerGame : public TouchGame {
protected:
    std::string Description(const std::string& square) const override { return FingerGameText(square); }

    // A finger event at window pixel (x, y) of the 100 x 100 window.
    static void Finger(uint32_t type, SDL_FingerID finger, float x, float y)
    {
        SDL_Event event{};
        event.type = type;
        event.tfinger.touchId = 1;
        event.tfinger.fingerId = finger;
        event.tfinger.x = x / 100.0f;
        event.tfinger.y = y / 100.0f;
        event.tfinger.windowID = SDL_GetWindowID(reinterpret_cast<SDL_Window*>(MainWindow.handle));
        SDL_PushEvent(&event);
    }
    // Both fingers at their points for one frame.
    void Both(uint32_t type, float x1, float y1, float x2, float y2)
    {
        Finger(type, 7, x1, y1);
        Finger(type, 9, x2, y2);
        m_run.Frames(1);
    }
};

TEST_F(FingerGame, FingersMovingApartPinchOutAtTheirMidpoint)
{
    Both(SDL_FINGERDOWN, 30, 50, 70, 50);
    // 15 pixels apart each: past the pinch distance, moving away.
    Both(SDL_FINGERMOTION, 15, 50, 85, 50);
    Both(SDL_FINGERMOTION, 15, 50, 85, 50);
    // The pinch started at 70 pixels apart; 90 is 90/70 of that.
    Both(SDL_FINGERMOTION, 5, 50, 95, 50);
    Both(SDL_FINGERMOTION, 10, 50, 90, 50);
    Both(SDL_FINGERUP, 10, 50, 90, 50);
    m_run.Frames(1);
    EXPECT_EQ(Fresh(), "pinch start\n1\n2\n50\n50\n1\n"
                       "pinch out\n1.29\n1.29\n5\n95\n"
                       "pinch in\n0.89\n"
                       "pinch end\n1\n1\n");
}

TEST_F(FingerGame, FingersTurningAboutTheirMidpointRotate)
{
    // Two fingers 90 pixels apart, turning 4 degrees a step about (50, 50):
    // the rotation starts once the turn has been followed for the rotate
    // time, and never becomes a pinch.
    auto at = [](float degrees, float* x1, float* y1, float* x2, float* y2) {
        const float r = degrees * 3.14159265f / 180.0f;
        *x1 = 50.0f - 45.0f * std::cos(r);
        *y1 = 50.0f - 45.0f * std::sin(r);
        *x2 = 50.0f + 45.0f * std::cos(r);
        *y2 = 50.0f + 45.0f * std::sin(r);
    };
    float x1, y1, x2, y2;
    at(0, &x1, &y1, &x2, &y2);
    Both(SDL_FINGERDOWN, x1, y1, x2, y2);
    for (int step = 1; step <= 20; ++step) {
        at(static_cast<float>(step * 4), &x1, &y1, &x2, &y2);
        Both(SDL_FINGERMOTION, x1, y1, x2, y2);
    }
    Both(SDL_FINGERUP, x1, y1, x2, y2);
    m_run.Frames(1);
    const std::string output = Fresh();
    const size_t start = output.find("rotate start\n");
    ASSERT_NE(start, std::string::npos) << output;
    EXPECT_EQ(output.find("pinch"), std::string::npos) << output;
    // The pivot is the midpoint (whole pixels apart from rounding), each
    // later step turns the line by about 4 degrees (y grows downwards, so
    // the turn reads negative).
    const std::vector<std::string> lines = Lines(output.substr(start));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_NEAR(std::stod(lines[1]), 50.0, 1.0);
    EXPECT_NEAR(std::stod(lines[2]), 50.0, 1.0);
    EXPECT_EQ(lines[3], "0");
    int rotating = 0;
    double total = 0;
    size_t i = 4;
    for (; i + 1 < lines.size() && lines[i] == "rotating"; i += 2) {
        ++rotating;
        EXPECT_NEAR(std::stod(lines[i + 1]), -4.0, 2.0) << output;
        total += std::stod(lines[i + 1]);
    }
    EXPECT_GE(rotating, 3) << output;
    ASSERT_LT(i + 1, lines.size()) << output;
    EXPECT_EQ(lines[i], "rotate end");
    EXPECT_NEAR(std::stod(lines[i + 1]), total, 0.1) << output;
}

}  // namespace

}  // namespace gesture_game_test
