// The order in which a game sees an object's members (JSON.stringify) in
// the real program: members written in the same order come out in the same
// order whether the object was a literal or had them written one by one,
// in a new object (the create event) or in one that reuses the member map
// of a freed object (the step event, after thousands of two-member
// literals were dropped and the collector has freed them, their emptied
// maps kept with their objects for reuse).
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "e2e/GameRun.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace member_order_game_test {

namespace {

// Steps after the drop at step 1 before the objects are made again: the
// collector has freed the dropped ones well before.
constexpr int kReuseStep = 120;
constexpr int kDropped = 5000;

const std::vector<std::vector<std::string>> kSets = {
    {"c", "level"},       {"level", "c"},       {"a", "b"},
    {"b", "a"},           {"hp", "mp"},         {"mp", "hp"},
    {"score", "c"},       {"c", "level", "hp"}, {"a", "b", "c"},
    {"c", "b", "a"},      {"k", "level", "c"},  {"mp", "a", "score"},
    {"score", "hp", "b"}, {"level", "mp", "k"}, {"a", "b", "c", "d", "e", "f"},
};

std::string Number(size_t value)
{
    return "    push.i " + std::to_string(value) + "\n    conv.i.v\n";
}

std::string Text(const std::string& text)
{
    return "    push.s \"" + text + "\"\n    conv.s.v\n";
}

// local.o = {names[0]: 0, names[1]: 1, ...}
std::string Literal(const std::vector<std::string>& names)
{
    std::string code;
    for (size_t i = names.size(); i-- > 0;)
        code += Number(i) + Text(names[i]);
    return code + "    call.i @@NewObject@@ " + std::to_string(names.size() * 2) + "\n    pop.v.v local.o\n";
}

// local.o = {}, then local.o.names[i] = i in order.
std::string OneByOne(const std::vector<std::string>& names)
{
    std::string code = "    call.i @@NewObject@@ 0\n    pop.v.v local.o\n";
    for (size_t i = 0; i < names.size(); ++i)
        code += Number(i) + "    push.v local.o\n    pop.v.v member." + names[i] + "\n";
    return code;
}

// Prints "<form> <set>: " + JSON.stringify(local.o).
std::string Print(const std::string& form, size_t set)
{
    return Text(form + " " + std::to_string(set) + ": ") +
           "    push.v local.o\n    push.v scope.JSON\n    dup.v 0\n    push.v member.stringify\n    call.v 1\n"
           "    add.v.v mode=1\n    call.i show_debug_message 1\n    popz.v\n";
}

std::string Game()
{
    std::string create;
    std::string reuse;
    for (size_t set = 0; set < kSets.size(); ++set) {
        create += Literal(kSets[set]) + Print("literal", set) + OneByOne(kSets[set]) + Print("written", set);
        reuse +=
            OneByOne(kSets[set]) + Print("reused written", set) + Literal(kSets[set]) + Print("reused literal", set);
    }
    return "game name=\"MemberOrder\" width=64 height=64 v2=1 info=32768\n"
           "code\n.entry o_create locals=2\n" +
           create + Number(0) +
           "    pop.v.v global.steps\n    exit.i\n"
           ".entry o_step locals=2\n" +
           Number(1) +
           "    push.v global.steps\n    add.v.v\n    pop.v.v global.steps\n"
           "    push.v global.steps\n" +
           Number(1) + "    set.v.v eq\n    bf dropped\n" + Number(0) +
           "    pop.v.v local.i\n"
           "drop:\n    push.v local.i\n" +
           Number(kDropped) + "    set.v.v lt\n    bf dropped\n    push.v local.i\n" + Text("q") +
           "    push.v local.i\n" + Text("p") + "    call.i @@NewObject@@ 4\n    popz.v\n" + Number(1) +
           "    push.v local.i\n    add.v.v\n    pop.v.v local.i\n    b drop\n"
           "dropped:\n    push.v global.steps\n" +
           Number(kReuseStep) + "    set.v.v eq\n    bf step_end\n" + reuse + Text("reused") +
           "    call.i show_debug_message 1\n    popz.v\n"
           "step_end:\n    exit.i\nend\n"
           "object o_order\n    event create code=o_create\n    event step 0 code=o_step\nend\n"
           "room rm width=64 height=64 speed=60\n    instance o_order x=0 y=0\nend\n";
}

TEST(MemberOrderGame, MembersComeOutInOneOrderHoweverTheObjectWasMade)
{
    GameRun run;
    run.WriteGame(Game().c_str());
    run.Start();
    ASSERT_EQ(run.Frames(kReuseStep + 1), kReuseStep + 1);
    ASSERT_NE(run.Output().find("reused\n"), std::string::npos) << run.Output();
    const std::string output = run.Output();
    EXPECT_EQ(run.Finish(), 0);

    // Each set's JSON text by the form that printed it.
    std::map<size_t, std::map<std::string, std::string>> printed;
    for (const std::string& line : Lines(output)) {
        for (const char* form : {"literal ", "written ", "reused written ", "reused literal "}) {
            if (line.rfind(form, 0) != 0)
                continue;
            const size_t colon = line.find(": ");
            if (colon == std::string::npos)
                continue;
            const size_t set = std::stoul(line.substr(strlen(form), colon - strlen(form)));
            printed[set][form] = line.substr(colon + 2);
        }
    }
    for (size_t set = 0; set < kSets.size(); ++set) {
        SCOPED_TRACE(set);
        ASSERT_EQ(printed[set].size(), 4u) << output;
        const std::string literal = printed[set]["literal "];
        for (const std::string& name : kSets[set])
            EXPECT_NE(literal.find("\"" + name + "\""), std::string::npos) << literal;
        for (const auto& [form, text] : printed[set])
            EXPECT_EQ(text, literal) << form;
    }
}

}  // namespace

}  // namespace member_order_game_test
