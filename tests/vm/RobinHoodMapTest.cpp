// RobinHoodMap: growth, replacement, Robin Hood placement, backward-shift
// erase, early-exit lookup, the three key kinds, walking, and a randomized
// cross-check against std::unordered_map.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "vm/RobinHoodMap.h"

namespace {

// Keys that are their own hash, so a test places entries in chosen slots.
struct IdentityKey {
    static uint32_t Hash(int key) { return static_cast<uint32_t>(key); }
    static bool SameKey(int a, int b) { return a == b; }
    static constexpr bool kFindByHashOnly = false;
    static constexpr bool kTextKey = false;
};

using IdentityMap = RobinHoodMap<int, int, IdentityKey>;
using IdMap = RobinHoodMap<int, int>;

// Checks the layout invariants: the count matches the entries in use, every
// entry is displaced at most one more than its predecessor in a run, and
// every key is found at its own index.
template <typename Map>
void ExpectConsistent(const Map& map)
{
    const auto* entries = map.Entries();
    const uint32_t mask = static_cast<uint32_t>(map.Mask());
    int used = 0;
    for (int i = 0; i < map.Capacity(); ++i) {
        if (entries[i].hash == 0)
            continue;
        ++used;
        EXPECT_EQ(map.FindIndex(entries[i].key), i) << "slot " << i;
        const uint32_t d = (static_cast<uint32_t>(i) - entries[i].hash) & mask;
        if (d > 0) {
            const int prev = (i + map.Capacity() - 1) & map.Mask();
            ASSERT_NE(entries[prev].hash, 0u) << "displaced entry after an empty slot at " << i;
            const uint32_t prevD = (static_cast<uint32_t>(prev) - entries[prev].hash) & mask;
            EXPECT_GE(prevD + 1, d) << "slot " << i;
        }
    }
    EXPECT_EQ(used, map.Count());
}

TEST(RobinHoodMap, GrowThresholdIsSixTenthsTruncated)
{
    const int cases[][2] = {{8, 4}, {16, 9}, {32, 19}, {64, 38}, {128, 76}, {1, 0}, {2, 1}, {4, 2}};
    for (const auto& c : cases) {
        IdMap map(c[0]);
        EXPECT_EQ(map.Capacity(), c[0]);
        EXPECT_EQ(map.Mask(), c[0] - 1);
        EXPECT_EQ(map.GrowThreshold(), c[1]) << "capacity " << c[0];
        EXPECT_EQ(map.Count(), 0);
    }
}

TEST(RobinHoodMap, CapacityIsRoundedUpToAPowerOfTwo)
{
    IdMap map(100);
    EXPECT_EQ(map.Capacity(), 128);
    IdMap tiny(0);
    EXPECT_EQ(tiny.Capacity(), 1);
    EXPECT_TRUE(tiny.Insert(5, 50));
    EXPECT_TRUE(tiny.Insert(6, 60));
    EXPECT_EQ(tiny.Count(), 2);
    EXPECT_EQ(tiny.Entries()[tiny.FindIndex(5)].value, 50);
    EXPECT_EQ(tiny.Entries()[tiny.FindIndex(6)].value, 60);
}

TEST(RobinHoodMap, SixthInsertAtCapacityEightDoublesFirst)
{
    IdMap map(8);
    for (int key = 0; key < 5; ++key)
        ASSERT_TRUE(map.Insert(key, key * 10));
    EXPECT_EQ(map.Capacity(), 8);
    EXPECT_EQ(map.Count(), 5);

    ASSERT_TRUE(map.Insert(5, 50));
    EXPECT_EQ(map.Capacity(), 16);
    EXPECT_EQ(map.GrowThreshold(), 9);
    EXPECT_EQ(map.Count(), 6);
    for (int key = 0; key < 6; ++key) {
        const int i = map.FindIndex(key);
        ASSERT_GE(i, 0) << key;
        EXPECT_EQ(map.Entries()[i].value, key * 10);
    }
    ExpectConsistent(map);
}

TEST(RobinHoodMap, ClearKeepsTheStorage)
{
    IdMap map(8);
    for (int key = 0; key < 100; ++key)
        ASSERT_TRUE(map.Insert(key, key));
    const IdMap::Entry* storage = map.Entries();
    const int capacity = map.Capacity();
    map.Clear();
    EXPECT_EQ(map.Count(), 0);
    EXPECT_EQ(map.Capacity(), capacity);
    EXPECT_EQ(map.Entries(), storage);
    EXPECT_EQ(map.FindIndex(7), -1);
    ASSERT_TRUE(map.Insert(7, 70));
    EXPECT_EQ(map.Entries()[map.FindIndex(7)].value, 70);
    ExpectConsistent(map);
}

TEST(RobinHoodMap, InsertOfAnExistingKeyReplacesAndKeepsTheCount)
{
    // Keys 1, 17 and 33 share home slot 1, so the replaced keys sit displaced.
    IdentityMap map(16);
    for (int key : {1, 17, 33})
        ASSERT_TRUE(map.Insert(key, key));
    for (int key : {1, 17, 33}) {
        ASSERT_TRUE(map.Insert(key, key + 1000));
        EXPECT_EQ(map.Count(), 3);
    }
    EXPECT_EQ(map.FindIndex(1), 1);
    EXPECT_EQ(map.FindIndex(17), 2);
    EXPECT_EQ(map.FindIndex(33), 3);
    for (int key : {1, 17, 33})
        EXPECT_EQ(map.Entries()[map.FindIndex(key)].value, key + 1000);

    IdMap ids(8);
    ASSERT_TRUE(ids.Insert(100042, 1));
    ASSERT_TRUE(ids.Insert(100042, 2));
    EXPECT_EQ(ids.Count(), 1);
    EXPECT_EQ(ids.Entries()[ids.FindIndex(100042)].value, 2);
}

TEST(RobinHoodMap, InsertDisplacesTheRicherResident)
{
    // 3 and 19 (home 3) fill slots 3 and 4; 4 (home 4) then lands at 5 with
    // displacement 1. 35 (home 3) reaches slot 5 with distance 2 > 1 and takes
    // it; 4 moves on to slot 6.
    IdentityMap map(16);
    for (int key : {3, 19, 4, 35})
        ASSERT_TRUE(map.Insert(key, key));
    EXPECT_EQ(map.FindIndex(3), 3);
    EXPECT_EQ(map.FindIndex(19), 4);
    EXPECT_EQ(map.FindIndex(35), 5);
    EXPECT_EQ(map.FindIndex(4), 6);
    ExpectConsistent(map);
}

TEST(RobinHoodMap, EraseInsideADisplacedRunShiftsTheRestBack)
{
    // Run from slot 3: 3, 19, 35 (home 3), 4 (home 4), 5 (home 5); slot 8 empty.
    IdentityMap map(16);
    for (int key : {3, 19, 35, 4, 5})
        ASSERT_TRUE(map.Insert(key, key * 2));
    ASSERT_EQ(map.FindIndex(3), 3);
    ASSERT_EQ(map.FindIndex(19), 4);
    ASSERT_EQ(map.FindIndex(35), 5);
    ASSERT_EQ(map.FindIndex(4), 6);
    ASSERT_EQ(map.FindIndex(5), 7);

    map.EraseAt(map.FindIndex(19));
    EXPECT_EQ(map.Count(), 4);
    EXPECT_EQ(map.FindIndex(19), -1);
    EXPECT_EQ(map.FindIndex(3), 3);
    EXPECT_EQ(map.FindIndex(35), 4);
    EXPECT_EQ(map.FindIndex(4), 5);
    EXPECT_EQ(map.FindIndex(5), 6);
    EXPECT_EQ(map.Entries()[7].hash, 0u);
    for (int key : {3, 35, 4, 5})
        EXPECT_EQ(map.Entries()[map.FindIndex(key)].value, key * 2);
    ExpectConsistent(map);
}

TEST(RobinHoodMap, EraseStopsAtAnEntryInItsHomeSlot)
{
    // 3, 19 (home 3) in slots 3, 4; 5 (home 5) at home in slot 5.
    IdentityMap map(16);
    for (int key : {3, 19, 5})
        ASSERT_TRUE(map.Insert(key, key));
    map.EraseAt(map.FindIndex(3));
    EXPECT_EQ(map.FindIndex(19), 3);
    EXPECT_EQ(map.FindIndex(5), 5);
    EXPECT_EQ(map.Entries()[4].hash, 0u);
    ExpectConsistent(map);
}

TEST(RobinHoodMap, EraseOfARunThatWrapsAroundTheEnd)
{
    // 14, 30, 46 (home 14) fill slots 14, 15, 0; 16 (home 0) is pushed to 1.
    IdentityMap map(16);
    for (int key : {14, 30, 46, 16})
        ASSERT_TRUE(map.Insert(key, key));
    EXPECT_EQ(map.FindIndex(14), 14);
    EXPECT_EQ(map.FindIndex(30), 15);
    EXPECT_EQ(map.FindIndex(46), 0);
    EXPECT_EQ(map.FindIndex(16), 1);
    map.EraseAt(14);
    EXPECT_EQ(map.FindIndex(30), 14);
    EXPECT_EQ(map.FindIndex(46), 15);
    EXPECT_EQ(map.FindIndex(16), 0);
    EXPECT_EQ(map.Entries()[1].hash, 0u);
    ExpectConsistent(map);
}

TEST(RobinHoodMap, EraseAtIgnoresEmptyAndOutOfRangeIndices)
{
    IdMap map(8);
    ASSERT_TRUE(map.Insert(7, 70));
    const int used = map.FindIndex(7);
    const int empty = (used + 1) & map.Mask();
    map.EraseAt(empty);
    map.EraseAt(-1);
    map.EraseAt(map.Capacity());
    EXPECT_EQ(map.Count(), 1);
    EXPECT_EQ(map.FindIndex(7), used);
}

TEST(RobinHoodMap, AbsentKeyInAFullClusterStopsAtARicherResident)
{
    // A cluster over slots 3..9 (homes 3, 3, 3, 6, 6, 6, 6), wrapping nothing.
    IdentityMap map(16);
    for (int key : {3, 19, 35, 6, 22, 38, 54})
        ASSERT_TRUE(map.Insert(key, key));
    ASSERT_EQ(map.FindIndex(54), 9);
    for (int absent : {51, 67, 4, 20, 5, 70, 7, 8, 9, 25})
        EXPECT_EQ(map.FindIndex(absent), -1) << absent;

    // The probe for 51 (home 3) reaches slot 6 at distance 3, where 6 rests at
    // home: the search ends there. An entry for 51 planted further along the
    // cluster, where no insertion could have put it, stays unseen.
    auto* entries = map.Entries();
    entries[10] = entries[9];
    entries[9].key = 51;
    entries[9].hash = 51;
    EXPECT_EQ(map.FindIndex(51), -1);
}

TEST(RobinHoodMap, AbsentKeyInAClusterThatWrapsAround)
{
    IdentityMap map(16);
    for (int key : {13, 29, 45, 61, 14, 15})
        ASSERT_TRUE(map.Insert(key, key));
    ExpectConsistent(map);
    for (int absent : {77, 30, 31, 17, 1, 2})
        EXPECT_EQ(map.FindIndex(absent), -1) << absent;
}

TEST(RobinHoodMap, IntegerKeyWithHashZeroIsHeldLikeAnyOther)
{
    // 1903481007 hashes to 0 in 31 bits, the empty-entry marker;
    // -244002641 agrees with it in the low 31 bits; 1659478366 hashes to the
    // stand-in value; 0 hashes to 1.
    const int keys[] = {1903481007, -244002641, 1659478366, 0, 1};
    ASSERT_EQ(IdMap::HashOf(1659478366), kRobinHoodZeroHash);
    ASSERT_EQ(IdMap::HashOf(1903481007), kRobinHoodZeroHash);
    IdMap map(8);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(map.Insert(keys[i], i + 1));
    EXPECT_EQ(map.Count(), 5);
    for (int i = 0; i < 5; ++i) {
        const int index = map.FindIndex(keys[i]);
        ASSERT_GE(index, 0) << keys[i];
        EXPECT_EQ(map.Entries()[index].value, i + 1) << keys[i];
    }
    map.EraseAt(map.FindIndex(1903481007));
    EXPECT_EQ(map.FindIndex(1903481007), -1);
    EXPECT_GE(map.FindIndex(1659478366), 0);
    EXPECT_GE(map.FindIndex(-244002641), 0);
    ExpectConsistent(map);
}

TEST(RobinHoodMap, PointerKeysInOneHashBucketStayDistinct)
{
    struct Object {
        char bytes[16];
    };
    alignas(256) static Object objects[32];
    Object* a = &objects[0];
    Object* b = &objects[1];
    Object* c = &objects[15];
    Object* d = &objects[16];
    ASSERT_EQ(PointerKeyHash(a), PointerKeyHash(c));
    ASSERT_NE(PointerKeyHash(a), PointerKeyHash(d));
    RobinHoodMap<Object*, Object*> set(16);
    for (Object* p : {a, b, c, d})
        ASSERT_TRUE(set.Insert(p, p));
    EXPECT_EQ(set.Count(), 4);
    for (Object* p : {a, b, c, d}) {
        const int i = set.FindIndex(p);
        ASSERT_GE(i, 0);
        EXPECT_EQ(set.Entries()[i].value, p);
    }
    set.EraseAt(set.FindIndex(b));
    EXPECT_EQ(set.FindIndex(b), -1);
    EXPECT_GE(set.FindIndex(a), 0);
    EXPECT_GE(set.FindIndex(c), 0);
    EXPECT_EQ(set.FindIndex(&objects[2]), -1);
    ExpectConsistent(set);
}

TEST(RobinHoodMap, TextKeysMatchByHashOrByText)
{
    // "name17451" and "name56742" agree in the low 31 bits of their hash.
    static const char kFirst[] = "name17451";
    static const char kSecond[] = "name56742";
    ASSERT_EQ(StringHash(kFirst) & 0x7FFFFFFFu, StringHash(kSecond) & 0x7FFFFFFFu);
    char copy[] = "name17451";

    RobinHoodMap<const char*, int> names(128);
    ASSERT_TRUE(names.Insert(kFirst, 1));

    // FindIndex looks at the hash alone: another pointer to equal text, and
    // even a different text of the same hash, find the entry.
    EXPECT_EQ(names.FindIndex(copy), names.FindIndex(kFirst));
    EXPECT_EQ(names.FindIndex(kSecond), names.FindIndex(kFirst));
    EXPECT_EQ(names.FindIndex("other"), -1);

    // FindKey compares the text too.
    EXPECT_EQ(names.FindKey(copy), names.FindIndex(kFirst));
    EXPECT_EQ(names.FindKey(kSecond), -1);
    ASSERT_TRUE(names.Insert(kSecond, 2));
    EXPECT_EQ(names.Count(), 2);
    const int second = names.FindKey(kSecond);
    ASSERT_GE(second, 0);
    EXPECT_NE(second, names.FindKey(kFirst));
    EXPECT_EQ(names.Entries()[second].value, 2);

    // Insert replaces only under the same key pointer.
    ASSERT_TRUE(names.Insert(kFirst, 10));
    EXPECT_EQ(names.Count(), 2);
    EXPECT_EQ(names.Entries()[names.FindKey(kFirst)].value, 10);
}

// The keys 10, 20, ... 60 in an identity map of 16, each with value key + 1.
class RobinHoodWalk : public ::testing::Test {
protected:
    RobinHoodWalk()
    {
        for (int key : {60, 10, 40, 20, 50, 30})
            EXPECT_TRUE(map.Insert(key, key + 1));
    }
    // Slots: 50 -> 2, 20 -> 4, 40 -> 8, 10 -> 10, 60 -> 12, 30 -> 14; the
    // tests erase 50 first unless they say otherwise.
    const std::vector<int> slotOrder{20, 40, 10, 60, 30};
    IdentityMap map{16};
};

TEST_F(RobinHoodWalk, NextVisitsEntriesInSlotOrder)
{
    map.EraseAt(map.FindIndex(50));
    std::vector<int> keys;
    int position = 0;
    int key = -1;
    while (int* value = map.Next(position, &key)) {
        EXPECT_EQ(*value, key + 1);
        EXPECT_EQ(map.Entries()[position - 1].key, key);
        keys.push_back(key);
    }
    EXPECT_EQ(keys, slotOrder);
    EXPECT_EQ(map.Next(position, nullptr), nullptr);
}

TEST_F(RobinHoodWalk, IterateNextEndsAfterCountEntries)
{
    map.EraseAt(map.FindIndex(50));
    std::vector<int> keys;
    RobinHoodCursor cursor;
    int key = -1;
    while (map.IterateNext(cursor, &key) != nullptr)
        keys.push_back(key);
    EXPECT_EQ(keys, slotOrder);
    EXPECT_EQ(cursor.visited, map.Count());
    // The walk stopped at the last entry, not at the end of the slots.
    EXPECT_EQ(cursor.slot, 15);
}

TEST_F(RobinHoodWalk, GetNthEntryCountsInSlotOrder)
{
    map.EraseAt(map.FindIndex(50));
    for (int n = 0; n < static_cast<int>(slotOrder.size()); ++n) {
        int key = -1;
        int* value = map.GetNthEntry(n, &key);
        ASSERT_NE(value, nullptr) << n;
        EXPECT_EQ(key, slotOrder[n]);
        EXPECT_EQ(*value, key + 1);
    }
    EXPECT_EQ(map.GetNthEntry(-1, nullptr), nullptr);
    EXPECT_EQ(map.GetNthEntry(map.Count(), nullptr), nullptr);
}

TEST_F(RobinHoodWalk, IterateNextForFreeEmptiesTheMap)
{
    std::vector<int> keys;
    int position = 0;
    int key = -1;
    while (int* value = map.IterateNextForFree(position, &key)) {
        EXPECT_EQ(*value, key + 1);
        keys.push_back(key);
    }
    EXPECT_EQ(keys.size(), 6u);
    EXPECT_EQ(map.Count(), 0);
    for (int i = 0; i < map.Capacity(); ++i)
        EXPECT_EQ(map.Entries()[i].hash, 0u);

    map.Init();
    EXPECT_EQ(map.Capacity(), 16);
    ASSERT_TRUE(map.Insert(20, 21));
    EXPECT_EQ(map.FindIndex(20), 4);
}

TEST(RobinHoodMap, InitEmptiesAGrownMapAtItsCapacity)
{
    IdMap map(8);
    for (int key = 0; key < 20; ++key)
        ASSERT_TRUE(map.Insert(key, key));
    const int capacity = map.Capacity();
    EXPECT_GT(capacity, 8);
    map.Init();
    EXPECT_EQ(map.Capacity(), capacity);
    EXPECT_EQ(map.Count(), 0);
    EXPECT_EQ(map.FindIndex(3), -1);
}

// Run with the memory manager's pools off (entries from the heap, where the
// address checker sees every overrun) and on (entries from pool blocks).
class RobinHoodRandom : public ::testing::TestWithParam<bool> {};

TEST_P(RobinHoodRandom, AgreesWithUnorderedMap)
{
    if (GetParam())
        MemoryManager_Init();
    std::mt19937 random(20240611u);
    // A small key range makes replacements and erasures frequent; the two
    // keys whose hashes are 0 and the stand-in value are mixed in.
    std::uniform_int_distribution<int> pickKey(-600, 600);
    std::uniform_int_distribution<int> pickOp(0, 9);
    std::uniform_int_distribution<int> pickValue(0, 1 << 30);
    auto keyOf = [&]() {
        const int k = pickKey(random);
        if (k == 600)
            return 1903481007;
        if (k == -600)
            return 1659478366;
        return k;
    };

    IdMap map(8);
    std::unordered_map<int, int> expected;
    for (int step = 0; step < 6000; ++step) {
        const int op = pickOp(random);
        const int key = keyOf();
        if (op < 5) {
            const int value = pickValue(random);
            ASSERT_TRUE(map.Insert(key, value));
            expected[key] = value;
        } else if (op < 8) {
            const int index = map.FindIndex(key);
            const auto it = expected.find(key);
            if (it == expected.end()) {
                ASSERT_EQ(index, -1) << "step " << step << " key " << key;
            } else {
                ASSERT_GE(index, 0) << "step " << step << " key " << key;
                ASSERT_EQ(map.Entries()[index].value, it->second);
                ASSERT_EQ(map.Entries()[index].key, key);
            }
        } else {
            const int index = map.FindIndex(key);
            ASSERT_EQ(index >= 0, expected.count(key) == 1) << "step " << step;
            map.EraseAt(index);
            expected.erase(key);
        }
        ASSERT_EQ(map.Count(), static_cast<int>(expected.size()));
        ASSERT_LE(map.Count(), map.GrowThreshold() + 1);

        if (step % 500 == 499) {
            ExpectConsistent(map);
            std::unordered_map<int, int> walked;
            RobinHoodCursor cursor;
            int walkedKey = 0;
            while (int* value = map.IterateNext(cursor, &walkedKey))
                walked[walkedKey] = *value;
            ASSERT_EQ(walked, expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pools, RobinHoodRandom, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

}  // namespace
