// The instance, room and game commands through the game group's built-ins
// on a running game: creation with its events before the call returns,
// destruction in with-blocks and from Destroy events, object changes,
// counting and finding, deactivation and re-activation within one phase,
// room changes to rooms that do not exist, and the game-end code list.
#include <gtest/gtest.h>

#include <cstring>

#include "data/CodeChunks.h"
#include "instance/CurrentRoom.h"
#include "instance/CommandGame.h"
#include "instance/InstanceFunctions.h"
#include "room/BuiltinVarsFixture.h"
#include "room/FrameStep.h"
#include "vm/GameEnd.h"
#include "vm/MemoryManager.h"
#include "vm/VmServices.h"

namespace {

using Strings = std::vector<std::string>;

// Objects: 0 victim (Destroy, Clean Up, Pre Create and Create logged), 1
// killer (user event 0 destroys every victim inside a with-block), 2 made
// (Create sets x to 5, Destroy logged). The room holds three victims and a killer.
const char* const kCommandsGame =
    "game v2=1\nbuiltin x\ncode\n"
    ".entry end_code\n push.s \"game end code\"\n conv.s.v\n call.i log 1\n popz.v\n"
    " call.i game_end 0\n popz.v\n exit.i\n"
    ".entry victim_destroy\n push.s \"victim destroy\"\n conv.s.v\n call.i log 1\n popz.v\n"
    " call.i instance_destroy 0\n popz.v\n exit.i\n"
    ".entry victim_cleanup\n push.s \"victim cleanup\"\n conv.s.v\n call.i log 1\n popz.v\n exit.i\n"
    ".entry made_pre\n push.s \"made precreate\"\n conv.s.v\n call.i log 1\n popz.v\n exit.i\n"
    ".entry made_create\n push.s \"made create\"\n conv.s.v\n call.i log 1\n popz.v\n"
    " push.i.i 5\n pop.v.i self.x\n exit.i\n"
    ".entry made_destroy\n push.s \"made destroy\"\n conv.s.v\n call.i log 1\n popz.v\n exit.i\n"
    ".entry killer_user\n push.i.i 0\n pushenv done\nbody:\n call.i instance_destroy 0\n popz.v\n"
    "done:\n popenv body\n exit.i\n"
    "end\n"
    "object victim\n event destroy code=victim_destroy\n event cleanup code=victim_cleanup\nend\n"
    "object killer\n event other 10 code=killer_user\nend\n"
    "object made\n event precreate code=made_pre\n event create code=made_create\n event destroy code=made_destroy\nend\n"
    "room one\n instance victim x=10 y=10\n instance victim x=50 y=50\n instance victim x=90 y=90\n"
    " instance killer x=0 y=0\nend\nroom two\nend\n";

class GameCommandsTest : public BuiltinVarsFixture {
protected:
    void SetUp() override
    {
        BuiltinVarsFixture::SetUp();
        StartGame(kCommandsGame);
        EventLog().clear();
    }

