// With-blocks: which instances a block visits and in what order, over an
// object, all instances, an instance id, self and other; what self and other
// are afterwards; a body left by exit; and the with-iterator of compiled
// code.
#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

#include "ErrorTestSupport.h"
#include "InterpreterTestSupport.h"
#include "vm/PendingInstanceList.h"
#include "vm/With.h"

namespace {

std::vector<int32_t> g_visits;

// Records the id of self (-1 for a self that is not an instance) and other.
void Visit(ScriptValue*, CInstance* self, CInstance* other, int, ScriptValue*)
{
    CInstance* instance = Instance_FromSelf(self);
    g_visits.push_back(instance != nullptr ? Instance_Record(instance)->m_id : -1);
    CInstance* otherInstance = Instance_FromSelf(other);
    g_visits.push_back(otherInstance != nullptr ? Instance_Record(otherInstance)->m_id : -1);
}

class WithTest : public VMTest {
protected:
    void SetUp() override
    {
        VMTest::SetUp();
        g_visits.clear();
        Builtin("visit", Visit);
    }

    // Runs a with-block over target for self and other, then visits once
    // more after the block.
    std::vector<int32_t> RunWith(const char* target, CInstance* self, CInstance* other)
    {
        const std::string source = std::string(".entry main\n ") + target + R"(
    pushenv done
body:
    call.i visit 0
    popz.v
done:
    popenv body
    call.i visit 0
    popz.v
)";
        Load(source.c_str());
        g_visits.clear();
        ScriptValue result = Run("main", {}, self, other);
        ReleaseValue(&result);
        Script_FreeAll();
        return g_visits;
    }
};

TEST_F(WithTest, VisitsInTheOrderOfTheTarget)
{
    MakeObject(1, "obj_parent");
    MakeObject(2, "obj_child", 1);
    MakeObject(3, "obj_empty");
    CInstance* self = MakeInstance(100000, 3);
    Instance_Record(self)->m_instanceFlags = INSTANCE_DEACTIVATED;  // not in the room's active set
    CInstance* other = MakeInstance(100009, 3);
    Instance_Record(other)->m_instanceFlags = INSTANCE_DEACTIVATED;
    MakeInstance(100001, 1);  // a
    MakeInstance(100002, 2);  // b, a child's instance
    MakeInstance(100003, 1);  // c
    MakeInstance(100004, 2);  // d
    const int32_t s = 100000;
    const int32_t o = 100009;
    const struct {
        const char* name;
        const char* target;
        std::vector<int32_t> visits;  // pairs of (self, other), the last after the block
    } cases[] = {
        {"an object with four instances: the last first, then back to the first",
         "push.i.i 1",
         {100004, s, 100003, s, 100002, s, 100001, s, s, o}},
        {"an object with two instances: in their order", "push.i.i 2", {100002, s, 100004, s, s, o}},
        {"an object without instances: no visit", "push.i.i 3", {s, o}},
        {"an object that does not exist: no visit", "push.i.i 77", {s, o}},
        {"an instance id", "push.i 100003", {100003, s, s, o}},
        {"a deactivated instance id: no visit", "push.i 100009", {s, o}},
        {"self", "push.i.i -1", {s, s, s, o}},
        {"other: self and other swap", "push.i.i -2", {o, s, s, o}},
        {"noone: no visit", "push.i.i -4", {s, o}},
        {"all: the last first", "push.i.i -3", {100004, s, 100003, s, 100002, s, 100001, s, s, o}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunWith(c.target, self, other), c.visits);
    }
}

