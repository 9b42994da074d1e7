// The growable arrays: ownership at length 0 and when shrinking, slots that
// read null after growth, the pointer list's reuse of empty slots, and
// cARRAY_MEMORY freeing only the memory manager's own blocks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "vm/cArray.h"

namespace {

// Each element reports its deletion through a pointer to a counter in the test, so the count can
// still be read once the element is gone.
struct CountedElement {
    explicit CountedElement(int* deaths) : deaths(deaths) {}
    virtual ~CountedElement() { ++*deaths; }
    int* deaths;
};

TEST(cARRAY_CLASS, LengthZeroDeletesEveryElementAndFreesTheTable)
{
    int deaths = 0;
    cARRAY_CLASS<CountedElement> array;
    ASSERT_TRUE(array.SetLength(4));
    EXPECT_EQ(array.Length(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(array.Get(i), nullptr);
    // Slot 1 stays null, so emptying the array has to pass over a null slot; the expected count is
    // 3 deletions for 4 slots.
    array.Set(0, new CountedElement(&deaths));
    array.Set(2, new CountedElement(&deaths));
    array.Set(3, new CountedElement(&deaths));
    ASSERT_TRUE(array.SetLength(0));
    EXPECT_EQ(deaths, 3);
    EXPECT_EQ(array.Length(), 0);
    EXPECT_EQ(array.Table(), nullptr);
    EXPECT_EQ(array.Get(0), nullptr);
}

TEST(cARRAY_CLASS, ShrinkingDeletesTheTailAndRegrownSlotsReadNull)
{
    int deaths = 0;
    cARRAY_CLASS<CountedElement> array;
    ASSERT_TRUE(array.SetLength(6));
    for (int i = 0; i < 6; ++i)
        array.Set(i, new CountedElement(&deaths));
    // Slots 2 to 5 fall off, which makes 4 deletions, while slots 0 and 1 keep their elements.
    ASSERT_TRUE(array.SetLength(2));
    EXPECT_EQ(deaths, 4);
    // Growing back to the old length would expose pointers to deleted elements if the dropped
    // slots were not cleared.
    ASSERT_TRUE(array.SetLength(6));
    for (int i = 2; i < 6; ++i)
        EXPECT_EQ(array.Get(i), nullptr) << i;
    EXPECT_NE(array.Get(0), nullptr);
    // Index 6 is one past the last slot. Both refused calls must leave the length at 6.
    EXPECT_FALSE(array.Set(6, nullptr));
    EXPECT_FALSE(array.SetLength(-1));
    EXPECT_EQ(array.Length(), 6);
    // The destructor deletes the two that are left.
}

TEST(cARRAY_CLASS_NO_DELETE, LengthZeroLeavesTheObjects)
{
    int deaths = 0;
    // The objects live on the stack, so the array must not delete them under any circumstances.
    // The inner scope ends the array first, which puts its destructor under the check of the
    // counter as well.
    CountedElement a(&deaths), b(&deaths);
    {
        cARRAY_CLASS_NO_DELETE<CountedElement> array;
        ASSERT_TRUE(array.SetLength(3));
        array.Set(0, &a);
        array.Set(2, &b);
        ASSERT_TRUE(array.SetLength(0));
        EXPECT_EQ(array.Table(), nullptr);
        ASSERT_TRUE(array.SetLength(2));
        array.Set(1, &a);
        // Slot 1 still holds &a when it falls off. After regrowth it must read null, although the
        // object itself was not deleted.
        ASSERT_TRUE(array.SetLength(1));
        ASSERT_TRUE(array.SetLength(2));
        EXPECT_EQ(array.Get(1), nullptr);
    }
    EXPECT_EQ(deaths, 0);
}

TEST(cARRAY_STRUCTURE, NewRecordsReadZero)
{
    struct Record {
        int a;
        double b;
    };
    cARRAY_STRUCTURE<Record> array;
    ASSERT_TRUE(array.SetLength(3));
    // Non-zero values go into all three records, so leftovers in records 1 and 2 would show after
    // the array shrinks to 1 and grows to 5.
    for (int i = 0; i < 3; ++i)
        *array.Get(i) = Record{i + 1, 2.5};
    ASSERT_TRUE(array.SetLength(1));
    ASSERT_TRUE(array.SetLength(5));
    EXPECT_EQ(array.Get(0)->a, 1);
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(array.Get(i)->a, 0) << i;
        EXPECT_EQ(array.Get(i)->b, 0.0) << i;
    }
    // Get answers null for an index equal to the length instead of pointing past the table.
    EXPECT_EQ(array.Get(5), nullptr);
    array.Free();
    EXPECT_EQ(array.Length(), 0);
    EXPECT_EQ(array.Table(), nullptr);
}

// Blocks of the memory manager mixed with text that lives elsewhere, as the
// name tables mix copies with pointers into the loaded game data.
class cARRAY_MEMORYFixture : public ::testing::Test {
protected:
    // A round size makes the byte counts below easy to attribute: two freed blocks account for
    // 2000 bytes, one for 1000.
    static constexpr size_t kBlockSize = 1000;
    // Returns void because the ASSERT macros need it; a failed assertion leaves this helper, not
    // the calling test. Slot 3 is not set, so the arrays also hold a null among their pointers.
    void Fill(cARRAY_MEMORY<char>& array)
    {
        ASSERT_TRUE(array.SetLength(5));
        owned1 = static_cast<char*>(MEM_ALLOC(kBlockSize));
        owned2 = static_cast<char*>(MEM_ALLOC(kBlockSize));
        // The tests mean nothing unless the manager recognises its own blocks and disowns the
        // member buffer and the malloc block, so this is checked before the pointers are handed
        // over.
        ASSERT_TRUE(MemIsOwned(owned1));
        ASSERT_FALSE(MemIsOwned(gameData));
        ASSERT_FALSE(MemIsOwned(foreign));
        array.Set(0, owned1);
        array.Set(1, gameData + 4);
        array.Set(2, foreign);
        array.Set(4, owned2);
    }
    // The malloc block belongs to the fixture, whereas owned1 and owned2 pass to the array in Fill
    // and are not freed here.
    ~cARRAY_MEMORYFixture() override { std::free(foreign); }

    char gameData[32] = "FORM....GEN8";
    char* foreign = static_cast<char*>(std::malloc(16));
    char* owned1 = nullptr;
    char* owned2 = nullptr;
};

TEST_F(cARRAY_MEMORYFixture, LengthZeroFreesOnlyOwnedBlocks)
{
    cARRAY_MEMORY<char> array;
    Fill(array);
    // The table goes too: it is a heap block while the pools are off.
    const uint64_t tableBytes = MemIsOwned(array.Table()) ? 5 * sizeof(char*) : 0;
    // Taken after Fill, so the drop measured below covers just what SetLength(0) releases.
    const uint64_t before = MemoryManager_HeapBytesInUse();
    ASSERT_TRUE(array.SetLength(0));
    EXPECT_EQ(before - MemoryManager_HeapBytesInUse(), 2 * kBlockSize + tableBytes);
    EXPECT_EQ(array.Table(), nullptr);
    // Text that is not the manager's stays untouched.
    EXPECT_STREQ(gameData, "FORM....GEN8");
    // Writing 11 bytes into the 16-byte block exercises it after the array let go of it.
    std::strcpy(foreign, "still mine");
    EXPECT_STREQ(foreign, "still mine");
}

TEST_F(cARRAY_MEMORYFixture, ClearFreesOwnedBlocksAndKeepsTheTable)
{
    cARRAY_MEMORY<char> array;
    Fill(array);
    const uint64_t before = MemoryManager_HeapBytesInUse();
    // Unlike SetLength(0), Clear keeps the table, so the drop is exactly 2000 bytes and the table
    // pointer stays non-null.
    array.Clear();
    EXPECT_EQ(before - MemoryManager_HeapBytesInUse(), 2 * kBlockSize);
    EXPECT_EQ(array.Length(), 0);
    EXPECT_NE(array.Table(), nullptr);
    ASSERT_TRUE(array.SetLength(5));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(array.Get(i), nullptr) << i;
}

TEST_F(cARRAY_MEMORYFixture, ShrinkingFreesOwnedBlocksThatFallOff)
{
    cARRAY_MEMORY<char> array;
    Fill(array);
    const uint64_t before = MemoryManager_HeapBytesInUse();
    // Slots 2 to 4 fall off: the malloc block, a null and owned2. Just the last is the manager's,
    // hence a drop of one block.
    ASSERT_TRUE(array.SetLength(2));
    EXPECT_EQ(before - MemoryManager_HeapBytesInUse(), kBlockSize);
    EXPECT_EQ(array.Get(0), owned1);
    ASSERT_TRUE(array.SetLength(5));
    EXPECT_EQ(array.Get(4), nullptr);
}

// Name copies are small: with the pools on they are pool elements, and they
// must go back to their pool with the array.
TEST(cARRAY_MEMORY, PooledBlocksAreFreedToo)
{
    MemoryManager_Init();
    char gameData[32] = "FORM....GEN8";
    cARRAY_MEMORY<char> array;
    ASSERT_TRUE(array.SetLength(2));
    char* name = static_cast<char*>(MEM_ALLOC(24));  // a class of its own: the table takes 16
    array.Set(0, name);
    array.Set(1, gameData + 8);
    ASSERT_TRUE(array.SetLength(0));
    ASSERT_EQ(MEM_ALLOC(24), name) << "the freed copy is the pool's next block";
    EXPECT_STREQ(gameData, "FORM....GEN8");
    // This frees the block from the second allocation; the array gave up its pointer when its
    // length went to 0.
    MemFree(name);
}

TEST(cARRAY_POINTER_LIST, AddReusesTheLowestNullSlotBelowTheCount)
{
    int items[12] = {};
    // The first argument is the starting capacity, the second the number of slots added when the
    // list is full.
    cARRAY_POINTER_LIST<int> list(8, 8);
    EXPECT_EQ(list.Capacity(), 8);
    EXPECT_EQ(list.Count(), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list.Add(&items[i]), i);
    // Slots 1 and 2 are emptied from the top down, yet the next two items land in 1 and then 2:
    // the lowest index wins, not the latest vacancy. With no gap left, the third goes to index 4
    // and the count becomes 5.
    list.Set(2, nullptr);
    list.Set(1, nullptr);
    EXPECT_EQ(list.Add(&items[5]), 1);
    EXPECT_EQ(list.Add(&items[6]), 2);
    EXPECT_EQ(list.Add(&items[7]), 4);
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.Get(1), &items[5]);
    EXPECT_EQ(list.Get(4), &items[7]);
}

TEST(cARRAY_POINTER_LIST, GrowsByItsStepWithNullSlots)
{
    int items[10] = {};
    cARRAY_POINTER_LIST<int> list(8, 8);
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(list.Add(&items[i]), i);
    EXPECT_EQ(list.Capacity(), 8);
    // The ninth item finds the list full, so the capacity goes from 8 to 8 + 8 = 16, and the new
    // slots behind it read null.
    EXPECT_EQ(list.Add(&items[8]), 8);
    EXPECT_EQ(list.Capacity(), 16);
    EXPECT_EQ(list.Count(), 9);
    for (int i = 9; i < 16; ++i)
        EXPECT_EQ(list.Get(i), nullptr) << i;
    EXPECT_EQ(list.Get(16), nullptr);
    EXPECT_EQ(list.Get(0), &items[0]);
}

TEST(cARRAY_POINTER_LIST, FullListWithoutGrowStepRefusesTheItem)
{
    int items[3] = {};
    cARRAY_POINTER_LIST<int> list(2, 0);
    EXPECT_EQ(list.Add(&items[0]), 0);
    EXPECT_EQ(list.Add(&items[1]), 1);
    // With a step of 0 a full list cannot grow: Add answers -1, and count and capacity stay at 2.
    EXPECT_EQ(list.Add(&items[2]), -1);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Capacity(), 2);
}

TEST(cARRAY_POINTER_LIST, SetCapacityAndSetKeepTheCountInBounds)
{
    int items[4] = {};
    cARRAY_POINTER_LIST<int> list(8, 8);
    // Setting slot 5 of an empty list raises the count to 6, the highest slot used plus one.
    EXPECT_TRUE(list.Set(5, &items[0]));
    EXPECT_EQ(list.Count(), 6);
    // Set does not grow the list as Add does; index 8 is outside a capacity of 8 and is refused.
    EXPECT_FALSE(list.Set(8, &items[1]));
    // Cutting the capacity to 3 pulls the count down from 6 to 3 and drops the item in slot 5,
    // which reads null after regrowth.
    EXPECT_TRUE(list.SetCapacity(3));
    EXPECT_EQ(list.Count(), 3);
    EXPECT_TRUE(list.SetCapacity(8));
    EXPECT_EQ(list.Get(5), nullptr);
    EXPECT_TRUE(list.SetCapacity(0));
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Get(0), nullptr);
    // An emptied list grows again by its step.
    EXPECT_EQ(list.Add(&items[2]), 0);
    EXPECT_EQ(list.Capacity(), 8);
}

}  // namespace
