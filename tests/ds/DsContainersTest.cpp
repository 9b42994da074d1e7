// The containers: list growth and assignment past the end, queue
// compaction, priority ties, map hashing, buckets and iteration order, grid
// regions, disks, cell arithmetic, region copies at the edges and row sorts.
// The list sort has DsListSortTest.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ds/DsContainers.h"
#include "ds/DsTables.h"
#include "ds/DsTestSupport.h"
#include "vm/MemoryManager.h"
#include "vm/ObjectBase.h"
#include "vm/Random.h"
#include "vm/ScriptString.h"
#include "vm/ValueCompare.h"

namespace {

// Records the capacity only when it differs from the last one seen, so the vector holds the
// sequence of growths. 200 items fit in 256 slots, which ends the sequence there.
TEST(DsList, GrowsFromSixteenByDoubling)
{
    CDS_List list;
    std::vector<int32_t> capacities;
    DsVal one(1.0);
    for (int i = 0; i < 200; ++i) {
        list.Add(one.Ptr());
        if (capacities.empty() || capacities.back() != list.m_capacity)
            capacities.push_back(list.m_capacity);
    }
    EXPECT_EQ(capacities, (std::vector<int32_t>{16, 32, 64, 128, 256}));
}

// A gap left by Set shows what the storage holds. Slots never written read as the number 0; slots
// that held an item before a clear read as undefined. The size becomes the index plus one.
TEST(DsList, SetPastTheEndFillsWithWhatStorageHolds)
{
    ErrorGuard errors;
    CDS_List fresh;
    DsVal seven(7.0);
    fresh.Set(5, seven.Ptr(), nullptr);
    ASSERT_EQ(fresh.Size(), 6);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(fresh.GetItem(i)->kind, KIND_NUMBER) << i;

    CDS_List cleared;
    for (int i = 0; i < 3; ++i)
        cleared.Add(seven.Ptr());
    cleared.Clear();
    // Of the gap 0 to 3, the first three slots were written before the clear and only slot 3 was
    // never used.
    cleared.Set(4, seven.Ptr(), nullptr);
    ASSERT_EQ(cleared.Size(), 5);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cleared.GetItem(i)->Kind(), KIND_UNDEFINED) << i;
    EXPECT_EQ(cleared.GetItem(3)->kind, KIND_NUMBER);
    EXPECT_EQ(cleared.GetItem(3)->real, 0.0);

    // A negative index raises an error and leaves the size as it was; it does not count from the
    // end.
    fresh.Set(-1, seven.Ptr(), nullptr);
    EXPECT_NE(errors.Take().find("DS_LIST index is negative (-1)"), std::string::npos);
    EXPECT_EQ(fresh.Size(), 6);
}

TEST(DsList, SlotsPastWhatWasWrittenReadZeroAfterGrowthCopyAndClear)
{
    // Growth leaves new slots as the block holds them: an assignment past
    // the end must still show real 0 there, and a cleared item undefined.
    ErrorGuard errors;
    DsVal seven(7.0), text("t");
    CDS_List grown;
    // Seventeen items pass the first capacity of 16, so the storage has grown once, and the set at
    // 40 makes it grow again. Slots 17 to 39 must read 0 whatever the new blocks held.
    for (int i = 0; i < 17; ++i)
        grown.Add(seven.Ptr());
    grown.Set(40, seven.Ptr(), nullptr);
    ASSERT_EQ(grown.Size(), 41);
    for (int i = 17; i < 40; ++i) {
        EXPECT_EQ(grown.GetItem(i)->kind, KIND_NUMBER) << i;
        EXPECT_EQ(grown.GetItem(i)->real, 0.0) << i;
    }

    CDS_List source;
    for (int i = 0; i < 3; ++i)
        source.Add(text.Ptr());
    source.Clear();
    CDS_List copy;
    // The target holds 20 sevens before the copy. Afterwards its slots 0 to 2 read undefined, as
    // in the cleared source, and slots 3 and 4 read 0: none of the old sevens may show through.
    for (int i = 0; i < 20; ++i)
        copy.Add(seven.Ptr());
    copy.Copy(&source);
    copy.Set(5, seven.Ptr(), nullptr);
    ASSERT_EQ(copy.Size(), 6);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(copy.GetItem(i)->Kind(), KIND_UNDEFINED) << i;
    for (int i = 3; i < 5; ++i) {
        EXPECT_EQ(copy.GetItem(i)->kind, KIND_NUMBER) << i;
        EXPECT_EQ(copy.GetItem(i)->real, 0.0) << i;
    }
}

TEST(DsList, EveryWayATextComesInIsReleasedWithTheList)
{
    // A list of plain numbers skips the release pass; each of these puts a
    // text in and the text's count must come back down when the list goes.
    struct Case {
        const char* name;
        void (*fill)(CDS_List*, const ScriptValue*);
    };
    const Case cases[] = {
        {"add", [](CDS_List* l, const ScriptValue* v) { l->Add(v); }},
        {"insert", [](CDS_List* l, const ScriptValue* v) { l->Insert(0, v); }},
        {"set past the end", [](CDS_List* l, const ScriptValue* v) { l->Set(3, v, nullptr); }},
        {"replace", [](CDS_List* l, const ScriptValue* v) { l->Replace(0, v); }},
        {"copy",
         [](CDS_List* l, const ScriptValue* v) {
             CDS_List other;
             other.Add(v);
             l->Copy(&other);
         }},
        {"read",
         [](CDS_List* l, const ScriptValue* v) {
             CDS_List other;
             other.Add(v);
             char* text = other.Write();
             EXPECT_TRUE(l->Read(text, false));
             MemFree(text);
         }},
    };
    DsVal one(1.0);
    for (const Case& c : cases) {
        DsVal text("shared");
        // The record is watched through a bare pointer, which stays valid because text keeps its
        // own reference until the end of the round.
        const ScriptString* record = text.Ptr()->str;
        {
            CDS_List list;
            // Starting with a number makes the text arrive in a list that so far has nothing to
            // release.
            list.Add(one.Ptr());
            c.fill(&list, text.Ptr());
            // One reference belongs to text and one to the list. Reading is left out because it
            // makes a new string from the written characters, and the watched record stays at 1.
            if (std::string(c.name) != "read") {
                EXPECT_EQ(record->RefCount(), 2) << c.name;
            }
            list.Clear();
            EXPECT_EQ(record->RefCount(), 1) << c.name;
            // The list is filled again after the clear, so its destructor is tested too: whatever
            // it remembers about holding texts must be set anew.
            c.fill(&list, text.Ptr());
        }
        EXPECT_EQ(record->RefCount(), 1) << c.name;
    }
}

