// The editor's actions in a game made with the datafile command, case by
// case: time lines and paths with and without the relative flag, counting
// and alignment tests, the shared particle system's slots, sounds, resource
// replacement and the drawing actions' errors. Each case prints a marker,
// runs its actions in the create event and prints what it looks at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/GameRun.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace action_table_test {

namespace {

// Picks the type of the push from the spelling of the value: a leading quote means a string, a
// point means a double, and anything else an integer. The quote has to be tested first, because
// "nothing.png" also contains a point. The value must not be empty, since its first character is
// read at once.
std::string Push(const std::string& value)
{
    if (value.front() == '"')
        return "    push.s " + value + "\n    conv.s.v\n";
    if (value.find('.') != std::string::npos)
        return "    push.d " + value + "\n    conv.d.v\n";
    return "    push.i.i " + value + "\n    conv.i.v\n";
}

// A call with its arguments in order; its result is dropped.
std::string Call(const char* name, std::vector<std::string> args)
{
    // The arguments are written from last to first, so the first one is pushed last, directly
    // before the call.
    std::string code;
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        code += Push(*it);
    return code + "    call.i " + name + " " + std::to_string(args.size()) + "\n    popz.v\n";
}

// The same, its result printed.
std::string Ask(const char* name, std::vector<std::string> args)
{
    // Takes the code from Call and cuts off its last line, the popz, so that the result stays on
    // the stack for show_debug_message. This depends on Call ending in exactly that text; if the
    // ending changes there, it must change here too.
    std::string code = Call(name, std::move(args));
    return code.substr(0, code.size() - std::string("    popz.v\n").size()) +
           "    call.i show_debug_message 1\n    popz.v\n";
}

std::string Print(const char* variable)
{
    return std::string("    push.v self.") + variable + "\n    call.i show_debug_message 1\n    popz.v\n";
}

// The flag stays set for all later actions, so a case that turns it on has to turn it off again
// before it ends.
std::string Relative(bool on)
{
    return Call("action_set_relative", {on ? "1" : "0"});
}

// One group of actions. The name serves as the printed marker and also as the label of a failure.
struct Case {
    const char* name;
    std::string code;
    // The lines printed after the case's marker, in order.
    const char* expected;
};

// Both Game and the test call this, once to write the code and once to know what to expect, so it
// must return the same cases in the same order each time. The cases share one instance and one
// create event. For that reason some of them tidy up at the end: the timeline case sets index -1,
// and the alignment case moves back to 0, 0.
std::vector<Case> Cases()
{
    // With the relative flag on, the timeline position goes from 5 to 5 + 2 = 7 and its speed from
    // 1 to 2. The path position goes 0.25, 0.75 and then stops at 1 instead of 1.25. In
    // action_if_number the last argument selects equal (0), less (1) or greater (2), and an
    // alignment step of 0 leaves that axis out of the test. Some calls are there to print nothing:
    // the burst from slot 16 and the life images drawn with sprite 9.
    return {
        {"timeline",
         Call("action_set_timeline", {"3", "5"}) + Print("timeline_index") + Print("timeline_position") +
             Print("timeline_running") + Relative(true) + Call("action_set_timeline_position", {"2"}) +
             Call("action_set_timeline_speed", {"1"}) + Relative(false) + Print("timeline_position") +
             Print("timeline_speed") + Call("action_timeline_pause", {}) + Print("timeline_running") +
             Call("action_timeline_start", {}) + Print("timeline_running") + Call("action_timeline_stop", {}) +
             Print("timeline_position") + Print("timeline_running") +
             Call("action_timeline_set", {"4", "10", "1", "1"}) + Print("timeline_index") + Print("timeline_position") +
             Print("timeline_running") + Print("timeline_loop") + Call("action_timeline_set", {"-1", "0", "1", "0"}),
         "3\n5\n1\n7\n2\n0\n1\n0\n0\n4\n10\n0\n1\n"},
        {"path",
         Relative(true) + Call("action_path_position", {"0.25"}) + Print("path_position") +
             Call("action_path_position", {"0.5"}) + Print("path_position") + Call("action_path_position", {"0.5"}) +
             Print("path_position") + Call("action_path_speed", {"3"}) + Call("action_path_speed", {"3"}) +
             Print("path_speed") + Relative(false) + Call("action_path_speed", {"1"}) + Print("path_speed"),
         "0.25\n0.75\n1\n6\n1\n"},
        {"count and alignment",
         Ask("action_if_number", {"0", "1", "0"}) + Ask("action_if_number", {"0", "2", "1"}) +
             Ask("action_if_number", {"0", "0", "2"}) + Ask("action_if_number", {"0", "5", "2"}) +
             Ask("action_if_number", {"-1", "0", "0"}) + Ask("action_if_aligned", {"16", "16"}) +
             Call("action_move_to", {"5", "32"}) + Ask("action_if_aligned", {"16", "16"}) +
             Ask("action_if_aligned", {"0", "16"}) + Call("action_move_to", {"0", "0"}),
         "1\n1\n1\n0\n1\n1\n0\n1\n"},
        {"particles",
         Call("action_partemit_burst", {"0", "0", "5"}) + Call("action_parttype_life", {"0", "100", "100"}) +
             Ask("part_type_exists", {"0"}) + Call("action_partemit_create", {"0", "0", "0", "10", "0", "10"}) +
             Call("action_partemit_burst", {"0", "0", "5"}) + Ask("part_particles_count", {"0"}) +
             Call("action_partemit_burst", {"16", "0", "5"}) + Call("action_partsyst_clear", {}) +
             Ask("part_particles_count", {"0"}) + Call("action_partsyst_create", {"0"}) +
             Call("action_partemit_stream", {"0", "0", "5"}) + Call("action_partsyst_destroy", {}) +
             Ask("part_system_exists", {"0"}),
         "The particle emitter must first be created.\n1\n5\n0\nThe particle emitter must first be created.\n0\n"},
        {"sounds and resources",
         Ask("action_if_sound", {"0"}) + Call("action_sound", {"7", "0"}) + Call("action_end_sound", {"7"}) +
             Call("action_replace_sprite", {"9", "\"nothing.png\"", "1"}) +
             Call("action_replace_background", {"9", "\"nothing.png\""}) +
             Call("action_draw_sprite", {"9", "0", "0", "-1"}) + Call("action_draw_background", {"9", "0", "0", "1"}) +
             Call("action_draw_life_images", {"0", "0", "9"}),
         "0\nTrying to play non-existing sound.\nTrying to stop non-existing sound.\n"
         "Trying to replace non-existing resource.\nTrying to replace non-existing resource.\n"
         "Trying to draw a non-existing sprite.\nTrying to draw a non-existing background.\n"},
    };
}

std::string Game()
{
    std::string code;
    // Each case begins by printing its marker line, "== " and the name. The added quotes make Push
    // treat the marker as a string.
    for (const Case& c : Cases())
        code += Call("show_debug_message", {std::string("\"== ") + c.name + "\""}) + c.code;
    // The builtin lines name the variables that the cases print. A case that prints another one
    // needs a line for it here.
    return "game name=\"ActionTable\" width=64 height=48\n"
           "builtin timeline_index\nbuiltin timeline_position\nbuiltin timeline_speed\n"
           "builtin timeline_running\nbuiltin timeline_loop\nbuiltin path_position\nbuiltin path_speed\n"
           "code\n"
           ".entry o_act_create\n" +
           code +
           "    exit.i\n"
           "end\n"
           "object o_act\n"
           "    event create code=o_act_create\n"
           "end\n"
           "room rm_main width=64 height=48 speed=30\n"
           "    instance o_act x=0 y=0\n"
           "end\n";
}

// The printed lines of the output after the marker up to the next one,
// without the lines a reported error is framed in.
std::string After(const std::string& output, const std::string& marker)
{
    // The newline is part of the search, so a marker does not match another one that merely starts
    // with the same words.
    const size_t at = output.find(marker + "\n");
    // A missing marker gives an empty text, which fails the comparison because every case expects
    // at least one line.
    if (at == std::string::npos)
        return "";
    std::string kept;
    for (const std::string& line : Lines(output.substr(at + marker.size() + 1))) {
        // Calling rfind with position 0 can match only at the start of the line, so this is a test
        // for a prefix. The next marker ends the case.
        if (line.rfind("== ", 0) == 0)
            break;
        // Lines that begin with one of these are dropped as part of the frame around an error,
        // while the message itself is kept. A case must not print a line of its own that begins
        // this way, or it would disappear from the result.
        static const char* const kReportLines[] = {"Code Error", "ERROR",    "action number", "of Create Event",
                                                   "for object", "at o_act", "####",          "----",
                                                   "called from"};
        // Empty lines are dropped as well, so a case cannot check for an empty text.
        bool report = line.empty();
        for (const char* start : kReportLines)
            report = report || line.rfind(start, 0) == 0;
        if (report)
            continue;
        kept += line + "\n";
    }
    return kept;
}

TEST(ActionTable, EachCasePrintsWhatItsActionsDid)
{
    GameRun run;
    run.WriteGame(Game().c_str());
    run.Start();
    const std::string output = run.Output();
    for (const Case& c : Cases()) {
        const std::string printed = After(output, std::string("== ") + c.name);
        // As many characters as the case expects are compared, counted from its marker. The
        // message shows all the lines that were kept, which helps when one is missing or out of
        // place.
        EXPECT_EQ(printed.substr(0, std::string(c.expected).size()), c.expected) << c.name << "\n" << printed;
    }
    // The exit code is not compared, because several cases cause errors on purpose.
    run.Finish();
}

}  // namespace

}  // namespace action_table_test
