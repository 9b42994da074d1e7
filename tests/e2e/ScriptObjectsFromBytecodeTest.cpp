// The script object runtime reached from a game's own bytecode: small
// version-2 games with collection on, each a create event of ordinary
// object-runtime code (member reads and stores by name and by key, method
// calls, closures, accessors, for-in, try blocks around the interpreter's own
// throws, JSON and RegExp), whose printed lines must be what the language's
// rules give.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "e2e/SayGame.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace script_objects_from_bytecode_test {

namespace {

// The scripts every game shares after say, in this order (script n is
// function id 100000 + n, say being script 0): report(e) prints "<" +
// e.name + ": " + e.message; make_counter() returns a closure over its local
// n (slot 1: slot 0 of a locals object holds the call's arguments object)
// that bump counts up; get_v and set_v are an accessor pair over this._v;
// boom reads a member of undefined; minus(a, b) returns a - b; freeze_args(a,
// b) and seal_args(a, b) lock their arguments object and print what it then
// does.
const char* const kScripts = R"(
.entry report args=1
    push.s "<"
    conv.s.v
    push.v arg.#0
    push.v member.name
    add.v.v mode=1
    push.s ": "
    conv.s.v
    add.v.v mode=1
    push.v arg.#0
    push.v member.message
    add.v.v mode=1
    call.i show_debug_message 1
    popz.v
    exit.i
.entry make_counter locals=2
    push.i.i 0
    pop.v.i local.#100001
    push.i 100003
    conv.i.v
    call.i @@script_ref@@ 1
    ret.v
.entry bump
    push.v outer.#100001
    push.i.i 1
    conv.i.v
    add.v.v mode=1
    pop.v.v outer.#100001
    push.v outer.#100001
    ret.v
.entry get_v
    call.i @@This@@ 0
    push.v member._v
    push.i.i 2
    conv.i.v
    mul.v.v mode=1
    ret.v
.entry set_v args=1
    push.v arg.#0
    call.i @@This@@ 0
    pop.v.v member._v
    exit.i
.entry boom
    push.v scope.undefined
    push.v member.x
    ret.v
.entry minus args=2
    push.v arg.#0
    push.v arg.#1
    sub.v.v mode=1
    ret.v
.entry freeze_args args=2 flags=1
    push.v local.arguments
    push.v scope.Object
    dup.v 0
    push.v member.freeze
    call.v 1
    popz.v
    push.s "Z"
    conv.s.v
    push.i 0
    conv.i.v
    push.v local.arguments
    pop.v.v keyed.#0
    push.i 0
    conv.i.v
    push.v local.arguments
    push.v keyed.#0
    call.i say 1
    popz.v
    push.v local.arguments
    push.v scope.Object
    dup.v 0
    push.v member.isFrozen
    call.v 1
    call.i say 1
    popz.v
    push.v local.arguments
    push.v scope.Object
    dup.v 0
    push.v member.keys
    call.v 1
    call.i say 1
    popz.v
    push.s "0"
    conv.s.v
    push.v local.arguments
    push.v scope.Object
    dup.v 0
    push.v member.getOwnPropertyDescriptor
    call.v 2
    pop.v.v local.d
    push.v local.d
    push.v member.writable
    call.i say 1
    popz.v
    push.v local.d
    push.v member.configurable
    call.i say 1
    popz.v
    push.s "Q"
    conv.s.v
    pop.v.v arg.#0
    push.v arg.#0
    call.i say 1
    popz.v
    push.i 0
    conv.i.v
    push.v local.arguments
    push.v keyed.#0
    call.i say 1
    popz.v
    exit.i
.entry seal_args args=2 flags=1
    push.v local.arguments
    push.v scope.Object
    dup.v 0
    push.v member.seal
    call.v 1
    popz.v
    push.i 0
    conv.i.v
    push.v local.arguments
    pop.v.~ keyed.#0
    call.i say 1
    popz.v
    push.s "Z"
    conv.s.v
    push.i 0
    conv.i.v
    push.v local.arguments
    pop.v.v keyed.#0
    push.s ""
    conv.s.v
    pop.v.v local.list
    push.v local.arguments
    call.i @@ForInIterator@@ 1
seal_loop:
    dup.v 0
    call.i @@ForInIteratorGetNext@@ 1
    pop.v.v local.k
    push.v local.k
    call.i @@typeof@@ 1
    push.s "undefined"
    conv.s.v
    set.v.v js_eq
    bt seal_done
    push.v local.list
    push.v local.k
    add.v.v mode=1
    push.v local.k
    push.v local.arguments
    push.v keyed.#0
    add.v.v mode=1
    pop.v.v local.list
    b seal_loop
seal_done:
    call.i @@ForInIteratorDelete@@ 1
    popz.v
    push.v local.list
    call.i say 1
    popz.v
    push.v local.arguments
    push.v scope.Object
    dup.v 0
    push.v member.isSealed
    call.v 1
    call.i say 1
    popz.v
    push.v local.arguments
    push.v scope.Object
    dup.v 0
    push.v member.isFrozen
    call.v 1
    call.i say 1
    popz.v
    exit.i
)";

