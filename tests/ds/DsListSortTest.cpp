// The list sort against the insertion sort whose order it gives (each item
// moved towards the front past those that compare greater, ascending, or
// that do not, descending): equal items, items the comparison does not
// order, random lists of every kind of item under several epsilons, and
// lists of 100,000.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ds/DsContainers.h"
#include "ds/DsTestSupport.h"
#include "vm/ScriptArray.h"
#include "vm/ValueCompare.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace ds_list_sort_test {

namespace {

TEST(DsList, SortKeepsEqualItemsInOrderAscendingAndReversesThemDescending)
{
    // Items 1a and 1b compare equal (within the epsilon) but differ.
    CDS_List list;
    DsVal two(2.0), oneA(1.0), oneB(1.0 + 1e-12);
    for (DsVal* v : {&two, &oneA, &oneB})
        list.Add(v->Ptr());
    list.Sort(true);
    EXPECT_EQ(DsListReals(list), (std::vector<double>{1.0, 1.0 + 1e-12, 2.0}));
    list.Sort(false);
    EXPECT_EQ(DsListReals(list), (std::vector<double>{2.0, 1.0 + 1e-12, 1.0}));
}

TEST(DsList, LongSortsKeepTheOrderOfEqualItemsBothWays)
{
    // 2000 items of 37 values, each tagged by a tiny offset below the
    // epsilon with its position: equal values keep their order ascending and
    // reverse it descending, as one item at a time moved to its place would.
    struct Item {
        double value;
        int position;
    };
    std::vector<Item> items;
    CDS_List list;
    for (int i = 0; i < 2000; ++i) {
        items.push_back({static_cast<double>((i * 7919) % 37), i});
        DsVal v(items.back().value + i * 1e-12);
        list.Add(v.Ptr());
    }
    std::vector<Item> ascending = items;
    std::stable_sort(ascending.begin(), ascending.end(),
                     [](const Item& a, const Item& b) { return a.value < b.value; });
    list.Sort(true);
    ASSERT_EQ(list.Size(), 2000);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(list.GetItem(i)->real, ascending[i].value + ascending[i].position * 1e-12) << i;
    list.Sort(false);
    for (int i = 0; i < 2000; ++i) {
        const Item& expected = ascending[1999 - i];
        ASSERT_EQ(list.GetItem(i)->real, expected.value + expected.position * 1e-12) << i;
    }
}

std::vector<std::string> Signatures(CDS_List& list)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.Size(); ++i)
        out.push_back(DsSignature(list.GetItem(i)));
    return out;
}

// The sort as one item at a time moved to its place over CompareValues.
std::vector<const ScriptValue*> InsertionSorted(std::vector<const ScriptValue*> items, bool ascending)
{
    for (size_t i = 1; i < items.size(); ++i) {
        for (size_t j = i; j > 0; --j) {
            const bool greater = CompareValues(items[j - 1], items[j], DsEpsilon, false) > 0;
            if (greater != ascending)
                break;
            std::swap(items[j - 1], items[j]);
        }
    }
    return items;
}

// Whether the list holds the items in that order: each of the same kind and
// payload (a text by its shared record), so copies of one value tell apart
// from another equal one.
testing::AssertionResult HoldsInOrder(CDS_List& list, const std::vector<const ScriptValue*>& items)
{
    if (list.Size() != static_cast<int32_t>(items.size()))
        return testing::AssertionFailure() << list.Size() << " items, not " << items.size();
    for (int32_t i = 0; i < list.Size(); ++i) {
        const ScriptValue* item = list.GetItem(i);
        if (item->Kind() != items[i]->Kind() || item->bits != items[i]->bits)
            return testing::AssertionFailure()
                   << "item " << i << " is " << DsSignature(item) << ", not " << DsSignature(items[i]);
    }
    return testing::AssertionSuccess();
}

