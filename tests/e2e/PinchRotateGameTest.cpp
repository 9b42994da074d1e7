// A version-2 game made with the datafile command receives pinch and
// rotate gestures from fingers on its window: finger events as the video
// system delivers them become pointer devices 1..9, their touches are
// sampled every step, and two fingers moving apart or turning about their
// midpoint give the pinch and rotate events with their maps, aimed at the
// instance under the midpoint.
#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "e2e/RecordedGame.h"
#include "platform/Window.h"

namespace {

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
    return "game name=\"Fingers\" width=100 height=100 v2=1\n"
           "builtin event_data\n"
           "code\n" +
           Say("o_pinch_start", "pinch start", {"touch1", "touch2", "rawmidpointX", "midpointY", "absolutescale"}) +
           Say("o_pinch_in", "pinch in", {"relativescale"}) +
           Say("o_pinch_out", "pinch out", {"relativescale", "absolutescale", "rawposX1", "rawposX2"}) +
           Say("o_pinch_end", "pinch end", {"relativescale", "absolutescale"}) +
           Say("o_rotate_start", "rotate start", {"rawpivotX", "rawpivotY", "absoluteangle"}) +
           Say("o_rotating", "rotating", {"relativeangle"}) +
           Say("o_rotate_end", "rotate end", {"absoluteangle"}) +
           "end\n"
           "sprite spr_square file=" + square + " width=16 height=16\n"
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

class FingerGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_square = RecordedGame_WriteFrame();
        m_run.WriteGame(Game(m_square).c_str());
        m_run.Start();
        m_run.Frames(1);
        m_mark = m_run.Output().size();
    }
    void TearDown() override
    {
        EXPECT_EQ(m_run.Finish(), 0);
        unlink(m_square.c_str());
    }
    // The game's lines since the last call, without the runtime's resize
    // lines.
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

    GameRun m_run;
    std::string m_square;
    size_t m_mark = 0;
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

} // namespace