TEST(DsList, FindGoesByTheComparison)
{
    const double nan = std::nan("");
    DsVal missing = DsVal::Kind(KIND_STRING, 0);
    // Where a match is expected at index 1, item 0 is a decoy. In the row for "x" it is 0, which
    // would match if a text that is no number were read as 0.
    const struct {
        const char* name;
        std::vector<DsVal> items;
        DsVal probe;
        int32_t expected;
    } cases[] = {
        {"a NaN finds no NaN", {1, nan}, nan, -1},
        {"a NaN finds no NaN among values", {"a", nan}, nan, -1},
        {"a number finds its text", {"x", "2"}, 2, 1},
        {"a text finds its number", {"x", 2}, "2.0", 1},
        {"a text that reads as no number finds only itself", {0, "x"}, "x", 1},
        {"a missing text finds the empty text", {1, ""}, missing, 1},
        {"undefined finds undefined", {1, DsVal()}, DsVal(), 1},
    };
    for (const auto& c : cases) {
        CDS_List list;
        for (const DsVal& item : c.items)
            list.Add(item.Ptr());
        EXPECT_EQ(list.FindIndex(c.probe.Ptr()), c.expected) << c.name;
    }
}

TEST(DsList, FindUsesTheDataStructureEpsilon)
{
    CDS_List list;
    DsVal one(1.0), near(1.000000001), text("1");
    list.Add(one.Ptr());
    EXPECT_EQ(list.FindIndex(near.Ptr()), 0);
    EXPECT_EQ(list.FindIndex(text.Ptr()), 0);
    // DsEpsilon is global, so the old value is kept and put back. With 0 the difference of 1e-9 is
    // no longer overlooked.
    const double saved = DsEpsilon;
    DsEpsilon = 0.0;
    EXPECT_EQ(list.FindIndex(near.Ptr()), -1);
    DsEpsilon = saved;
}

// Finding a number scans the items in groups: whatever stands where (the
// match first, last, at a group's edge or in the items after the last full
// group; strings, NaN and near numbers before it), the index is the first
// item the general equality accepts.
TEST(DsList, FindOfANumberAgreesWithTheItemByItemEquality)
{
    const double nan = std::nan("");
    struct Special {
        const char* name;
        DsVal value;
    } specials[] = {{"the number itself", DsVal(7.0)},
                    {"a number within epsilon", DsVal(7.000000001)},
                    {"its text", DsVal("7")},
                    {"other text", DsVal("x")},
                    {"NaN", DsVal(nan)},
                    {"a number just outside", DsVal(7.0001)}};
    DsVal probe(7.0);
    // Sizes such as 7, 8 and 9 lie around a multiple of eight, and the special value is moved
    // through every position of each size.
    for (const int32_t size : {1, 7, 8, 9, 16, 21, 40}) {
        for (auto& special : specials) {
            for (int32_t at = 0; at < size; ++at) {
                CDS_List list;
                for (int32_t i = 0; i < size; ++i) {
                    DsVal filler(i == at ? 0.0 : 100.0 + i);
                    list.Add(i == at ? special.value.Ptr() : filler.Ptr());
                }
                // The expected index comes from asking DsValue_Equal item by item. GetItem also
                // boxes a list of numbers, so FindIndex then searches stored values.
                int32_t expected = -1;
                for (int32_t i = 0; i < size && expected < 0; ++i)
                    if (DsValue_Equal(list.GetItem(i), probe.Ptr()))
                        expected = i;
                ASSERT_EQ(list.FindIndex(probe.Ptr()), expected) << special.name << " at " << at << " of " << size;
            }
        }
    }
}

TEST(DsList, EqualityOfNumbersAgreesWithTheComparison)
{
    const double nan = std::nan("");
    // The pairs lie where a shortcut for two numbers could go wrong: a NaN, the two zeros,
    // differences of 1e-9 and 1e-7, and infinity, whose difference from itself is NaN and fails
    // any test against an epsilon.
    const double pairs[][2] = {{1, 1},   {1, 1 + 1e-9}, {1, 1 + 1e-7},   {nan, nan},
                               {nan, 1}, {0.0, -0.0},   {1e300, -1e300}, {INFINITY, INFINITY}};
    for (const auto& p : pairs) {
        DsVal a(p[0]), b(p[1]);
        EXPECT_EQ(DsValue_Equal(a.Ptr(), b.Ptr()), CompareValues(a.Ptr(), b.Ptr(), DsEpsilon, false) == 0)
            << p[0] << " " << p[1];
    }
}

// What a list shows: its text form and every item's kind word, flags and
// payload bits, read without boxing it.
std::string Shown(const CDS_List& list)
{
    char* text = list.Write();
    std::string shown = text != nullptr ? text : "<null>";
    MemFree(text);
    ScriptValue scratch;
    for (int32_t i = 0; i < list.Size(); ++i) {
        // PeekItem is used because GetItem would box a list of numbers and so change what is being
        // compared. The item may live in scratch, so it is used up before the next call.
        const ScriptValue* item = list.PeekItem(i, &scratch);
        const char* text = item->Kind() == KIND_STRING ? StringValueText(item) : nullptr;
        // Texts are shown by their characters, so two lists with separate string records still
        // compare equal. Other payloads are shown as bits, which tells -0.0 from 0.0 and lets a
        // NaN match itself.
        shown += " | " + std::to_string(item->kind) + "/" + std::to_string(item->flags) + "/" +
                 (text != nullptr ? text : std::to_string(item->i64));
    }
    return shown;
}

// The values the list steps below use.
struct ListValues {
    DsVal one{1.0}, two{2.5}, three{3.0}, minusZero{-0.0}, nan{std::nan("")}, text{"t"}, flagged{4.0}, owning{5.0};
    CDS_List numbersSource;  // numbers, with a written slot past its count
    ListValues()
    {
        // Flags of 7 do not fit a bare number, so adding this value boxes a list. The owning flag
        // alone does not, as the steps of the next test show.
        flagged.Ptr()->flags = 7;
        owning.Ptr()->flags = FLAG_OWNS_POINTER;
        numbersSource.Add(three.Ptr());
        numbersSource.Add(one.Ptr());
        numbersSource.Delete(1);
    }
};
using ListStep = void (*)(CDS_List& list, ListValues& v, ScriptValue* out);

