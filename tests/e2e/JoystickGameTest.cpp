// A legacy game made with the datafile command reacts to a joystick through
// the real frame step: the direction and button events in their order, the
// joystick_* built-ins, and "-nodirectinput". A fake joystick stands in for
// the device.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "e2e/GameRun.h"
#include "host/HostLegacyJoystick.h"
#include "platform/IO.h"
#include "platform/Joystick.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace joystick_game_test {

namespace {

HostLegacyJoystickPosition s_position;
bool s_attached = true;
int s_reads = 0;

const HostLegacyJoystickApi kFake = {
    [](int id, HostLegacyJoystickPosition* out) {
        ++s_reads;
        if (id != 0 || !s_attached)
            return false;
        *out = s_position;
        return true;
    },
    [](int id, HostLegacyJoystickCaps* out) {
        *out = HostLegacyJoystickCaps();
        if (id != 0 || !s_attached)
            return false;
        snprintf(out->productName, sizeof out->productName, "Fake stick");
        out->axes = 2;
        out->buttons = 4;
        return true;
    },
};

std::string Print(const char* text)
{
    return std::string("    push.s \"") + text + "\"\n    conv.s.v\n    call.i show_debug_message 1\n    popz.v\n";
}

// Calls name(args...) with whole-number arguments and prints the result.
std::string PrintCall(const char* name, std::initializer_list<int> args)
{
    std::string code;
    for (auto it = std::rbegin(args); it != std::rend(args); ++it)
        code += "    push.i.i " + std::to_string(*it) + "\n    conv.i.v\n";
    return code + "    call.i " + name + " " + std::to_string(args.size()) +
           "\n    call.i show_debug_message 1\n    popz.v\n";
}

std::string Game()
{
    return "game name=\"Stick\" width=64 height=48\n"
           "code\n"
           ".entry o_left\n" +
           Print("left") +
           "    exit.i\n"
           ".entry o_down\n" +
           Print("down") +
           "    exit.i\n"
           ".entry o_b1\n" +
           Print("button 1") +
           "    exit.i\n"
           ".entry o_b3\n" +
           Print("button 3") +
           "    exit.i\n"
           ".entry o_j2\n" +
           Print("second stick") +
           "    exit.i\n"
           ".entry o_ask\n" +
           PrintCall("joystick_direction", {1}) + PrintCall("joystick_direction", {3}) +
           PrintCall("joystick_direction", {2}) + PrintCall("joystick_check_button", {1, 3}) +
           PrintCall("joystick_check_button", {1, 0}) + PrintCall("joystick_check_button", {1, 33}) +
           PrintCall("joystick_xpos", {1}) + PrintCall("joystick_pov", {1}) + PrintCall("joystick_name", {1}) +
           PrintCall("joystick_name", {2}) + PrintCall("joystick_exists", {2}) +
           "    exit.i\n"
           "end\n"
           "object o_stick\n"
           "    event mouse 16 code=o_left\n"
           "    event mouse 19 code=o_down\n"
           "    event mouse 21 code=o_b1\n"
           "    event mouse 23 code=o_b3\n"
           "    event mouse 31 code=o_j2\n"
           "    event keypress 65 code=o_ask\n"
           "end\n"
           "room rm_main width=64 height=48 speed=30\n"
           "    instance o_stick x=0 y=0\n"
           "end\n";
}

TEST(JoystickGame, DirectionsAndButtonsRaiseTheirEventsInOrder)
{
    s_position = HostLegacyJoystickPosition();
    s_position.x = 10000;
    s_position.y = 50000;
    s_position.buttons = 0x5;  // buttons 1 and 3
    s_position.pov = 9000;
    s_attached = true;
    Joystick_SetHost(&kFake);
    GameRun run;
    run.WriteGame(Game().c_str());
    run.Start();
    run.Frames(1);
    std::string output = run.Output();
    EXPECT_NE(output.find("left\ndown\nbutton 1\nbutton 3\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("second stick"), std::string::npos);
    EXPECT_EQ(run.Finish(), 0);
    Joystick_SetHost(nullptr);
}

TEST(JoystickGame, BuiltinsAnswerFromThePosition)
{
    s_position = HostLegacyJoystickPosition();
    s_position.x = 0;
    s_position.y = 50000;
    s_position.buttons = 0x4;
    s_position.pov = 9000;
    s_attached = true;
    Joystick_SetHost(&kFake);
    GameRun run;
    run.WriteGame(Game().c_str());
    run.Start({"-nodirectinput"});
    const int readsBefore = s_reads;
    run.Frames(2);
    std::string output = run.Output();
    EXPECT_EQ(output.find("left\n"), std::string::npos) << "-nodirectinput raises no joystick event";
    EXPECT_EQ(s_reads, readsBefore);
    // The built-ins still answer: directions of joysticks 1, 3 (the first)
    // and 2 (absent), buttons 3, 0 and 33, x at 0, the hat pointing right,
    // the names and whether the second exists.
    IO_OnKeyDown('A', 0, false);
    run.Frames(1);
    IO_OnKeyUp('A', 0);
    output = run.Output();
    EXPECT_NE(output.find("97\n97\n101\n1\n0\n0\n-1\n90\nFake stick\n\n0\n"), std::string::npos) << output;
    EXPECT_EQ(run.Finish(), 0);
    Joystick_SetHost(nullptr);
}

}  // namespace

}  // namespace joystick_game_test
