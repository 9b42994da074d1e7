// Game start, room changes and game end on loaded games: the creation order
// at room start, persistent instances carried between rooms, Room End and
// Clean Up, room changes requested during a step, and what a game end
// leaves behind.
#include <gtest/gtest.h>

#include "instance/EventLogFixture.h"
#include "instance/FramePasses.h"
#include "room/Room.h"
#include "room/RoomDataServices.h"
#include "room/RunRoomSwitch.h"
#include "instance/CollisionTree.h"
#include "vm/InstanceIdMap.h"
#include "vm/ObjectBase.h"

namespace {

using Strings = std::vector<std::string>;

class RoomSwitchTest : public EventLogFixture {
protected:
    void SetUp() override
    {
        EventLogFixture::SetUp();
        FillRoomDataServices();
    }
    void TearDown() override
    {
        EventLogFixture::TearDown();
        ClearRoomDataServices();
    }
    void FreeRunning() override
    {
        Run_EndGame();
        Run_FreePersistentCarryList();
        EXPECT_EQ(InstanceIdMap.Count(), 0) << "instances outlived the game";
    }

    static int32_t ActiveCount() { return RoomActiveInstances.count; }
};

// Per object: Pre Create, Create, Game Start, Room Start, Room End, Game End
// and Clean Up, each logging "<name> <event>".
std::string LoggingObject(const std::string& name, const std::string& settings = "", const std::string& moreEvents = "")
{
    return "object " + name + " " + settings + "\n" + moreEvents + " event precreate code=" + name +
           "_pre\n event create code=" + name + "_create\n event other 2 code=" + name +
           "_gamestart\n event other 4 code=" + name + "_roomstart\n event other 5 code=" + name +
           "_roomend\n event other 3 code=" + name + "_gameend\n event cleanup code=" + name + "_cleanup\nend\n";
}
std::string LoggingCode(const std::string& name)
{
    return LogEntry(name + "_pre", name + " precreate") + LogEntry(name + "_create", name + " create") +
           LogEntry(name + "_gamestart", name + " gamestart") + LogEntry(name + "_roomstart", name + " roomstart") +
           LogEntry(name + "_roomend", name + " roomend") + LogEntry(name + "_gameend", name + " gameend") +
           LogEntry(name + "_cleanup", name + " cleanup");
}

TEST_F(RoomSwitchTest, GameStartRunsCreationEventsAndCodesInRecordOrderThenGameStartRoomCodeAndRoomStart)
{
    LoadGame("game v2=1\ncode\n" + LoggingCode("a") + LoggingCode("b") + LogEntry("a_code", "a code") +
             LogEntry("a_precode", "a precode") + LogEntry("b_code", "b code") + LogEntry("room_code", "room code") +
             "end\n" + LoggingObject("a") + LoggingObject("b") +
             "room rm code=room_code\n instance b x=0 y=0 code=b_code\n instance a x=0 y=0 code=a_code "
             "pre_code=a_precode\nend\n");
    Run_StartGame();
    EXPECT_EQ(Log(), (Strings{"b precreate", "b create", "b code", "a precreate", "a precode", "a create", "a code",
                              "b gamestart", "a gamestart", "room code", "b roomstart", "a roomstart"}));
    EXPECT_EQ(ActiveCount(), 2);
    EXPECT_NE(RoomActiveInstances.first->m_instanceFlags & INSTANCE_CREATED, 0u);

    // Ending the game: Room End, Clean Up of persistent instances (none),
    // Game End, then Clean Up of the rest as the room is destroyed.
    EventLog().clear();
    Run_EndGame();
    EXPECT_EQ(Log(), (Strings{"b roomend", "a roomend", "b gameend", "a gameend", "b cleanup", "a cleanup"}));
    EXPECT_EQ(Run_Room, nullptr);
}

// Whether the object table still holds the object (compared by address,
// never read).
bool InObjectTable(const NBObjectBase* object)
{
    for (int32_t i = 0; i < ObjectTable.capacity; ++i) {
        if (ObjectTable.entries[i] == object)
            return true;
    }
    return false;
}

TEST_F(RoomSwitchTest, GameEndLeavesAnEmptyCollisionTreeAndFreesTheObjectsNothingReaches)
{
    LoadGame("game v2=1\nobject o\nend\nroom rm\n instance o x=0 y=0\nend\n");
    Run_StartGame();
    NBObjectBase* loose = NBObjectBase::Alloc(0, KIND_UNSET, false);
    ASSERT_TRUE(InObjectTable(loose));
    // A stray entry and the every-object switch, as a game may leave them.
    static CInstance* const kStray = reinterpret_cast<CInstance*>(uintptr_t{0x1000});
    ASSERT_NE(CollisionTree_Get(), nullptr);
    CollisionTree_Get()->InsertRect({0, 0, 10, 10}, kStray);
    CollisionTree_AllObjects = true;

    Run_EndGame();
    EXPECT_FALSE(InObjectTable(loose)) << "the game end marks from the roots and frees the rest";
    ASSERT_NE(CollisionTree_Get(), nullptr);
    EXPECT_EQ(CollisionTree_Get()->Search({-100000, -100000, 100000, 100000}, [](CInstance*) { return true; }), 0);
    EXPECT_FALSE(CollisionTree_AllObjects);
}

TEST_F(RoomSwitchTest, PersistentInstanceMovesToTheNextRoomWhileTheOthersGetRoomEndAndGo)
{
    LoadGame("game v2=1\ncode\n" + LoggingCode("p") + LoggingCode("n") + "end\n" + LoggingObject("p", "persistent=1") +
             LoggingObject("n") + "room one\n instance p x=5 y=6\n instance n\nend\nroom two\nend\n");
    Run_StartGame();
    CInstance* carried = RoomActiveInstances.first;
    ASSERT_EQ(carried->m_objectIndex, 0);
    const int32_t carriedId = carried->m_id;
    const int32_t otherId = RoomActiveInstances.last->m_id;
    carried->SetAlarm(4, 17);
    carried->SetPosition(40.0f, 41.0f);

    EventLog().clear();
    Run_GotoRoom(1);
    // The non-persistent room is destroyed: Clean Up for the instance left in
    // it; the persistent one gets Room Start in the new room but no Create.
    EXPECT_EQ(Log(), (Strings{"p roomend", "n roomend", "n cleanup", "p roomstart"}));
    EXPECT_EQ(CurrentRoomIndex, 1);
    EXPECT_EQ(Run_GetStoredRoom(0), nullptr);
    ASSERT_EQ(ActiveCount(), 1);
    CInstance* arrived = InstanceIdMap_Find(carriedId);
    ASSERT_NE(arrived, nullptr);
    EXPECT_EQ(arrived, RoomActiveInstances.first);
    EXPECT_EQ(arrived->GetAlarm(4), 17);
    EXPECT_EQ(arrived->m_x, 40.0f);
    EXPECT_EQ(InstanceIdMap_Find(otherId), nullptr);
    EXPECT_EQ(ObjectIndexMap_Find(0)->m_instances.Count(), 1);
    EXPECT_EQ(ObjectIndexMap_Find(1)->m_instances.Count(), 0);
    EXPECT_EQ(Run_CarryCount(), 0);

    // Back to the first room, made again from its asset: its own record
    // carries the same id, and that instance becomes the carried one without
    // Create; the other instance is new and gets its events.
    EventLog().clear();
    Run_GotoRoom(0);
    EXPECT_EQ(Log(), (Strings{"p roomend", "n precreate", "n create", "p roomstart", "n roomstart"}));
    ASSERT_EQ(ActiveCount(), 2);
    EXPECT_EQ(InstanceIdMap_Find(carriedId)->GetAlarm(4), 17);
    EXPECT_EQ(InstanceIdMap_Find(carriedId)->m_instanceFlags & INSTANCE_CARRIED, 0u);
}

TEST_F(RoomSwitchTest, PersistentRoomKeepsItsInstancesAndRunsNoCreationAgain)
{
    LoadGame("game v2=1\ncode\n" + LoggingCode("n") + LogEntry("room_code", "room code") + "end\n" +
             LoggingObject("n") + "room one persistent=1 code=room_code\n instance n\nend\nroom two\nend\n");
    Run_StartGame();
    const int32_t id = RoomActiveInstances.first->m_id;
    RoomActiveInstances.first->SetAlarm(0, 3);
    EventLog().clear();
    Run_GotoRoom(1);
    EXPECT_EQ(Log(), (Strings{"n roomend"}));
    ASSERT_NE(Run_GetStoredRoom(0), nullptr);
    // Kept in the room, out of the id table and the object's lists.
    EXPECT_EQ(InstanceIdMap_Find(id), nullptr);
    EXPECT_EQ(ObjectIndexMap_Find(0)->m_instances.Count(), 0);
    EXPECT_EQ(ActiveCount(), 0);

    EventLog().clear();
    Run_GotoRoom(0);
    EXPECT_EQ(Log(), (Strings{"n roomstart"}));
    ASSERT_NE(InstanceIdMap_Find(id), nullptr);
    EXPECT_EQ(InstanceIdMap_Find(id)->GetAlarm(0), 3);
    EXPECT_EQ(ObjectIndexMap_Find(0)->m_instances.Count(), 1);
}

TEST_F(RoomSwitchTest, RoomChangeAskedForInAStepWaitsForTheStepAndHoldsBackTheRestOfIt)
{
    LoadGame("game v2=1\ncode\n" + LoggingCode("s") +
             LogEntry("s_step", "s step",
                      CallLine("room_goto", 1) + "    push.s \"s after goto\"\n    conv.s.v\n    call.i log "
                                                 "1\n    popz.v\n") +
             "end\n" + LoggingObject("s", "", " event step code=s_step\n") +
             "room one\n instance s\n instance s\nend\nroom two\nend\n");
    Run_StartGame();
    EventLog().clear();
    HandleStep(EV_STEP_NORMAL);
    // The first instance's step runs to its end; the second's is held back.
    EXPECT_EQ(Log(), (Strings{"s step", "s after goto"}));
    EXPECT_EQ(NewRoom, 1);
    EXPECT_EQ(CurrentRoomIndex, 0);
    HandleStep(EV_STEP_END);
    EXPECT_EQ(Log().size(), 2u);

    // Between frames the change is carried out.
    EventLog().clear();
    Run_GotoRoom(NewRoom);
    EXPECT_EQ(Log(), (Strings{"s roomend", "s roomend", "s cleanup", "s cleanup"}));
    EXPECT_EQ(CurrentRoomIndex, 1);
    EXPECT_EQ(NewRoom, ROOM_NO_CHANGE);
}

TEST_F(RoomSwitchTest, InstanceDestroyedInItsOwnStepFinishesTheEventAndIsPurgedBeforeDrawing)
{
    LoadGame("code\n" +
             LogEntry("d_step", "step",
                      CallLine("instance_destroy") +
                          "    push.s \"after destroy\"\n    conv.s.v\n    call.i log 1\n    popz.v\n") +
             LogEntry("d_end", "end step") + LogEntry("d_draw", "draw") + "end\n" +
             "object d\n event step code=d_step\n event step 2 code=d_end\n event draw code=d_draw\nend\n"
             "room one\n instance d\nend\n");
    Run_StartGame();
    const int32_t id = RoomActiveInstances.first->m_id;
    HandleStep(EV_STEP_NORMAL);
    HandleStep(EV_STEP_END);
    EXPECT_NE(InstanceIdMap_Find(id), nullptr);
    Run_Room->RemoveDestroyedInstances();
    // The drawing pass: the draw event on each instance left.
    const int32_t countAtDraw = RoomActiveInstances.count;
    FramePasses_PerformListed(EV_DRAW, 0);
    EXPECT_EQ(Log(), (Strings{"step", "destroy " + std::to_string(id), "after destroy"}));
    EXPECT_EQ(countAtDraw, 0);
    EXPECT_EQ(InstanceIdMap_Find(id), nullptr);
}

TEST_F(RoomSwitchTest, RoomGotoInTheFirstRoomsCreationCodeMovesOnBeforeTheFirstFrame)
{
    LoadGame("game v2=1\ncode\n" + LoggingCode("a") + LoggingCode("b") +
             LogEntry("goto_code", "goto", CallLine("room_goto", 1)) + "end\n" + LoggingObject("a") +
             LoggingObject("b") +
             "room one\n instance a code=goto_code\n instance a\nend\nroom two\n instance b\nend\n");
    Run_StartGame();
    // After the change is asked for, the second instance's code would still
    // run, but its events are held back; Game Start and Room Start of the
    // first room do not run.
    EXPECT_EQ(Log(), (Strings{"a precreate", "a create", "goto", "a roomend", "a roomend", "a cleanup", "a cleanup",
                              "b precreate", "b create", "b roomstart"}));
    EXPECT_EQ(CurrentRoomIndex, 1);
}

}  // namespace