// Runs a step on a list and on its twin boxed from the start: both must show
// the same items and text, give the same old value and find the same
// indices afterwards.
void ExpectTwinsAgree(CDS_List& list, CDS_List& boxed, ListStep step, ListValues& v)
{
    // The step runs once on each list, so it has to do the same thing both times; the shuffle step
    // sets the random seed for that reason.
    DsVal listOut, boxedOut;
    step(list, v, listOut.Ptr());
    step(boxed, v, boxedOut.Ptr());
    EXPECT_EQ(Shown(list), Shown(boxed));
    EXPECT_EQ(listOut.KindWord(), boxedOut.KindWord());
    EXPECT_EQ(listOut.Ptr()->i64, boxedOut.Ptr()->i64);
    DsVal nearOne(1.0 + 1e-9);
    for (const DsVal* probe : {&v.one, &v.two, &v.nan, &v.minusZero, &v.text, &nearOne, &v.flagged})
        EXPECT_EQ(list.FindIndex(probe->Ptr()), boxed.FindIndex(probe->Ptr())) << probe->Real();
}

// A list of numbers keeps them as doubles through appends, inserts,
// deletes, sets, replaces, shuffles and copies, and reads, writes and finds
// exactly as a list of values does.
TEST(DsList, AListOfNumbersStaysNumbersAndBehavesAsAListOfValues)
{
    ErrorGuard errors;
    ListValues v;
    CDS_List list;
    CDS_List boxed;
    // Boxing the empty twin at the start makes it keep full values from its first item on.
    boxed.Box();
    struct {
        const char* name;
        ListStep step;
    } steps[] = {
        {"appends past the first growth",
         [](CDS_List& l, ListValues& v, ScriptValue*) {
             // Five values in turn, four rounds, go past the first 16 slots, so the growth happens
             // while the items are still doubles.
             const DsVal* items[] = {&v.one, &v.two, &v.three, &v.minusZero, &v.nan};
             for (int i = 0; i < 20; ++i)
                 l.Add(items[i % 5]->Ptr());
         }},
        {"a number whose only flag is the owning one",
         [](CDS_List& l, ListValues& v, ScriptValue*) { l.Add(v.owning.Ptr()); }},
        {"inserts at the front, inside, at the end and past it",
         [](CDS_List& l, ListValues& v, ScriptValue*) {
             l.Insert(0, v.two.Ptr());
             l.Insert(7, v.minusZero.Ptr());
             l.Insert(l.Size(), v.three.Ptr());
             l.Insert(l.Size() + 1, v.three.Ptr());
         }},
        {"deletes, one past the end",
         [](CDS_List& l, ListValues&, ScriptValue*) {
             l.Delete(0);
             l.Delete(l.Size() - 1);
             l.Delete(l.Size());
         }},
        {"a set past the end, a set reading the old item, replaces",
         [](CDS_List& l, ListValues& v, ScriptValue* out) {
             // The list is far shorter than 40 here, so this set leaves a gap. The set at 30 then
             // hits that gap and hands its old content out.
             l.Set(40, v.one.Ptr(), nullptr);
             l.Set(30, v.two.Ptr(), out);
             l.Replace(3, v.nan.Ptr());
             l.Replace(99, v.nan.Ptr());
         }},
        {"a shuffle",
         [](CDS_List& l, ListValues&, ScriptValue*) {
             Random_SetSeed(7);
             l.Shuffle();
         }},
        {"a copy of numbers, then a set over the slot past its count",
         [](CDS_List& l, ListValues& v, ScriptValue* out) {
             // The copy has one item. Setting index 1 lands on the slot its source had written
             // before the delete, and setting index 3 leaves slot 2 as a gap.
             l.Copy(&v.numbersSource);
             l.Set(1, v.two.Ptr(), out);
             l.Set(3, v.two.Ptr(), nullptr);
         }},
        {"deletes down to nothing, then appends",
         [](CDS_List& l, ListValues& v, ScriptValue*) {
             // Emptied by deletes and not by Clear, the list stays unboxed; in the next test a
             // clear followed by a set boxes it.
             while (l.Size() > 0)
                 l.Delete(0);
             l.Set(2, v.one.Ptr(), nullptr);
             l.Add(v.three.Ptr());
         }},
    };
    for (auto& s : steps) {
        SCOPED_TRACE(s.name);
        ExpectTwinsAgree(list, boxed, s.step, v);
        EXPECT_FALSE(list.IsBoxed());
    }
}

