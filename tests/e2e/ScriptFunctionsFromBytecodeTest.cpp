// Functions of the script object runtime reached from a game's own bytecode:
// closures over the arguments of the function that made them, the
// arguments object of calls made with fewer or more arguments than declared,
// a function's prototype read and written by name, and member stores and
// keyed access in a version-2 game with and without the collection flag.
// Each case is a create event of small version-2 games; the values it prints
// must be what the language's rules give, the same in both modes where the
// case runs in both.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "e2e/SayGame.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace script_functions_from_bytecode_test {

namespace {

using Asm::Text;

enum Mode { kCollected = 1, kPlain = 2, kBothModes = kCollected | kPlain };

// The scripts after say, in this order (script n is function id 100000 + n,
// say being script 0). Slot 0 of a locals object holds the call's arguments
// object, so the scripts' own locals start at slot 1. Flags: 1 the code reads
// its arguments object, 2 it keeps its locals object for its closures.
//  1 make_adder(a), flags 3: returns function (b) { return a + b; }
//  2 adder(b): a (argument 0 one scope out) + b
//  3 make_adder_bare(a), flags 0: make_adder without an arguments object
//  4 add_now(a), flags 3: f = function (b) { return a + b; }; return f(3)
//  5 accumulate(a), flags 3: returns function (b) { a = a + b; return a; }
//  6 add_into(b): the closure accumulate returns
//  7 pair(a, b), flags 3: returns function () { return typeof b; }
//  8 second: that closure
//  9 outer(a), flags 3: returns function () { return function () { return a; }; }
// 10 middle, flags 2: the closure outer returns
// 11 inner: the closure middle returns (a is two scopes out)
// 12 two(a, b), flags 1: says arguments.length, Object.keys(arguments),
//    typeof arguments[1] and typeof b
// 13 ctor(x): this.x = x
// 14 get_x: return this.x
// 15 get_v and 16 set_v: an accessor pair over this._v (the getter doubles)
const char* const kScripts = R"(
.entry make_adder args=1 locals=2 flags=3
    push.i 100002
    conv.i.v
    call.i @@script_ref@@ 1
    ret.v
.entry adder args=1
    push.v arg.#0x100
    push.v arg.#0
    add.v.v mode=1
    ret.v
.entry make_adder_bare args=1 locals=2
    push.i 100002
    conv.i.v
    call.i @@script_ref@@ 1
    ret.v
.entry add_now args=1 locals=2 flags=3
    push.i 100002
    conv.i.v
    call.i @@script_ref@@ 1
    pop.v.v local.#100001
    push.i 3
    conv.i.v
    call.i @@GlobalScope@@ 0
    push.v local.#100001
    call.v 1
    ret.v
.entry accumulate args=1 locals=2 flags=3
    push.i 100006
    conv.i.v
    call.i @@script_ref@@ 1
    ret.v
.entry add_into args=1
    push.v arg.#0x100
    push.v arg.#0
    add.v.v mode=1
    pop.v.v arg.#0x100
    push.v arg.#0x100
    ret.v
.entry pair args=2 locals=2 flags=3
    push.i 100008
    conv.i.v
    call.i @@script_ref@@ 1
    ret.v
.entry second
    push.v arg.#0x101
    call.i @@typeof@@ 1
    ret.v
.entry outer args=1 locals=2 flags=3
    push.i 100010
    conv.i.v
    call.i @@script_ref@@ 1
    ret.v
.entry middle locals=2 flags=2
    push.i 100011
    conv.i.v
    call.i @@script_ref@@ 1
    ret.v
.entry inner
    push.v arg.#0x200
    ret.v
.entry two args=2 locals=2 flags=1
    push.v local.#100000
    push.v member.length
    call.i say 1
    popz.v
    push.v local.#100000
    push.v scope.Object
    dup.v 0
    push.v member.keys
    call.v 1
    call.i say 1
    popz.v
    push.i 1
    conv.i.v
    push.v local.#100000
    push.v keyed.#0
    call.i @@typeof@@ 1
    call.i say 1
    popz.v
    push.v arg.#1
    call.i @@typeof@@ 1
    call.i say 1
    popz.v
    exit.i
.entry ctor args=1
    push.v arg.#0
    call.i @@This@@ 0
    pop.v.v member.x
    exit.i
.entry get_x
    call.i @@This@@ 0
    push.v member.x
    ret.v
.entry get_v
    call.i @@This@@ 0
    push.v member._v
    push.i.i 2
    conv.i.v
    mul.v.v
    ret.v
.entry set_v args=1
    push.v arg.#0
    call.i @@This@@ 0
    pop.v.v member._v
    exit.i
)";

