// JSON from a game's own bytecode: numbers beyond 64 bits read whole by
// JSON.parse and json_decode, and every double back from its text; one rule
// for a value wherever it sits (in a map, a list, an engine array or an
// object); structures nested far too deep refused with an error the game
// catches, where writing them used to overflow the native stack; a
// secure save refused, with the same error, for a map its load could not
// read back; maps that come back from JSON text, a secure save or a map's
// text iterating as the map they came from; a deep chain of maps built,
// read back level by level and freed; and a chain whose levels took their
// own children out again, destroyed, the children whole after it, a
// mark whose list is gone written null, and a map that reaches itself
// through a mark whose map is gone and whose id a new map took.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "e2e/SayGame.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace json_game_test {

namespace {

// report(e) prints "<" + e.name + ": " + e.message.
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

.entry keys args=1 locals=2
    push.s ""
    conv.s.v
    pop.v.v local.all
    push.v arg.#0
    call.i ds_map_find_first 1
    pop.v.v local.k
next_key:
    push.v local.k
    call.i is_undefined 1
    conv.v.b
    bt keys_done
    push.v local.all
    push.v local.k
    call.i string 1
    add.v.v
    push.s ","
    conv.s.v
    add.v.v
    pop.v.v local.all
    push.v local.k
    push.v arg.#0
    call.i ds_map_find_next 2
    pop.v.v local.k
    b next_key
keys_done:
    push.v local.all
    ret.v
)";

// keys(m) gives m's keys in its order, each followed by a comma.
const std::vector<const char*> kNames = {"report", "keys"};

std::string Text(const std::string& text)
{
    return "    push.s \"" + text + "\"\n    conv.s.v\n";
}

// JSON.<method>(the value the lines before leave on the stack).
std::string Json(const char* method)
{
    return std::string("    push.v scope.JSON\n    dup.v 0\n    push.v member.") + method + "\n    call.v 1\n";
}

// A try block around body whose catch reports the exception.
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

// Runs body count times, counting in local.i.
std::string Repeat(const std::string& label, int count, const std::string& body)
{
    return "    push.i.i 0\n    conv.i.v\n    pop.v.v local.i\n" + label + ":\n    push.v local.i\n    push.i " +
           std::to_string(count) + "\n    conv.i.v\n    set.v.v lt\n    bf " + label + "_end\n" + body +
           "    push.v local.i\n    push.i.i 1\n    conv.i.v\n    add.v.v\n    pop.v.v local.i\n    b " + label + "\n" +
           label + "_end:\n";
}

std::vector<std::string> Said(const std::string& body)
{
    const std::string output = SayGame_Run(SayGame_Game("Json", true, kScripts, kNames, body));
    EXPECT_EQ(output.find("not reached"), std::string::npos) << output;
    return SayGame_Said(output);
}

TEST(JsonGame, NumbersBeyondSixtyFourBitsAreReadWholeAndDoublesComeBack)
{
    const std::string body =
        Text("100000000000000000000") + Json("parse") + kSay + Text("-10000000000000000000") + Json("parse") + kSay +
        // json_decode of the same numbers, and one between 2^63 and 2^64
        Text("{ \\\"a\\\": 100000000000000000000, \\\"b\\\": -10000000000000000000, "
             "\\\"c\\\": 12345678901234567890 }") +
        "    call.i json_decode 1\n    pop.v.v local.m\n" + Text("a") +
        "    push.v local.m\n    call.i ds_map_find_value 2\n" + kSay + Text("b") +
        "    push.v local.m\n    call.i ds_map_find_value 2\n" + kSay + Text("c") +
        "    push.v local.m\n    call.i ds_map_find_value 2\n" + kSay +
        // JSON.stringify(1e20) and its way back, and 0.1 the same
        "    push.d 1e20\n    conv.d.v\n" + Json("stringify") + "    pop.v.v local.t\n    push.v local.t\n" + kSay +
        "    push.v local.t\n" + Json("parse") + kSay + "    push.d 0.1\n    conv.d.v\n" + Json("stringify") +
        "    pop.v.v local.t\n    push.v local.t\n" + kSay + "    push.v local.t\n" + Json("parse") + kSay;
    EXPECT_EQ(Said(body),
              (std::vector<std::string>{"100000000000000000000", "-10000000000000000000", "100000000000000000000",
                                        "-10000000000000000000", "12345678901234567000", "100000000000000000000.000000",
                                        "100000000000000000000", "0.100000", "0.1", "done"}));
}