TEST_F(WithTest, AllInstancesByCount)
{
    MakeObject(1, "obj_a");
    const struct {
        int count;
        std::vector<int32_t> selves;
    } cases[] = {
        {0, {}},
        {1, {100001}},
        {2, {100001, 100002}},
        {3, {100003, 100002, 100001}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        InstanceIdMap_DeleteAll();
        RoomActiveInstances = RoomInstanceList();
        for (int i = 1; i <= c.count; ++i)
            MakeInstance(100000 + i, 1);
        std::vector<int32_t> visits = RunWith("push.i.i -3", nullptr, nullptr);
        std::vector<int32_t> selves;
        for (size_t i = 0; i + 2 < visits.size(); i += 2)
            selves.push_back(visits[i]);
        EXPECT_EQ(selves, c.selves);
    }
}

TEST_F(WithTest, AnInstanceWhoseObjectChangedThisStepIsVisitedOnce)
{
    MakeObject(1, "obj_a");
    CInstance* a = MakeInstance(100001, 1);
    PendingInstanceList().changedObject.Add(a);
    MakeInstance(100002, 1);
    std::vector<int32_t> visits = RunWith("push.i.i 1", nullptr, nullptr);
    EXPECT_EQ(visits, (std::vector<int32_t>{100002, -1, 100001, -1, -1, -1}));
}

TEST_F(WithTest, ABodyLeftByExitEndsTheScriptAndFreesTheBlock)
{
    MakeObject(1, "obj_a");
    for (int i = 1; i <= 4; ++i)
        MakeInstance(100000 + i, 1);
    Load(R"(
.entry main
    call.i leave_early 0
    call.i visit 0
    popz.v
    ret.v
.entry leave_early
    push.i.i 1
    pushenv done
body:
    call.i visit 0
    popz.v
    push.i.i 5
    conv.i.v
    exit.i
done:
    popenv body
    exit.i
)");
    ScriptValue result = Run("main");
    // The first visit happens inside the block, the second after the script
    // returned: self is back.
    EXPECT_EQ(g_visits, (std::vector<int32_t>{100004, -1, -1, -1}));
    EXPECT_EQ(result.real, 0);
}

TEST_F(WithTest, TheWithIteratorVisitsTheLastFirst)
{
    MakeObject(1, "obj_a");
    std::vector<CInstance*> made;
    for (int i = 1; i <= 4; ++i)
        made.push_back(MakeInstance(100000 + i, 1));
    CInstance* self = nullptr;
    CInstance* other = made[0];
    WithIterator iterator;
    ASSERT_EQ(WithIterator_Begin(&iterator, &self, &other, 1), 4);
    std::vector<int32_t> order;
    do {
        order.push_back(Instance_Record(self)->m_id);
        EXPECT_EQ(other, nullptr);
    } while (WithIterator_Next(&iterator, &self));
    WithIterator_End(&iterator, &self, &other);
    EXPECT_EQ(order, (std::vector<int32_t>{100004, 100003, 100002, 100001}));
    EXPECT_EQ(self, nullptr);
    EXPECT_EQ(other, made[0]);

    const struct {
        int32_t target;
        int32_t count;
    } cases[] = {{-5, -1}, {-7, -1}, {-4, -1}, {-20, 0}, {55, 0}, {100002, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(WithIterator_Begin(&iterator, &self, &other, c.target), c.count);
        WithIterator_End(&iterator, &self, &other);
        EXPECT_EQ(self, nullptr);
        EXPECT_EQ(other, made[0]);
    }
}

TEST_F(WithTest, TheObjectIteratorOnItsOwnEndsCleanlyWhenItGathersNothing)
{
    // Callers that gather an object's instances start the iterator without
    // WithIterator_Begin; an object with no instance, or none at all, must
    // leave an iterator that ends without freeing anything.
    MakeObject(1, "obj_a");
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    for (int32_t object : {1, 55}) {
        SCOPED_TRACE(object);
        WithIterator iterator;
        memset(&iterator, 0xAB, sizeof iterator);
        EXPECT_EQ(WithIterator_BeginObject(&iterator, &self, &other, object), 0);
        WithIterator_End(&iterator, &self, &other);
        EXPECT_EQ(self, nullptr);
        EXPECT_EQ(other, nullptr);
    }
}

TEST_F(WithTest, GlobalAndLocalAreNoTargets)
{
    const struct {
        const char* target;
        const char* message;
    } cases[] = {
        {"push.i.i -5", "Cannot use global in with statement"},
        {"push.i.i -7", "Cannot use local in with statement"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        ErrorGuard errors;
        RunWith(c.target, nullptr, nullptr);
        EXPECT_EQ(errors.Take(), c.message);
    }
}

}  // namespace
