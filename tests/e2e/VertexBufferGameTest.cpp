// A game made with the datafile command makes a vertex buffer of no given
// size through the real start-up: it gets the default 256 bytes and takes
// its vertices.
#include <gtest/gtest.h>

#include <string>

#include "e2e/GameRun.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace vertex_buffer_game_test {

namespace {

using Asm::Call;
using Asm::Global;
using Asm::kPrint;
using Asm::Number;

std::string Game()
{
    std::string vertices;
    for (int i = 0; i < 3; ++i)
        vertices += Call("vertex_position", Number(i) + Number(10 * i) + Global("vb"), 3) +
                    Call("vertex_colour", Number(1) + Number(255) + Global("vb"), 3);
    const std::string code = Call("vertex_format_begin", "", 0) + Call("vertex_format_add_position", "", 0) +
                             Call("vertex_format_add_colour", "", 0) + Call("vertex_format_end", "", 0, "format") +
                             Call("vertex_create_buffer_ext", Number(0), 1, "vb") +
                             Call("vertex_get_buffer_size", Global("vb"), 1, "size") + Global("size") + kPrint +
                             Call("vertex_begin", Global("format") + Global("vb"), 2) + vertices +
                             Call("vertex_end", Global("vb"), 1) + Call("vertex_get_number", Global("vb"), 1, "count") +
                             Global("count") + kPrint;
    return "game name=\"Vertices\" width=64 height=48\n"
           "code\n"
           ".entry o_vb_create\n" +
           code +
           "    exit.i\n"
           "end\n"
           "object o_vb\n"
           "    event create code=o_vb_create\n"
           "end\n"
           "room rm_main width=64 height=48 speed=30\n"
           "    instance o_vb x=0 y=0\n"
           "end\n";
}

TEST(VertexBufferGame, ABufferOfNoGivenSizeTakesTheDefaultAndItsVertices)
{
    GameRun run;
    run.WriteGame(Game().c_str());
    run.Start();
    EXPECT_NE(run.Output().find("\n256\n3\n"), std::string::npos) << run.Output();
    EXPECT_EQ(run.Finish(), 0);
}

}  // namespace

}  // namespace vertex_buffer_game_test