TEST(JsonGame, AValueIsWrittenByOneRuleWhereverItSits)
{
    const std::string big = "    push.d 8589934597\n    conv.d.v\n    call.i int64 1\n";
    const std::string three = "    push.d 3\n    conv.d.v\n";
    const std::string pointer = "    push.d 5\n    conv.d.v\n    call.i ptr 1\n";
    auto add = [](const char* key, const std::string& value) {
        return value + Text(key) + "    push.v local.m\n    call.i ds_map_add 3\n    popz.v\n";
    };
    const std::string body =
        // o = {i: int64(8589934597), r: 3, p: ptr(5)}
        pointer + Text("p") + three + Text("r") + big + Text("i") +
        "    call.i @@NewObject@@ 6\n    pop.v.v local.o\n" +
        // l = [the same three] as a list, a = [the same three] as an engine array
        "    call.i ds_list_create 0\n    pop.v.v local.l\n" + pointer + three + big +
        "    push.v local.l\n    call.i ds_list_add 4\n    popz.v\n" + big +
        "    push.i 1\n    conv.i.v\n    call.i array_create 2\n    pop.v.v local.a\n"
        // m holds them all beside the same three
        "    call.i ds_map_create 0\n    pop.v.v local.m\n" +
        add("i", big) + add("r", three) + add("p", pointer) + add("o", "    push.v local.o\n") +
        add("a", "    push.v local.a\n") + "    push.v local.l\n" + Text("l") +
        "    push.v local.m\n    call.i ds_map_add_list 3\n    popz.v\n    push.v local.m\n    call.i json_encode 1\n" +
        kSay + "    push.v local.o\n" + Json("stringify") + kSay;
    // The map's members come in its own order.
    const std::string three_values = "\"i\": 8589934597, \"r\": 3.000000, \"p\": null";
    EXPECT_EQ(Said(body), (std::vector<std::string>{"{ \"l\": [ 8589934597, 3.000000, null ], \"p\": null, "
                                                    "\"r\": 3.000000, \"i\": 8589934597, \"o\": { " +
                                                        three_values + " }, \"a\": [ 8589934597 ] }",
                                                    "{ " + three_values + " }", "done"}));
}

TEST(JsonGame, StructuresNestedTooDeepAreRefusedWithAnErrorTheGameCatches)
{
    const std::string deep = "<TypeError: JSON cannot hold a structure nested this deep";
    const std::string body =
        // a = [[[ ... ]]], 200,000 engine arrays deep, in a map; freed
        // whole at the end
        Repeat("arrays", 200000,
               "    push.v local.a\n    push.i 1\n    conv.i.v\n    call.i array_create 2\n    pop.v.v local.a\n") +
        "    call.i ds_map_create 0\n    pop.v.v local.m\n    push.v local.a\n" + Text("a") +
        "    push.v local.m\n    call.i ds_map_add 3\n    popz.v\n" +
        Try("arrays", "    push.v local.m\n    call.i json_encode 1\n    popz.v\n") +
        Try("stringify", "    push.v local.a\n" + Json("stringify") + "    popz.v\n") +
        // a chain of 100,000 maps, each the owned child of the one before
        "    call.i ds_map_create 0\n    pop.v.v local.root\n    push.v local.root\n    pop.v.v local.at\n" +
        Repeat("maps", 100000,
               "    call.i ds_map_create 0\n    pop.v.v local.c\n    push.v local.c\n" + Text("c") +
                   "    push.v local.at\n    call.i ds_map_add_map 3\n    popz.v\n    push.v local.c\n"
                   "    pop.v.v local.at\n") +
        Try("maps", "    push.v local.root\n    call.i json_encode 1\n    popz.v\n") +
        // The deepest map is written as ever, and the chain goes whole.
        "    push.v local.at\n    call.i json_encode 1\n" + kSay +
        "    push.v local.root\n    call.i ds_map_destroy 1\n    popz.v\n"
        "    push.i 1\n    conv.i.v\n    push.v local.at\n    call.i ds_exists 2\n" +
        kSay + "    push.v local.m\n    call.i ds_map_destroy 1\n    popz.v\n";
    const std::string output = SayGame_Run(SayGame_Game("Json", true, kScripts, kNames, body));
    std::string missing;
    EXPECT_TRUE(InOrder(output, {deep, deep, deep, "<{ }>", "<0>", "<done>"}, &missing)) << missing << "\n" << output;
    EXPECT_EQ(output.find("not reached"), std::string::npos) << output;
}

