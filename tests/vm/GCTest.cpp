// The collector's write barrier, root stack and generation slot ranges.
#include <gtest/gtest.h>

#include "ValueTestHelpers.h"
#include "vm/GC.h"
#include "vm/ObjectBase.h"

namespace {

NBObjectBase* PlainObject()
{
    return NBObjectBase::Alloc(0, KIND_UNSET, false);
}

bool Remembered(int generation, NBObjectBase* object)
{
    const GCGeneration::ObjectSet* set = GCGenerations[generation].rememberedSet;
    return set != nullptr && set->FindIndex(object) >= 0;
}

// A generation-3 holder storing a generation-0 object.
TEST(GC, WriteBarrierRemembersAcrossGenerations)
{
    NBObjectBase* holder = PlainObject();
    NBObjectBase* young = PlainObject();
    holder->m_generation = 3;

    holder->AddMemberObject("barrierOff", young, 0);
    EXPECT_FALSE(Remembered(0, young));

    GCEnabled = true;
    holder->AddMemberObject("barrierOn", young, 0);
    EXPECT_TRUE(Remembered(0, young));
    EXPECT_FALSE(Remembered(0, holder));
    EXPECT_TRUE(Remembered(1, holder));
    EXPECT_TRUE(Remembered(2, holder));
    EXPECT_FALSE(Remembered(3, holder));

    // A copy into a member names the holder through the root stack.
    NBObjectBase* other = PlainObject();
    NBObjectBase* middle = PlainObject();
    middle->m_generation = 2;
    ScriptValue value = KindValue(KIND_OBJECT, 0);
    value.obj = other;
    middle->AddMemberValue("barrierCopy", &value, 0);
    EXPECT_TRUE(Remembered(0, other));
    EXPECT_TRUE(Remembered(1, middle));
    EXPECT_EQ(GC_PeekRoot(), nullptr);
    GCEnabled = false;
}

TEST(GC, RootStackOnlyWhileCollecting)
{
    NBObjectBase* object = PlainObject();
    GC_PushRoot(object);
    EXPECT_EQ(GC_PeekRoot(), nullptr);
    GCEnabled = true;
    for (int i = 0; i < 300; ++i)
        GC_PushRoot(object);
    EXPECT_EQ(GC_PeekRoot(), object);
    for (int i = 0; i < 301; ++i)
        GC_PopRoot();
    EXPECT_EQ(GC_PeekRoot(), nullptr);
    GCEnabled = false;
}

TEST(GC, NewObjectsWidenGenerationZerosSlotRange)
{
    GCEnabled = true;
    NBObjectBase* object = PlainObject();
    auto* function = new CScriptRef(0, KIND_UNSET);
    EXPECT_LE(GCGenerations[0].lowestSlot, object->m_tableIndex);
    EXPECT_GE(GCGenerations[0].highestSlot, function->m_tableIndex);
    GCEnabled = false;
    NBObjectBase::Free(function, false);
}

}  // namespace
