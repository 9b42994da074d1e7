// Script arrays: growth by flat index, out-of-range reads, copy-on-write
// clones and the compiled code's element read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "ErrorTestSupport.h"
#include "ValueTestHelpers.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptValue.h"

namespace {

// An array value holding the numbers 10, 11, ... in row 0.
void FillRow(ScriptValue* array, int count)
{
    // Writing in ascending order grows the row by one element at a time, and the first write turns
    // an unset value into an array.
    for (int i = 0; i < count; ++i) {
        ScriptValue n = NumberValue(10 + i);
        SetIndexedValue(array, &n, i);
    }
}

TEST(ScriptArray, FlatIndexTruncatesTowardZero)
{
    // A flat index is row * 32000 + column, so 32005 is row 1, column 5. Division rounds toward
    // zero, which puts -1 in row 0 with column -1; rounding down would give row -1, column 31999.
    const struct {
        int32_t index;
        int32_t row;
        int32_t column;
    } cases[] = {
        {5, 0, 5}, {32005, 1, 5}, {-1, 0, -1}, {32000 * 3 + 2, 3, 2}, {-32001, -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ArrayIndex_Row(c.index), c.row) << c.index;
        EXPECT_EQ(ArrayIndex_Column(c.index), c.column) << c.index;
    }
}

TEST(ScriptArray, WritingIndexFiveOfAnUndefinedSlotMakesSixElements)
{
    ScriptValue slot = KindValue(KIND_UNDEFINED, 0);
    ScriptValue value = NumberValue(42);
    SetIndexedValue(&slot, &value, 5);

    ASSERT_EQ(slot.Kind(), KIND_ARRAY);
    ScriptArray* array = slot.arr;
    // The owner is the address of the value that holds the record. The copy-on-write tests below
    // depend on it.
    EXPECT_EQ(array->owner, &slot);
    EXPECT_EQ(array->refCount.load(), 1);
    ASSERT_EQ(array->rowCount, 1);
    ASSERT_EQ(array->rows[0].length, 6);
    // The elements skipped on the way to index 5 are the number 0, not undefined.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ElementOf(slot, 0, i).Kind(), KIND_NUMBER);
        EXPECT_EQ(ElementOf(slot, 0, i).real, 0.0);
    }
    EXPECT_EQ(ElementOf(slot, 0, 5).real, 42.0);
    ReleaseValue(&slot);
}

// Exits 0 when every element and row added one by one reads as new, with
// the array's storage taken from pool elements that held something else and
// growing in place over their dirty tails.
[[noreturn]] void GrowOverReusedPoolMemory()
{
    // Comes before the first allocation so that the blocks dirtied below come from the pools.
    MemoryManager_Init();
    std::vector<void*> dirty;
    // Takes one block of each size from 8 to 1024 bytes in steps of 8 and fills it with 0xAB. Once
    // they are freed, the array's storage can land on these bytes, and any element it failed to
    // initialise would not read as 0.
    for (size_t size = 8; size <= 1024; size += 8) {
        void* block = MemAlloc(size, __FILE__, __LINE__, false);
        memset(block, 0xAB, size);
        dirty.push_back(block);
    }
    for (void* block : dirty)
        MemFree(block);
    ScriptValue slot = KindValue(KIND_UNDEFINED, 0);
    for (int32_t i = 0; i < 48; ++i) {
        // The new element is checked before anything is written to it, so this sees exactly what
        // growing the row left there.
        ScriptValue* element = GetArrayElementForWrite(&slot, i);
        if (element == nullptr || element->Kind() != KIND_NUMBER || element->real != 0.0) {
            fprintf(stderr, "element %d\n", i);
            _exit(1);
        }
        // Leaves a string in each finished element, so the row holds more than zeros while it goes
        // on growing.
        SetStringValue(element, "text");
    }
    // Repeats the check for the table of rows: writing column 0 of each new row must give a length
    // of 1, not a length left over in reused memory.
    for (int32_t row = 1; row < 12; ++row) {
        ScriptValue* element = GetArrayElementForWrite(&slot, row * 32000);
        if (element == nullptr || element->Kind() != KIND_NUMBER || slot.arr->rows[row].length != 1) {
            fprintf(stderr, "row %d\n", row);
            _exit(1);
        }
    }
    ReleaseValue(&slot);
    // Ends the child process at once, without running exit handlers or static destructors.
    _exit(0);
}

