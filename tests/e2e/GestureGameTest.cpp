// A version-2 game made with the datafile command receives gesture events
// through the real frame step from scripted pointer timelines: taps, double
// taps, drags and flicks, each with its map in event_data, aimed at the
// instances under the gesture and, in their global form, at every instance
// that has one; event_data is -1 once the step's events are delivered.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "e2e/RecordedGame.h"
#include "platform/IO.h"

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
           Say("o_tap", "tap", {"tapcount", "posX", "rawposX", "touch"}) +
           Say("o_double", "double tap", {"posX"}) + Say("o_global_tap", "global tap", {}) +
           Say("o_drag_start", "drag start", {"rawposX", "rawstartposX"}) +
           Say("o_dragging", "dragging", {"rawposX", "rawdiffX"}) +
           Say("o_drag_end", "drag end", {"isflick", "rawposX"}) + Say("o_flick", "flick", {"rawposX"}) +
           ".entry o_step_end\n"
           "    push.v self.event_data\n    call.i show_debug_message 1\n    popz.v\n    exit.i\n"
           "end\n"
           "sprite spr_square file=" + square + " width=16 height=16\n"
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

class GestureGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_square = RecordedGame_WriteFrame();
        m_run.WriteGame(Game(m_square).c_str());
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

    GameRun m_run;
    std::string m_square;
    size_t m_mark = 0;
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

} // namespace
