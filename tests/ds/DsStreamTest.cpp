// The text forms: exact texts of known containers, round trips of every kind
// with nested arrays, the previous and legacy value layouts, the old map
// text, pointers that never come back as addresses, and damaged texts that
// are refused whole.
#include <gtest/gtest.h>

#include <string>

#include "ds/DsStream.h"
#include "ds/DsTestSupport.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptArray.h"

namespace {

// The hexadecimal form of little-endian fields.
struct Hex {
    // Holds upper-case digits, two for each byte, in the order the bytes were appended.
    std::string text;
    // Copies the bytes as they lie in memory, so the little-endian order comes from the host. 302
    // is 0x12E and becomes "2E010000".
    Hex& I32(int32_t v) { return Bytes(&v, 4); }
    Hex& F64(double d) { return Bytes(&d, 8); }
    // A string is a four-byte length and then its bytes with no terminator, so "ab" becomes
    // "02000000" and "6162".
    Hex& Str(const std::string& s)
    {
        I32(static_cast<int32_t>(s.size()));
        return Bytes(s.data(), s.size());
    }
    // The high half of each byte goes first, and every appender returns the same object so that a
    // whole text can be chained in one expression.
    Hex& Bytes(const void* p, size_t n)
    {
        static const char kDigits[] = "0123456789ABCDEF";
        for (size_t i = 0; i < n; ++i) {
            const auto b = static_cast<const uint8_t*>(p)[i];
            text += kDigits[b >> 4];
            text += kDigits[b & 15];
        }
        return *this;
    }
};

// Write hands over a buffer that the caller has to release with MemFree, so the text is copied
// before the buffer goes.
template <typename T>
std::string Written(const T& container)
{
    char* text = container.Write();
    std::string s = text;
    MemFree(text);
    return s;
}

TEST(DsText, KnownContainersWriteTheirExactTexts)
{
    // Read in fields, the text below is tag 302, count 2, kind 0 with the eight bytes of 1.0, then
    // kind 1 with length 2 and the bytes 61 62.
    CDS_List list;
    DsVal one(1.0), ab("ab");
    list.Add(one.Ptr());
    list.Add(ab.Ptr());
    EXPECT_EQ(Written(list), "2E0100000200000000000000000000000000F03F01000000020000006162");
    CDS_List empty;
    EXPECT_EQ(Written(empty), "2E01000000000000");

    // After the tag come width and height and then the cells, with no separate cell count.
    CDS_Grid grid(2, 1);
    DsVal two(2.0);
    grid.SetCell(0, 0, one.Ptr());
    grid.SetCell(1, 0, two.Ptr());
    EXPECT_EQ(Written(grid), Hex().I32(602).I32(2).I32(1).I32(0).F64(1).I32(0).F64(2).text);

    // The second argument of Add, the priority, is written ahead of the value it belongs to.
    CDS_Priority priority;
    priority.Add(ab.Ptr(), two.Ptr());
    EXPECT_EQ(Written(priority), Hex().I32(502).I32(1).I32(0).F64(2).I32(1).Str("ab").text);
}

TEST(DsText, ReadsEitherCaseAndIgnoresWhatFollowsTheDigits)
{
    const std::string text = "2E0100000200000000000000000000000000F03F01000000020000006162";
    std::string lower = text;
    for (char& c : lower)
        c = static_cast<char>(tolower(c));
    // The two suffixes end the digits in different ways: "zz" is not hexadecimal at all, while the
    // lone "1" is a valid digit that cannot make up a byte.
    for (const std::string& t : {text, lower, text + "zz", text + "1"}) {
        SCOPED_TRACE(t);
        CDS_List list;
        ASSERT_TRUE(list.Read(t.c_str(), false));
        ASSERT_EQ(list.Size(), 2);
        EXPECT_EQ(list.GetItem(0)->real, 1.0);
        EXPECT_STREQ(StringValueText(list.GetItem(1)), "ab");
    }
}

TEST(DsText, EveryKindRoundTripsWithNestedArrays)
{
    ErrorGuard errors;
    // An array of two rows: [1, "x"] and [[2]].
    DsVal array;
    DsVal one(1.0), x("x"), two(2.0);
    *GetArrayElementForWrite(array.Ptr(), 0) = *one.Ptr();
    *GetArrayElementForWrite(array.Ptr(), 1) = *x.Ptr();
    // Indices 0 and 1 fall in the first row, and ARRAY_ROW_STRIDE is the first cell of the second.
    // The nested array placed there is the one read back below as rows[1].values[0].
    DsVal inner;
    *GetArrayElementForWrite(inner.Ptr(), 0) = *two.Ptr();
    *GetArrayElementForWrite(array.Ptr(), ARRAY_ROW_STRIDE) = *inner.Ptr();
    DsVal i32 = DsVal::Kind(KIND_INT32, -7), i64 = DsVal::Kind(KIND_INT64, int64_t{1} << 40),
          boolean = DsVal::Kind(KIND_BOOL, 0), undef;
    // Kind fills the payload as integer bits, but a bool keeps its truth as a real, so 1.0 has to
    // be stored separately.
    boolean.Ptr()->real = 1.0;
    // The order matters: the checks at the end pick items out by index, 2 for the array up to 6
    // for the undefined value, and the grid is seven cells wide to match.
    const DsVal* values[] = {&one, &x, &array, &i32, &i64, &boolean, &undef};

    CDS_List list;
    CDS_Stack stack;
    CDS_Queue queue;
    CDS_Priority priority;
    CDS_Map map;
    CDS_Grid grid(7, 1);
    int n = 0;
    // The counter n serves both as the map key and as the grid column, so each value can be found
    // under its own number.
    for (const DsVal* v : values) {
        list.Add(v->Ptr());
        stack.Push(v->Ptr());
        queue.Enqueue(v->Ptr());
        priority.Add(v->Ptr(), v->Ptr());
        DsVal key(n);
        map.Add(key.Ptr(), v->Ptr());
        grid.SetCell(n, 0, v->Ptr());
        ++n;
    }
    // Moves the head off zero. After seven entries and one removal the head is 1 and the tail 7,
    // and a reader that packed the items from zero would fail the position checks below.
    queue.Dequeue();

    CDS_List list2;
    CDS_Stack stack2;
    CDS_Queue queue2;
    CDS_Priority priority2;
    CDS_Map map2;
    // Starts with no cells, so its size can come only from the text.
    CDS_Grid grid2(0, 0);
    ASSERT_TRUE(list2.Read(Written(list).c_str(), false));
    ASSERT_TRUE(stack2.Read(Written(stack).c_str(), false));
    ASSERT_TRUE(queue2.Read(Written(queue).c_str(), false));
    ASSERT_TRUE(priority2.Read(Written(priority).c_str(), false));
    ASSERT_TRUE(map2.Read(Written(map).c_str(), false));
    ASSERT_TRUE(grid2.Read(Written(grid).c_str(), false));
    // Writing what was read gives the same text again, byte for byte.
    EXPECT_EQ(Written(list2), Written(list));
    EXPECT_EQ(Written(stack2), Written(stack));
    EXPECT_EQ(Written(queue2), Written(queue));
    EXPECT_EQ(Written(priority2), Written(priority));
    EXPECT_EQ(Written(map2), Written(map));
    EXPECT_EQ(Written(grid2), Written(grid));
    EXPECT_EQ(queue2.m_head, 1);
    EXPECT_EQ(queue2.m_tail, 7);
    EXPECT_EQ(queue2.m_capacity, 16);

    // Equal texts alone would not show a mistake that reading and writing share, so the values
    // themselves are checked too.
    const ScriptValue* a = list2.GetItem(2);
    ASSERT_EQ(a->Kind(), KIND_ARRAY);
    ASSERT_EQ(a->arr->rowCount, 2);
    EXPECT_STREQ(StringValueText(&a->arr->rows[0].values[1]), "x");
    const ScriptValue& nested = a->arr->rows[1].values[0];
    ASSERT_EQ(nested.Kind(), KIND_ARRAY);
    EXPECT_EQ(nested.arr->rows[0].values[0].real, 2.0);
    EXPECT_EQ(list2.GetItem(3)->i32, -7);
    EXPECT_EQ(list2.GetItem(4)->i64, int64_t{1} << 40);
    EXPECT_EQ(list2.GetItem(5)->kind, KIND_BOOL);
    EXPECT_EQ(list2.GetItem(6)->kind, KIND_UNDEFINED);
    EXPECT_FALSE(errors.Occurred());
}

TEST(DsText, MarksAndPointersNeverLeaveOrComeBack)
{
    CDS_List list;
    DsVal marked = DsVal::Kind(KIND_NUMBER | DS_MARK_MAP, 0);
    marked.Ptr()->real = 3.0;
    // A real address, so that any trace of it in the text would show as digits other than zero.
    int target = 0;
    DsVal pointer = DsVal::Kind(KIND_PTR, 0);
    pointer.Ptr()->ptr = &target;
    list.Add(marked.Ptr());
    list.Add(pointer.Ptr());
    const std::string text = Written(list);
    // The mark has gone from the number's kind word, and the pointer is kind 3 followed by eight
    // zero bytes in place of its address.
    EXPECT_EQ(text, Hex().I32(302).I32(2).I32(0).F64(3).I32(3).I32(0).I32(0).text);

    // A text naming an address reads as undefined.
    const std::string forged = Hex().I32(302).I32(1).I32(3).I32(0x1234).I32(0).text;
    CDS_List back;
    ASSERT_TRUE(back.Read(forged.c_str(), false));
    EXPECT_EQ(back.GetItem(0)->kind, KIND_UNDEFINED);
    ASSERT_TRUE(back.Read(text.c_str(), false));
    EXPECT_EQ(back.GetItem(0)->kind, KIND_NUMBER);
}

TEST(DsText, PreviousAndLegacyLayouts)
{
    CDS_List list;
    // Tag 301: a bool carries no payload and reads as false.
    const std::string previous = Hex().I32(301).I32(2).I32(13).I32(0).F64(4).text;
    // The bool, kind 13, is followed directly by the kind of the next item. A reader that expected
    // a payload would swallow part of the 4.0.
    ASSERT_TRUE(list.Read(previous.c_str(), false));
    EXPECT_EQ(list.GetItem(0)->kind, KIND_BOOL);
    EXPECT_EQ(list.GetItem(0)->real, 0.0);
    EXPECT_EQ(list.GetItem(1)->real, 4.0);

    // Each legacy item holds a kind, a real and a string together, and the second argument of Read
    // selects this layout. Both items come back with their string, even the first with its kind 0
    // and real 1.
    const std::string legacy = Hex().I32(302).I32(2).I32(0).F64(1).Str("one").I32(1).F64(0).Str("two").text;
    ASSERT_TRUE(list.Read(legacy.c_str(), true));
    EXPECT_STREQ(StringValueText(list.GetItem(0)), "one");
    EXPECT_STREQ(StringValueText(list.GetItem(1)), "two");
}

TEST(DsText, OldMapTextKeepsOneEntryPerKeyTheFirst)
{
    ErrorGuard errors;
    CDS_Map map;
    // Each entry is a type digit, a key and a value. The key 6B is "k", and the reals are written
    // most significant byte first: 2.0, then 3.0 for the same key, which is dropped.
    ASSERT_TRUE(map.Read("1:6B:4000000000000000,1:6B:4008000000000000", false));
    EXPECT_EQ(map.Size(), 1);
    DsVal k("k");
    EXPECT_EQ(map.Find(k.Ptr())->value.real, 2.0);
    // Its text in the current form reads back the same.
    CDS_Map copy;
    ASSERT_TRUE(copy.Read(Written(map).c_str(), false));
    EXPECT_EQ(copy.Size(), 1);
    EXPECT_EQ(copy.Find(k.Ptr())->value.real, 2.0);
    // Type 3 has a string for its value, 6F6B being "ok". It replaces the earlier content, or the
    // key would still give 2.0.
    ASSERT_TRUE(map.Read("3:6B:6F6B", false));
    EXPECT_STREQ(StringValueText(&map.Find(k.Ptr())->value), "ok");
    // Type 0 has a real key. Digits left off the end count as zeros, so 3FF0 is 1.0 and 40 is 2.0.
    ASSERT_TRUE(map.Read("0:3FF0:40", false));
    DsVal one(1.0);
    EXPECT_EQ(map.Find(one.Ptr())->value.real, 2.0);
}

TEST(DsText, DamagedTextsAreRefusedAndLeaveTheContainer)
{
    // The texts break off at different depths: before the tag, at the tag, at the count, and
    // inside an item. The sizes claimed, such as 1000000 items over twelve bytes, must be checked
    // against the data that remains.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"no digits", "xyz"},
        {"a stack's tag", Hex().I32(102).I32(0).text},
        {"a count past the data", Hex().I32(302).I32(1000000).I32(0).F64(1).text},
        {"a negative count", Hex().I32(302).I32(-1).text},
        {"a string longer than the data", Hex().I32(302).I32(1).I32(1).I32(100).Bytes("ab", 2).text},
        {"a kind with mark bits", Hex().I32(302).I32(1).I32(static_cast<int32_t>(DS_MARK_LIST)).F64(1).text},
        {"an array row past the data", Hex().I32(302).I32(1).I32(2).I32(1).I32(500).text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDS_List list;
        // A value that has to survive the refusal, which shows that the list is not emptied before
        // the text has proved good.
        DsVal keep(5.0);
        list.Add(keep.Ptr());
        EXPECT_FALSE(list.Read(c.text.c_str(), false));
        ASSERT_EQ(list.Size(), 1);
        EXPECT_EQ(list.GetItem(0)->real, 5.0);
    }

    // This text ends after its three integers, with no item behind them.
    const std::string badQueue = Hex().I32(202).I32(1).I32(2).I32(4).text;
    CDS_Queue queue;
    EXPECT_FALSE(queue.Read(badQueue.c_str(), false));
    CDS_Grid grid(1, 1);
    EXPECT_FALSE(grid.Read(Hex().I32(602).I32(-1).I32(4).text.c_str(), false));
    EXPECT_EQ(grid.Width(), 1);

    // In turn: a key of half a byte, a real key of nine bytes, lower-case digits, which this form
    // refuses, an unknown type 9, and an entry with no value.
    const char* oldBad[] = {"1:6:40", "0:123456789ABCDEF012:40", "1:6b:40", "9:40:40", "1:6B"};
    for (const char* t : oldBad) {
        SCOPED_TRACE(t);
        CDS_Map map;
        DsVal k("k");
        map.Add(k.Ptr(), k.Ptr());
        EXPECT_FALSE(map.Read(t, false));
        // Unlike the list above, a map that refuses an old text does not keep its entries: "k" is
        // gone.
        EXPECT_EQ(map.Size(), 0);
    }
}

TEST(DsText, AGridWithAZeroSideIsEmptyBothWays)
{
    // A grid as wide as an int and 0 high once made every read and write
    // count through its two billion empty columns.
    const struct {
        const char* what;
        int32_t width, height;
    } cases[] = {{"no rows", INT32_MAX, 0}, {"no columns", 0, INT32_MAX}, {"nothing", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts with one cell, so a size of zero can only come from the read.
        CDS_Grid grid(1, 1);
        ASSERT_TRUE(grid.Read(Hex().I32(602).I32(c.width).I32(c.height).text.c_str(), false));
        EXPECT_EQ(grid.Width(), 0);
        EXPECT_EQ(grid.Height(), 0);
        // Both sides are written as zero, so the other side, even INT32_MAX, is not remembered.
        EXPECT_EQ(Written(grid), Hex().I32(602).I32(0).I32(0).text);
        // Resize is a second way to the same sizes and must follow the same rule, reporting
        // success.
        CDS_Grid resized(2, 2);
        ASSERT_TRUE(resized.Resize(c.width, c.height));
        EXPECT_EQ(resized.Width(), 0);
        EXPECT_EQ(resized.Height(), 0);
    }
}

TEST(DsText, AReaderWithNoBytesReadsNoString)
{
    DsStreamReader reader("");
    ScriptValue slot;
    // Not even the length can be read here, so the call has to fail, leave the slot undefined and
    // mark the reader as bad.
    EXPECT_FALSE(reader.ReadString(&slot));
    EXPECT_EQ(slot.Kind(), KIND_UNDEFINED);
    EXPECT_TRUE(reader.Bad());
}

}  // namespace