TEST(ScriptArray, ElementsAddedOneByOneReadAsZeroOverReusedMemory)
{
    // In a process of its own: the pools stay on once switched on.
    EXPECT_EXIT(GrowOverReusedPoolMemory(), ::testing::ExitedWithCode(0), "");
}

TEST(ScriptArray, WritingARowIndexMakesTheRowsBefore)
{
    // The slot starts as a number to show that asking for an element to write replaces a value
    // that is not an array.
    ScriptValue slot = NumberValue(1);
    // The index 96002 is row 3, column 2, so four rows come into being: rows 0 to 2 without
    // storage and row 3 with three elements.
    ScriptValue* element = GetArrayElementForWrite(&slot, 32000 * 3 + 2);
    ASSERT_NE(element, nullptr);
    *element = NumberValue(9);

    ScriptArray* array = slot.arr;
    ASSERT_EQ(array->rowCount, 3 + 1);
    EXPECT_EQ(array->rows[0].length, 0);
    EXPECT_EQ(array->rows[0].values, nullptr);
    EXPECT_EQ(array->rows[1].length, 0);
    EXPECT_EQ(array->rows[2].length, 0);
    EXPECT_EQ(array->rows[3].length, 3);
    EXPECT_EQ(ElementOf(slot, 3, 2).real, 9.0);
    ReleaseValue(&slot);
}

TEST(ScriptArray, NegativeWritesStoreNothing)
{
    ScriptValue slot;
    // Even a refused write turns the unset slot into an array, though one without rows.
    EXPECT_EQ(GetArrayElementForWrite(&slot, -1), nullptr);
    ASSERT_EQ(slot.Kind(), KIND_ARRAY);
    EXPECT_EQ(slot.arr->rowCount, 0);

    // The index error is a global that keeps its last contents, so it is emptied first to show
    // that this write filled it.
    ArrayIndexError = {};
    ScriptValue value = NumberValue(1);
    SetIndexedValue(&slot, &value, -32000 * 2);
    EXPECT_TRUE(ArrayIndexError.pending);
    EXPECT_EQ(ArrayIndexError.row, -2);
    EXPECT_EQ(ArrayIndexError.column, 0);
    EXPECT_EQ(ArrayIndexError.rowCount, 0);
    // The index -64000 is row -2, column 0. A row length of -1 means that the row itself does not
    // exist.
    EXPECT_EQ(ArrayIndexError.rowLength, -1);
    EXPECT_EQ(slot.arr->rowCount, 0);
    ReleaseValue(&slot);
}