// Lines that build a chain of count maps, each the owned child of the one
// before under "c", from local.root down to local.at.
std::string MapChain(const std::string& label, int count)
{
    return "    call.i ds_map_create 0\n    pop.v.v local.root\n    push.v local.root\n    pop.v.v local.at\n" +
           Repeat(label, count - 1,
                  "    call.i ds_map_create 0\n    pop.v.v local.c\n    push.v local.c\n" + Text("c") +
                      "    push.v local.at\n    call.i ds_map_add_map 3\n    popz.v\n    push.v local.c\n"
                      "    pop.v.v local.at\n");
}

TEST(JsonGame, ASecureSaveTheLoadCouldNotReadIsRefusedAndTheEarlierFileStays)
{
    const std::string deep = "<TypeError: JSON cannot hold a structure nested this deep";
    const std::string secureSave = "    call.i ds_map_secure_save 2\n    popz.v\n";
    const std::string body =
        // slot.dat holds a small map
        "    call.i ds_map_create 0\n    pop.v.v local.m\n" + Text("kept") + Text("k") +
        "    push.v local.m\n    call.i ds_map_add 3\n    popz.v\n" + Text("slot.dat") + "    push.v local.m\n" +
        secureSave +
        // 1,000 maps deep: refused over slot.dat and as a new file
        MapChain("deep", 1000) + Try("over", Text("slot.dat") + "    push.v local.root\n" + secureSave) +
        Try("new", Text("deep.dat") + "    push.v local.root\n" + secureSave) + Text("deep.dat") +
        "    call.i file_exists 1\n" + kSay + Text("slot.dat") + "    call.i ds_map_secure_load 1\n" +
        "    pop.v.v local.back\n" + Text("k") + "    push.v local.back\n    call.i ds_map_find_value 2\n" + kSay +
        "    push.v local.root\n    call.i ds_map_destroy 1\n    popz.v\n" +
        // 31 maps and a value in the last: the deepest the load reads, saved
        // and loaded back whole
        MapChain("deepest", 31) + "    push.i 1\n    conv.i.v\n" + Text("leaf") +
        "    push.v local.at\n    call.i ds_map_add 3\n    popz.v\n" + Text("ok.dat") + "    push.v local.root\n" +
        secureSave + Text("ok.dat") + "    call.i ds_map_secure_load 1\n    pop.v.v local.at\n" +
        Repeat("down", 30, Text("c") + "    push.v local.at\n    call.i ds_map_find_value 2\n    pop.v.v local.at\n") +
        Text("leaf") + "    push.v local.at\n    call.i ds_map_find_value 2\n" + kSay;
    const std::string output = SayGame_Run(SayGame_Game("Json", true, kScripts, kNames, body));
    std::string missing;
    EXPECT_TRUE(InOrder(output, {deep, deep, "<0>", "<kept>", "<1>", "<done>"}, &missing)) << missing << "\n" << output;
    EXPECT_EQ(output.find("not reached"), std::string::npos) << output;
}

TEST(JsonGame, AGameWithoutTheObjectRuntimeGetsAnEmptyTextForAStructureTooDeep)
{
    // 1,100 maps, each the owned child of the one before: the refusal's
    // TypeError has no handler to reach in such a game, and json_encode
    // gives no text; the game goes on.
    const std::string body =
        "    call.i ds_map_create 0\n    pop.v.v local.root\n    push.v local.root\n"
        "    pop.v.v local.at\n" +
        Repeat("maps", 1100,
               "    call.i ds_map_create 0\n    pop.v.v local.c\n    push.v local.c\n" + Text("c") +
                   "    push.v local.at\n    call.i ds_map_add_map 3\n    popz.v\n"
                   "    push.v local.c\n    pop.v.v local.at\n") +
        "    push.v local.root\n    call.i json_encode 1\n" + kSay;
    const std::string output = SayGame_Run(SayGame_Game("Json", false, kScripts, kNames, body));
    EXPECT_EQ(SayGame_Said(output), (std::vector<std::string>{"", "done"}));
}