const std::vector<const char*> kScriptNames = {"report", "make_counter", "bump",        "get_v",    "set_v",
                                               "boom",   "minus",        "freeze_args", "seal_args"};

// A try block around body whose catch reports the exception; label names
// the catch entry and the end.
std::string Try(const std::string& label, const std::string& body)
{
    return "    push.i -1\n    conv.i.v\n    push.i @c_" + label +
           "\n    conv.i.v\n    call.i @@try_hook@@ 2\n    popz.v\n" + body +
           "    push.s \"not reached\"\n    conv.s.v\n    call.i say 1\n    popz.v\n"
           "    call.i @@try_unhook@@ 0\n    popz.v\n    b n_" +
           label + "\nc_" + label +
           ":\n    call.i @@try_unhook@@ 0\n    popz.v\n    call.i @@finish_catch@@ 0\n    popz.v\n"
           "    call.i report 1\n    popz.v\nn_" +
           label + ":\n";
}

struct Case {
    const char* name;
    std::string body;                   // the create event, before its exit
    std::vector<std::string> expected;  // values printed, in order
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    cases.push_back({"PrimitivesAreConvertedForMembersAndMethods",
                     // "abc".length
                     "    push.s \"abc\"\n    conv.s.v\n    push.v member.length\n" + std::string(kSay) +
                         // "abc".toUpperCase()
                         "    push.s \"abc\"\n    conv.s.v\n    dup.v 0\n    push.v member.toUpperCase\n"
                         "    call.v 0\n" +
                         kSay +
                         // (255).toString(16)
                         "    push.i 16\n    conv.i.v\n    push.i 255\n    conv.i.v\n    dup.v 0\n"
                         "    push.v member.toString\n    call.v 1\n" +
                         kSay +
                         // Object.prototype.toString ({}.toString) called with self 5
                         "    push.i 5\n    conv.i.v\n    call.i @@NewObject@@ 0\n"
                         "    push.v member.toString\n    call.v 0\n" +
                         kSay +
                         // "abc"[1] and (1.5).toFixed(2)
                         "    push.i 1\n    conv.i.v\n    push.s \"abc\"\n    conv.s.v\n    push.v keyed.#0\n" + kSay +
                         "    push.i 2\n    conv.i.v\n    push.d 1.5\n    conv.d.v\n    dup.v 0\n"
                         "    push.v member.toFixed\n    call.v 1\n" +
                         kSay,
                     {"3", "ABC", "ff", "[object Number]", "b", "1.50"}});

    cases.push_back({"JsonEncodeWritesAnObjectHeldInAMap",
                     // m = ds_map_create(); m[? "n"] = 5; m[? "o"] = o = {a: "b", l: [1, 2.5]}
                     "    call.i ds_map_create 0\n    pop.v.v local.m\n"
                     "    push.d 5\n    conv.d.v\n    push.s \"n\"\n    conv.s.v\n    push.v local.m\n"
                     "    call.i ds_map_add 3\n    popz.v\n"
                     "    push.d 2.5\n    conv.d.v\n    push.i 1\n    conv.i.v\n    call.i @@NewArray@@ 2\n"
                     "    push.s \"l\"\n    conv.s.v\n    push.s \"b\"\n    conv.s.v\n    push.s \"a\"\n    conv.s.v\n"
                     "    call.i @@NewObject@@ 4\n    pop.v.v local.o\n"
                     "    push.v local.o\n    push.s \"o\"\n    conv.s.v\n    push.v local.m\n"
                     "    call.i ds_map_add 3\n    popz.v\n"
                     // json_encode(m) (an Array object is written as the object runtime
                     // writes it, elements under their index names), and its "o" decoded
                     // back: a map whose "a" is "b"
                     "    push.v local.m\n    call.i json_encode 1\n" +
                         std::string(kSay) +
                         "    push.s \"o\"\n    conv.s.v\n    push.v local.m\n    call.i json_encode 1\n"
                         "    call.i json_decode 1\n    call.i ds_map_find_value 2\n    pop.v.v local.d\n"
                         "    push.s \"a\"\n    conv.s.v\n    push.v local.d\n    call.i ds_map_find_value 2\n" +
                         kSay +
                         // o.self = o: the encoding refuses the cycle as JSON.stringify does
                         "    push.v local.o\n    push.v local.o\n    pop.v.v member.self\n" +
                         Try("cycle", "    push.v local.m\n    call.i json_encode 1\n    popz.v\n"),
                     {"{ \"n\": 5.000000, \"o\": { \"a\": \"b\", \"l\": { \"0\": 1.000000, \"1\": 2.500000 } } }", "b",
                      "TypeError: JSON.stringify cannot convert a cyclic structure"}});