TEST(ScriptArray, OutOfRangeReadsFillTheIndexError)
{
    ScriptValue array;
    FillRow(&array, 3);
    // The array has one row of three elements. Index 5 and index -1 both fall in row 0 and report
    // its length 3; 224000 is row 7 and -32000 is row -1, neither of which exists, so they report
    // -1.
    const struct {
        int32_t index;
        int32_t row;
        int32_t column;
        int32_t rowLength;
    } cases[] = {
        {5, 0, 5, 3},
        {32000 * 7, 7, 0, -1},
        {-1, 0, -1, 3},
        {-32000, -1, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        ArrayIndexError = {};
        ScriptValue result;
        // The result starts as a string to prove that a failed read overwrites it with the number
        // 0 and does not leave the old value.
        MakeStringValue(&result, "old");
        EXPECT_FALSE(GetIndexedValue(&result, &array, c.index));
        EXPECT_EQ(result.Kind(), KIND_NUMBER);
        EXPECT_EQ(result.real, 0.0);
        EXPECT_TRUE(ArrayIndexError.pending);
        EXPECT_EQ(ArrayIndexError.row, c.row);
        EXPECT_EQ(ArrayIndexError.column, c.column);
        EXPECT_EQ(ArrayIndexError.rowCount, 1);
        EXPECT_EQ(ArrayIndexError.rowLength, c.rowLength);
        EXPECT_EQ(GetArrayElement(&array, c.index), nullptr);
    }
    ReleaseValue(&array);
}

TEST(ScriptArray, ReadsCopyTheElementOrTheWholeArray)
{
    ScriptValue array;
    FillRow(&array, 3);
    // The owner is cleared so that the check after the read can show that reading an element
    // claims the record for the value it was read through.
    array.arr->owner = nullptr;

    ScriptValue element;
    EXPECT_TRUE(GetIndexedValue(&element, &array, 2));
    EXPECT_EQ(element.real, 12.0);
    EXPECT_EQ(array.arr->owner, &array);

    ScriptValue whole;
    // Without an index the whole value is copied: both values then share one record and its count
    // rises to 2.
    EXPECT_TRUE(GetIndexedValue(&whole, &array, ARRAY_NO_INDEX));
    EXPECT_EQ(whole.arr, array.arr);
    EXPECT_EQ(array.arr->refCount.load(), 2);

    EXPECT_EQ(GetArrayElement(&array, 1)->real, 11.0);
    ReleaseValue(&whole);
    ReleaseValue(&array);
}

TEST(ScriptArray, IndexingSomethingElseReportsAndCopiesIt)
{
    ErrorGuard errors;
    ScriptValue number = NumberValue(4);
    ScriptValue result;
    // A value that is not an array is reported, yet the call still succeeds and hands back the
    // value itself.
    EXPECT_TRUE(GetIndexedValue(&result, &number, 3));
    EXPECT_EQ(errors.Take(), "trying to index a variable which is not an array");
    EXPECT_EQ(result.real, 4.0);

    EXPECT_TRUE(GetIndexedValue(&result, &number, ARRAY_NO_INDEX));
    EXPECT_FALSE(errors.Occurred());

    ScriptValue unset;
    // Only the unset value is reported here. For a number the same call returns null without an
    // error.
    EXPECT_EQ(GetArrayElement(&unset, 0), nullptr);
    EXPECT_EQ(errors.Take(), "ARRAY argument is unset");
    EXPECT_EQ(GetArrayElement(&number, 0), nullptr);
    EXPECT_FALSE(errors.Occurred());
}

// A copied into B: one record, owner A, count 2.
class ArrayCloneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FillRow(&a, 3);
        // Copying shares the record and leaves the owner as it was, which makes b a sharer that
        // has to clone before it writes.
        b = a;
        shared = a.arr;
        ASSERT_EQ(shared->owner, &a);
        ASSERT_EQ(shared->refCount.load(), 2);
    }
    void TearDown() override
    {
        ReleaseValue(&a);
        ReleaseValue(&b);
    }

    ScriptValue a;
    ScriptValue b;
    // A plain pointer that holds no reference. It stays valid because a keeps the original record
    // through every test of this fixture.
    ScriptArray* shared = nullptr;
};

TEST_F(ArrayCloneTest, WriteThroughTheSharerClones)
{
    ScriptValue value = NumberValue(99);
    // The record belongs to a and is shared, so a write through b first makes a copy owned by b,
    // and the original's count drops back to 1.
    SetIndexedValue(&b, &value, 1);

    EXPECT_NE(b.arr, shared);
    EXPECT_EQ(b.arr->refCount.load(), 1);
    EXPECT_EQ(b.arr->owner, &b);
    EXPECT_EQ(ElementOf(b, 0, 1).real, 99.0);
    EXPECT_EQ(a.arr, shared);
    EXPECT_EQ(shared->refCount.load(), 1);
    EXPECT_EQ(ElementOf(a, 0, 1).real, 11.0);

    // Separate now: A writes in place without touching B.
    value = NumberValue(-1);
    SetIndexedValue(&a, &value, 1);
    EXPECT_EQ(a.arr, shared);
    EXPECT_EQ(ElementOf(b, 0, 1).real, 99.0);
}

