// Start-up and exit of the process-wide tables: what they hold at start,
// that a second start-up (a relaunch) keeps them, and that exit deletes the
// instances left in the instance-id table and frees the names.
#include <gtest/gtest.h>

#include "FreshProcess.h"
#include "vm/InstanceIdMap.h"
#include "vm/InstanceRecord.h"
#include "vm/PendingInstanceList.h"
#include "vm/StartupGlobals.h"
#include "vm/VarId.h"
#include "vm/Variables.h"

namespace {

TEST(StartupGlobals, TablesStartEmpty)
{
    EXPECT_IN_FRESH_PROCESS({
        StartupGlobals_Init();
        EXPECT_STREQ(VarId_GetName(nullptr, -5, 100000), "<unknown variable>");
        EXPECT_STREQ(VarId_GetName(nullptr, -1, 100000), "<unknown variable>");
        EXPECT_EQ(InstanceIdMap_Find(100000), nullptr);
        EXPECT_EQ(InstanceIdMap.Count(), 0);
        EXPECT_EQ(PendingInstanceList().changedObject.Count(), 0);
        EXPECT_EQ(PendingInstanceList().reactivated.Count(), 0);
        EXPECT_EQ(VariableFlags_Get(100000), 0);
    });
}

// The other tests start from empty tables, as a process does: the tests
// before them in the program may have entered names.
class StartupGlobalsRun : public ::testing::Test {
protected:
    void SetUp() override { StartupGlobals_Exit(); }
};

TEST_F(StartupGlobalsRun, ASecondStartUpKeepsWhatTheFirstRunEntered)
{
    StartupGlobals_Init();
    VarId_Define("score", -5, 0);
    EXPECT_EQ(VarId_FindOrAdd(nullptr, "hp"), 0);
    StartupGlobals_Init();
    EXPECT_STREQ(VarId_GetName(nullptr, -5, 100000), "score");
    EXPECT_EQ(VarId_FindInstanceVar("hp"), 0);
}

// An instance that records its deletion.
class WatchedInstance : public InstanceRecord {
public:
    WatchedInstance(int32_t id, bool* deleted) : InstanceRecord(id, 0, 2), m_deleted(deleted) {}
    ~WatchedInstance() override { *m_deleted = true; }

private:
    bool* m_deleted;
};

TEST_F(StartupGlobalsRun, ExitDeletesTheInstancesLeftAndFreesTheNames)
{
    StartupGlobals_Init();
    bool deleted = false;
    auto* instance = new WatchedInstance(100001, &deleted);
    InstanceIdMap.Insert(100001, instance);
    EXPECT_EQ(VarId_FindOrAdd(nullptr, "hp"), 0);
    VariableFlags_Init();
    StartupGlobals_Exit();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(InstanceIdMap.Count(), 0);
    EXPECT_EQ(VarId_FindInstanceVar("hp"), VARID_NONE);
}

// A fatal error exits the process with instances still waiting on the
// pending lists (deactivated, then an error): the exit handler deletes them,
// and the lists they come off must still be there.
TEST(StartupGlobals, AnExitWithInstancesStillPendingEndsCleanly)
{
    EXPECT_IN_FRESH_PROCESS({
        StartupGlobals_Init();
        static bool deleted = false;
        auto* instance = new WatchedInstance(100001, &deleted);
        InstanceIdMap.Insert(100001, instance);
        PendingInstanceList_AddUnique(PendingInstanceList().reactivated, Record_Instance(instance));
        PendingInstanceList_AddUnique(PendingInstanceList().depthChanged, Record_Instance(instance));
        exit(0);
    });
}

}  // namespace
