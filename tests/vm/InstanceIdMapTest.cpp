// The instance-id table's deletion of every instance at shutdown.
#include <gtest/gtest.h>

#include "vm/InstanceIdMap.h"

namespace {

// Instances the id table holds, counting their deletions.
class CountedInstance : public CInstanceBase {
public:
    explicit CountedInstance(int* deletions) : m_deletions(deletions) {}
    ~CountedInstance() override { ++*m_deletions; }
    ScriptValue* GetMemberSlot(int32_t) override { return nullptr; }

private:
    int* m_deletions;
};

TEST(InstanceIdMap, DeleteAllDeletesEveryInstance)
{
    int deletions = 0;
    InstanceIdMap.Insert(100001, new CountedInstance(&deletions));
    InstanceIdMap.Insert(100513, new CountedInstance(&deletions));
    InstanceIdMap.Insert(100002, new CountedInstance(&deletions));
    InstanceIdMap_DeleteAll();
    EXPECT_EQ(deletions, 3);
    EXPECT_EQ(InstanceIdMap.Count(), 0);
    EXPECT_EQ(InstanceIdMap.Find(100001), nullptr);
}

}  // namespace