TEST_F(ArrayCloneTest, WriteThroughTheOwnerIsInPlace)
{
    ScriptValue value = NumberValue(77);
    // The owner writes in place even though the count is 2, so b sees the new number. Who owns the
    // record decides whether it is cloned, not the count alone.
    SetIndexedValue(&a, &value, 0);
    EXPECT_EQ(a.arr, shared);
    EXPECT_EQ(b.arr, shared);
    EXPECT_EQ(ElementOf(b, 0, 0).real, 77.0);
}

TEST_F(ArrayCloneTest, ElementForWriteClonesForTheSharer)
{
    // The clone is made before the row grows: b's row reaches five elements while the shared one
    // keeps its three.
    ScriptValue* element = GetArrayElementForWrite(&b, 4);
    ASSERT_NE(element, nullptr);
    EXPECT_NE(b.arr, shared);
    EXPECT_EQ(b.arr->rows[0].length, 5);
    EXPECT_EQ(shared->rows[0].length, 3);
}

// A two-dimensional record is cloned row by row, with strings shared.
TEST(ScriptArray, TwoDimensionalCloneCopiesEveryRow)
{
    // Compared with the same figure at the end, this shows that the rows, both records and the
    // string were all given back.
    uint64_t before = MemoryManager_HeapBytesInUse();
    ScriptValue a;
    ScriptValue text;
    MakeStringValue(&text, "cell");
    SetIndexedValue(&a, &text, 32000 * 3 + 2);
    ScriptValue one = NumberValue(1);
    SetIndexedValue(&a, &one, 32000 * 1 + 0);
    // Only shares the record; the clone is made by the write through b below.
    ScriptValue b(a);

    ScriptValue two = NumberValue(2);
    SetIndexedValue(&b, &two, 32000 * 3 + 2);

    ScriptArray* clone = b.arr;
    ASSERT_NE(clone, a.arr);
    ASSERT_EQ(clone->rowCount, 4);
    EXPECT_EQ(clone->rows[0].length, 0);
    // An empty row stays without storage in the clone too.
    EXPECT_EQ(clone->rows[0].values, nullptr);
    EXPECT_EQ(clone->rows[1].length, 1);
    EXPECT_NE(clone->rows[1].values, a.arr->rows[1].values);
    EXPECT_EQ(ElementOf(b, 1, 0).real, 1.0);
    EXPECT_EQ(clone->rows[3].length, 3);
    EXPECT_EQ(ElementOf(b, 3, 2).real, 2.0);
    EXPECT_STREQ(StringValueText(&ElementOf(a, 3, 2)), "cell");
    // The original's string is held by it and by `text`.
    EXPECT_EQ(text.str->RefCount(), 2);

    ReleaseValue(&text);
    ReleaseValue(&a);
    ReleaseValue(&b);
    EXPECT_EQ(MemoryManager_HeapBytesInUse(), before);
}

TEST(ScriptArray, CloneOfANestedArrayShares)
{
    ScriptValue inner;
    FillRow(&inner, 2);
    ScriptValue outer;
    SetIndexedValue(&outer, &inner, 0);
    // Leaves the element inside outer as the only holder of the inner record, which then has no
    // owner.
    ReleaseValue(&inner);
    ScriptArray* innerRecord = ElementOf(outer, 0, 0).arr;
    ASSERT_EQ(innerRecord->owner, nullptr);

    // Copy gives up one reference to the record it copies. Adding one first takes the count from 1
    // to 2, and it is back at 1 after the call, so outer stays valid.
    outer.arr->AddRef();
    ScriptArray* clone = ScriptArray::Copy(outer.arr, nullptr);
    EXPECT_EQ(clone->rows[0].values[0].arr, innerRecord);
    EXPECT_EQ(innerRecord->refCount.load(), 2);
    // The inner record is shared, not cloned, and its owner becomes the element of the original
    // array, not the one in the clone.
    EXPECT_EQ(innerRecord->owner, &outer.arr->rows[0].values[0]);
    EXPECT_EQ(outer.arr->refCount.load(), 1);

    // The bare record is wrapped in a value so that ReleaseValue can drop its one reference.
    ScriptValue cloneValue;
    cloneValue.arr = clone;
    cloneValue.kind = KIND_ARRAY;
    ReleaseValue(&cloneValue);
    ReleaseValue(&outer);
    EXPECT_EQ(ScriptArray::Copy(nullptr, nullptr), nullptr);
}

