// Variables of a hand-made game as the data-file writer numbers them, run in
// the program: with the collection flag, a function's first named local is
// not its arguments object's slot, so a closure over it and the function
// itself keep its value; and a global and an instance variable of another
// name never share an id, so reading the unset instance variable by name on
// the global object finds nothing, in both modes, while a name used both ways
// is one variable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "e2e/SayGame.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace hand_made_variables_test {

namespace {

using Asm::Text;

// Script 1, hold(a), flags 3: kept = a (its first named local); reader =
// function () { return kept; }, which reads kept one scope out by its slot,
// 1; says kept and returns reader. Script 2 is reader.
const char* const kScripts = R"(
.entry hold args=1 locals=2 flags=3
    push.v arg.#0
    pop.v.v local.kept
    push.i 100002
    conv.i.v
    call.i @@script_ref@@ 1
    pop.v.v local.reader
    push.v local.kept
    call.i say 1
    popz.v
    push.v local.reader
    ret.v
.entry reader
    push.v outer.#100001
    ret.v
)";

const std::vector<const char*> kScriptNames = {"hold", "reader"};

const char* const kTypeof = "    call.i @@typeof@@ 1\n";
const char* const kGlobalScope = "    call.i @@GlobalScope@@ 0\n";

std::string Int(int number)
{
    return "    push.i " + std::to_string(number) + "\n    conv.i.v\n";
}

std::vector<std::string> RunSaying(bool collected, const std::string& create)
{
    const std::string output = SayGame_Run(SayGame_Game("Variables", collected, kScripts, kScriptNames, create));
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
    return SayGame_Said(output);
}

TEST(HandMadeVariables, AClosureOverTheFirstLocalOfACollectedGameKeepsItsValue)
{
    // hold(7)() as a method call on the global scope: hold says kept, then
    // the closure's result is said.
    const std::string holdSeven =
        kGlobalScope + Int(7) + kGlobalScope + Int(100001) + "    call.i @@script_ref@@ 1\n    call.v 1\n";
    EXPECT_EQ(RunSaying(true, holdSeven + "    call.v 0\n" + kSay), (std::vector<std::string>{"7", "7", "done"}));
}

TEST(HandMadeVariables, AnUnsetInstanceVariableReadByNameReadsNoGlobal)
{
    // gold = 5 is the game's first variable; hp, an instance variable read
    // on the global object by its key and as a member, was never set there.
    // gold read as a member of the global object and by variable_global_get
    // is the global.
    const std::string create = Int(5) + "    pop.v.v global.gold\n" + Text("hp") + kGlobalScope +
                               "    push.v keyed.#0\n" + kTypeof + kSay + kGlobalScope + "    push.v member.hp\n" +
                               kTypeof + kSay + kGlobalScope + "    push.v member.gold\n" + kSay + Text("gold") +
                               "    call.i variable_global_get 1\n" + kSay;
    for (bool collected : {true, false}) {
        SCOPED_TRACE(collected ? "collected" : "plain");
        EXPECT_EQ(RunSaying(collected, create), (std::vector<std::string>{"undefined", "undefined", "5", "5", "done"}));
    }
}

}  // namespace

}  // namespace hand_made_variables_test
