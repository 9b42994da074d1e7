// A game made with the datafile command sorts and searches lists through the
// real start-up: a NaN among numbers and texts among numbers land where one
// item at a time moved past those that compare greater puts them, and a
// NaN is found nowhere, not even beside itself. Under a wide precision,
// numbers near each other stay where those moves leave them too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/GameRun.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace list_order_game_test {

namespace {

using Asm::Call;
using Asm::Global;
using Asm::kPrint;

std::string Real(const char* text)
{
    return std::string("    push.d ") + text + "\n    conv.d.v\n";
}

std::string Text(const char* text)
{
    return std::string("    push.s \"") + text + "\"\n    conv.s.v\n";
}

// Prints a label, then items 0 to count - 1 of the list global.name.
std::string PrintList(const char* label, const char* name, int count)
{
    std::string code = Text(label) + kPrint;
    for (int i = 0; i < count; ++i)
        code += Call("ds_list_find_value", Real(std::to_string(i).c_str()) + Global(name), 2, "item") + Global("item") +
                kPrint;
    return code;
}

// global.name = a new list holding the pushed values, in order.
std::string MakeList(const char* name, const std::vector<std::string>& pushes)
{
    std::string code = Call("ds_list_create", "", 0, name);
    for (const std::string& push : pushes)
        code += Call("ds_list_add", push + Global(name), 2);
    return code;
}

std::string Sort(const char* name, bool ascending)
{
    return Call("ds_list_sort", Real(ascending ? "1" : "0") + Global(name), 2);
}

std::string PrintFind(const char* label, const char* name, const std::string& push)
{
    return Text(label) + kPrint + Call("ds_list_find_index", push + Global(name), 2, "at") + Global("at") + kPrint;
}

// Makes global.name from the pushes and sorts it ascending, and
// global.nameDown descending; prints both under "name up" and "name down".
std::string SortBothWays(const std::string& name, const std::vector<std::string>& pushes)
{
    const std::string down = name + "Down";
    const int count = static_cast<int>(pushes.size());
    return MakeList(name.c_str(), pushes) + Sort(name.c_str(), true) +
           PrintList((name + " up").c_str(), name.c_str(), count) + MakeList(down.c_str(), pushes) +
           Sort(down.c_str(), false) + PrintList((name + " down").c_str(), down.c_str(), count);
}

// A game whose one instance runs the code when it is made.
std::string GameAround(const std::string& code)
{
    return "game name=\"ListOrder\" width=64 height=48\n"
           "code\n"
           ".entry o_order_create\n" +
           code +
           "    exit.i\n"
           "end\n"
           "object o_order\n"
           "    event create code=o_order_create\n"
           "end\n"
           "room rm_main width=64 height=48 speed=30\n"
           "    instance o_order x=0 y=0\n"
           "end\n";
}

std::string Game()
{
    return GameAround(SortBothWays("numbers", {Real("3"), Real("nan"), Real("1"), Real("2")}) +
                      SortBothWays("mixed", {Text("b"), Real("2"), Text("a"), Real("1"), Text("10")}) +
                      PrintFind("find nan", "numbers", Real("nan")) + PrintFind("find 2", "numbers", Real("2")) +
                      PrintFind("find text 10", "mixed", Real("10")) + PrintFind("find a", "mixed", Text("a")));
}

// The same under ds_set_precision(1.5): numbers one apart are equal, so
// neither list is in an order the comparison keeps. The precision outlives
// the game in the process, so the game sets it back to 1e-8 for the games
// run after it.
std::string WidePrecisionGame()
{
    std::vector<std::string> numbers;
    for (const char* n : {"5", "1", "9", "3", "2", "8", "4", "6", "10", "7"})
        numbers.push_back(Real(n));
    return GameAround(Call("ds_set_precision", Real("1.5"), 1) + SortBothWays("numbers", numbers) +
                      SortBothWays("mixed", {Real("5"), Text("7"), Real("nan"), Real("1"), Text("kiwi"), Real("3"),
                                             Text("2"), Real("9"), Text("apple"), Real("4")}) +
                      Call("ds_set_precision", Real("1e-8"), 1));
}

// Runs the game through the real program and looks for the printed text.
void ExpectPrinted(const std::string& game, const std::string& expected)
{
    GameRun run;
    run.WriteGame(game.c_str());
    run.Start();
    EXPECT_NE(run.Output().find(expected), std::string::npos) << run.Output();
    EXPECT_EQ(run.Finish(), 0);
}

TEST(ListOrderGame, SortsMoveItemsPastThoseThatCompareGreaterAndFindNoNaN)
{
    ExpectPrinted(Game(), "numbers up\n1\n2\nNaN\n3\n"
                          "numbers down\n3\nNaN\n2\n1\n"
                          "mixed up\n1\na\n2\n10\nb\n"
                          "mixed down\nb\n2\na\n10\n1\n"
                          "find nan\n-1\n"
                          "find 2\n1\n"
                          "find text 10\n3\n"
                          "find a\n1\n");
}

TEST(ListOrderGame, UnderAWidePrecisionNearNumbersStayWhereTheMovesLeaveThem)
{
    ExpectPrinted(WidePrecisionGame(), "numbers up\n1\n3\n2\n5\n4\n6\n9\n8\n7\n10\n"
                                       "numbers down\n10\n8\n9\n7\n6\n4\n5\n2\n3\n1\n"
                                       "mixed up\n1\n2\n3\nNaN\n5\n4\n7\napple\n9\nkiwi\n"
                                       "mixed down\n7\n5\nNaN\n1\nkiwi\n9\n3\napple\n4\n2\n");
}

}  // namespace

}  // namespace list_order_game_test
