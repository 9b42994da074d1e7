// The instance record: the room's depth order, object attachment, copies and
// the setters; the refusal of a parent loop at load.
#include <gtest/gtest.h>

#include "data/GameDataBlock.h"
#include "data/Objects.h"
#include "instance/EventLogFixture.h"
#include "vm/PendingInstanceList.h"

namespace {

// Keeps its instances in a list of its own instead of a running room. Nothing is put in the id
// map, so two records may share an id here.
class InstanceRecordTest : public EventLogFixture {
protected:
    // Called by the base TearDown before the game data goes, and by the depth test between cases.
    void FreeRunning() override
    {
        // Reads the head afresh each turn and unlinks it before deleting, so the list never points
        // at a freed instance.
        while (CInstance* instance = m_list.first) {
            m_list.Remove(instance);
            Instance_Delete(instance);
        }
    }
    RoomInstanceList m_list;
};

// Lower depths come first, and an instance goes behind those of equal depth. For -1, 7, -1, 0 the
// list reads 0, 2, 3, 1 by insertion number.
TEST_F(InstanceRecordTest, DepthOrderKeepsEqualDepthsInInsertionOrder)
{
    LoadGame("object o\nend\n");
    struct Case {
        std::vector<float> depths;
        std::vector<int> order;  // insertion numbers in list order
    };
    const Case cases[] = {
        {{10, 0, 10}, {1, 0, 2}},
        {{5, 5, 5}, {0, 1, 2}},
        {{3, 2, 1}, {2, 1, 0}},
        {{-1, 7, -1, 0}, {0, 2, 3, 1}},
    };
    for (const Case& test : cases) {
        // Each case numbers its instances from 100001 again and checks the count, so it needs an
        // empty list.
        FreeRunning();
        std::vector<CInstance*> made;
        for (size_t n = 0; n < test.depths.size(); ++n) {
            CInstance* instance = Instance_Create(0, 0, 100001 + static_cast<int32_t>(n), 0, false);
            // Set before the insertion, because the place in the list is chosen from the depth at
            // that moment.
            instance->m_depth = test.depths[n];
            m_list.InsertByDepth(instance);
            made.push_back(instance);
        }
        std::vector<int> order;
        for (CInstance* walk = m_list.first; walk != nullptr; walk = walk->m_nextInRoom)
            order.push_back(walk->m_id - 100001);
        EXPECT_EQ(order, test.order);
        // The back links agree with the forward ones.
        std::vector<int> backwards;
        // Walks from the tail and inserts at the front, which gives the same order as the forward
        // walk if the links agree.
        for (CInstance* walk = m_list.last; walk != nullptr; walk = walk->m_prevInRoom)
            backwards.insert(backwards.begin(), walk->m_id - 100001);
        EXPECT_EQ(backwards, test.order);
        EXPECT_EQ(m_list.count, static_cast<int32_t>(test.depths.size()));
    }
}

// Objects are numbered in the order of the text: o_base is 0 and o_kid is 1. m_instances holds an
// object's own instances, while m_withInstances also takes in those of its descendants, so one kid
// counts 0 and 1 on the base.
TEST_F(InstanceRecordTest, AttachingTakesTheObjectsSettingsAndJoinsItsAndItsAncestorsLists)
{
    LoadGame("object o_base depth=4\nend\nobject o_kid parent=o_base solid=1 persistent=1 visible=0 depth=-3\nend\n");
    CInstance* kid = Instance_Create(1.5f, 2.5f, 100001, 1, true);
    m_list.Append(kid);
    CObject* base = ObjectIndexMap_Find(0);
    CObject* kidObject = ObjectIndexMap_Find(1);
    EXPECT_EQ(kid->m_depth, -3.0f);
    // Masks out the three flags so that visible=0 is checked as well as the two that are set.
    EXPECT_EQ(kid->m_instanceFlags & (INSTANCE_SOLID | INSTANCE_PERSISTENT | INSTANCE_VISIBLE),
              INSTANCE_SOLID | INSTANCE_PERSISTENT);
    EXPECT_EQ(kid->m_xStart, 1.5f);
    EXPECT_EQ(kid->m_yPrevious, 2.5f);
    EXPECT_EQ(kidObject->m_instances.Count(), 1);
    EXPECT_EQ(base->m_instances.Count(), 0);
    EXPECT_EQ(base->m_withInstances.Count(), 1);

    // An object change is queued once; the first object is remembered until
    // the lists are relinked.
    kid->SetObjectIndex(0);
    // The changes run 1 to 0, back to 1 and to 0 again, yet leave one queue entry and o_kid as the
    // object to unlink from.
    kid->SetObjectIndex(1);
    kid->SetObjectIndex(0);
    EXPECT_EQ(PendingInstanceList().changedObject.Count(), 1);
    EXPECT_EQ(kid->m_previousObject, kidObject);
    kid->RelinkLists();
    EXPECT_EQ(kid->m_previousObject, nullptr);
    EXPECT_EQ(kidObject->m_instances.Count(), 0);
    EXPECT_EQ(base->m_instances.Count(), 1);
    // Still 1: moving from a descendant to the base itself must not list the instance twice.
    EXPECT_EQ(base->m_withInstances.Count(), 1);

    // Deleting takes it off every list.
    m_list.Remove(kid);
    Instance_Delete(kid);
    EXPECT_EQ(base->m_withInstances.Count(), 0);
    // An entry left in the queue would point at a freed instance.
    EXPECT_EQ(PendingInstanceList().changedObject.Count(), 0);
}

TEST_F(InstanceRecordTest, CopyKeepsPathPositionButNotItsStartAndTheSimpleDrawFlagFollowsTheImage)
{
    LoadGame("object o\nend\n");
    CInstance* source = Instance_Create(3, 4, 100001, 0, true);
    m_list.Append(source);
    source->SetPathPosition(1.7f);
    EXPECT_EQ(source->m_pathState->pathPosition, 1.0f);
    source->SetPathPosition(0.25f);
    source->SetPathStartX(40.0f);
    source->SetAlarm(3, 9);
    CInstance* copy = Instance_Create(0, 0, 100002, 0, false);
    m_list.Append(copy);
    copy->CopyFrom(source, true);
    // The copy gives up 100002 and takes the source's id.
    EXPECT_EQ(copy->m_id, 100001);
    EXPECT_EQ(copy->m_x, 3.0f);
    EXPECT_EQ(copy->GetAlarm(3), 9);
    EXPECT_EQ(copy->m_pathState->pathPosition, 0.25f);
    EXPECT_EQ(copy->m_pathState->pathStartX, 0.0f);
    // The copy has joined the object's list beside its source.
    EXPECT_EQ(ObjectIndexMap_Find(0)->m_instances.Count(), 2);

    EXPECT_NE(copy->m_instanceFlags & INSTANCE_SIMPLE_DRAW, 0u);
    // The setter works the flag out again on each change: a scale of 2 clears it and going back to
    // 1 restores it.
    copy->SetImageXScale(2.0f);
    EXPECT_EQ(copy->m_instanceFlags & INSTANCE_SIMPLE_DRAW, 0u);
    copy->SetImageXScale(1.0f);
    EXPECT_NE(copy->m_instanceFlags & INSTANCE_SIMPLE_DRAW, 0u);
}

// Goes through the load steps by hand, because LoadGame would fail the test on the very error
// expected here. Parsing and writing must succeed, which shows that the loop is refused by the
// loader.
TEST_F(InstanceRecordTest, ParentsThatFormALoopAreRefusedAtLoad)
{
    GameDescription game;
    DescError error;
    ASSERT_TRUE(Desc_ParseText("object o_a parent=o_c\nend\nobject o_b parent=o_a\nend\nobject o_c parent=o_b\nend\n",
                               &game, &error))
        << error.text;
    DataFileImage image;
    ASSERT_TRUE(DataFile_Write(&game, &image, &error)) << error.text;
    m_file.assign(image.bytes, image.bytes + image.size);
    const auto size = static_cast<uint32_t>(m_file.size());
    EXPECT_FALSE(ScanChunks(m_file.data(), size) && ProcessChunks(m_file.data(), size));
    // The parents run from o_a to o_c to o_b and back to o_a; the message names object 0.
    EXPECT_NE(std::string(GameData_FailureText()).find("object 0 (o_a): its parents form a loop"), std::string::npos)
        << GameData_FailureText();
}

}  // namespace