// The first value that is not a bare number, and anything that needs an
// item in place, moves a list of numbers into values: what it shows and
// finds stays as it was.
TEST(DsList, AListOfNumbersBoxesWhenAValueNeedsIt)
{
    ErrorGuard errors;
    // A double has no room for a text, for flags, for a mark or for an undefined slot, and a
    // caller given an item in place needs a real value to point at. The sort boxes as well,
    // although it brings in no new value.
    struct {
        const char* name;
        ListStep step;
    } cases[] = {
        {"a text appended", [](CDS_List& l, ListValues& v, ScriptValue*) { l.Add(v.text.Ptr()); }},
        {"a number with flags appended", [](CDS_List& l, ListValues& v, ScriptValue*) { l.Add(v.flagged.Ptr()); }},
        {"a text inserted", [](CDS_List& l, ListValues& v, ScriptValue*) { l.Insert(1, v.text.Ptr()); }},
        {"a text set past the end", [](CDS_List& l, ListValues& v, ScriptValue* out) { l.Set(5, v.text.Ptr(), out); }},
        {"a text replacing an item", [](CDS_List& l, ListValues& v, ScriptValue*) { l.Replace(0, v.text.Ptr()); }},
        {"an item taken in place",
         [](CDS_List& l, ListValues&, ScriptValue* out) { DsValue_Store(out, l.GetItem(1)); }},
        {"a mark", [](CDS_List& l, ListValues&, ScriptValue*) { l.MarkItem(0, DS_MARK_LIST); }},
        {"a sort", [](CDS_List& l, ListValues&, ScriptValue*) { l.Sort(false); }},
        {"a clear, then a set past the end",
         [](CDS_List& l, ListValues& v, ScriptValue*) {
             // The cleared slots must read undefined in the gap, which the unboxed form cannot
             // show.
             l.Clear();
             l.Set(4, v.one.Ptr(), nullptr);
         }},
        {"a copy of a list holding a text",
         [](CDS_List& l, ListValues& v, ScriptValue*) {
             CDS_List source;
             source.Add(v.text.Ptr());
             l.Copy(&source);
         }},
        {"a text read in",
         [](CDS_List& l, ListValues& v, ScriptValue*) {
             CDS_List source;
             source.Add(v.two.Ptr());
             source.Add(v.text.Ptr());
             char* text = source.Write();
             l.Read(text, false);
             MemFree(text);
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListValues v;
        CDS_List list;
        CDS_List boxed;
        boxed.Box();
        for (const DsVal* item : {&v.three, &v.one, &v.two}) {
            list.Add(item->Ptr());
            boxed.Add(item->Ptr());
        }
        ExpectTwinsAgree(list, boxed, c.step, v);
        EXPECT_TRUE(list.IsBoxed());
    }
}

TEST(DsCopy, ListsAndStacksTakeTheSourcesItemsKeepThemselvesAndEmptyOnNull)
{
    DsVal one(1.0);
    DsVal two(2.0);
    DsVal nine(9.0);
    DsVal text("top");

    // A text item shows a copy onto itself reading what it released.
    CDS_Stack stackSource;
    stackSource.Push(one.Ptr());
    stackSource.Push(text.Ptr());
    stackSource.Push(nine.Ptr());
    // The popped nine leaves a written slot above the two items of the source; the copy must take
    // over two items only.
    stackSource.Pop();
    CDS_Stack stack;
    for (int i = 0; i < 5; ++i)
        stack.Push(nine.Ptr());
    stack.Copy(&stackSource);
    ASSERT_EQ(stack.Size(), 2);
    EXPECT_STREQ(StringValueText(stack.Top()), "top");
    // Releasing the old items before taking the new ones would destroy the text when source and
    // target are the same stack.
    stack.Copy(&stack);
    ASSERT_EQ(stack.Size(), 2);
    EXPECT_STREQ(StringValueText(stack.Top()), "top");
    stack.Copy(nullptr);
    EXPECT_TRUE(stack.Empty());

    CDS_List listSource;
    listSource.Add(one.Ptr());
    listSource.Add(two.Ptr());
    CDS_List list;
    for (int i = 0; i < 5; ++i)
        list.Add(nine.Ptr());
    list.Copy(&listSource);
    EXPECT_EQ(DsListReals(list), (std::vector<double>{1.0, 2.0}));
    list.Copy(&list);
    EXPECT_EQ(DsListReals(list), (std::vector<double>{1.0, 2.0}));
    list.Copy(nullptr);
    EXPECT_EQ(list.Size(), 0);
}

TEST(DsQueue, CompactsOnlyPastSixteenAndHalfTheTail)
{
    CDS_Queue queue;
    for (int i = 0; i < 40; ++i) {
        DsVal v(i);
        queue.Enqueue(v.Ptr());
    }
    // The head may reach 20 without a compaction: that is past 16 but not past half of the tail,
    // 40 / 2 = 20.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(queue.Dequeue()->real, i);
    EXPECT_EQ(queue.m_head, 20);
    // This dequeue takes the head to 21, which is past half, so the remaining 19 items move to the
    // front. The returned item is read after that move and must still be 20.
    const ScriptValue* out = queue.Dequeue();
    EXPECT_EQ(queue.m_head, 0);
    EXPECT_EQ(queue.m_tail, 19);
    EXPECT_EQ(out->real, 20.0);
    EXPECT_EQ(queue.Head()->real, 21.0);
    EXPECT_EQ(queue.Tail()->real, 39.0);
}

TEST(DsPriority, EqualPrioritiesGoToTheFirstAddedAndTheLastPairFillsTheHole)
{
    CDS_Priority queue;
    const char* names[] = {"a", "b", "c"};
    const double priorities[] = {3, 5, 5};
    for (int i = 0; i < 3; ++i) {
        DsVal v(names[i]), p(priorities[i]);
        queue.Add(v.Ptr(), p.Ptr());
    }
    // "b" and "c" share priority 5, and "b" was added first. Taking it out leaves a hole at index
    // 1, which the last pair, "c", fills.
    EXPECT_STREQ(StringValueText(queue.FindMax()), "b");
    DsVal out;
    queue.DeleteMax(out.Ptr());
    EXPECT_EQ(out.Text(), "b");
    EXPECT_STREQ(StringValueText(&queue.m_values[1]), "c");
    EXPECT_STREQ(StringValueText(queue.FindMax()), "c");
    EXPECT_STREQ(StringValueText(queue.FindMin()), "a");

    CDS_Priority empty;
    // The output starts as a text so that the 0 written for an empty queue is seen to replace it.
    DsVal zero("x");
    empty.DeleteMin(zero.Ptr());
    EXPECT_EQ(zero.KindWord(), KIND_NUMBER);
    EXPECT_EQ(zero.Real(), 0.0);
}

TEST(DsMap, KeysHashAsTheComplementedCrc)
{
    DsVal abc("abc"), one(1.0), int5 = DsVal::Kind(KIND_INT32, 5), five(5.0), undef;
    // The ordinary CRC-32 of "abc" is 352441C2; with all bits inverted it is CADBBE3D. An integer
    // 5 hashes as the real 5.0, so that both kinds of number name the same key, and undefined
    // hashes to 0.
    EXPECT_EQ(DsMap_HashKey(abc.Ptr()), 0xCADBBE3Du);
    EXPECT_EQ(DsMap_HashKey(one.Ptr()), 0x3807EC16u);
    EXPECT_EQ(DsMap_HashKey(int5.Ptr()), DsMap_HashKey(five.Ptr()));
    EXPECT_EQ(DsMap_HashKey(undef.Ptr()), 0u);
}

TEST(DsMap, NumbersNearEachOtherAndTextsOfNumbersAreDifferentKeys)
{
    CDS_Map map;
    DsVal one(1.0), near(1.000000001), text("1"), int1 = DsVal::Kind(KIND_INT32, 1), v(9.0);
    map.Add(one.Ptr(), v.Ptr());
    // Unlike a list search, a key lookup uses no epsilon and does not read a text as a number. The
    // numeric kind is overlooked, though: an integer 1 finds the entry of 1.0, and adding it is
    // refused.
    EXPECT_EQ(map.Find(near.Ptr()), nullptr);
    EXPECT_EQ(map.Find(text.Ptr()), nullptr);
    EXPECT_NE(map.Find(int1.Ptr()), nullptr);
    EXPECT_FALSE(map.Add(int1.Ptr(), v.Ptr()));
}

TEST(DsMap, OneBucketKeepsInsertionOrderAndTheDefaultOrdersByBucket)
{
    // Bucket of "abc" is 61 and of 1.0 is 22 among 256.
    DsVal abc("abc"), one(1.0), v(0.0);
    CDS_Map single(1);
    // "abc" goes in first but has the higher bucket, so the two maps must give opposite orders.
    single.Add(abc.Ptr(), v.Ptr());
    single.Add(one.Ptr(), v.Ptr());
    EXPECT_STREQ(StringValueText(single.FindFirst()), "abc");
    EXPECT_EQ(single.FindLast()->real, 1.0);

    CDS_Map byBucket;
    EXPECT_EQ(byBucket.BucketCount(), 256);
    byBucket.Add(abc.Ptr(), v.Ptr());
    byBucket.Add(one.Ptr(), v.Ptr());
    EXPECT_EQ(byBucket.FindFirst()->real, 1.0);
    EXPECT_STREQ(StringValueText(byBucket.FindNext(byBucket.FindFirst())), "abc");
    EXPECT_EQ(byBucket.FindNext(abc.Ptr()), nullptr);
    EXPECT_EQ(byBucket.FindPrevious(one.Ptr()), nullptr);
}

TEST(DsMap, KeysOfOneHashAreToldApartAndSurviveDeletesInAnyOrder)
{
    // Two texts with the same hash (0xCB715B74) and a third key beside them.
    DsVal a("05ea2f13322884d0"), b("1d8f11e6301a4af7"), c(3.0), va(1.0), vb(2.0), vc(3.0);
    // The rest proves nothing unless the two texts really collide, so this is asserted first.
    ASSERT_EQ(DsMap_HashKey(a.Ptr()), DsMap_HashKey(b.Ptr()));
    // With one bucket the third key shares their chain; with 256 the two texts still share a
    // bucket because their whole hashes are equal.
    for (int32_t buckets : {1, 256}) {
        SCOPED_TRACE(buckets);
        CDS_Map map(buckets);
        EXPECT_TRUE(map.Add(a.Ptr(), va.Ptr()));
        EXPECT_TRUE(map.Add(c.Ptr(), vc.Ptr()));
        EXPECT_TRUE(map.Add(b.Ptr(), vb.Ptr()));
        EXPECT_FALSE(map.Add(b.Ptr(), va.Ptr()));
        EXPECT_EQ(map.Find(a.Ptr())->value.real, 1.0);
        EXPECT_EQ(map.Find(b.Ptr())->value.real, 2.0);
        // The first text is deleted and comes back with 3, then the second is deleted, so each one
        // is looked up while the other is gone.
        map.Delete(a.Ptr());
        EXPECT_EQ(map.Find(a.Ptr()), nullptr);
        EXPECT_EQ(map.Find(b.Ptr())->value.real, 2.0);
        map.Set(a.Ptr(), vc.Ptr(), nullptr);
        map.Delete(b.Ptr());
        EXPECT_EQ(map.Find(a.Ptr())->value.real, 3.0);
        EXPECT_EQ(map.Find(b.Ptr()), nullptr);
        EXPECT_EQ(map.Find(c.Ptr())->value.real, 3.0);
        EXPECT_EQ(map.Size(), 2);
    }
}

TEST(DsMap, EveryWayATextComesInIsReleasedWithTheMap)
{
    // A map of plain numbers frees its nodes without visiting them; each of
    // these puts a text in as a key or a value, and the text's count must
    // come back down on a clear and when the map goes.
    struct Case {
        const char* name;
        void (*fill)(CDS_Map*, const ScriptValue*);
    };
    const Case cases[] = {
        {"add key",
         [](CDS_Map* m, const ScriptValue* t) {
             DsVal v(1.0);
             m->Add(t, v.Ptr());
         }},
        {"add value",
         [](CDS_Map* m, const ScriptValue* t) {
             // Key 50 is not among the 0 to 19 already stored; an existing key would be refused
             // and the text never stored.
             DsVal k(50.0);
             m->Add(k.Ptr(), t);
         }},
        {"set over a number",
         [](CDS_Map* m, const ScriptValue* t) {
             DsVal k(0.0);
             m->Set(k.Ptr(), t, nullptr);
         }},
        {"replace",
         [](CDS_Map* m, const ScriptValue* t) {
             DsVal k(0.0);
             m->Replace(k.Ptr(), t);
         }},
        {"append", [](CDS_Map* m, const ScriptValue* t) { m->Append(t, t); }},
        {"copy",
         [](CDS_Map* m, const ScriptValue* t) {
             CDS_Map other;
             other.Add(t, t);
             m->Copy(&other);
         }},
    };
    for (const Case& c : cases) {
        DsVal text("shared");
        const ScriptString* record = text.Ptr()->str;
        {
            CDS_Map map;
            for (int i = 0; i < 20; ++i) {
                DsVal k(i);
                map.Add(k.Ptr(), k.Ptr());
            }
            c.fill(&map, text.Ptr());
            // The count is only required to be above 1 because some rows store the text twice, as
            // key and as value.
            EXPECT_GT(record->RefCount(), 1) << c.name;
            map.Clear();
            EXPECT_EQ(record->RefCount(), 1) << c.name;
            // Key 0 is put back so that the set and replace rows again overwrite a number.
            DsVal zero(0.0);
            map.Add(zero.Ptr(), zero.Ptr());
            c.fill(&map, text.Ptr());
        }
        EXPECT_EQ(record->RefCount(), 1) << c.name;
    }
}

TEST(DsMap, DeletedNodesAreReusedWithoutDisturbingTheOrder)
{
    // One bucket keeps insertion order: a key added after deletes goes last
    // whichever freed node it takes.
    CDS_Map map(1);
    for (int i = 0; i < 40; ++i) {
        DsVal k(i);
        map.Add(k.Ptr(), k.Ptr());
    }
    // Twenty nodes become free here; thirty new keys follow, more than the freed nodes can hold.
    for (int i = 0; i < 40; i += 2) {
        DsVal k(i);
        map.Delete(k.Ptr());
    }
    for (int i = 100; i < 130; ++i) {
        DsVal k(i);
        map.Add(k.Ptr(), k.Ptr());
    }
    std::vector<double> keys;
    for (ScriptValue* k = map.FindFirst(); k != nullptr; k = map.FindNext(k))
        keys.push_back(k->real);
    std::vector<double> expected;
    for (int i = 1; i < 40; i += 2)
        expected.push_back(i);
    for (int i = 100; i < 130; ++i)
        expected.push_back(i);
    EXPECT_EQ(keys, expected);
    for (double k : expected) {
        DsVal key(k);
        ASSERT_NE(map.Find(key.Ptr()), nullptr) << k;
        EXPECT_EQ(map.Find(key.Ptr())->value.real, k);
    }
}

TEST(DsMap, ManyKeysAreFoundThroughDeletesClearsAndCopies)
{
    CDS_Map map;
    const int n = 5000;
    for (int i = 0; i < n; ++i) {
        DsVal k(i), text("key" + std::to_string(i));
        map.Add(k.Ptr(), text.Ptr());
    }
    for (int i = 0; i < n; i += 3) {
        DsVal k(i);
        map.Delete(k.Ptr());
    }
    // A key not divisible by 3 must still have its own text, and the deleted ones must stay
    // missing. It runs on the original and on the copy.
    auto check = [&](const CDS_Map& m) {
        for (int i = 0; i < n; ++i) {
            DsVal k(i);
            CDS_MapEntry* entry = m.Find(k.Ptr());
            if (i % 3 == 0) {
                EXPECT_EQ(entry, nullptr) << i;
            } else {
                ASSERT_NE(entry, nullptr) << i;
                EXPECT_EQ(StringValueText(&entry->value), "key" + std::to_string(i));
            }
        }
    };
    check(map);
    // Rounding up counts the deleted keys 0, 3 and so on to 4998: (5000 + 2) / 3 = 1667, which
    // leaves 3333.
    EXPECT_EQ(map.Size(), n - (n + 2) / 3);
    // Walking the buckets meets every key once, in chain order.
    int walked = 0;
    for (ScriptValue* k = map.FindFirst(); k != nullptr; k = map.FindNext(k))
        ++walked;
    EXPECT_EQ(walked, map.Size());
    CDS_Map copy;
    copy.Copy(&map);
    check(copy);
    map.Clear();
    EXPECT_EQ(map.Size(), 0);
    DsVal one(1);
    EXPECT_EQ(map.Find(one.Ptr()), nullptr);
    map.Add(one.Ptr(), one.Ptr());
    EXPECT_EQ(map.Find(one.Ptr())->value.real, 1.0);
}

TEST(DsMap, BucketCountsBelowOneOrNotPowersOfTwoStillIndexInside)
{
    // A count below 1 becomes 1 and 100 goes up to the next power of two, 128, so that a hash can
    // be cut to a bucket with a mask of the count less one.
    const struct {
        int32_t asked;
        int32_t made;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {16, 16}, {100, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        CDS_Map map(c.asked);
        EXPECT_EQ(map.BucketCount(), c.made);
        for (int i = 0; i < 50; ++i) {
            DsVal k(i);
            map.Add(k.Ptr(), k.Ptr());
        }
        EXPECT_EQ(map.Size(), 50);
        int walked = 0;
        for (ScriptValue* k = map.FindFirst(); k != nullptr; k = map.FindNext(k))
            ++walked;
        EXPECT_EQ(walked, 50);
    }
}

// A NaN key and an object key find themselves, although the comparison
// holds a NaN equal to nothing and an object not even to itself: a second
// add is refused, and the entry is read back and removed by its key.
TEST(DsMap, NaNAndObjectKeysFindThemselves)
{
    NBObjectBase* object = NBObjectBase::Alloc(0, KIND_UNSET, false);
    DsVal nan(std::nan(""));
    DsVal objectKey = DsVal::Kind(KIND_OBJECT, reinterpret_cast<intptr_t>(object));
    // The test relies on the comparison refusing to hold an object equal to itself; if that
    // changed, the object round would prove nothing.
    ASSERT_NE(CompareValues(objectKey.Ptr(), objectKey.Ptr(), DsEpsilon, false), 0);
    for (DsVal* key : {&nan, &objectKey}) {
        SCOPED_TRACE(key == &nan ? "NaN" : "object");
        CDS_Map map;
        DsVal one(1.0), two(2.0);
        EXPECT_TRUE(map.Add(key->Ptr(), one.Ptr()));
        EXPECT_FALSE(map.Add(key->Ptr(), two.Ptr()));
        EXPECT_EQ(map.Size(), 1);
        const CDS_MapEntry* entry = map.Find(key->Ptr());
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->value.real, 1.0);
        map.Delete(key->Ptr());
        EXPECT_EQ(map.Size(), 0);
    }
    NBObjectBase::Free(object, false);
    NBObjectBase::ReleaseFreeList();
}

TEST(DsMap, SetReplacesAndReportsTheOldValue)
{
    CDS_Map map;
    DsVal k("k"), a(1.0), b(2.0), out;
    map.Set(k.Ptr(), a.Ptr(), out.Ptr());
    // With no old value to report, Set hands out the new one; the second call gives the true old
    // value, also 1.
    EXPECT_EQ(out.Real(), 1.0);
    map.Set(k.Ptr(), b.Ptr(), out.Ptr());
    EXPECT_EQ(out.Real(), 1.0);
    EXPECT_EQ(map.Find(k.Ptr())->value.real, 2.0);
    EXPECT_TRUE(map.Replace(k.Ptr(), a.Ptr()));
    map.Delete(k.Ptr());
    // Replace returns false for a missing key but stores it all the same, which the size of 1
    // shows.
    EXPECT_FALSE(map.Replace(k.Ptr(), a.Ptr()));
    EXPECT_EQ(map.Size(), 1);
}

// Iteration is bucket by bucket, each bucket's keys in the order they came
// in, however big the map has grown, whatever was deleted on the way and
// whether it holds its entries in a list alone or keeps an index and bucket
// ends too. Checked against a model (live keys in insertion order, sorted
// stably by bucket) after each step of random adds, sets and deletes that
// grow maps past every size where they change how they keep their entries,
// shrink them back and clear them; both ways, and every key found.
TEST(DsMap, EveryMapIteratesBucketByBucketInInsertionOrderWhateverItsSize)
{
    const struct {
        int32_t buckets;
        int keyRange;
    } cases[] = {{1, 60}, {16, 60}, {256, 12}, {256, 60}, {256, 300}, {4096, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.buckets) + " buckets, keys below " + std::to_string(c.keyRange));
        std::mt19937 random(static_cast<uint32_t>(c.buckets * 1000 + c.keyRange));
        CDS_Map map(c.buckets);
        std::vector<int> model;  // live keys, oldest first
        std::vector<uint32_t> bucketOf;
        for (int key = 0; key < c.keyRange; ++key) {
            DsVal k(key);
            bucketOf.push_back(DsMap_HashKey(k.Ptr()) & static_cast<uint32_t>(c.buckets - 1));
        }
        auto check = [&](int step) {
            std::vector<int> expected = model;
            // The sort is stable, so keys of one bucket keep the insertion order of the model.
            std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) { return bucketOf[a] < bucketOf[b]; });
            std::vector<int> forward, backward;
            for (ScriptValue* k = map.FindFirst(); k != nullptr; k = map.FindNext(k))
                forward.push_back(static_cast<int>(k->real));
            // Keys met walking backwards go to the front of the vector, so both walks can be
            // compared with the same expected order.
            for (ScriptValue* k = map.FindLast(); k != nullptr; k = map.FindPrevious(k))
                backward.insert(backward.begin(), static_cast<int>(k->real));
            ASSERT_EQ(forward, expected) << "step " << step;
            ASSERT_EQ(backward, expected) << "step " << step;
            ASSERT_EQ(map.Size(), static_cast<int32_t>(model.size()));
            for (int key : model) {
                DsVal k(key);
                const CDS_MapEntry* entry = map.Find(k.Ptr());
                ASSERT_NE(entry, nullptr) << "key " << key << " step " << step;
                ASSERT_EQ(entry->value.real, key * 2.0);
            }
        };
        // Growing, shrinking, cleared, growing and shrinking again.
        for (int step = 0; step < 4 * c.keyRange; ++step) {
            const bool growing = (step / c.keyRange) % 2 == 0;
            const int key = static_cast<int>(random() % static_cast<uint32_t>(c.keyRange));
            // The value depends on the key alone, so the model need not care whether a second Add
            // was refused or a Set replaced the value.
            DsVal k(key), v(key * 2.0);
            const auto at = std::find(model.begin(), model.end(), key);
            // About three steps in four follow the phase and the rest go against it, so adds and
            // deletes are mixed throughout.
            if (random() % 4 != 0 ? growing : !growing) {
                if (random() % 2 == 0)
                    map.Set(k.Ptr(), v.Ptr(), nullptr);
                else
                    map.Add(k.Ptr(), v.Ptr());
                if (at == model.end())
                    model.push_back(key);
            } else {
                map.Delete(k.Ptr());
                if (at != model.end())
                    model.erase(at);
            }
            check(step);
            // Cleared once, after the first step of the third phase, for 60 keys step 120 of 240,
            // so that the map grows again from empty.
            if (step == 2 * c.keyRange) {
                map.Clear();
                model.clear();
            }
        }
    }
}