    cases.push_back({"ArraysAreWrittenAndReadByIndexAndLength",
                     // arr = ["x"]; arr[1] = "y"
                     "    push.s \"x\"\n    conv.s.v\n    call.i @@NewArray@@ 1\n    pop.v.v local.arr\n"
                     "    push.s \"y\"\n    conv.s.v\n    push.i 1\n    conv.i.v\n    push.v local.arr\n"
                     "    pop.v.v keyed.#0\n"
                     // typeof arr[1], arr.join("|"), typeof arr.length, arr.length
                     "    push.i 1\n    conv.i.v\n    push.v local.arr\n    push.v keyed.#0\n"
                     "    call.i @@typeof@@ 1\n" +
                         std::string(kSay) +
                         "    push.s \"|\"\n    conv.s.v\n    push.v local.arr\n    dup.v 0\n    push.v member.join\n"
                         "    call.v 1\n" +
                         kSay + "    push.v local.arr\n    push.v member.length\n    call.i @@typeof@@ 1\n" + kSay +
                         "    push.v local.arr\n    push.v member.length\n" + kSay +
                         // arr["3"] = "z" (a text key names an element too), then arr
                         "    push.s \"z\"\n    conv.s.v\n    push.s \"3\"\n    conv.s.v\n    push.v local.arr\n"
                         "    pop.v.v keyed.#0\n    push.v local.arr\n" +
                         kSay + "    push.v local.arr\n    push.v member.length\n" + kSay +
                         // arr.length = 1 goes through the length's setter
                         "    push.i 1\n    conv.i.v\n    push.v local.arr\n    pop.v.v member.length\n"
                         "    push.v local.arr\n" +
                         kSay +
                         // arr.push("w") and arr[arr.length - 1]
                         "    push.s \"w\"\n    conv.s.v\n    push.v local.arr\n    dup.v 0\n    push.v member.push\n"
                         "    call.v 1\n    popz.v\n    push.v local.arr\n" +
                         kSay,
                     {"string", "x|y", "number", "2", "x,y,,z", "4", "x", "x,w"}});

    cases.push_back(
        {"GettersAndSettersRunOnReadsAndStores",
         // o = {}; Object.defineProperty(o, "g", {get: Math.random})
         "    call.i @@NewObject@@ 0\n    pop.v.v local.o\n"
         "    push.v scope.Math\n    push.v member.random\n    push.s \"get\"\n    conv.s.v\n"
         "    call.i @@NewObject@@ 2\n    push.s \"g\"\n    conv.s.v\n    push.v local.o\n"
         "    push.v scope.Object\n    dup.v 0\n    push.v member.defineProperty\n    call.v 3\n    popz.v\n"
         // typeof o.g; o.g = 7 changes nothing; typeof o.g, typeof o["g"]
         "    push.v local.o\n    push.v member.g\n    call.i @@typeof@@ 1\n" +
             std::string(kSay) +
             "    push.i 7\n    conv.i.v\n    push.v local.o\n    pop.v.v member.g\n"
             "    push.v local.o\n    push.v member.g\n    call.i @@typeof@@ 1\n" +
             kSay +
             "    push.s \"g\"\n    conv.s.v\n    push.v local.o\n    push.v keyed.#0\n"
             "    call.i @@typeof@@ 1\n" +
             kSay +
             // p = {get v() {return this._v * 2}, set v(x) {this._v = x}}
             "    push.i 100004\n    conv.i.v\n    call.i @@script_ref@@ 1\n"
             "    push.i 100005\n    conv.i.v\n    call.i @@script_ref@@ 1\n"
             "    call.i @@NewProperty@@ 2\n    push.s \"v\"\n    conv.s.v\n    call.i @@NewObject@@ 2\n"
             "    pop.v.v local.p\n"
             // p.v = 5; p.v; p["v"] = 6; p["v"]; p._v
             "    push.i 5\n    conv.i.v\n    push.v local.p\n    pop.v.v member.v\n"
             "    push.v local.p\n    push.v member.v\n" +
             kSay +
             "    push.i 6\n    conv.i.v\n    push.s \"v\"\n    conv.s.v\n    push.v local.p\n"
             "    pop.v.v keyed.#0\n    push.s \"v\"\n    conv.s.v\n    push.v local.p\n"
             "    push.v keyed.#0\n" +
             kSay + "    push.v local.p\n    push.v member._v\n" + kSay,
         {"number", "number", "number", "10", "12", "6"}});

