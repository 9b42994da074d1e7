// The instances an object target names on a running room, with and without
// the deactivated ones: the object's lists first, then the step's pending
// lists, then (only when asked) the room's deactivated list with the
// object's descendants; and instance_activate_object over all of them.
#include <gtest/gtest.h>

#include <vector>

#include "data/Objects.h"
#include "instance/CurrentRoom.h"
#include "instance/InstanceIterator.h"
#include "room/BuiltinVarsFixture.h"
#include "room/FrameStep.h"

namespace {

// o_base at x 10, two o_kid (child of o_base) at 20 and 30, o_other at 40.
const char* const kIteratorGame =
    "game v2=1\nbuiltin x\ncode\nend\n"
    "object o_base\nend\nobject o_kid parent=o_base\nend\nobject o_other\nend\n"
    "room one\n instance o_base x=10 y=0\n instance o_kid x=20 y=0\n instance o_kid x=30 y=0\n"
    " instance o_other x=40 y=0\nend\n";

class InstanceIteratorTest : public BuiltinVarsFixture {
protected:
    void SetUp() override
    {
        BuiltinVarsFixture::SetUp();
        StartGame(kIteratorGame);
    }

    static CInstance* At(float x)
    {
        for (RoomInstanceList* list : {&RoomActiveInstances, &RoomDeactivatedInstances}) {
            for (CInstance* instance = list->first; instance != nullptr; instance = instance->m_nextInRoom) {
                if (instance->m_x == x)
                    return instance;
            }
        }
        return nullptr;
    }

    // The x of every instance the iteration visits, in order.
    static std::vector<float> Visited(const char* object, bool includeDeactivated)
    {
        std::vector<float> xs;
        InstanceIterator_ForEach(
            Object_FindByName(object), nullptr, nullptr,
            [&xs](CInstance* instance) {
                xs.push_back(instance->m_x);
                return true;
            },
            includeDeactivated);
        return xs;
    }
};

TEST_F(InstanceIteratorTest, DeactivatedInstancesComeLastAndOnlyWhenAskedFor)
{
    // Switched off in an earlier phase: the kid at 20 has left the lists.
    At(20)->SetDeactivated(true);
    UpdateActiveLists();
    ASSERT_EQ(RoomDeactivatedInstances.count, 1);
    // Switched off in this phase: the base is still on its object's lists
    // and on the activation-change list.
    At(10)->SetDeactivated(true);

    struct Case {
        const char* object;
        bool includeDeactivated;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"o_base", false, {10, 30, 10}}, {"o_base", true, {10, 30, 10, 20}},
        {"o_kid", false, {30}},          {"o_kid", true, {30, 20}},
        {"o_other", true, {40}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Visited(c.object, c.includeDeactivated), c.expected) << c.object << " " << c.includeDeactivated;
}

TEST_F(InstanceIteratorTest, ActivatingAnObjectBringsBackItsDescendantsWhereverTheyWait)
{
    At(20)->SetDeactivated(true);
    At(40)->SetDeactivated(true);
    UpdateActiveLists();
    At(10)->SetDeactivated(true);
    Call("instance_activate_object", {static_cast<double>(Object_FindByName("o_base"))});
    UpdateActiveLists();
    EXPECT_EQ(RoomActiveInstances.count, 3);
    ASSERT_EQ(RoomDeactivatedInstances.count, 1);
    EXPECT_EQ(RoomDeactivatedInstances.first->m_x, 40.0f);
    for (float x : {10.0f, 20.0f, 30.0f})
        EXPECT_TRUE(At(x)->IsActive()) << x;
}

}  // namespace