const std::vector<const char*> kScriptNames = {
    "make_adder", "adder",  "make_adder_bare", "add_now", "accumulate", "add_into", "pair",  "second",
    "outer",      "middle", "inner",           "two",     "ctor",       "get_x",    "get_v", "set_v"};

// Pieces of the create events.
const char* const kTypeof = "    call.i @@typeof@@ 1\n";

std::string Int(int number)
{
    return "    push.i " + std::to_string(number) + "\n    conv.i.v\n";
}

std::string Local(const char* name)
{
    return std::string("    push.v local.") + name + "\n";
}

std::string StoreLocal(const char* name)
{
    return std::string("    pop.v.v local.") + name + "\n";
}

// A new function object (closure) of script n.
std::string Function(int script)
{
    return Int(100000 + script) + "    call.i @@script_ref@@ 1\n";
}

// f(args) on the global scope: args pushes the arguments last first, f pushes
// the function.
std::string Call(const std::string& f, const std::string& args, int count)
{
    return args + "    call.i @@GlobalScope@@ 0\n" + f + "    call.v " + std::to_string(count) + "\n";
}

// object.method(args), the object pushed by object.
std::string Method(const std::string& object, const char* method, const std::string& args, int count)
{
    return args + object + "    dup.v 0\n    push.v member." + method + "\n    call.v " + std::to_string(count) + "\n";
}

// An undefined value in both modes: a member no object has.
const std::string kUndefined = "    call.i @@NewObject@@ 0\n    push.v member.nothing\n";

struct Case {
    const char* name;
    int modes;
    std::string body;                   // the create event, before its exit
    std::vector<std::string> expected;  // values printed, in order
};

struct ModeRun {
    Case game;
    Mode mode;
};

void PrintTo(const ModeRun& run, std::ostream* os)
{
    *os << run.game.name << (run.mode == kCollected ? " collected" : " plain");
}

void ClosureCases(std::vector<Case>* cases)
{
    // makeAdder(5)(3), made as a function value and by a direct call, with
    // and without an arguments object of its own; then called while the
    // function that made it still runs.
    cases->push_back({"AClosureReadsTheArgumentOfItsMaker",
                      kCollected,
                      Call(Call(Function(1), Int(5), 1), Int(3), 1) + kSay +
                          Call(Int(5) + "    call.i make_adder 1\n", Int(3), 1) + kSay +
                          Call(Call(Function(3), Int(5), 1), Int(3), 1) + kSay +
                          Call(Int(5) + "    call.i make_adder_bare 1\n", Int(3), 1) + kSay +
                          Call(Function(4), Int(5), 1) + kSay + Int(5) + "    call.i add_now 1\n" + kSay,
                      {"8", "8", "8", "8", "8", "8"}});
    // g = accumulate(10); g(1); g(2); h = accumulate(100); h(1); g(0): each
    // closure writes its own maker's argument.
    cases->push_back({"AClosureWritesTheArgumentOfItsMaker",
                      kCollected,
                      Call(Function(5), Int(10), 1) + StoreLocal("g") + Call(Local("g"), Int(1), 1) + kSay +
                          Call(Local("g"), Int(2), 1) + kSay + Call(Function(5), Int(100), 1) + StoreLocal("h") +
                          Call(Local("h"), Int(1), 1) + kSay + Call(Local("g"), Int(0), 1) + kSay,
                      {"11", "13", "101", "13"}});
    // pair(1)() reads the b it was not given; outer(7)()() reads a two
    // scopes out.
    cases->push_back({"DeeperAndMissingArgumentsOfMakers",
                      kCollected,
                      Call(Call(Function(7), Int(1), 1), "", 0) + kSay +
                          Call(Call(Call(Function(9), Int(7), 1), "", 0), "", 0) + kSay,
                      {"undefined", "7"}});
}

void ArgumentsCases(std::vector<Case>* cases)
{
    // two(1) as a function value, two.apply(null, [1]) and two.call(null, 1):
    // the missing b reads undefined, the arguments object counts one.
    const std::string apply = Int(1) + "    call.i @@NewArray@@ 1\n    call.i @@Null@@ 0\n" + Function(12) +
                              "    dup.v 0\n    push.v member.apply\n    call.v 2\n    popz.v\n";
    const std::string call = Int(1) + "    call.i @@Null@@ 0\n" + Function(12) +
                             "    dup.v 0\n    push.v member.call\n    call.v 2\n    popz.v\n";
    cases->push_back({"ArgumentsCountThePassedOnes",
                      kCollected,
                      Call(Function(12), Int(1), 1) + "    popz.v\n" + apply + call +
                          // two(1, 2, 3)
                          Call(Function(12), Int(3) + Int(2) + Int(1), 3) + "    popz.v\n",
                      {"1", "0", "undefined", "undefined", "1", "0", "undefined", "undefined", "1", "0", "undefined",
                       "undefined", "3", "0,1,2", "number", "number"}});
}