    cases.push_back(
        {"NumbersAreStoredInPlaceOnlyWhereThePropertyAllows",
         // o = {a: 1}; o.a = 2; Object.defineProperty(o, "r", {value: 1}); o.r = 5
         "    push.i 1\n    conv.i.v\n    push.s \"a\"\n    conv.s.v\n    call.i @@NewObject@@ 2\n"
         "    pop.v.v local.o\n    push.i 2\n    conv.i.v\n    push.v local.o\n    pop.v.v member.a\n"
         "    push.v local.o\n    push.v member.a\n" +
             std::string(kSay) +
             "    push.i 1\n    conv.i.v\n    push.s \"value\"\n    conv.s.v\n    call.i @@NewObject@@ 2\n"
             "    push.s \"r\"\n    conv.s.v\n    push.v local.o\n    push.v scope.Object\n    dup.v 0\n"
             "    push.v member.defineProperty\n    call.v 3\n    popz.v\n"
             "    push.i 5\n    conv.i.v\n    push.v local.o\n    pop.v.v member.r\n"
             "    push.v local.o\n    push.v member.r\n" +
             kSay +
             // q = Object.create(o); q.a = 3 makes q's own a; o.a stays 2
             "    push.v local.o\n    push.v scope.Object\n    dup.v 0\n    push.v member.create\n"
             "    call.v 1\n    pop.v.v local.q\n    push.i 3\n    conv.i.v\n    push.v local.q\n"
             "    pop.v.v member.a\n    push.v local.q\n    push.v member.a\n" +
             kSay + "    push.v local.o\n    push.v member.a\n" + kSay +
             // arr = [1, 2]; arr[0] = 7; arr[1] = arr[0] + 1; arr[3] = 4
             "    push.i 2\n    conv.i.v\n    push.i 1\n    conv.i.v\n    call.i @@NewArray@@ 2\n"
             "    pop.v.v local.arr\n    push.i 7\n    conv.i.v\n    push.i 0\n    conv.i.v\n"
             "    push.v local.arr\n    pop.v.v keyed.#0\n    push.i 0\n    conv.i.v\n    push.v local.arr\n"
             "    push.v keyed.#0\n    push.i 1\n    conv.i.v\n    add.v.v\n    push.i 1\n    conv.i.v\n"
             "    push.v local.arr\n    pop.v.v keyed.#0\n    push.i 4\n    conv.i.v\n    push.i 3\n"
             "    conv.i.v\n    push.v local.arr\n    pop.v.v keyed.#0\n    push.v local.arr\n" +
             kSay,
         {"2", "1", "3", "2", "7,8,,4"}});

    // o[key] = text for each key, then o[the key's text] read back.
    struct Key {
        const char* push;  // pushes the key value
        const char* text;  // the key's text
    };
    const Key keys[] = {
        {"    push.d 0.1\n    conv.d.v\n", "0.1"},
        {"    push.b true\n    conv.b.v\n", "true"},
        {"    push.i 1\n    conv.i.v\n", "1"},
        {"    push.d 1e21\n    conv.d.v\n", "1e+21"},
        {"    call.i @@Null@@ 0\n", "null"},
        {"    push.v scope.undefined\n", "undefined"},
        {"    push.i 2\n    conv.i.v\n    push.i 1\n    conv.i.v\n    call.i @@NewArray@@ 2\n", "1,2"},
    };
    std::string keyBody = "    call.i @@NewObject@@ 0\n    pop.v.v local.o\n";
    std::vector<std::string> keyLines;
    for (const Key& key : keys) {
        keyBody += std::string("    push.s \"set ") + key.text + "\"\n    conv.s.v\n" + key.push +
                   "    push.v local.o\n    pop.v.v keyed.#0\n";
        keyBody += std::string("    push.s \"") + key.text +
                   "\"\n    conv.s.v\n    push.v local.o\n    push.v keyed.#0\n" + kSay;
        keyLines.push_back(std::string("set ") + key.text);
    }
    cases.push_back({"KeysAreNamedByTheirText", keyBody, keyLines});

    cases.push_back(
        {"TheInterpretersOwnThrowsAreCaught",
         // undefined.x, (unset).y, null.x
         Try("undefined_read", "    push.v scope.undefined\n    push.v member.x\n    popz.v\n") +
             Try("unset_read", "    push.v unset.x\n    push.v member.y\n    popz.v\n") +
             Try("null_read", "    call.i @@Null@@ 0\n    push.v member.x\n    popz.v\n") +
             // z = (unset), undefined.y = 1, delete (unset).y, popping an unset value
             Try("unset_store", "    push.v unset.x\n    pop.v.v local.z\n") +
             Try("unset_store_self", "    push.v unset.x\n    pop.v.v self.w\n") +
             Try("undefined_store", "    push.i 1\n    conv.i.v\n    push.v scope.undefined\n    pop.v.v member.y\n") +
             Try("unset_delete", "    push.v unset.x\n    pop.v.~ member.y\n    popz.v\n") +
             Try("unset_popz", "    push.v unset.x\n    popz.v\n") +
             // o.f() with f unset, o.g() with g a number
             Try("unset_method", "    call.i @@NewObject@@ 0\n    push.v unset.f\n    call.v 0\n    popz.v\n") +
             Try("number_method",
                 "    call.i @@NewObject@@ 0\n    push.i 5\n    conv.i.v\n    call.v 0\n    popz.v\n") +
             // A throw inside a called function unwinds into the caller's catch.
             Try("nested", "    call.i @@GlobalScope@@ 0\n    push.i 100006\n    conv.i.v\n"
                           "    call.i @@script_ref@@ 1\n    call.v 0\n    popz.v\n"),
         {"TypeError: Variable <unknown_object>.x(", "ReferenceError: Variable <unknown_object>.y(",
          "TypeError: unable to convert to object", "ReferenceError: Attempting to set variable z to an invalid value",
          "ReferenceError: Attempting to set variable w to an invalid value", "TypeError: Variable <unknown_object>.y(",
          "ReferenceError: Cannot find variable to delete", "ReferenceError: DoPopNull : Could not find variable",
          "ReferenceError: Invalid callv target", "TypeError: Invalid callv target #2",
          "TypeError: Variable <unknown_object>.x("}});