// Storing an element of a row into a later index of the same row moves the
// row; the stored value is the element's, read after the move.
TEST(ScriptArray, StoringAnElementIntoItsOwnGrowingRow)
{
    ScriptValue array;
    ScriptValue text;
    MakeStringValue(&text, "moved");
    SetIndexedValue(&array, &text, 0);
    ReleaseValue(&text);

    // The source pointer points into the row that has to grow from 1 to 501 elements, so it may no
    // longer be valid once the storage has moved.
    SetIndexedValue(&array, &array.arr->rows[0].values[0], 500);
    EXPECT_STREQ(StringValueText(&ElementOf(array, 0, 500)), "moved");
    // Both elements refer to the same string; the local reference was released before the store.
    EXPECT_EQ(ElementOf(array, 0, 0).str->RefCount(), 2);
    ReleaseValue(&array);
}

TEST(ScriptArray, SetWithoutIndexCopiesAndTakesOwnership)
{
    ScriptValue source;
    FillRow(&source, 1);
    source.arr->owner = nullptr;
    ScriptValue dest = NumberValue(3);
    SetIndexedValue(&dest, &source, ARRAY_NO_INDEX);
    EXPECT_EQ(dest.arr, source.arr);
    // Ownership goes to the value copied from, so dest is only a sharer of the record.
    EXPECT_EQ(source.arr->owner, &source);
    ReleaseValue(&dest);
    ReleaseValue(&source);
}

TEST(ScriptArray, ElementReadOfTheCompiledCode)
{
    ScriptValue array;
    FillRow(&array, 3);
    array.arr->owner = nullptr;
    ErrorGuard errors;

    // The read yields a reference to the stored element, not a copy, and it claims ownership just
    // as GetIndexedValue does.
    EXPECT_EQ(&array[1], &array.arr->rows[0].values[1]);
    EXPECT_EQ(array.arr->owner, &array);
    EXPECT_FALSE(errors.Occurred());

    // A missing row is reported with its row number alone. If the row exists, the message gives
    // row and column, so -1 becomes 0,-1.
    const struct {
        int32_t index;
        const char* message;
    } outOfBounds[] = {
        {32000 * 2, "first index out of bounds request 2 maximum size is 1"},
        {-32000, "first index out of bounds request -1 maximum size is 1"},
        {7, "second index out of bounds request 0,7 maximum size is 1"},
        {-1, "second index out of bounds request 0,-1 maximum size is 1"},
    };
    for (const auto& c : outOfBounds) {
        const ScriptValue& element = array[c.index];
        EXPECT_EQ(element.Kind(), KIND_UNDEFINED) << c.index;
        EXPECT_EQ(element.bits, 0u);
        EXPECT_EQ(errors.Take(), c.message);
    }
    // A caller that wrote through the shared value does not change the next read.
    const_cast<ScriptValue&>(array[99]) = NumberValue(5);
    EXPECT_EQ(array[99].Kind(), KIND_UNDEFINED);
    ReleaseValue(&array);
}

TEST(ScriptArray, ElementReadOfSomethingElseYieldsItself)
{
    ErrorGuard errors;
    ScriptValue number = NumberValue(8);
    // Indexing a number reports an error and returns a reference to the number itself, so the
    // caller still gets a usable value.
    const ScriptValue& result = number[0];
    EXPECT_EQ(&result, &number);
    EXPECT_EQ(result.real, 8.0);
    EXPECT_EQ(errors.Take(), "trying to index variable that is not an array");
}

}  // namespace