TEST(JsonGame, MapsFromJsonASecureSaveOrAMapTextIterateAsTheMapTheyCameFrom)
{
    const std::string keys = "    call.i keys 1\n" + std::string(kSay);
    const std::string body =
        // m: "k0" .. "k39" as ds_map_create makes it, and an inner map of
        // 40 keys under "inner"
        "    call.i ds_map_create 0\n    pop.v.v local.m\n    call.i ds_map_create 0\n    pop.v.v local.in\n" +
        Repeat("fill", 40,
               "    push.v local.i\n" + Text("k") +
                   "    push.v local.i\n    call.i string 1\n    add.v.v\n"
                   "    push.v local.m\n    call.i ds_map_add 3\n    popz.v\n" +
                   Text("v") + Text("n") +
                   "    push.v local.i\n    call.i string 1\n    add.v.v\n"
                   "    push.v local.in\n    call.i ds_map_add 3\n    popz.v\n") +
        "    push.v local.in\n" + Text("inner") + "    push.v local.m\n    call.i ds_map_add_map 3\n    popz.v\n" +
        "    push.v local.m\n" + keys +
        // the text, and the text of the map decoded from it
        "    push.v local.m\n    call.i json_encode 1\n    pop.v.v local.t\n    push.v local.t\n" + kSay +
        "    push.v local.t\n    call.i json_decode 1\n    pop.v.v local.d\n    push.v local.d\n" + keys +
        "    push.v local.d\n    call.i json_encode 1\n" + kSay +
        // saved and loaded back
        Text("order.dat") + "    push.v local.m\n    call.i ds_map_secure_save 2\n    popz.v\n" + Text("order.dat") +
        "    call.i ds_map_secure_load 1\n" + keys +
        // its text read into a new map
        "    push.v local.m\n    call.i ds_map_write 1\n    call.i ds_map_create 0\n    pop.v.v local.r\n"
        "    push.v local.r\n    call.i ds_map_read 2\n    popz.v\n    push.v local.r\n" +
        keys;
    const std::vector<std::string> said = Said(body);
    ASSERT_EQ(said.size(), 7u);
    const std::string& order = said[0];
    // The order of the keys' buckets among 256, not the order they came in.
    EXPECT_EQ(order.rfind("k18,k16,k33,k37,", 0), 0u) << order;
    EXPECT_EQ(std::count(order.begin(), order.end(), ','), 41);
    EXPECT_EQ(said[1].rfind("{ \"k18\": 18.000000, ", 0), 0u) << said[1];
    EXPECT_EQ(said, (std::vector<std::string>{order, said[1], order, said[1], order, order, "done"}));
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kChainDepth = 20000;
#else
constexpr int kChainDepth = 100000;
#endif

TEST(JsonGame, ADeepChainOfMapsIsBuiltReadBackAndFreed)
{
    // Each map holds its depth under "d" and the next map under "c".
    const std::string depth = std::to_string(kChainDepth);
    auto chain = [](const std::string& label) {
        return "    call.i ds_map_create 0\n    pop.v.v local.root\n    push.i.i 0\n    conv.i.v\n" + Text("d") +
               "    push.v local.root\n    call.i ds_map_add 3\n    popz.v\n    push.v local.root\n    pop.v.v local.at\n" +
               Repeat(
                   label, kChainDepth,
                   "    call.i ds_map_create 0\n    pop.v.v local.c\n    push.v local.i\n    push.i.i 1\n    conv.i.v\n"
                   "    add.v.v\n" +
                       Text("d") + "    push.v local.c\n    call.i ds_map_add 3\n    popz.v\n    push.v local.c\n" +
                       Text("c") +
                       "    push.v local.at\n    call.i ds_map_add_map 3\n    popz.v\n    push.v local.c\n"
                       "    pop.v.v local.at\n");
    };
    const std::string body =
        chain("build") +
        // down from the root, counting the levels whose "d" is not their
        // depth
        "    push.v local.at\n    pop.v.v local.deepest\n    push.v local.root\n    pop.v.v local.at\n"
        "    push.i.i 0\n    conv.i.v\n    pop.v.v local.wrong\n" +
        Repeat("down", kChainDepth + 1,
               Text("d") +
                   "    push.v local.at\n    call.i ds_map_find_value 2\n    push.v local.i\n"
                   "    set.v.v ne\n    bf right\n    push.v local.wrong\n    push.i.i 1\n    conv.i.v\n"
                   "    add.v.v\n    pop.v.v local.wrong\nright:\n" +
                   Text("c") + "    push.v local.at\n    call.i ds_map_find_value 2\n    pop.v.v local.at\n") +
        "    push.v local.wrong\n" + kSay + "    push.v local.at\n    call.i is_undefined 1\n" + kSay + Text("d") +
        "    push.v local.deepest\n    call.i ds_map_find_value 2\n" + kSay +
        // destroying the root frees every level
        "    push.v local.root\n    call.i ds_map_destroy 1\n    popz.v\n    push.i 1\n    conv.i.v\n"
        "    push.v local.deepest\n    call.i ds_exists 2\n" +
        kSay +
        // a second chain left to the collector's frames and the game's end
        chain("again");
    EXPECT_EQ(Said(body), (std::vector<std::string>{"0", "1", depth, "0", "done"}));
}

// Lines that give the map local.at a child map under key, made here as
// local.o: its "level" is the count of local.orphans so far, and it owns a
// list holding that count under "l". The map is added to local.orphans (a
// plain list) too.
std::string ChildWithALevel(const char* key)
{
    return "    call.i ds_map_create 0\n    pop.v.v local.o\n    push.v local.orphans\n    call.i ds_list_size 1\n"
           "    pop.v.v local.v\n    push.v local.v\n" +
           Text("level") +
           "    push.v local.o\n    call.i ds_map_add 3\n    popz.v\n    call.i ds_list_create 0\n    pop.v.v local.l\n"
           "    push.v local.v\n    push.v local.l\n    call.i ds_list_add 2\n    popz.v\n    push.v local.l\n" +
           Text("l") +
           "    push.v local.o\n    call.i ds_map_add_list 3\n    popz.v\n    push.v local.o\n"
           "    push.v local.orphans\n    call.i ds_list_add 2\n    popz.v\n    push.v local.o\n" +
           Text(key) + "    push.v local.at\n    call.i ds_map_add_map 3\n    popz.v\n";
}

// Adds 1 to local.wrong unless the two values the lines before leave on the
// stack are equal.
std::string CountWrong(const std::string& label)
{
    return "    set.v.v ne\n    bf " + label +
           "\n    push.v local.wrong\n    push.i.i 1\n    conv.i.v\n    add.v.v\n"
           "    pop.v.v local.wrong\n" +
           label + ":\n";
}

TEST(JsonGame, AChainDestroyedLeavesTheChildrenItsLevelsTookOutWhole)
{
    const int orphans = 2 * (kChainDepth - 1);
    const std::string body =
        "    call.i ds_list_create 0\n    pop.v.v local.orphans\n" +
        // each level of the chain held two children of its own: one
        // deleted, one replaced by 0
        MapChain("chain", kChainDepth) + "    push.v local.at\n    pop.v.v local.deepest\n" +
        "    push.v local.root\n    pop.v.v local.at\n" +
        Repeat("levels", kChainDepth - 1,
               ChildWithALevel("o") + Text("o") + "    push.v local.at\n    call.i ds_map_delete 2\n    popz.v\n" +
                   ChildWithALevel("p") + "    push.i.i 0\n    conv.i.v\n" + Text("p") +
                   "    push.v local.at\n    call.i ds_map_replace 3\n    popz.v\n" + Text("c") +
                   "    push.v local.at\n    call.i ds_map_find_value 2\n    pop.v.v local.at\n") +
        "    push.v local.root\n    call.i ds_map_destroy 1\n    popz.v\n    push.i 1\n    conv.i.v\n"
        "    push.v local.deepest\n    call.i ds_exists 2\n" +
        kSay +
        // every child taken out still holds its level and its list
        "    push.i.i 0\n    conv.i.v\n    pop.v.v local.wrong\n" +
        Repeat("check", orphans,
               "    push.v local.i\n    push.v local.orphans\n    call.i ds_list_find_value 2\n    pop.v.v local.o\n" +
                   Text("level") + "    push.v local.o\n    call.i ds_map_find_value 2\n    push.v local.i\n" +
                   CountWrong("level_right") + Text("l") +
                   "    push.v local.o\n    call.i ds_map_find_value 2\n    pop.v.v local.l\n"
                   "    push.i.i 0\n    conv.i.v\n    push.v local.l\n    call.i ds_list_find_value 2\n"
                   "    push.v local.i\n" +
                   CountWrong("item_right")) +
        "    push.v local.wrong\n" + kSay + "    push.v local.orphans\n    call.i ds_list_size 1\n" + kSay +
        "    push.i.i 1\n    conv.i.v\n    push.v local.orphans\n    call.i ds_list_find_value 2\n"
        "    call.i json_encode 1\n" +
        kSay +
        // a map holding the mark of a list that is gone: null, nothing
        // reported
        "    call.i ds_map_create 0\n    pop.v.v local.m\n    call.i ds_list_create 0\n    pop.v.v local.l\n"
        "    push.v local.l\n" +
        Text("gone") + "    push.v local.m\n    call.i ds_map_add_list 3\n    popz.v\n" +
        "    push.v local.l\n    call.i ds_list_destroy 1\n    popz.v\n    push.v local.m\n    call.i json_encode 1\n" +
        kSay;
    const std::string output = SayGame_Run(SayGame_Game("Json", true, kScripts, kNames, body));
    EXPECT_EQ(SayGame_Said(output),
              (std::vector<std::string>{"0", "0", std::to_string(orphans),
                                        "{ \"l\": [ 1.000000 ], \"level\": 1.000000 }", "{ \"gone\": null }", "done"}));
    EXPECT_EQ(output.find("does not exist"), std::string::npos) << output;
}

// A mark names whatever map holds its id: null once the map is gone, the
// new map once one takes the id. Ownership does not follow the id, so the
// new map may take the marking map as its child, and the text of either is
// then refused as nested too deep. Destroying the new map takes its child
// with it and nothing else.
TEST(JsonGame, AMapReachingItselfThroughAReusedIdIsRefusedWithAnErrorTheGameCatches)
{
    const std::string encodeA = "    push.v local.a\n    call.i json_encode 1\n";
    const std::string body =
        "    call.i ds_map_create 0\n    pop.v.v local.a\n    call.i ds_map_create 0\n    pop.v.v local.c\n"
        "    push.v local.c\n" +
        Text("k") + "    push.v local.a\n    call.i ds_map_add_map 3\n    popz.v\n" +
        "    push.v local.c\n    call.i ds_map_destroy 1\n    popz.v\n" + encodeA + kSay +
        "    call.i ds_map_create 0\n    pop.v.v local.b\n" + encodeA + kSay + "    push.v local.a\n" + Text("x") +
        "    push.v local.b\n    call.i ds_map_add_map 3\n    popz.v\n" + Try("cycle", encodeA + "    popz.v\n") +
        "    push.v local.b\n    call.i ds_map_destroy 1\n    popz.v\n" +
        "    push.i 1\n    conv.i.v\n    push.v local.a\n    call.i ds_exists 2\n" + kSay;
    const std::string output = SayGame_Run(SayGame_Game("Json", true, kScripts, kNames, body));
    std::string missing;
    EXPECT_TRUE(InOrder(output,
                        {"<{ \"k\": null }>", "<{ \"k\": { } }>",
                         "<TypeError: JSON cannot hold a structure nested this deep", "<0>", "<done>"},
                        &missing))
        << missing << "\n"
        << output;
    EXPECT_EQ(output.find("not reached"), std::string::npos) << output;
}

}  // namespace

}  // namespace json_game_test