    cases.push_back(
        {"FinallyRunsAsTheThrowPassesThrough",
         // try { try { undefined.x } finally { say("finally") } } catch (e) { report(e) }
         Try("outer", "    push.i @fin\n    conv.i.v\n    push.i -1\n    conv.i.v\n    call.i @@try_hook@@ 2\n"
                      "    popz.v\n    push.v scope.undefined\n    push.v member.x\n    popz.v\n"
                      "    call.i @@try_unhook@@ 0\n    popz.v\n    b fin_end\n"
                      "fin:\n    call.i @@try_unhook@@ 0\n    popz.v\n    push.s \"finally\"\n    conv.s.v\n" +
                          std::string(kSay) + "    call.i @@finish_finally@@ 0\n    popz.v\n    popz.v\nfin_end:\n"),
         {"finally", "TypeError: Variable <unknown_object>.x("}});

    cases.push_back({"ClosuresKeepTheirOwnScopeThroughNestedCalls",
                     // c = make_counter(); c(); c(); say(c()); d = make_counter(); say(Math.max(d(), c()))
                     "    call.i make_counter 0\n    pop.v.v local.c\n"
                     "    call.i @@GlobalScope@@ 0\n    push.v local.c\n    call.v 0\n    popz.v\n"
                     "    call.i @@GlobalScope@@ 0\n    push.v local.c\n    call.v 0\n    popz.v\n"
                     "    call.i @@GlobalScope@@ 0\n    push.v local.c\n    call.v 0\n" +
                         std::string(kSay) +
                         "    call.i make_counter 0\n    pop.v.v local.d\n"
                         "    call.i @@GlobalScope@@ 0\n    push.v local.c\n    call.v 0\n"
                         "    call.i @@GlobalScope@@ 0\n    push.v local.d\n    call.v 0\n"
                         "    push.v scope.Math\n    dup.v 0\n    push.v member.max\n    call.v 2\n" +
                         kSay + "    call.i @@GlobalScope@@ 0\n    push.v local.d\n    call.v 0\n" + kSay,
                     {"3", "4", "2"}});

    // The for-in loop over the value on the stack, appending each name and a
    // comma to local.list; afterBody runs after each append.
    auto forIn = [](const std::string& label, const std::string& afterBody) {
        return "    push.s \"\"\n    conv.s.v\n    pop.v.v local.list\n    call.i @@ForInIterator@@ 1\n" + label +
               "_loop:\n    dup.v 0\n    call.i @@ForInIteratorGetNext@@ 1\n    pop.v.v local.k\n"
               "    push.v local.k\n    call.i @@typeof@@ 1\n    push.s \"undefined\"\n    conv.s.v\n"
               "    set.v.v js_eq\n    bt " +
               label +
               "_done\n    push.v local.list\n    push.v local.k\n    add.v.v mode=1\n    push.s \",\"\n"
               "    conv.s.v\n    add.v.v mode=1\n    pop.v.v local.list\n" +
               afterBody + "    b " + label + "_loop\n" + label +
               "_done:\n    call.i @@ForInIteratorDelete@@ 1\n    popz.v\n    push.v local.list\n" + kSay;
    };
    cases.push_back({"ForInListsEachNameOnce",
                     // proto = {x: 1}; o = Object.create(proto); o.x = 1; for (k in o)
                     "    push.i 1\n    conv.i.v\n    push.s \"x\"\n    conv.s.v\n    call.i @@NewObject@@ 2\n"
                     "    pop.v.v local.proto\n    push.v local.proto\n    push.v scope.Object\n    dup.v 0\n"
                     "    push.v member.create\n    call.v 1\n    pop.v.v local.o\n"
                     "    push.i 1\n    conv.i.v\n    push.v local.o\n    pop.v.v member.x\n"
                     "    push.v local.o\n" +
                         forIn("shadow", "") +
                         // delete o.x: the prototype's x shows again, once
                         "    push.v local.o\n    pop.v.~ member.x\n    popz.v\n    push.v local.o\n" +
                         forIn("revealed", "") +
                         // q = {a: 1, b: 2}; the first pass deletes both: one name is listed
                         "    push.i 2\n    conv.i.v\n    push.s \"b\"\n    conv.s.v\n    push.i 1\n    conv.i.v\n"
                         "    push.s \"a\"\n    conv.s.v\n    call.i @@NewObject@@ 4\n    pop.v.v local.q\n"
                         "    push.v local.q\n" +
                         forIn("deleted", "    push.v local.q\n    pop.v.~ member.a\n    popz.v\n"
                                          "    push.v local.q\n    pop.v.~ member.b\n    popz.v\n") +
                         "    push.v local.list\n    push.v member.length\n" + kSay,
                     {"x,", "x,", "2"}});

