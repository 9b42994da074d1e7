// What the games that print through say share (see SayGame.h).
#include "e2e/SayGame.h"

#include <gtest/gtest.h>

#include "e2e/GameRun.h"

namespace {

// The argument goes in unconverted, so the printed text is what the mode=1 addition itself makes
// of the value.
const char* const kSayCollected = R"(
.entry say args=1
    push.s "<"
    conv.s.v
    push.v arg.#0
    add.v.v mode=1
    push.s ">"
    conv.s.v
    add.v.v mode=1
    call.i show_debug_message 1
    popz.v
    exit.i
)";
// string turns the value into text before the first add, so both adds join two strings whatever x
// holds.
const char* const kSayPlain = R"(
.entry say args=1
    push.s "<"
    conv.s.v
    push.v arg.#0
    call.i string 1
    add.v.v
    push.s ">"
    conv.s.v
    add.v.v
    call.i show_debug_message 1
    popz.v
    exit.i
)";

}  // namespace

std::string SayGame_Game(const char* name, bool collected, const char* scripts,
                         const std::vector<const char*>& scriptNames, const std::string& create)
{
    // The pieces are joined as they stand, so scripts and create must each end in a newline. A
    // create event that stops early never says "done".
    std::string game = std::string("game name=\"") + name + "\" width=320 height=200 v2=1" +
                       (collected ? " info=32768" : "") + "\ncode\n.entry say_game_top\n    exit.i\n" +
                       (collected ? kSayCollected : kSayPlain) + scripts +
                       "end\ncode\n.entry o_say_create locals=16\n" + create + Asm::Text("done") + kSay +
                       "    exit.i\nend\nscript say code=say\n";
    // Each name must match its entry's label in scripts; the order here gives the ids, the first
    // being 100001.
    for (const char* script : scriptNames)
        game += std::string("script ") + script + " code=" + script + "\n";
    return game + "object o_say\n    event create code=o_say_create\nend\n"
                  "room rm_one width=320 height=200 speed=30\n    instance o_say x=0 y=0\nend\n";
}

std::string SayGame_Run(const std::string& game)
{
    GameRun run;
    run.WriteGame(game.c_str());
    run.Start();
    // A failed expectation doesn't return, so the caller still gets the output to show.
    EXPECT_EQ(run.Frames(2), 2);
    const std::string output = run.Output();
    EXPECT_EQ(run.Finish(), 0);
    return output;
}

std::vector<std::string> SayGame_Said(const std::string& output)
{
    std::vector<std::string> said;
    for (const std::string& line : Lines(output)) {
        // The size test keeps front and back off an empty line; "<>" passes and gives an empty
        // string.
        if (line.size() >= 2 && line.front() == '<' && line.back() == '>')
            said.push_back(line.substr(1, line.size() - 2));
    }
    return said;
}