    static CInstance* OfObject(int32_t objectIndex, int n = 0)
    {
        for (CInstance* instance = RoomActiveInstances.first; instance != nullptr; instance = instance->m_nextInRoom) {
            if (instance->m_objectIndex == objectIndex && n-- == 0)
                return instance;
        }
        return nullptr;
    }
    static bool Destroyed(const CInstance* instance) { return (instance->m_instanceFlags & INSTANCE_DESTROYED) != 0; }
};

TEST_F(GameCommandsTest, CreateAtDepthRunsPreCreateAndCreateBeforeItReturnsAndTheCallersLaterWritesWin)
{
    const double id = Call("instance_create_depth", {1, 2, -7, 2});
    ASSERT_GT(id, 100000);
    // Both events ran inside the call; Create's write of x replaced the
    // creation position.
    EXPECT_EQ(Log(), (Strings{"made precreate", "made create"}));
    CInstance* made = InstanceIdMap_Find(static_cast<int32_t>(id));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(ReadNumber(made, "x"), 5);
    EXPECT_EQ(ReadNumber(made, "y"), 2);
    EXPECT_EQ(ReadNumber(made, "depth"), -7);
    EXPECT_NE(made->m_instanceFlags & INSTANCE_CREATED, 0u);
    // The depth orders it first in the room.
    EXPECT_EQ(RoomActiveInstances.first, made);

    // What the caller writes after the call stays.
    ScriptValue value;
    value.real = 99;
    value.kind = KIND_NUMBER;
    EXPECT_TRUE(Variable_SetOnTarget(made->m_id, FindBuiltinVariable("x"), ARRAY_NO_INDEX, &value));
    EXPECT_EQ(ReadNumber(made, "x"), 99);
}

TEST_F(GameCommandsTest, CreatingAnUnknownObjectReportsAndGivesMinusOne)
{
    const int32_t before = RoomActiveInstances.count;
    EXPECT_EQ(Call("instance_create", {0, 0, 42}), -1);
    EXPECT_EQ(Call("instance_create_depth", {0, 0, 0, -3}), -1);
    EXPECT_EQ(RoomActiveInstances.count, before);
    EXPECT_NE(strstr(RuntimeError_LastText(), "Creating instance for non-existing object: -3"), nullptr);
    EXPECT_FALSE(ErrorAborted);
}

TEST_F(GameCommandsTest, InstanceDestroyInsideAWithBlockDestroysTheIteratedInstances)
{
    CInstance* killer = OfObject(1);
    ASSERT_NE(killer, nullptr);
    PerformInstanceEvent(killer, killer, EV_OTHER, EV_USER0);
    // Each victim's Destroy event asks again for its own destruction: it
    // runs once.
    EXPECT_EQ(Log(), (Strings{"victim destroy", "victim cleanup", "victim destroy", "victim cleanup", "victim destroy",
                              "victim cleanup"}));
    for (int n = 0; n < 3; ++n)
        EXPECT_TRUE(Destroyed(OfObject(0, n))) << n;
    EXPECT_FALSE(Destroyed(killer));
    EXPECT_EQ(Call("instance_number", {0}), 0);
    EXPECT_EQ(Call("instance_exists", {0}), 0);
}

TEST_F(GameCommandsTest, DestroyWithoutEventsRunsCleanUpOnlyAndTheCompiledEntryDefaultsToSelf)
{
    CInstance* first = OfObject(0, 0);
    Call("instance_destroy", {static_cast<double>(first->m_id), 0});
    EXPECT_EQ(Log(), (Strings{"victim cleanup"}));
    EXPECT_TRUE(Destroyed(first));

    EventLog().clear();
    CInstance* second = OfObject(0, 1);
    Compiled_InstanceDestroy(second, second, 0, nullptr);
    EXPECT_EQ(Log(), (Strings{"victim destroy", "victim cleanup"}));
    EXPECT_TRUE(Destroyed(second));
    EXPECT_EQ(Compiled_InstanceNumber(nullptr, nullptr, 0), 1);
}

TEST_F(GameCommandsTest, ChangingRunsTheEventsOfBothObjectsAndCountsTheChangedInstanceAtOnce)
{
    CInstance* made = InstanceIdMap_Find(static_cast<int32_t>(Call("instance_create", {0, 0, 2})));
    ASSERT_NE(made, nullptr);
    EventLog().clear();
    // Into its own object: nothing, also with events.
    Command_ChangeInstance(made, 2, true);
    EXPECT_TRUE(Log().empty());

    Command_ChangeInstance(made, 0, true);
    EXPECT_EQ(Log(), (Strings{"made destroy"}));
    EXPECT_EQ(made->m_objectIndex, 0);
    // Not yet relinked into the new object's lists, yet counted and found.
    EXPECT_EQ(Call("instance_number", {0}), 4);
    EXPECT_EQ(Call("instance_find", {0, 3}), made->m_id);
    UpdateActiveLists();
    EXPECT_EQ(Call("instance_number", {0}), 4);
    EXPECT_EQ(Call("instance_number", {2}), 0);

    // An unknown object is reported and changes nothing.
    EventLog().clear();
    Command_ChangeInstance(made, 77, true);
    EXPECT_TRUE(Log().empty());
    EXPECT_NE(strstr(RuntimeError_LastText(), "Asking to change into non-existing object: 77"), nullptr);
}

TEST_F(GameCommandsTest, FindingCountingAndNearestFollowTheIterationOrder)
{
    CInstance* first = OfObject(0, 0);
    EXPECT_EQ(Call("instance_find", {0, 0}), first->m_id);
    EXPECT_EQ(Call("instance_find", {0, Call("instance_number", {0})}), -4);
    EXPECT_EQ(Call("instance_number", {-3}), 4);
    EXPECT_EQ(Call("instance_id_get", {0}), RoomActiveInstances.first->m_id);
    EXPECT_EQ(Call("instance_id_get", {4}), -4);
    EXPECT_EQ(Call("instance_nearest", {48, 48, 0}), OfObject(0, 1)->m_id);
    EXPECT_EQ(Call("instance_furthest", {48, 48, 0}), OfObject(0, 2)->m_id);
    EXPECT_EQ(Call("instance_nearest", {0, 0, 9}), -4);
    // Self and other count when they live.
    EXPECT_EQ(Call("instance_number", {-1}, first), 1);
    EXPECT_EQ(Call("instance_number", {-1}), 0);
}

TEST_F(GameCommandsTest, DeactivationAndReactivationInOnePhaseSeeEachOther)
{
    CInstance* killer = OfObject(1);
    Call("instance_deactivate_all", {1}, killer);
    EXPECT_EQ(Call("instance_number", {0}), 0);
    EXPECT_EQ(Call("instance_exists", {-1}, killer), 1);
    Call("instance_activate_all", {});
    UpdateActiveLists();
    EXPECT_EQ(RoomActiveInstances.count, 4);
    EXPECT_EQ(RoomDeactivatedInstances.count, 0);

    // Deactivate the region around the middle victim, then everything else
    // in the same step: the second call takes every instance the first left.
    Call("instance_deactivate_region", {40, 40, 20, 20, 1, 0});
    Call("instance_deactivate_all", {0});
    UpdateActiveLists();
    EXPECT_EQ(RoomActiveInstances.count, 0);
    EXPECT_EQ(RoomDeactivatedInstances.count, 4);

    // A sprite-less instance comes back only when its position is inside.
    Call("instance_activate_region", {40, 40, 20, 20, 1});
    UpdateActiveLists();
    ASSERT_EQ(RoomActiveInstances.count, 1);
    EXPECT_EQ(RoomActiveInstances.first->m_x, 50.0f);
    Call("instance_activate_object", {1});
    UpdateActiveLists();
    EXPECT_EQ(RoomActiveInstances.count, 2);
}

TEST_F(GameCommandsTest, CopyTakesANewIdAndTheSourcesState)
{
    CInstance* source = OfObject(0, 1);
    source->SetAlarm(2, 9);
    const double id = Call("instance_copy", {1}, source);
    CInstance* copy = InstanceIdMap_Find(static_cast<int32_t>(id));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->m_x, 50.0f);
    EXPECT_EQ(copy->GetAlarm(2), 9);
    EXPECT_EQ(ReadNumber(copy, "id"), id);
    EXPECT_EQ(Call("instance_number", {0}), 4);
}