void PrototypeCases(std::vector<Case>* cases)
{
    const std::string makeF = Function(13) + StoreLocal("F");
    const std::string prototype = Local("F") + "    push.v member.prototype\n";
    cases->push_back(
        {"AFunctionsPrototypeIsReachedByName",
         kBothModes,
         // typeof F.prototype, typeof F["prototype"]
         makeF + prototype + kTypeof + kSay + Text("prototype") + Local("F") + "    push.v keyed.#0\n" + kTypeof +
             kSay +
             // F.prototype.getX = get_x; new F(4).getX()
             Function(14) + prototype + "    pop.v.v member.getX\n" +
             Method(Int(4) + Local("F") + "    call.i @@new@@ 2\n", "getX", "", 0) + kSay +
             // new F.prototype.constructor(9).x
             Int(9) + prototype + "    push.v member.constructor\n    call.i @@new@@ 2\n    push.v member.x\n" + kSay +
             // F.prototype.k = "p"; o = new F(0); o.k = "own": o gets its own k
             Text("p") + prototype + "    pop.v.v member.k\n" + Int(0) + Local("F") + "    call.i @@new@@ 2\n" +
             StoreLocal("o") + Text("own") + Local("o") + "    pop.v.v member.k\n" + prototype +
             "    push.v member.k\n" + kSay + Local("o") + "    push.v member.k\n" + kSay +
             // F.prototype = {y: 7}: new F(1) has y and no getX
             Int(7) + Text("y") + "    call.i @@NewObject@@ 2\n" + Local("F") + "    pop.v.v member.prototype\n" +
             Int(1) + Local("F") + "    call.i @@new@@ 2\n" + StoreLocal("n") + Local("n") + "    push.v member.y\n" +
             kSay + Local("n") + "    push.v member.getX\n" + kTypeof + kSay +
             // F["prototype"] = {z: 8} through a key
             Int(8) + Text("z") + "    call.i @@NewObject@@ 2\n" + Text("prototype") + Local("F") +
             "    pop.v.v keyed.#0\n" + Int(1) + Local("F") + "    call.i @@new@@ 2\n    push.v member.z\n" + kSay,
         {"object", "object", "4", "9", "p", "own", "7", "undefined", "8"}});
    cases->push_back({"StandardPrototypesAreReachedByName",
                      kCollected,
                      // typeof Object.prototype; new F(1) instanceof F; F.hasOwnProperty("prototype"); Object.keys(F)
                      makeF + "    push.v scope.Object\n    push.v member.prototype\n" + kTypeof + kSay + Local("F") +
                          Int(1) + Local("F") + "    call.i @@new@@ 2\n    call.i @@instanceof@@ 2\n" + kSay +
                          Method(Local("F"), "hasOwnProperty", Text("prototype"), 1) + kSay + Local("F") +
                          "    push.v scope.Object\n    dup.v 0\n    push.v member.keys\n    call.v 1\n" + kSay +
                          // Object.prototype.toString.call([]) through Array.prototype's chain
                          "    call.i @@NewArray@@ 0\n    push.v scope.Object\n    push.v member.prototype\n"
                          "    push.v member.toString\n    dup.v 0\n    push.v member.call\n    call.v 1\n" +
                          kSay,
                      {"object", "true", "true", "", "[object Array]"}});
}

