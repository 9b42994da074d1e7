// object_delete in the running program: an object that has instances, or
// whose event is running, is kept (its instances and the running code point
// at it, and the room's end walks its instance list); an object nothing
// refers to goes, and the game runs on and ends cleanly.
#include <gtest/gtest.h>

#include <string>

#include "e2e/GameRun.h"

namespace {

// Code that prints "<label>=" and what object_delete gives for the object.
std::string DeleteAndPrint(const char* label, int object)
{
    return std::string("    push.s \"") + label + "=\"\n    conv.s.v\n    push.i.i " + std::to_string(object) +
           "\n    conv.i.v\n    call.i object_delete 1\n    call.i string 1\n    add.v.v\n"
           "    call.i show_debug_message 1\n    popz.v\n";
}

// Objects 0 .. 3: o_placed has an instance in the room, o_unused none,
// o_self deletes itself from its own create event and runs o_event's user
// event 0, which deletes o_event while it runs.
std::string DeletingGame()
{
    return "game name=\"Deleting\" width=320 height=200\ncode\n.entry o_self_create\n" + DeleteAndPrint("placed", 0) +
           DeleteAndPrint("unused", 1) + DeleteAndPrint("self", 2) +
           // event_perform_object(o_event, ev_other, ev_user0)
           "    push.i.i 10\n    conv.i.v\n    push.i.i 7\n    conv.i.v\n    push.i.i 3\n    conv.i.v\n"
           "    call.i event_perform_object 3\n    popz.v\n    exit.i\n"
           ".entry o_event_user0\n" +
           DeleteAndPrint("running", 3) + R"(    exit.i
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
}

TEST(ObjectDeleteTest, ObjectsInUseAreKeptAndTheRestGo)
{
    GameRun run;
    run.WriteGame(DeletingGame().c_str());
    run.Start();
    EXPECT_EQ(run.Frames(3), 3);
    const std::string output = run.Output();
    std::string missing;
    EXPECT_TRUE(InOrder(output, {"placed=0\n", "unused=1\n", "self=0\n", "running=0\n"}, &missing)) << missing;
    EXPECT_EQ(run.Finish(), 0);
}

}  // namespace