// A grid whose cell (x, y) holds 10 * x + y.
void Number(CDS_Grid& grid)
{
    for (int32_t x = 0; x < grid.Width(); ++x)
        for (int32_t y = 0; y < grid.Height(); ++y) {
            DsVal v(10 * x + y);
            grid.SetCell(x, y, v.Ptr());
        }
}

std::string Marked(const CDS_Grid& grid, double value)
{
    // Draws the grid row by row, "#" where the cell equals the value and "." elsewhere, with "/"
    // after each row.
    std::string rows;
    for (int32_t y = 0; y < grid.Height(); ++y) {
        for (int32_t x = 0; x < grid.Width(); ++x)
            rows += grid.Cell(x, y)->real == value ? '#' : '.';
        rows += '/';
    }
    return rows;
}

TEST(DsGrid, RegionsAndDisksClipToTheGrid)
{
    // For a region a, b, c, d are two corners; for a disk they are the centre, the radius and an
    // unused 0. Corners 3,3 and -2,1 are put in order and clipped to columns 0 to 3 and rows 1 to
    // 3. A radius of 1.5 takes in (1,1), at distance 1.41, but not (2,0).
    const struct {
        const char* what;
        bool disk;
        double a, b, c, d;
        const char* cells;
    } cases[] = {
        {"corners in any order", false, 3, 3, -2, 1, "..../####/####/####/"},
        {"wholly outside", false, 5, 5, 9, 9, "..../..../..../..../"},
        {"one cell at the far corner", false, 3, 3, 3, 3, "..../..../..../...#/"},
        {"beyond every edge", false, -9, -9, 99, 99, "####/####/####/####/"},
        {"disk of radius 1", true, 1, 1, 1, 0, ".#../###./.#../..../"},
        {"disk of radius 0", true, 1, 1, 0, 0, "..../.#../..../..../"},
        {"disk over the corner", true, 0, 0, 1.5, 0, "##../##../..../..../"},
        {"disk far outside", true, -10, -10, 2, 0, "..../..../..../..../"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDS_Grid grid(4, 4);
        DsVal mark(7.0);
        if (c.disk)
            grid.ApplyDisk(DS_GRID_SET, c.a, c.b, c.c, mark.Ptr());
        else
            grid.ApplyRegion(DS_GRID_SET, static_cast<int32_t>(c.a), static_cast<int32_t>(c.b),
                             static_cast<int32_t>(c.c), static_cast<int32_t>(c.d), mark.Ptr());
        EXPECT_EQ(Marked(grid, 7.0), c.cells);
    }
}

TEST(DsGrid, AddJoinsTextsCutsThemAndSetsWhenOnlyOneIsText)
{
    ScriptValue cell;
    MakeStringValue(&cell, std::string(800, 'a').c_str());
    DsVal more(std::string(800, 'b'));
    CDS_Grid::ApplyCellOp(DS_GRID_ADD, &cell, more.Ptr());
    // 800 + 800 characters would make 1600; the joined text is cut at 1023.
    EXPECT_EQ(strlen(StringValueText(&cell)), 1023u);
    DsVal three(3.0);
    // With only one side a text the add stores the new value, so 3 replaces the text. A multiply
    // by a text leaves the cell as it is, 9.
    CDS_Grid::ApplyCellOp(DS_GRID_ADD, &cell, three.Ptr());
    EXPECT_EQ(cell.kind, KIND_NUMBER);
    EXPECT_EQ(cell.real, 3.0);
    CDS_Grid::ApplyCellOp(DS_GRID_MULTIPLY, &cell, three.Ptr());
    EXPECT_EQ(cell.real, 9.0);
    CDS_Grid::ApplyCellOp(DS_GRID_MULTIPLY, &cell, more.Ptr());
    EXPECT_EQ(cell.real, 9.0);
    ReleaseValue(&cell);
}

TEST(DsGrid, RegionCopiesShiftWithoutSmearingAndClipAtTheEdges)
{
    // Source and target are the same grid. Copying one to the right cell by cell from the left
    // would spread the first 0 along the row; the expected row shows the values from before the
    // copy. With dx -2, cells 2 to 4 land on 0 to 2, the first two fall outside, and cells 3 and 4
    // keep their values.
    const struct {
        const char* what;
        int32_t dx, dy;
        // Row 0 afterwards, cells 0 .. 4 (cell (x, 0) held 10 * x).
        std::vector<double> row;
    } cases[] = {
        {"one to the right onto itself", 1, 0, {0, 0, 10, 20, 30}},
        {"one to the left onto itself", -1, 0, {10, 20, 30, 40, 40}},
        {"destination beyond the width", 5, 0, {0, 10, 20, 30, 40}},
        {"destination two before the start", -2, 0, {20, 30, 40, 30, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDS_Grid grid(5, 2);
        Number(grid);
        grid.ApplyGridRegion(DS_GRID_SET, &grid, 0, 0, 4, 1, c.dx, c.dy);
        std::vector<double> row;
        for (int32_t x = 0; x < 5; ++x)
            row.push_back(grid.Cell(x, 0)->real);
        EXPECT_EQ(row, c.row);
    }
}

TEST(DsGrid, StatisticsSearchesAndSort)
{
    CDS_Grid grid(3, 3);
    Number(grid);
    DsVal out;
    grid.GetMax(out.Ptr(), 0, 0, 2, 2);
    EXPECT_EQ(out.Real(), 22.0);
    grid.GetMin(out.Ptr(), 1, 1, 2, 2);
    EXPECT_EQ(out.Real(), 11.0);
    grid.GetSum(out.Ptr(), 0, 0, 1, 0);
    EXPECT_EQ(out.Real(), 10.0);
    grid.GetMean(out.Ptr(), 0, 0, 2, 0);
    EXPECT_EQ(out.Real(), 10.0);
    grid.GetDiskSum(out.Ptr(), 1, 1, 1);
    // The disk of radius 1 takes the centre 11 and its four direct neighbours, 55 in all.
    EXPECT_EQ(out.Real(), 1 + 10 + 11 + 12 + 21);
    DsVal twelve(12.0);
    // The second argument picks the answer: 1 the column, 2 the row, 0 whether the value was
    // found. 12 stands at (1,2), so a search of column 0 alone does not find it.
    grid.ValueSearch(out.Ptr(), 1, 0, 0, 2, 2, twelve.Ptr());
    EXPECT_EQ(out.Real(), 1.0);
    grid.ValueSearch(out.Ptr(), 2, 0, 0, 2, 2, twelve.Ptr());
    EXPECT_EQ(out.Real(), 2.0);
    grid.ValueSearch(out.Ptr(), 0, 0, 0, 0, 2, twelve.Ptr());
    EXPECT_EQ(out.Real(), 0.0);

    // Sorts downwards by column 0, which held 0, 1, 2: the row starting with 2 comes first and
    // brings its 12 and 22 along.
    grid.SortByColumn(0, -1);
    EXPECT_EQ(grid.Cell(0, 0)->real, 2.0);
    EXPECT_EQ(grid.Cell(2, 0)->real, 22.0);
    EXPECT_EQ(grid.Cell(2, 2)->real, 20.0);
}

// Rows sort by the order over every value: a NaN after the numbers and a
// text that reads as no number after those, whichever way the column
// stands; rows move whole.
TEST(DsGrid, SortPutsNaNAndTextsThatAreNoNumberAfterTheNumbers)
{
    const double nan = std::nan("");
    // Each cell with its place in the order (2 and "2" are equal, and so are
    // the two NaNs).
    const std::vector<std::pair<DsVal, int>> column = {{"x", 4}, {3, 2}, {nan, 3}, {1, 0}, {"2", 1}, {nan, 3}, {2, 1}};
    for (const int32_t direction : {1, -1}) {
        CDS_Grid grid(2, static_cast<int32_t>(column.size()));
        for (int32_t y = 0; y < grid.Height(); ++y) {
            // The second column carries the original row number, which shows after the sort where
            // each row came from.
            DsVal row(y);
            grid.SetCell(0, y, column[y].first.Ptr());
            grid.SetCell(1, y, row.Ptr());
        }
        grid.SortByColumn(0, direction);
        std::vector<int> places;
        for (int32_t y = 0; y < grid.Height(); ++y) {
            const auto& from = column[static_cast<size_t>(grid.Cell(1, y)->real)];
            EXPECT_EQ(DsSignature(grid.Cell(0, y)), DsSignature(from.first.Ptr())) << "row " << y;
            // Multiplying by the direction turns a falling order into a rising one, so a single
            // is_sorted check serves both; rows with equal places may stand either way round.
            places.push_back(from.second * direction);
        }
        EXPECT_TRUE(std::is_sorted(places.begin(), places.end())) << "direction " << direction;
    }
}

// Cells within the precision of each other are equal, so among many close
// numbers three rows can compare in a cycle: the rows still all come out
// once each, and no row is greater than the next.
TEST(DsGrid, SortOfCellsWithinThePrecisionKeepsEveryRowAndNoGreaterNeighbour)
{
    std::mt19937 random(95);
    for (const int32_t direction : {1, -1}) {
        CDS_Grid grid(2, 500);
        for (int32_t y = 0; y < grid.Height(); ++y) {
            // The values are multiples of 0.4e-8. With a precision of 1e-8, 0 equals 0.8e-8 and
            // that equals 1.6e-8, yet 0 and 1.6e-8 differ.
            DsVal close((random() % 60) * 0.4e-8);
            DsVal row(y);
            grid.SetCell(0, y, close.Ptr());
            grid.SetCell(1, y, row.Ptr());
        }
        grid.SortByColumn(0, direction);
        std::vector<int> rows;
        for (int32_t y = 0; y < grid.Height(); ++y) {
            rows.push_back(static_cast<int>(grid.Cell(1, y)->real));
            if (y > 0) {
                // Only neighbours are compared: equality is not transitive here, so rows further
                // apart may still be out of order.
                ASSERT_LE(OrderValues(grid.Cell(0, y - 1), grid.Cell(0, y), DsEpsilon) * direction, 0) << "row " << y;
            }
        }
        // Once sorted, the row numbers must read 0 to 499, so a lost or doubled row shows.
        std::sort(rows.begin(), rows.end());
        for (int y = 0; y < grid.Height(); ++y)
            ASSERT_EQ(rows[static_cast<size_t>(y)], y);
    }
}

TEST(DsGrid, ResizeKeepsTheOverlapAndRefusesNegativeSizes)
{
    CDS_Grid grid(3, 3);
    Number(grid);
    // The width falls to 2 and the height grows to 4: columns 0 and 1 keep rows 0 to 2, and the
    // new row 3 reads 0.
    ASSERT_TRUE(grid.Resize(2, 4));
    EXPECT_EQ(grid.Cell(1, 2)->real, 12.0);
    EXPECT_EQ(grid.Cell(1, 3)->real, 0.0);
    EXPECT_FALSE(grid.Resize(-1, 4));
    // This asks for 2 to the 40th cells, more than 32 bits can count. Both refusals must leave the
    // grid at 2 by 4.
    EXPECT_FALSE(grid.Allocate(1 << 20, 1 << 20));
    EXPECT_EQ(grid.Width(), 2);
    EXPECT_EQ(grid.Height(), 4);
}

}  // namespace