    cases.push_back({"ForInVisitsEachNameOnceWhileTheBodyAddsMembers",
                     // o = {a: 1, b: 1, c: 1}; for (k in o) o[k + k] = 1; then the names o has
                     "    push.i 1\n    conv.i.v\n    push.s \"c\"\n    conv.s.v\n    push.i 1\n    conv.i.v\n"
                     "    push.s \"b\"\n    conv.s.v\n    push.i 1\n    conv.i.v\n    push.s \"a\"\n    conv.s.v\n"
                     "    call.i @@NewObject@@ 6\n    pop.v.v local.o\n    push.v local.o\n" +
                         forIn("grow", "    push.i 1\n    conv.i.v\n    push.v local.k\n    push.v local.k\n"
                                       "    add.v.v mode=1\n    push.v local.o\n    pop.v.v keyed.#0\n") +
                         "    push.v local.o\n    push.v scope.Object\n    dup.v 0\n    push.v member.keys\n"
                         "    call.v 1\n    push.v member.length\n" +
                         kSay,
                     {"a,b,c,", "6"}});

    // Object.<lock>(array): the array on the stack is replaced by the locked one.
    auto lock = [](const char* how) {
        return std::string("    push.v scope.Object\n    dup.v 0\n    push.v member.") + how + "\n    call.v 1\n";
    };
    // Object.<question>(local.a)
    auto ask = [](const char* question) {
        return std::string("    push.v local.a\n    push.v scope.Object\n    dup.v 0\n    push.v member.") + question +
               "\n    call.v 1\n" + kSay;
    };
    cases.push_back(
        {"FrozenAndSealedArraysKeepTheirElements",
         // a = Object.freeze([1, 2]); a[0] = 9; a[2] = 9; delete a[1]; a, a.length
         "    push.i 2\n    conv.i.v\n    push.i 1\n    conv.i.v\n    call.i @@NewArray@@ 2\n" + lock("freeze") +
             "    pop.v.v local.a\n    push.i 9\n    conv.i.v\n    push.i 0\n    conv.i.v\n"
             "    push.v local.a\n    pop.v.v keyed.#0\n    push.i 9\n    conv.i.v\n    push.i 2\n"
             "    conv.i.v\n    push.v local.a\n    pop.v.v keyed.#0\n    push.i 1\n    conv.i.v\n"
             "    push.v local.a\n    pop.v.~ keyed.#0\n    popz.v\n    push.v local.a\n" +
             kSay + "    push.v local.a\n    push.v member.length\n" + kSay +
             // Object.isFrozen(a), Object.getOwnPropertyDescriptor(a, "0").writable
             ask("isFrozen") +
             "    push.s \"0\"\n    conv.s.v\n    push.v local.a\n    push.v scope.Object\n    dup.v 0\n"
             "    push.v member.getOwnPropertyDescriptor\n    call.v 2\n    push.v member.writable\n" +
             kSay +
             // a.push(3) and a.pop() throw; a.length = 0 changes nothing
             Try("frozen_push", "    push.i 3\n    conv.i.v\n    push.v local.a\n    dup.v 0\n"
                                "    push.v member.push\n    call.v 1\n    popz.v\n") +
             Try("frozen_pop", "    push.v local.a\n    dup.v 0\n    push.v member.pop\n    call.v 0\n"
                               "    popz.v\n") +
             "    push.i 0\n    conv.i.v\n    push.v local.a\n    pop.v.v member.length\n"
             "    push.v local.a\n" +
             kSay +
             // a = Object.seal([2, 1]); a[0] = 7; a[2] = 9; delete a[1]; a.sort(minus); a
             "    push.i 1\n    conv.i.v\n    push.i 2\n    conv.i.v\n    call.i @@NewArray@@ 2\n" + lock("seal") +
             "    pop.v.v local.a\n    push.i 7\n    conv.i.v\n    push.i 0\n    conv.i.v\n"
             "    push.v local.a\n    pop.v.v keyed.#0\n    push.i 9\n    conv.i.v\n    push.i 2\n"
             "    conv.i.v\n    push.v local.a\n    pop.v.v keyed.#0\n    push.i 1\n    conv.i.v\n"
             "    push.v local.a\n    pop.v.~ keyed.#0\n    popz.v\n"
             "    push.i 100007\n    conv.i.v\n    call.i @@script_ref@@ 1\n    push.v local.a\n"
             "    dup.v 0\n    push.v member.sort\n    call.v 1\n" +
             kSay + ask("isSealed") + ask("isFrozen"),
         {"1,2", "2", "true", "false", "TypeError: NoMessage",
          "TypeError: Trying to delete a non-configurable variable in a strict mode script.", "1,2", "1,7", "true",
          "false"}});

