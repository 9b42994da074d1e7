// A game made with the datafile command writes its data structures to their
// texts and reads them back through the real start-up: a list of a number
// and a string, and a grid, each written, read into a new structure and
// written again.
#include <gtest/gtest.h>

#include <string>

#include "e2e/GameRun.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace data_structure_text_game_test {

namespace {

using Asm::Call;
using Asm::Global;
using Asm::kPrint;
using Asm::Number;

std::string Text(const char* text)
{
    return std::string("    push.s \"") + text + "\"\n    conv.s.v\n";
}

std::string Game()
{
    const std::string list =
        Call("ds_list_create", "", 0, "list") + Call("ds_list_add", Number(1) + Global("list"), 2) +
        Call("ds_list_add", Text("ab") + Global("list"), 2) + Call("ds_list_write", Global("list"), 1, "text") +
        Global("text") + kPrint + Call("ds_list_create", "", 0, "copy") +
        Call("ds_list_read", Global("text") + Global("copy"), 2) +
        Call("ds_list_find_value", Number(1) + Global("copy"), 2, "second") + Global("second") + kPrint +
        Call("ds_list_write", Global("copy"), 1, "again") + Global("again") + kPrint;
    // A 2 x 1 grid of 7 and "x", read into a 1 x 1 grid, which takes its size.
    const std::string grid =
        Call("ds_grid_create", Number(1) + Number(2), 2, "grid") +
        Call("ds_grid_set", Number(7) + Number(0) + Number(0) + Global("grid"), 4) +
        Call("ds_grid_set", Text("x") + Number(0) + Number(1) + Global("grid"), 4) +
        Call("ds_grid_write", Global("grid"), 1, "gtext") + Call("ds_grid_create", Number(1) + Number(1), 2, "g2") +
        Call("ds_grid_read", Global("gtext") + Global("g2"), 2) + Call("ds_grid_width", Global("g2"), 1, "w") +
        Global("w") + kPrint + Call("ds_grid_get", Number(0) + Number(1) + Global("g2"), 3, "cell") + Global("cell") +
        kPrint + Text("damaged") + kPrint + Call("ds_list_read", Text("2F01") + Global("copy"), 2) +
        Call("ds_list_size", Global("copy"), 1, "size") + Global("size") + kPrint;
    return "game name=\"Texts\" width=64 height=48\n"
           "code\n"
           ".entry o_texts_create\n" +
           list + grid +
           "    exit.i\n"
           "end\n"
           "object o_texts\n"
           "    event create code=o_texts_create\n"
           "end\n"
           "room rm_main width=64 height=48 speed=30\n"
           "    instance o_texts x=0 y=0\n"
           "end\n";
}

// Pushes a real written in the assembler's text as a value.
std::string Real(const char* text)
{
    return std::string("    push.d ") + text + "\n    conv.d.v\n";
}

// A list that has held only numbers, through appends, an insert, a delete
// and its finds, then a string appended: each text is the one a list of
// values writes.
std::string NumbersGame()
{
    const std::string list =
        Call("ds_list_create", "", 0, "list") + Call("ds_list_add", Number(1) + Global("list"), 2) +
        Call("ds_list_add", Number(3) + Global("list"), 2) +
        Call("ds_list_insert", Real("2.5") + Number(1) + Global("list"), 3) +
        Call("ds_list_write", Global("list"), 1, "text") + Global("text") + kPrint +
        Call("ds_list_find_index", Real("2.5") + Global("list"), 2, "at") + Global("at") + kPrint +
        Call("ds_list_find_value", Number(2) + Global("list"), 2, "third") + Global("third") + kPrint +
        Call("ds_list_delete", Number(0) + Global("list"), 2) + Call("ds_list_write", Global("list"), 1, "text") +
        Global("text") + kPrint + Call("ds_list_add", Text("ab") + Global("list"), 2) +
        Call("ds_list_write", Global("list"), 1, "text") + Global("text") + kPrint +
        Call("ds_list_find_index", Number(3) + Global("list"), 2, "at") + Global("at") + kPrint;
    return "game name=\"Numbers\" width=64 height=48\n"
           "code\n"
           ".entry o_numbers_create\n" +
           list +
           "    exit.i\n"
           "end\n"
           "object o_numbers\n"
           "    event create code=o_numbers_create\n"
           "end\n"
           "room rm_main width=64 height=48 speed=30\n"
           "    instance o_numbers x=0 y=0\n"
           "end\n";
}

TEST(DataStructureTextGame, AListOfNumbersWritesAndFindsAsAListOfValues)
{
    GameRun run;
    run.WriteGame(NumbersGame().c_str());
    run.Start();
    // Tag 302, the count, then each real as kind 0 and its 8 bytes.
    const std::string one = "00000000000000000000F03F";
    const std::string twoAndAHalf = "000000000000000000000440";
    const std::string three = "000000000000000000000840";
    const std::string expected = "2E01000003000000" + one + twoAndAHalf + three + "\n1\n3\n" + "2E01000002000000" +
                                 twoAndAHalf + three + "\n" + "2E01000003000000" + twoAndAHalf + three +
                                 "01000000020000006162\n1\n";
    EXPECT_NE(run.Output().find(expected), std::string::npos) << run.Output();
    EXPECT_EQ(run.Finish(), 0);
}

TEST(DataStructureTextGame, StructuresWriteTheirTextsAndReadThemBack)
{
    GameRun run;
    run.WriteGame(Game().c_str());
    run.Start();
    // The list's text: tag 302, two values, the real 1 and the string "ab".
    const std::string listText = "2E0100000200000000000000000000000000F03F01000000020000006162";
    // Written, read back, written again alike; the grid took the text's
    // size; a damaged text leaves the list as it was.
    const std::string expected = listText + "\nab\n" + listText + "\n2\nx\ndamaged\n2\n";
    EXPECT_NE(run.Output().find(expected), std::string::npos) << run.Output();
    EXPECT_EQ(run.Finish(), 0);
}

}  // namespace

}  // namespace data_structure_text_game_test
