// The collision pass: Collision events for touching pairs every step, from
// the collision tree or from the collision pair list, solid pairs put back,
// and which instances the tree holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/Objects.h"
#include "data/Options.h"
#include "data/RoomTable.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "instance/CollisionTree.h"
#include "instance/CurrentRoom.h"
#include "instance/EventLogFixture.h"
#include "vm/InstanceIdMap.h"

namespace {

using Strings = std::vector<std::string>;

// Plays the collision part of a step by hand and checks which Collision events ran, through the
// log lines their code writes. A test calls Load for one of the two modes, places its instances,
// then for each step calls BeginStep, moves what should move and runs HandleCollision. Load has to
// come before Place, which needs the objects and the square sprite. The mode is held in global
// options, and FreeRunning puts these back.
class CollisionPass : public EventLogFixture {
protected:
    void SetUp() override
    {
        EventLogFixture::SetUp();
        OpenRunningRoom();
    }

    void FreeRunning() override
    {
        FreeRunningRoom();
        CollisionTree_Delete();
        // These switches and the tree are global; left set, they would change how the next test
        // finds its collisions.
        CollisionTree_AllObjects = false;
        RunnerOptions.UseCollisionTree = false;
        RunnerOptions.CollisionCompatibility = false;
    }

    // Ships meet rocks (the ship's event); walls are solid; dust has no
    // event with anything.
    void Load(bool tree)
    {
        // Both events belong to the ship, so a touching pair logs one line, from the ship's side.
        LoadGame(
            "code\n" + LogEntry("ship_rock", "ship hits rock") + LogEntry("ship_wall", "ship hits wall") +
            "end\n"
            "object o_rock\nend\n"
            "object o_wall solid=1\nend\n"
            "object o_dust\nend\n"
            "object o_ship\n event collision o_rock code=ship_rock\n event collision o_wall code=ship_wall\nend\n");
        // The options as a game with the tree (or without) sets them.
        RunnerOptions.UseCollisionTree = tree;
        RunnerOptions.CollisionCompatibility = tree;
        ObjectLists_Build();
        m_square = Sprite_AddEmpty();
        CSprite* sprite = Sprite_Get(m_square);
        // The box edges are inclusive: 0 to 15 covers the 16 pixels of the sprite's width and
        // height.
        sprite->bboxRight = sprite->bboxBottom = 15;
        sprite->width = sprite->height = 16;
        sprite->frameCount = 1;
        sprite->precise = false;
        if (tree)
            CollisionTree_Reset();
    }

    CInstance* Place(const char* object, float x, float y)
    {
        CInstance* instance = Instance_Create(x, y, ++m_lastId, Object_FindByName(object), true);
        instance->SetSpriteIndex(m_square);
        RoomActiveInstances.InsertByDepth(instance);
        InstanceIdMap.Insert(instance->m_id, instance);
        // Comes last, when the instance has its sprite and therefore its box. The call is made in
        // both modes.
        CollisionTree_AddInstance(instance);
        return instance;
    }

    // The start of a step: previous positions.
    static void BeginStep()
    {
        for (CInstance* instance = RoomActiveInstances.first; instance != nullptr; instance = instance->m_nextInRoom) {
            // Has to run before a test moves anything, because a solid pair is put back to these
            // positions.
            instance->m_xPrevious = instance->m_x;
            instance->m_yPrevious = instance->m_y;
        }
    }

    int32_t m_square = -1;
    int32_t m_lastId = 100000;
};

TEST_F(CollisionPass, TouchingPairsGetTheirEventEveryStepInBothModes)
{
    for (bool tree : {false, true}) {
        Load(tree);
        Place("o_ship", 0, 0);
        // The ship covers 0 to 15 and this rock 10 to 25 on both axes, so they overlap. The other
        // rock starts at x = 100 and must add nothing to the log.
        Place("o_rock", 10, 10);
        Place("o_rock", 100, 0);  // apart
        for (int step = 0; step < 3; ++step) {
            BeginStep();
            HandleCollision();
        }
        EXPECT_EQ(Log(), (Strings{"ship hits rock", "ship hits rock", "ship hits rock"})) << "tree " << tree;
        EventLog().clear();
        // Both modes run inside one test, so the fixture is torn down and set up by hand between
        // them. The last SetUp leaves it ready for the TearDown that gtest itself calls.
        TearDown();
        SetUp();
    }
}

TEST_F(CollisionPass, ASolidPairEndsTheStepWhereItStarted)
{
    for (bool tree : {false, true}) {
        Load(tree);
        CInstance* ship = Place("o_ship", 0, 0);
        CInstance* wall = Place("o_wall", 30, 0);
        BeginStep();
        // Gives the second try its distance: put back to 0, the ship would move by 20 again and
        // meet the wall once more.
        ship->SetHSpeed(20);
        // At 20 the ship covers 20 to 35 and the wall 30 to 45, so they overlap; the previous
        // position is still 0.
        ship->SetPosition(20, 0);  // the movement pass: into the wall
        HandleCollision();
        EXPECT_EQ(Log(), (Strings{"ship hits wall"})) << "tree " << tree;
        EXPECT_EQ(ship->m_x, 0) << "moved back, and the second try still collides";
        EXPECT_EQ(wall->m_x, 30);
        EventLog().clear();
        TearDown();
        SetUp();
    }
}

TEST_F(CollisionPass, OnlyInstancesThatTakePartEnterTheTree)
{
    Load(true);
    CInstance* ship = Place("o_ship", 0, 0);
    CInstance* wall = Place("o_wall", 100, 0);
    CInstance* dust = Place("o_dust", 200, 0);
    // Applies pending changes to the tree, so the flags read below are up to date.
    CollisionTree_FlushUpdates();
    EXPECT_NE(ship->m_instanceFlags & INSTANCE_IN_COLLISION_TREE, 0u) << "in a collision pair";
    EXPECT_NE(wall->m_instanceFlags & INSTANCE_IN_COLLISION_TREE, 0u) << "solid";
    EXPECT_EQ(dust->m_instanceFlags & INSTANCE_IN_COLLISION_TREE, 0u) << "neither";
    CollisionTree_RemoveInstance(ship);
    EXPECT_EQ(ship->m_instanceFlags & INSTANCE_IN_COLLISION_TREE, 0u);
    // Goes by the same rule as the first insertion: the ship taken out above comes back, while the
    // dust stays out.
    CollisionTree_Rebuild(true);
    EXPECT_NE(ship->m_instanceFlags & INSTANCE_IN_COLLISION_TREE, 0u) << "the rebuild puts it back";
    EXPECT_EQ(dust->m_instanceFlags & INSTANCE_IN_COLLISION_TREE, 0u);
}

}  // namespace
