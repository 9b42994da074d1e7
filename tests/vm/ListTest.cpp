// List growth and clearing; SLinkedList order, links and Clear modes.
#include <gtest/gtest.h>

#include <vector>

#include "vm/List.h"

namespace {

// Checks the two containers by storing addresses and comparing pointers, so a lost, swapped or
// copied item shows up. For List the points of interest are when the block doubles and what Clear
// leaves behind. For SLinkedList they are the links in both directions and what each Clear mode
// does to the items, which Counted makes visible by counting destructor calls.
TEST(List, StartsWithRoomFor32AndDoublesOnThe33rdItem)
{
    int items[65] = {};
    List<int> list;
    EXPECT_EQ(list.Capacity(), 32);
    EXPECT_EQ(list.Count(), 0);
    for (int i = 0; i < 32; ++i)
        ASSERT_TRUE(list.Add(&items[i]));
    EXPECT_EQ(list.Capacity(), 32);
    ASSERT_TRUE(list.Add(&items[32]));
    EXPECT_EQ(list.Capacity(), 64);
    EXPECT_EQ(list.Count(), 33);
    for (int i = 0; i < 33; ++i)
        EXPECT_EQ(list.Get(i), &items[i]) << i;
    // Indexes 33 to 63 fill the 64 places; index 64, the 65th item, forces the doubling to 128.
    for (int i = 33; i < 65; ++i)
        ASSERT_TRUE(list.Add(&items[i]));
    EXPECT_EQ(list.Capacity(), 128);
    EXPECT_EQ(list.Get(64), &items[64]);
}

TEST(List, GrowsFromPoolBlocksIntoHeapBlocks)
{
    // With the pools on, the first blocks are pool elements and later ones
    // heap blocks; the items must survive each move.
    MemoryManager_Init();
    static int items[1000];
    List<int> list;
    for (int& item : items)
        ASSERT_TRUE(list.Add(&item));
    // Five doublings from 32. With 8-byte pointers the blocks of 256 and 512 bytes are pool-sized,
    // those from 1024 bytes on are not.
    EXPECT_EQ(list.Capacity(), 1024);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(list.Get(i), &items[i]) << i;
}

TEST(List, ClearForgetsItemsAndKeepsTheBlock)
{
    int items[40] = {};
    List<int> list;
    for (int& item : items)
        ASSERT_TRUE(list.Add(&item));
    int** block = list.Items();
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 64);
    EXPECT_EQ(list.Items(), block);
    EXPECT_EQ(list.Get(0), nullptr);
    // A different item from the one first stored at index 0, so a stale pointer there could not
    // pass the check.
    ASSERT_TRUE(list.Add(&items[7]));
    EXPECT_EQ(list.Get(0), &items[7]);
}

TEST(SLinkedList, AppendsAtTheTailWithBothLinks)
{
    int items[3] = {};
    SLinkedList<int> list;
    EXPECT_EQ(list.Head(), nullptr);
    for (int& item : items)
        ASSERT_TRUE(list.Add(&item));
    EXPECT_EQ(list.Count(), 3);
    std::vector<int*> forward;
    for (auto* node = list.Head(); node != nullptr; node = node->next)
        forward.push_back(node->item);
    EXPECT_EQ(forward, (std::vector<int*>{&items[0], &items[1], &items[2]}));
    // The forward walk never reads the previous links, so they need a walk of their own.
    std::vector<int*> backward;
    for (auto* node = list.Tail(); node != nullptr; node = node->previous)
        backward.push_back(node->item);
    EXPECT_EQ(backward, (std::vector<int*>{&items[2], &items[1], &items[0]}));
}

struct Counted {
    explicit Counted(int* deaths) : deaths(deaths) {}
    virtual ~Counted() { ++*deaths; }
    int* deaths;
};

TEST(SLinkedList, ClearDisposesOfItemsByMode)
{
    int deaths = 0;
    Counted kept(&deaths);
    {
        SLinkedList<Counted> list;
        ASSERT_TRUE(list.Add(&kept));
        list.Clear<ListClearMode::Keep>();
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(list.Head(), nullptr);
        EXPECT_EQ(list.Tail(), nullptr);
        EXPECT_EQ(deaths, 0);
    }
    {
        SLinkedList<Counted> list;
        ASSERT_TRUE(list.Add(new Counted(&deaths)));
        // A null item must be passed over: three items are cleared but only two deaths are
        // counted.
        ASSERT_TRUE(list.Add(nullptr));
        ASSERT_TRUE(list.Add(new Counted(&deaths)));
        list.Clear<ListClearMode::Delete>();
        EXPECT_EQ(deaths, 2);
        EXPECT_EQ(list.Count(), 0);
        ASSERT_TRUE(list.Add(&kept));
        EXPECT_EQ(list.Head(), list.Tail());
    }
    {
        // Free gives the blocks back to the manager; the leak checker
        // reports any that stayed.
        SLinkedList<char> list;
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(list.Add(static_cast<char*>(MEM_ALLOC(600))));
        list.Clear<ListClearMode::Free>();
        EXPECT_EQ(list.Count(), 0);
    }
    // Still 2 although the second list was destroyed holding kept, so a list's destructor leaves
    // its items alone.
    EXPECT_EQ(deaths, 2);
}

}  // namespace