TEST_F(GameCommandsTest, GoingToARoomThatDoesNotExistReportsAndStopsTheGame)
{
    Call("room_goto", {1});
    EXPECT_EQ(NewRoom, 1);
    EXPECT_FALSE(ErrorAborted);

    Call("room_goto", {7});
    EXPECT_EQ(NewRoom, ROOM_STOP_GAME);
    EXPECT_NE(strstr(RuntimeError_LastText(), "Unexisting room number: 7"), nullptr);
    EXPECT_TRUE(ErrorAborted);

    // The room variable goes the same way.
    ErrorAborted = false;
    NewRoom = ROOM_NO_CHANGE;
    Write(nullptr, "room", -2);
    EXPECT_EQ(NewRoom, ROOM_STOP_GAME);
    EXPECT_NE(strstr(RuntimeError_LastText(), "Unexisting room number: -2"), nullptr);

    ErrorAborted = false;
    NewRoom = ROOM_NO_CHANGE;
    Call("room_goto_previous", {});
    EXPECT_EQ(NewRoom, ROOM_STOP_GAME);
    EXPECT_NE(strstr(RuntimeError_LastText(), "Moving to previous room before the first room."), nullptr);
    EXPECT_EQ(Call("room_next", {0}), 1);
    EXPECT_EQ(Call("room_next", {1}), -1);
    EXPECT_EQ(Call("room_previous", {5}), -1);
}

TEST_F(GameCommandsTest, TheGameEndCodeRunsOnceAlsoWhenItEndsTheGameItself)
{
    g_VmServices.endGame = Command_EndGameUnlessEnding;
    // The end code (entry 0) logs and calls game_end again.
    CodeChunks.gameEnd = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t)));
    CodeChunks.gameEnd[0] = 0;
    CodeChunks.gameEndCount = 1;
    Call("game_end", {3});
    Call("game_end", {});
    EXPECT_EQ(Log(), (Strings{"game end code"}));
    EXPECT_EQ(NewRoom, ROOM_END_GAME);
    EXPECT_EQ(ExitCode, 3);
    g_VmServices.endGame = VmServices().endGame;
    NewRoom = ROOM_NO_CHANGE;
}

}  // namespace