void MemberStoreCases(std::vector<Case>* cases)
{
    // p = {get v, set v}; p.v = 5; p.v; p._v; p["v"] = 6; p["v"]; p._v
    const std::string p = Local("p");
    cases->push_back(
        {"StoresReachTheSettersOnTheirWay",
         kBothModes,
         Function(15) + Function(16) + "    call.i @@NewProperty@@ 2\n" + Text("v") + "    call.i @@NewObject@@ 2\n" +
             StoreLocal("p") + Int(5) + p + "    pop.v.v member.v\n" + p + "    push.v member.v\n" + kSay + p +
             "    push.v member._v\n" + kSay + Int(6) + Text("v") + p + "    pop.v.v keyed.#0\n" + Text("v") + p +
             "    push.v keyed.#0\n" + kSay + p + "    push.v member._v\n" + kSay +
             // G.prototype = {v: the pair}; o = new G(0); o.v = 5 runs the
             // setter on o; the prototype keeps no _v
             Function(13) + StoreLocal("G") + Function(15) + Function(16) + "    call.i @@NewProperty@@ 2\n" +
             Text("v") + "    call.i @@NewObject@@ 2\n" + Local("G") + "    pop.v.v member.prototype\n" + Int(0) +
             Local("G") + "    call.i @@new@@ 2\n" + StoreLocal("o") + Int(5) + Local("o") + "    pop.v.v member.v\n" +
             Local("o") + "    push.v member._v\n" + kSay + Local("o") + "    push.v member.v\n" + kSay + Local("G") +
             "    push.v member.prototype\n    push.v member._v\n" + kTypeof + kSay +
             // G.length = 5 leaves the declared count (not writable)
             Int(5) + Local("G") + "    pop.v.v member.length\n" + Local("G") + "    push.v member.length\n" + kSay,
         {"10", "5", "12", "6", "5", "10", "undefined", "1"}});

    // o[key] = "set <text>", then o[the key's text] and o[key] read back.
    struct Key {
        std::string push;  // pushes the key value
        const char* text;  // the key's text
    };
    const Key keys[] = {
        {"    push.b true\n    conv.b.v\n", "true"},
        {"    push.b false\n    conv.b.v\n", "false"},
        {"    push.d 0.1\n    conv.d.v\n", "0.1"},
        {"    push.d 1.5\n    conv.d.v\n", "1.5"},
        {"    push.d 1e21\n    conv.d.v\n", "1e+21"},
        {"    push.d -0.0\n    conv.d.v\n", "0"},
        {"    push.l 5000000000\n    conv.l.v\n", "5000000000"},
        {"    call.i @@Null@@ 0\n", "null"},
        {kUndefined, "undefined"},
    };
    std::string body = "    call.i @@NewObject@@ 0\n" + StoreLocal("o");
    std::vector<std::string> lines;
    for (const Key& key : keys) {
        const std::string set = std::string("set ") + key.text;
        body += Text(set) + key.push + Local("o") + "    pop.v.v keyed.#0\n";
        body += Text(key.text) + Local("o") + "    push.v keyed.#0\n" + kSay;
        body += key.push + Local("o") + "    push.v keyed.#0\n" + kSay;
        lines.push_back(set);
        lines.push_back(set);
    }
    // The texts the old naming gave are no names: "1" and "0.10000000000000001".
    body += Text("1") + Local("o") + "    push.v keyed.#0\n" + kTypeof + kSay;
    body += Text("0.10000000000000001") + Local("o") + "    push.v keyed.#0\n" + kTypeof + kSay;
    lines.push_back("undefined");
    lines.push_back("undefined");
    // delete o[true]
    body += "    push.b true\n    conv.b.v\n" + Local("o") + "    pop.v.~ keyed.#0\n    popz.v\n" + Text("true") +
            Local("o") + "    push.v keyed.#0\n" + kTypeof + kSay;
    lines.push_back("undefined");
    // arr = ["x"]; arr[1] = "y"; arr[1], arr["0"]
    body += Text("x") + "    call.i @@NewArray@@ 1\n" + StoreLocal("arr") + Text("y") + Int(1) + Local("arr") +
            "    pop.v.v keyed.#0\n" + Int(1) + Local("arr") + "    push.v keyed.#0\n" + kSay + Text("0") +
            Local("arr") + "    push.v keyed.#0\n" + kSay;
    lines.push_back("y");
    lines.push_back("x");
    cases->push_back({"KeysAreNamedByTheirText", kBothModes, body, lines});
}

std::vector<ModeRun> Runs()
{
    std::vector<Case> cases;
    ClosureCases(&cases);
    ArgumentsCases(&cases);
    PrototypeCases(&cases);
    MemberStoreCases(&cases);
    std::vector<ModeRun> runs;
    for (const Case& c : cases) {
        for (Mode mode : {kCollected, kPlain}) {
            if ((c.modes & mode) != 0)
                runs.push_back({c, mode});
        }
    }
    return runs;
}

class ScriptFunctionsFromBytecode : public ::testing::TestWithParam<ModeRun> {};

TEST_P(ScriptFunctionsFromBytecode, PrintsWhatTheLanguageGives)
{
    const ModeRun& r = GetParam();
    const std::string output =
        SayGame_Run(SayGame_Game("Functions", r.mode == kCollected, kScripts, kScriptNames, r.game.body));
    std::vector<std::string> expected = r.game.expected;
    expected.push_back("done");
    EXPECT_EQ(SayGame_Said(output), expected) << output;
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Games, ScriptFunctionsFromBytecode, ::testing::ValuesIn(Runs()),
                         [](const ::testing::TestParamInfo<ModeRun>& info) {
                             return std::string(info.param.game.name) +
                                    (info.param.mode == kCollected ? "Collected" : "Plain");
                         });

}  // namespace

}  // namespace script_functions_from_bytecode_test