    // f(a, b) called as f("a", "b"): self the global scope, the function
    // made from its script id.
    auto callWithAB = [](const char* id) {
        return std::string("    push.s \"b\"\n    conv.s.v\n    push.s \"a\"\n    conv.s.v\n"
                           "    call.i @@GlobalScope@@ 0\n    push.i ") +
               id + "\n    conv.i.v\n    call.i @@script_ref@@ 1\n    call.v 2\n    popz.v\n";
    };
    cases.push_back({"FrozenAndSealedArgumentsKeepTheirElements",
                     // function f(a, b) { Object.freeze(arguments); arguments[0] = "Z"; arguments[0];
                     // Object.isFrozen(arguments); Object.keys(arguments); the descriptor of
                     // element 0: writable, configurable; a = "Q"; a; arguments[0] }
                     callWithAB("100008") +
                         // function g(a, b) { Object.seal(arguments); delete arguments[0];
                         // arguments[0] = "Z"; for (k in arguments) list += k + arguments[k];
                         // Object.isSealed(arguments); Object.isFrozen(arguments) }
                         callWithAB("100009"),
                     {"a", "true", "0,1", "false", "false", "Q", "a", "false", "0Z1b", "true", "false"}});

    cases.push_back({"ForInOverAnArrayThatPushesEnds",
                     // a = [1, 2]; for (k in a) a.push(k); the names, then a
                     "    push.i 2\n    conv.i.v\n    push.i 1\n    conv.i.v\n    call.i @@NewArray@@ 2\n"
                     "    pop.v.v local.a\n    push.v local.a\n" +
                         forIn("push", "    push.v local.k\n    push.v local.a\n    dup.v 0\n    push.v member.push\n"
                                       "    call.v 1\n    popz.v\n") +
                         "    push.v local.a\n" + kSay,
                     {"0,1,", "1,2,0,1"}});

    // Object.getOwnPropertyDescriptor(local.o, name) into local.d.
    auto describe = [](const char* name) {
        return std::string("    push.s \"") + name +
               "\"\n    conv.s.v\n    push.v local.o\n    push.v scope.Object\n    dup.v 0\n"
               "    push.v member.getOwnPropertyDescriptor\n    call.v 2\n    pop.v.v local.d\n";
    };
    cases.push_back(
        {"AOneSidedAccessorLiteralsDescriptorCopies",
         // o = {get g() {return this._v * 2}}; d = the descriptor of g; typeof d.set, d.set == null
         "    push.i 100004\n    conv.i.v\n    call.i @@script_ref@@ 1\n    push.v scope.undefined\n"
         "    call.i @@NewProperty@@ 2\n    push.s \"g\"\n    conv.s.v\n    call.i @@NewObject@@ 2\n"
         "    pop.v.v local.o\n" +
             describe("g") + "    push.v local.d\n    push.v member.set\n    call.i @@typeof@@ 1\n" + kSay +
             "    push.v local.d\n    push.v member.set\n    call.i @@Null@@ 0\n    set.v.v js_eq\n    conv.b.v\n" +
             kSay +
             // o2 = {_v: 4}; Object.defineProperty(o2, "g", d); o2.g
             "    push.i 4\n    conv.i.v\n    push.s \"_v\"\n    conv.s.v\n    call.i @@NewObject@@ 2\n"
             "    pop.v.v local.o2\n    push.v local.d\n    push.s \"g\"\n    conv.s.v\n    push.v local.o2\n"
             "    push.v scope.Object\n    dup.v 0\n    push.v member.defineProperty\n    call.v 3\n    popz.v\n"
             "    push.v local.o2\n    push.v member.g\n" +
             kSay +
             // Object.create({_v: 5}, {g: d}).g
             "    push.v local.d\n    push.s \"g\"\n    conv.s.v\n    call.i @@NewObject@@ 2\n"
             "    push.i 5\n    conv.i.v\n    push.s \"_v\"\n    conv.s.v\n    call.i @@NewObject@@ 2\n"
             "    push.v scope.Object\n    dup.v 0\n    push.v member.create\n    call.v 2\n    push.v member.g\n" +
             kSay +
             // o = {set s(x) {this._v = x}}; d = the descriptor of s; typeof d.get;
             // o3 = Object.defineProperties({}, {s: d}); o3.s = 3; o3._v
             "    push.v scope.undefined\n    push.i 100005\n    conv.i.v\n    call.i @@script_ref@@ 1\n"
             "    call.i @@NewProperty@@ 2\n    push.s \"s\"\n    conv.s.v\n    call.i @@NewObject@@ 2\n"
             "    pop.v.v local.o\n" +
             describe("s") + "    push.v local.d\n    push.v member.get\n    call.i @@typeof@@ 1\n" + kSay +
             "    push.v local.d\n    push.s \"s\"\n    conv.s.v\n    call.i @@NewObject@@ 2\n"
             "    call.i @@NewObject@@ 0\n    push.v scope.Object\n    dup.v 0\n"
             "    push.v member.defineProperties\n    call.v 2\n    pop.v.v local.o3\n"
             "    push.i 3\n    conv.i.v\n    push.v local.o3\n    pop.v.v member.s\n"
             "    push.v local.o3\n    push.v member._v\n" +
             kSay,
         {"undefined", "true", "8", "10", "undefined", "3"}});

