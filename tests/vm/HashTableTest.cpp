// HashTable: chain order, removal at every position of a chain, and the four
// ways Clear disposes of values.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "vm/HashTable.h"

namespace {

// Drives a table from int keys to value pointers through insertion, lookup, removal and clearing,
// and checks the bucket chains as well as the results. A key's bucket is the key masked with
// Mask(), so keys that differ by the bucket count are used to force a shared chain. New nodes go
// to the chain's end, while lookup and removal take the first match from its front. The Clear
// tests pair each mode with values created in the matching way, and a shared vector records which
// destructors ran.
struct Item {
    int id;
};

TEST(HashTable, BucketsAreAllocatedClearedAtAPowerOfTwo)
{
    HashTable<Item> table(512);
    EXPECT_EQ(table.BucketCount(), 512);
    EXPECT_EQ(table.Mask(), 511);
    EXPECT_EQ(table.Count(), 0);
    for (int b = 0; b < table.BucketCount(); ++b) {
        EXPECT_EQ(table.Bucket(b).first, nullptr);
        EXPECT_EQ(table.Bucket(b).last, nullptr);
    }
    // Negative keys go through the same mask: -1 & 511 is 511 and -4 & 511 is 508, both valid
    // indexes.
    for (int key : {0, 1, 100000, -1, -4})
        EXPECT_EQ(table.Find(key), nullptr) << key;
    // 100 is rounded up to 128, because masking reaches every bucket only when the mask is all one
    // bits, as 127 is.
    HashTable<Item> odd(100);
    EXPECT_EQ(odd.BucketCount(), 128);
}

TEST(HashTable, FindsTheOldestNodeOfAKey)
{
    Item a{1}, b{2}, c{3}, d{4};
    HashTable<Item> table(16);
    ASSERT_TRUE(table.Insert(100001, &a));
    ASSERT_TRUE(table.Insert(100017, &b));  // same bucket as 100001
    ASSERT_TRUE(table.Insert(100001, &c));  // duplicate key, not checked
    ASSERT_TRUE(table.Insert(-3, &d));      // bucket -3 & 15
    EXPECT_EQ(table.Count(), 4);
    EXPECT_EQ(table.Find(100001), &a);
    EXPECT_EQ(table.Find(100017), &b);
    EXPECT_EQ(table.Find(-3), &d);
    // 100033 & 15 is 1 as well, so this miss walks a filled chain to its end instead of stopping
    // at an empty bucket.
    EXPECT_EQ(table.Find(100033), nullptr);

    const HashBucket& bucket = table.Bucket(100001 & 15);
    ASSERT_NE(bucket.first, nullptr);
    EXPECT_EQ(HashTable<Item>::ValueOf(bucket.first), &a);
    EXPECT_EQ(HashTable<Item>::ValueOf(bucket.first->next), &b);
    EXPECT_EQ(HashTable<Item>::ValueOf(bucket.last), &c);

    // One call removes one node, the older of the two with this key, so c becomes the match and
    // the count drops from 4 to 3.
    EXPECT_TRUE(table.Remove(100001));
    EXPECT_EQ(table.Find(100001), &c);
    EXPECT_EQ(table.Count(), 3);
}

// A chain of three nodes in one bucket: keys 5, 21, 37 in 16 buckets.
class HashTableChain : public ::testing::Test {
protected:
    HashTableChain()
    {
        // The member initialisers have already built items and table here. The check is EXPECT
        // because gtest's ASSERT macros return from the function, which a constructor does not
        // allow.
        for (Item& item : items)
            EXPECT_TRUE(table.Insert(item.id, &item));
    }
    const HashBucket& Chain() const { return table.Bucket(5); }
    Item items[3] = {{5}, {21}, {37}};
    HashTable<Item> table{16};
};

TEST_F(HashTableChain, RemoveOfTheMiddleNodeLinksItsNeighbours)
{
    EXPECT_TRUE(table.Remove(21));
    EXPECT_EQ(table.Count(), 2);
    const HashBucket& bucket = Chain();
    ASSERT_NE(bucket.first, nullptr);
    EXPECT_EQ(bucket.first->key, 5);
    EXPECT_EQ(bucket.last->key, 37);
    EXPECT_EQ(bucket.first->next, bucket.last);
    EXPECT_EQ(bucket.last->previous, bucket.first);
    EXPECT_EQ(bucket.first->previous, nullptr);
    EXPECT_EQ(bucket.last->next, nullptr);
    EXPECT_EQ(table.Find(21), nullptr);
    EXPECT_EQ(table.Find(5), &items[0]);
    EXPECT_EQ(table.Find(37), &items[2]);
}

TEST_F(HashTableChain, RemoveOfTheEndsMovesFirstAndLast)
{
    EXPECT_TRUE(table.Remove(5));
    EXPECT_EQ(Chain().first->key, 21);
    EXPECT_EQ(Chain().first->previous, nullptr);
    EXPECT_TRUE(table.Remove(37));
    EXPECT_EQ(Chain().last->key, 21);
    EXPECT_EQ(Chain().last->next, nullptr);
    EXPECT_EQ(Chain().first, Chain().last);
    EXPECT_EQ(table.Count(), 1);
}

TEST_F(HashTableChain, RemoveOfTheOnlyNodeEmptiesTheBucket)
{
    EXPECT_TRUE(table.Remove(5));
    EXPECT_TRUE(table.Remove(37));
    EXPECT_TRUE(table.Remove(21));
    EXPECT_EQ(Chain().first, nullptr);
    EXPECT_EQ(Chain().last, nullptr);
    EXPECT_EQ(table.Count(), 0);
    // A key already removed and a key whose bucket 6 was never filled both give false, and neither
    // may take the count below 0.
    EXPECT_FALSE(table.Remove(21));
    EXPECT_FALSE(table.Remove(6));
    EXPECT_EQ(table.Count(), 0);
    // The bucket takes new nodes again.
    EXPECT_TRUE(table.Insert(53, &items[0]));
    // 53 & 15 is 5, so the new node lands in the emptied bucket and must be both its first and its
    // last.
    EXPECT_EQ(Chain().first, Chain().last);
    EXPECT_EQ(table.Find(53), &items[0]);
}

// Records its destruction, so the tests see which values Clear disposed of
// and in what order.
struct Tracked {
    virtual ~Tracked() { destroyed->push_back(id); }
    int id = 0;
    // Must be set before the object dies, since both destructors write through it without a null
    // check.
    std::vector<int>* destroyed = nullptr;
};

// The negative id comes first because a derived destructor runs before its base. Deleting through
// a Tracked pointer without virtual dispatch would not record it.
struct TrackedChild : Tracked {
    ~TrackedChild() override { destroyed->push_back(-id); }
};

TEST(HashTableClear, DeleteModeRunsTheVirtualDestructorLastBucketFirst)
{
    std::vector<int> destroyed;
    HashTable<Tracked> table(4);
    for (int key : {1, 2, 5, 3}) {  // buckets 1, 2, 1, 3
        Tracked* t = new TrackedChild;
        t->id = key;
        t->destroyed = &destroyed;
        ASSERT_TRUE(table.Insert(key, t));
    }
    table.Clear(HashClearMode::Delete);
    EXPECT_EQ(table.Count(), 0);
    // Each value: the derived destructor (-id), then the base one (id).
    const std::vector<int> expected{-3, 3, -2, 2, -1, 1, -5, 5};
    EXPECT_EQ(destroyed, expected);
    for (int b = 0; b < table.BucketCount(); ++b)
        EXPECT_EQ(table.Bucket(b).first, nullptr);
    EXPECT_EQ(table.Find(1), nullptr);
}

TEST(HashTableClear, KeepFreeAndDestroyModes)
{
    std::vector<int> destroyed;
    auto makeInBlock = [&](int id) {
        // DestroyAndFree calls the destructor and then frees the block, so the object is built by
        // placement new in a MEM_ALLOC block and not by plain new.
        void* block = MEM_ALLOC(sizeof(Tracked));
        Tracked* t = new (block) Tracked;
        t->id = id;
        t->destroyed = &destroyed;
        return t;
    };

    {
        Tracked kept;
        kept.id = 7;
        kept.destroyed = &destroyed;
        HashTable<Tracked> table(8);
        ASSERT_TRUE(table.Insert(7, &kept));
        table.Clear(HashClearMode::Keep);
        EXPECT_EQ(table.Count(), 0);
        EXPECT_TRUE(destroyed.empty());
        EXPECT_EQ(kept.id, 7);
    }
    // Drops the 7 that kept recorded when its scope closed; otherwise the last block would see 7,
    // 4, 12.
    destroyed.clear();

    {
        // Free hands the blocks back without running destructors; the leak
        // checker would report a block that stayed behind.
        HashTable<Item> table(8);
        for (int key = 0; key < 3; ++key) {
            Item* item = static_cast<Item*>(MEM_ALLOC(sizeof(Item)));
            item->id = key;
            ASSERT_TRUE(table.Insert(key, item));
        }
        // Key 9 shares bucket 1 with key 1, so Clear meets a null value in the middle of its work
        // and must still empty the table.
        ASSERT_TRUE(table.Insert(9, nullptr));
        table.Clear(HashClearMode::Free);
        EXPECT_EQ(table.Count(), 0);
    }

    {
        HashTable<Tracked> table(8);
        ASSERT_TRUE(table.Insert(4, makeInBlock(4)));
        // 12 & 7 is 4, the bucket of key 4, so the expected order 4, 12 is the chain's order from
        // first to last.
        ASSERT_TRUE(table.Insert(12, makeInBlock(12)));
        table.Clear(HashClearMode::DestroyAndFree);
        EXPECT_EQ(table.Count(), 0);
        const std::vector<int> expected{4, 12};
        EXPECT_EQ(destroyed, expected);
    }
}

}  // namespace
