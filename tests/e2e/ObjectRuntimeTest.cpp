// The script object runtime in the running program: a create event's code
// adds in the object-runtime operator mode, throws, and catches its own
// exception through a try block.
#include <gtest/gtest.h>

#include "e2e/GameRun.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace object_runtime_test {

namespace {

const char* const kGame = R"(
game name="Runtime" width=320 height=200 v2=1
code
.entry o_js_create
    push.i -1
    conv.i.v
    push.i @caught
    conv.i.v
    call.i @@try_hook@@ 2
    popz.v
    push.d 1
    push.s "2"
    add.s.d mode=1
    call.i show_debug_message 1
    popz.v
    push.s "boom"
    conv.s.v
    call.i @@throw@@ 1
    popz.v
    push.s "not reached"
    conv.s.v
    call.i show_debug_message 1
    popz.v
    exit.i
caught:
    call.i @@try_unhook@@ 0
    popz.v
    call.i @@finish_catch@@ 0
    popz.v
    push.s " caught"
    add.s.v mode=1
    call.i show_debug_message 1
    popz.v
    exit.i
end
object o_js
    event create code=o_js_create
end
room rm_one width=320 height=200 speed=30
    instance o_js x=0 y=0
end
)";

TEST(ObjectRuntimeTest, ACreateEventCatchesItsOwnThrow)
{
    GameRun run;
    run.WriteGame(kGame);
    run.Start();
    EXPECT_EQ(run.Frames(2), 2);
    const std::string output = run.Output();
    std::string missing;
    EXPECT_TRUE(InOrder(output, {"12\n", "boom caught\n"}, &missing)) << missing << "\n" << output;
    EXPECT_EQ(output.find("not reached"), std::string::npos);
    EXPECT_EQ(run.Finish(), 0);
}

}  // namespace

}  // namespace object_runtime_test
