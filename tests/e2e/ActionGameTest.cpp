// A game made with the datafile command uses the editor's actions through
// the real start-up: the relative flag, action_move's direction texts, the
// dice and the lives that run out once.
#include <gtest/gtest.h>

#include <string>

#include "e2e/GameRun.h"

namespace {

// Writes the assembly for a call whose result is dropped. The pushes are given in argument order
// but written out in reverse, because the first argument must be pushed last: for {Int(0),
// Int(10)} the code pushes 10 and then 0. Each element is finished code from Int or Text, and
// their number becomes the argument count.
std::string Call(const char* name, std::initializer_list<std::string> pushes)
{
    std::string code;
    for (auto it = std::rbegin(pushes); it != std::rend(pushes); ++it)
        code += *it;
    return code + "    call.i " + name + " " + std::to_string(pushes.size()) + "\n    popz.v\n";
}

// The number is pushed as an integer and then converted to the v type in which the calls here take
// their arguments.
std::string Int(int value)
{
    return "    push.i.i " + std::to_string(value) + "\n    conv.i.v\n";
}

// The text goes between the quotes without escaping, so it must not contain a quote or a line
// break.
std::string Text(const char* text)
{
    return std::string("    push.s \"") + text + "\"\n    conv.s.v\n";
}

std::string Print(const char* variable)
{
    return std::string("    push.v self.") + variable + "\n    call.i show_debug_message 1\n    popz.v\n";
}

// Works like Call, except that the result stays on the stack and becomes the single argument of
// show_debug_message. The popz at the end drops what that second call returns.
std::string PrintCall(const char* name, std::initializer_list<std::string> pushes)
{
    std::string code;
    for (auto it = std::rbegin(pushes); it != std::rend(pushes); ++it)
        code += *it;
    return code + "    call.i " + name + " " + std::to_string(pushes.size()) +
           "\n    call.i show_debug_message 1\n    popz.v\n";
}

// Everything runs in one create event, so each step builds on the state left by the one before,
// and the printed lines come in a fixed order. The test looks for runs of neighbouring lines, so a
// print added or moved here means changing the expected texts too.
std::string Game()
{
    // The relative flag is on only for the first two hspeed calls and off for all that follows.
    // The text "1000" has four characters where the other direction texts have nine, and is there
    // to cause an error. Lives go to 1, then to 0, which runs the code of event other 6, and then
    // to 0 again, which must not run it a second time.
    return "game name=\"Actions\" width=64 height=48\n"
           "builtin hspeed\nbuiltin speed\nbuiltin direction\nbuiltin lives\n"
           "code\n"
           ".entry o_act_create\n" +
           Call("action_set_relative", {Int(1)}) + Call("action_set_hspeed", {Int(2)}) +
           Call("action_set_hspeed", {Int(2)}) + Print("hspeed") + Call("action_set_relative", {Int(0)}) +
           Call("action_set_hspeed", {Int(3)}) + Print("hspeed") + Call("action_move", {Text("000010000"), Int(4)}) +
           Print("speed") + Print("direction") + Call("action_move", {Text("100000001"), Int(2)}) + Print("speed") +
           Print("direction") + Call("action_move", {Text("100000001"), Int(2)}) + Print("direction") +
           Call("action_move", {Text("1000"), Int(2)}) + PrintCall("action_if_dice", {Int(1)}) +
           Call("action_set_life", {Int(1)}) + Call("action_set_life", {Int(0)}) + Print("lives") +
           Call("action_set_life", {Int(0)}) + PrintCall("action_if_life", {Int(0), Int(0)}) +
           PrintCall("action_if_variable", {Int(3), Int(5), Int(1)}) +
           PrintCall("action_if_variable", {Int(3), Int(5), Int(4)}) + PrintCall("action_if_next_room", {}) +
           PrintCall("action_if_previous_room", {}) + Call("action_webpage", {Text("file:///etc/passwd")}) +
           Call("action_webpage", {Text("javascript:alert(1)")}) +
           "    exit.i\n"
           ".entry o_act_no_lives\n"
           "    push.s \"no more lives\"\n    conv.s.v\n    call.i show_debug_message 1\n    popz.v\n"
           "    exit.i\n"
           "end\n"
           "object o_act\n"
           "    event create code=o_act_create\n"
           "    event other 6 code=o_act_no_lives\n"
           "end\n"
           "room rm_main width=64 height=48 speed=30\n"
           "    instance o_act x=0 y=0\n"
           "end\n";
}

TEST(ActionGame, RelativeValuesMoveTextsDiceAndLives)
{
    GameRun run;
    run.WriteGame(Game().c_str());
    run.Start();
    // No frames are run: the create event has already printed everything by the time Start
    // returns.
    const std::string output = run.Output();
    // hspeed 0 + 2 + 2, then 3 absolute; the centre of the keypad stops.
    EXPECT_NE(output.find("4\n3\n0\n0\n2\n"), std::string::npos) << output;
    // "100000001": bottom left or top right.
    const size_t at = output.find("4\n3\n0\n0\n2\n");
    // This check is fatal because substr throws when it is given npos.
    ASSERT_NE(at, std::string::npos);
    const std::vector<std::string> lines = Lines(output.substr(at));
    ASSERT_GE(lines.size(), 7u);
    for (int i : {5, 6})
        EXPECT_TRUE(lines[i] == "225" || lines[i] == "45") << lines[i];
    EXPECT_NE(output.find("Wrong argument to action_move()."), std::string::npos) << output;
    // The dice of one side, lives running out once.
    EXPECT_NE(output.find("1\nno more lives\n0\n1\n"), std::string::npos) << output;
    // 3 < 5 but not >= 5; one room is both the first and the last.
    EXPECT_NE(output.find("no more lives\n0\n1\n1\n0\n0\n0\n"), std::string::npos) << output;
    // The first and the last occurrence are the same one, so the event ran once although the lives
    // were set to 0 twice.
    EXPECT_EQ(output.find("no more lives"), output.rfind("no more lives"));
    // Only http and https addresses are opened.
    const size_t refused = output.find("Failed to open the webpage.");
    ASSERT_NE(refused, std::string::npos) << output;
    // Searching on from just after the first report finds a second one, so both addresses were
    // refused.
    EXPECT_NE(output.find("Failed to open the webpage.", refused + 1), std::string::npos) << output;
    // The reported wrong text leaves the run's exit code at 1.
    EXPECT_EQ(run.Finish(), 1);
}

// o_shot (object 0) prints its speed and direction in its Create event;
// o_gun makes one moving at speed 5 towards 90 degrees.
std::string MotionGame()
{
    // The room holds only o_gun, so whatever o_shot prints comes from the instance that the action
    // makes. The action refers to the object by number, and o_shot must therefore stay the first
    // object in the text. The arguments are object 0, position 10, 20, speed 5 and direction 90.
    return "game name=\"Motion\" width=64 height=48\n"
           "builtin speed\nbuiltin direction\n"
           "code\n"
           ".entry o_shot_create\n" +
           Print("speed") + Print("direction") + "    exit.i\n.entry o_gun_create\n" +
           Call("action_create_object_motion", {Int(0), Int(10), Int(20), Int(5), Int(90)}) +
           "    exit.i\n"
           "end\n"
           "object o_shot\n"
           "    event create code=o_shot_create\n"
           "end\n"
           "object o_gun\n"
           "    event create code=o_gun_create\n"
           "end\n"
           "room rm_main width=64 height=48 speed=30\n"
           "    instance o_gun x=0 y=0\n"
           "end\n";
}

TEST(ActionGame, AnInstanceMadeMovingSeesItsSpeedAndDirectionInCreate)
{
    GameRun run;
    run.WriteGame(MotionGame().c_str());
    run.Start();
    const std::string output = run.Output();
    // The newline in front makes 5 a whole line, so a 15 would not match. Had the motion been set
    // only after the create event, the values 5 and 90 would not be printed there.
    EXPECT_NE(output.find("\n5\n90\n"), std::string::npos) << output;
    EXPECT_EQ(run.Finish(), 0);
}

}  // namespace
