// object_delete in the running program: an object that has instances, or
// whose event is running, is kept (its instances and the running code point
// at it, and the room's end walks its instance list); an object nothing
// refers to goes, and the game runs on and ends cleanly.
#include <gtest/gtest.h>

#include <string>

#include "e2e/GameRun.h"

namespace {

// Objects 0 .. 3: o_placed has an instance in the room, o_unused none,
// o_self deletes itself from its own create event, and o_caller runs
// o_event's user event 0, which deletes o_event while it runs.
const char* const kDeletingGame = R"(
game name="Deleting" width=320 height=200
code
.entry o_self_create
    push.s "placed="
    conv.s.v
    push.i.i 0
    conv.i.v
    call.i object_delete 1
    call.i string 1
    add.v.v
    call.i show_debug_message 1
    popz.v
    push.s "unused="
    conv.s.v
    push.i.i 1
    conv.i.v
    call.i object_delete 1
    call.i string 1
    add.v.v
    call.i show_debug_message 1
    popz.v
    push.s "self="
    conv.s.v
    push.i.i 2
    conv.i.v
    call.i object_delete 1
    call.i string 1
    add.v.v
    call.i show_debug_message 1
    popz.v
    push.i.i 10
    conv.i.v
    push.i.i 7
    conv.i.v
    push.i.i 3
    conv.i.v
    call.i event_perform_object 3
    popz.v
    exit.i
.entry o_event_user0
    push.s "running="
    conv.s.v
    push.i.i 3
    conv.i.v
    call.i object_delete 1
    call.i string 1
    add.v.v
    call.i show_debug_message 1
    popz.v
    exit.i
.entry o_placed_step
    exit.i
end
object o_placed
    event step 0 code=o_placed_step
end
object o_unused
end
object o_self
    event create code=o_self_create
end
object o_event
    event other 10 code=o_event_user0
end
room rm_one width=320 height=200 speed=30
    instance o_placed x=0 y=0
    instance o_self x=10 y=0
end
)";

TEST(ObjectDeleteTest, ObjectsInUseAreKeptAndTheRestGo)
{
    GameRun run;
    run.WriteGame(kDeletingGame);
    run.Start();
    EXPECT_EQ(run.Frames(3), 3);
    const std::string output = run.Output();
    std::string missing;
    EXPECT_TRUE(InOrder(output, {"placed=0\n", "unused=1\n", "self=0\n", "running=0\n"}, &missing)) << missing;
    EXPECT_EQ(run.Finish(), 0);
}

}  // namespace