    // arr.sort(minus) of the array the lines before leave on the stack.
    const std::string sortByMinus = "    pop.v.v local.arr\n    push.i 100007\n    conv.i.v\n"
                                    "    call.i @@script_ref@@ 1\n    push.v local.arr\n    dup.v 0\n"
                                    "    push.v member.sort\n    call.v 1\n" +
                                    std::string(kSay);
    cases.push_back(
        {"SortGoesOnPastAComparisonGivingNaN",
         // [3, undefined, 1, 2].sort(minus), [3, NaN, 1, 2].sort(minus), [5, undefined, 4, 1, 3].sort(minus)
         "    push.i 2\n    conv.i.v\n    push.i 1\n    conv.i.v\n    push.v scope.undefined\n"
         "    push.i 3\n    conv.i.v\n    call.i @@NewArray@@ 4\n" +
             sortByMinus +
             "    push.i 2\n    conv.i.v\n    push.i 1\n    conv.i.v\n    push.v scope.NaN\n"
             "    push.i 3\n    conv.i.v\n    call.i @@NewArray@@ 4\n" +
             sortByMinus +
             "    push.i 3\n    conv.i.v\n    push.i 1\n    conv.i.v\n    push.i 4\n    conv.i.v\n"
             "    push.v scope.undefined\n    push.i 5\n    conv.i.v\n    call.i @@NewArray@@ 5\n" +
             sortByMinus,
         {",1,2,3", "NaN,1,2,3", "1,3,4,,5"}});

    cases.push_back(
        {"JsonAndRegExpWorkFromBytecode",
         // re = new RegExp("b+"); re.test("abbc"); "abbc".replace(re, "X")
         "    push.s \"b+\"\n    conv.s.v\n    push.v scope.RegExp\n    call.i @@new@@ 2\n"
         "    pop.v.v local.re\n    push.s \"abbc\"\n    conv.s.v\n    push.v local.re\n    dup.v 0\n"
         "    push.v member.test\n    call.v 1\n" +
             std::string(kSay) +
             "    push.s \"X\"\n    conv.s.v\n    push.v local.re\n    push.s \"abbc\"\n    conv.s.v\n"
             "    dup.v 0\n    push.v member.replace\n    call.v 2\n" +
             kSay +
             // JSON.parse(JSON.stringify({a: 1, s: "x"})).s
             "    push.s \"x\"\n    conv.s.v\n    push.s \"s\"\n    conv.s.v\n    push.i 1\n    conv.i.v\n"
             "    push.s \"a\"\n    conv.s.v\n    call.i @@NewObject@@ 4\n    push.v scope.JSON\n    dup.v 0\n"
             "    push.v member.stringify\n    call.v 1\n    push.v scope.JSON\n    dup.v 0\n"
             "    push.v member.parse\n    call.v 1\n    push.v member.s\n" +
             kSay +
             // JSON.parse('{"n":[4,5]}').n[1]
             "    push.s \"{\\\"n\\\":[4,5]}\"\n    conv.s.v\n    push.v scope.JSON\n    dup.v 0\n"
             "    push.v member.parse\n    call.v 1\n    push.v member.n\n    pop.v.v local.n\n"
             "    push.i 1\n    conv.i.v\n    push.v local.n\n    push.v keyed.#0\n" +
             kSay,
         {"true", "aXc", "x", "5"}});
    return cases;
}

class ScriptObjectsFromBytecode : public ::testing::TestWithParam<Case> {};

TEST_P(ScriptObjectsFromBytecode, PrintsWhatTheLanguageGives)
{
    const Case& c = GetParam();
    const std::string output = SayGame_Run(SayGame_Game("Objects", true, kScripts, kScriptNames, c.body));
    // A printed value stands whole between its brackets; an error's report
    // is matched up to the numbers its message ends with.
    std::vector<std::string> expected;
    for (const std::string& line : c.expected) {
        const bool error = line.rfind("TypeError: ", 0) == 0 || line.rfind("ReferenceError: ", 0) == 0;
        expected.push_back("<" + line + (error ? "" : ">"));
    }
    expected.push_back("<done>");
    std::string missing;
    EXPECT_TRUE(InOrder(output, expected, &missing)) << missing << "\n" << output;
    EXPECT_EQ(output.find("not reached"), std::string::npos) << output;
    EXPECT_EQ(output.find("Unable to find a handler"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Games, ScriptObjectsFromBytecode, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace script_objects_from_bytecode_test