// Items the comparison does not order stay where the moves leave them: a
// NaN is greater than anything whichever side it stands, and so is a text
// that reads as no number beside a number.
TEST(DsList, SortMovesItemsPastThoseThatCompareGreater)
{
    const double nan = std::nan("");
    const struct {
        const char* name;
        std::vector<DsVal> items;
        std::vector<DsVal> ascending;
        std::vector<DsVal> descending;
    } cases[] = {
        {"a NaN among numbers", {3, nan, 1, 2}, {1, 2, nan, 3}, {3, nan, 2, 1}},
        {"texts and numbers", {"b", 2, "a", 1, "10"}, {1, "a", 2, "10", "b"}, {"b", 2, "a", "10", 1}},
        {"a numeric text among numbers", {"10", 2, 30}, {2, "10", 30}, {30, "10", 2}},
        {"undefined after a number", {DsVal(), 1}, {1, DsVal()}, {DsVal(), 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool ascending : {true, false}) {
            CDS_List list;
            for (const DsVal& item : c.items)
                list.Add(item.Ptr());
            list.Sort(ascending);
            std::vector<std::string> expected;
            for (const DsVal& item : ascending ? c.ascending : c.descending)
                expected.push_back(DsSignature(item.Ptr()));
            EXPECT_EQ(Signatures(list), expected) << (ascending ? "ascending" : "descending");
        }
    }
}

// Lists the comparison orders (numbers apart by more than the epsilon,
// present texts) take a faster sort; every list, those and the rest, ends in
// the insertion sort's order both ways.
TEST(DsList, EverySortEndsInTheInsertionSortsOrder)
{
    const double nan = std::nan("");
    DsVal missing = DsVal::Kind(KIND_STRING, 0);
    const std::vector<DsVal> ordered = {-INFINITY, -3, -0.0, 0.0, 1, 2.5, 7, 1e300, INFINITY};
    const std::vector<DsVal> texts = {"", "a", "b", "ab", "10", "9", "\xc3\xa9", "Z"};
    const std::vector<DsVal> tolerance = {1.0, 1.0 + 6e-9, 1.0 + 1.2e-8, 1.0 + 1.8e-8, 2, 1e-9, 0};
    const std::vector<DsVal> mixed = {nan,
                                      INFINITY,
                                      4,
                                      "4",
                                      "x",
                                      "",
                                      missing,
                                      DsVal::Kind(KIND_INT32, 4),
                                      DsVal(),
                                      DsVal::Kind(KIND_INT64, -2),
                                      DsVal::Kind(KIND_BOOL, 0x3FF0000000000000),
                                      1 + 5e-9,
                                      1};
    const struct {
        const char* name;
        const std::vector<DsVal>* pool;
    } pools[] = {{"numbers far apart", &ordered},
                 {"present texts", &texts},
                 {"numbers within the epsilon", &tolerance},
                 {"every kind", &mixed}};
    std::mt19937 random(88);
    for (const auto& pool : pools) {
        for (int round = 0; round < 200; ++round) {
            const size_t size = random() % 24;
            std::vector<const ScriptValue*> items;
            for (size_t i = 0; i < size; ++i)
                items.push_back((*pool.pool)[random() % pool.pool->size()].Ptr());
            for (const bool ascending : {true, false}) {
                CDS_List list;
                for (const ScriptValue* item : items)
                    list.Add(item);
                list.Sort(ascending);
                ASSERT_TRUE(HoldsInOrder(list, InsertionSorted(items, ascending)))
                    << pool.name << ", round " << round << (ascending ? ", ascending" : ", descending");
            }
        }
    }
    // A present text among texts with a missing one: not an order.
    CDS_List list;
    DsVal a("a"), b("b");
    for (const DsVal* item : {&b, &missing, &a})
        list.Add(item->Ptr());
    list.Sort(true);
    EXPECT_TRUE(HoldsInOrder(list, InsertionSorted({b.Ptr(), missing.Ptr(), a.Ptr()}, true)));
}

// A long list of numbers sorts in n log n steps: one item at a time would
// take over a billion comparisons here.
TEST(DsList, ALongListOfNumbersSortsQuickly)
{
    std::mt19937 random(7);
    std::vector<double> numbers;
    CDS_List list;
    for (int i = 0; i < 60000; ++i) {
        numbers.push_back(static_cast<double>(random() % 1000000) / 8);
        DsVal v(numbers.back());
        list.Add(v.Ptr());
    }
    list.Sort(false);
    std::sort(numbers.begin(), numbers.end(), [](double a, double b) { return a > b; });
    EXPECT_EQ(DsListReals(list), numbers);
}

// The data-structure epsilon set for a test's span.
class EpsilonSetting {
public:
    explicit EpsilonSetting(double epsilon) : m_saved(DsEpsilon) { DsEpsilon = epsilon; }
    ~EpsilonSetting() { DsEpsilon = m_saved; }
    EpsilonSetting(const EpsilonSetting&) = delete;
    EpsilonSetting& operator=(const EpsilonSetting&) = delete;

private:
    double m_saved;
};

// Sorts a list of the items both ways and compares with the insertion sort.
void ExpectInsertionOrder(const std::vector<const ScriptValue*>& items, const std::string& what)
{
    for (const bool ascending : {true, false}) {
        CDS_List list;
        for (const ScriptValue* item : items)
            list.Add(item);
        list.Sort(ascending);
        ASSERT_TRUE(HoldsInOrder(list, InsertionSorted(items, ascending))) << what << (ascending ? ", up" : ", down");
    }
}

// One item of every class the sort keeps apart, and the edges between them:
// numbers near each other, at the ends of the 32- and 64-bit ranges and
// beyond, infinities and NaN; bools holding such reals; int32 and int64;
// texts that read as reals, integers, truths or nothing, and a missing
// one; pointers, two arrays held twice each and a missing array, undefined
// and kinds the comparison relates to nothing.
std::vector<DsVal> EveryKind(DsVal& arrayA, DsVal& arrayB)
{
    const double nan = std::nan("");
    const double two63 = 9223372036854775808.0;
    const double two31 = 2147483648.0;
    std::vector<DsVal> pool = {0.0,
                               -0.0,
                               1,
                               1 + 4e-9,
                               1 + 9e-9,
                               1 + 1.3e-8,
                               1 + 3e-8,
                               1.5,
                               -2,
                               2.5,
                               1e-9,
                               nan,
                               INFINITY,
                               -INFINITY,
                               two63,
                               -two63,
                               two63 * 2,
                               1e300,
                               two31,
                               -two31 - 1,
                               -two31,
                               3e9,
                               "",
                               "a",
                               "b",
                               "10",
                               "9",
                               "1e999",
                               "-5",
                               "0x10",
                               "true",
                               "TRUE",
                               "no",
                               ".5",
                               "2147483648",
                               "4294967297",
                               "-9223372036854775809",
                               "1.0000000001",
                               DsVal::Kind(KIND_STRING, 0),
                               DsVal(),
                               DsVal::Kind(KIND_NULL, 0),
                               DsVal::Kind(KIND_ITERATOR, 5),
                               DsVal::Kind(KIND_UNSET, 0),
                               DsVal::Kind(KIND_ARRAY, 0),
                               DsVal::Kind(KIND_PTR, 0x1000),
                               DsVal::Kind(KIND_PTR, 0x2000),
                               arrayA,
                               arrayA,
                               arrayB,
                               arrayB};
    for (const double real : {0.0, 1.0, 0.4, -1.0, 3e9, -3e9, two63, 1e30, HUGE_VAL, nan})
        pool.push_back(DsVal::Kind(KIND_BOOL, static_cast<int64_t>(std::bit_cast<uint64_t>(real))));
    for (const int64_t whole :
         {int64_t{0}, int64_t{1}, int64_t{-5}, int64_t{10}, int64_t{INT32_MIN}, int64_t{INT32_MAX}})
        pool.push_back(DsVal::Kind(KIND_INT32, static_cast<int64_t>(static_cast<uint32_t>(whole))));
    for (const int64_t whole :
         {int64_t{0}, int64_t{1}, int64_t{-2}, int64_t{10}, INT64_MIN, INT64_MAX, int64_t{1} << 40})
        pool.push_back(DsVal::Kind(KIND_INT64, whole));
    return pool;
}

DsVal MakeArray(double first)
{
    DsVal array;
    DsVal item(first);
    *GetArrayElementForWrite(array.Ptr(), 0) = *item.Ptr();
    return array;
}

// Random lists drawn from every kind, and from numbers within the epsilon of
// their neighbours alone, under the default epsilon, none, a wide one, an
// infinite one and a NaN one (ds_set_precision takes any number).
TEST(DsListSort, RandomListsOfEveryKindUnderEveryEpsilon)
{
    DsVal arrayA = MakeArray(1);
    DsVal arrayB = MakeArray(1);
    const std::vector<DsVal> everyKind = EveryKind(arrayA, arrayB);
    std::vector<DsVal> chain;  // its NaN last
    for (int i = 0; i < 40; ++i)
        chain.push_back(i * 0.3e-8);
    chain.push_back(std::nan(""));
    std::mt19937 random(94);
    for (const double epsilon : {1e-8, 0.0, 0.75, static_cast<double>(INFINITY), std::nan("")}) {
        EpsilonSetting setting(epsilon);
        for (const std::vector<DsVal>* pool : {&everyKind, static_cast<const std::vector<DsVal>*>(&chain)}) {
            for (int round = 0; round < 100; ++round) {
                const size_t size = random() % (round < 50 ? 12 : 200);
                // Some lists leave out the pool's last item: the chain's NaN, so
                // that the numbers alone sort.
                const size_t from = round % 3 == 0 ? pool->size() - 1 : pool->size();
                std::vector<const ScriptValue*> items;
                for (size_t i = 0; i < size; ++i)
                    items.push_back((*pool)[random() % from].Ptr());
                ExpectInsertionOrder(items, "epsilon " + std::to_string(epsilon) + ", round " + std::to_string(round));
            }
        }
    }
}

// Long random lists deep in the tree: thousands of numbers each within the
// epsilon of others, with and without a NaN, and numbers mixed with texts.
TEST(DsListSort, LongRandomListsWithinTheEpsilonAndAmongTexts)
{
    std::mt19937 random(95);
    std::vector<DsVal> values;
    for (int i = 0; i < 3000; ++i) {
        const double near = (random() % 4000) * 0.3e-8;
        if (i % 7 == 0)
            values.emplace_back(std::to_string(random() % 50));
        else if (i % 11 == 0)
            values.emplace_back("w" + std::to_string(random() % 50));
        else
            values.emplace_back(near);
    }
    DsVal nan(std::nan(""));
    std::vector<const ScriptValue*> numbers;
    std::vector<const ScriptValue*> mixed;
    for (const DsVal& value : values) {
        mixed.push_back(value.Ptr());
        if (value.Kind() == KIND_NUMBER)
            numbers.push_back(value.Ptr());
    }
    ExpectInsertionOrder(numbers, "numbers");
    mixed.insert(mixed.begin() + 1234, nan.Ptr());
    ExpectInsertionOrder(mixed, "mixed");
    numbers.insert(numbers.begin() + 777, nan.Ptr());
    ExpectInsertionOrder(numbers, "numbers and a NaN");
}

// 100,000 items the insertion sort moves only a short way each, but for a
// few (so that it can give the expected order): numbers each within the
// epsilon of its neighbours, slightly out of order, and numbers among texts
// of numbers, NaNs and a few words. The descending sort is given the list
// the other way round.
TEST(DsListSort, ListsOfAHundredThousand)
{
    constexpr int kCount = 100000;
    std::mt19937 random(96);
    std::vector<DsVal> chain;
    std::vector<DsVal> mixed;
    for (int i = 0; i < kCount; ++i) {
        chain.emplace_back(i * 0.4e-8);
        if (i % 1000 == 999)
            mixed.emplace_back(std::nan(""));
        else if (i % 5000 == 0)
            mixed.emplace_back("w" + std::to_string(i));
        else if (i % 40 == 0)
            mixed.emplace_back(std::to_string(i * 0.25));
        else
            mixed.emplace_back(i * 0.25 + (random() % 3) * 0.3e-8);
    }
    for (std::vector<DsVal>* values : {&chain, &mixed}) {
        for (int i = 0; i + 1 < kCount; i += 2 + static_cast<int>(random() % 5))
            std::swap((*values)[i], (*values)[i + 1]);
    }
    for (const auto& [name, values] : {std::pair{"chain", &chain}, std::pair{"mixed", &mixed}}) {
        std::vector<const ScriptValue*> items;
        for (const DsVal& value : *values)
            items.push_back(value.Ptr());
        for (const bool ascending : {true, false}) {
            if (!ascending)
                std::reverse(items.begin(), items.end());
            CDS_List list;
            for (const ScriptValue* item : items)
                list.Add(item);
            list.Sort(ascending);
            ASSERT_TRUE(HoldsInOrder(list, InsertionSorted(items, ascending)))
                << name << (ascending ? ", up" : ", down");
        }
    }
}

}  // namespace

}  // namespace ds_list_sort_test
