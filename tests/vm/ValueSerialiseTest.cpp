// Values through a buffer and back: the layout of each kind, nested arrays,
// and data from outside that lies about its counts, nests without end, ends
// early or carries an address.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "BufferTestSupport.h"
#include "ErrorTestSupport.h"
#include "ValueTestHelpers.h"
#include "vm/ScriptArray.h"
#include "vm/ValueSerialise.h"

namespace {

// Spells byte images by hand and checks them against what WriteValueToBuffer produces and
// ReadValueFromBuffer accepts. S32, U64 and F64 copy a number's bytes in the machine's own order
// and Join puts them in sequence, so a record reads as a kind word followed by its payload. The
// writing tests compare the whole buffer; two of them then read the same buffer back. The reading
// tests fill the buffer's bytes directly and expect either a value or a false return with the slot
// undefined. Whatever holds a string or array record is released by the test that built it.
std::vector<uint8_t> S32(int32_t v)
{
    std::vector<uint8_t> bytes(4);
    memcpy(bytes.data(), &v, 4);
    return bytes;
}

std::vector<uint8_t> U64(uint64_t v)
{
    std::vector<uint8_t> bytes(8);
    memcpy(bytes.data(), &v, 8);
    return bytes;
}

std::vector<uint8_t> F64(double d)
{
    std::vector<uint8_t> bytes(8);
    memcpy(bytes.data(), &d, 8);
    return bytes;
}

// A part may also be a plain brace list such as {'h', 'i', 0}, which is how text with its
// terminator goes between the numbers.
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> bytes;
    for (const auto& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

TEST(ValueSerialise, ScalarsWriteTheirKindAndPayload)
{
    ErrorGuard errors;
    const struct {
        const char* name;
        ScriptValue value;
        // When set, the string is made inside the loop and replaces the empty value of the table
        // row, so that the loop can release it.
        const char* text;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"int64 -1", KindValue(KIND_INT64, ~0ull), nullptr, Join({S32(10), U64(~0ull)})},
        {"number", NumberValue(2.5), nullptr, Join({S32(0), F64(2.5)})},
        {"bool", KindValue(KIND_BOOL, 0x3FF0000000000000ull), nullptr, Join({S32(13), F64(1.0)})},
        {"int32", KindValue(KIND_INT32, static_cast<uint32_t>(-7)), nullptr, Join({S32(7), S32(-7)})},
        {"string", {}, "hi", Join({S32(1), {'h', 'i', 0}})},
        {"string without record", KindValue(KIND_STRING, 0), nullptr, Join({S32(1), {4, 0}})},
        {"undefined", KindValue(KIND_UNDEFINED, 0), nullptr, S32(5)},
        {"a ptr writes no address", KindValue(KIND_PTR, 0x7f0012345678ull), nullptr, Join({S32(3), U64(0)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptValue value = c.value;
        if (c.text != nullptr)
            MakeStringValue(&value, c.text);
        MemoryBuffer buffer;
        WriteValueToBuffer(&value, &buffer);
        EXPECT_EQ(buffer.bytes, c.bytes);

        ScriptValue back;
        ASSERT_TRUE(ReadValueFromBuffer(&back, &buffer));
        // The read must take exactly what the write put in. A byte too few or too many would shift
        // each element that follows in an array.
        EXPECT_EQ(buffer.BytesLeft(), 0);
        EXPECT_EQ(back.Kind(), value.Kind());
        if (value.Kind() == KIND_STRING) {
            // A string without a record is written as the byte 4 and a terminator, so it comes
            // back as a text of one character, not as a null record.
            EXPECT_STREQ(StringValueText(&back), c.text != nullptr ? c.text : "\x04");
        } else if (value.Kind() != KIND_UNDEFINED) {
            // All 64 bits are compared, so an int32 must come back with a clear upper half: -7 is
            // 0x00000000FFFFFFF9.
            EXPECT_EQ(back.bits, value.Kind() == KIND_PTR ? 0 : value.bits) << "a ptr comes back null";
        }
        ReleaseValue(&back);
        ReleaseValue(&value);
    }
    EXPECT_FALSE(errors.Occurred());
}

TEST(ValueSerialise, ArraysWriteRowsAndComeBackWhole)
{
    ScriptValue array;
    const ScriptValue one = NumberValue(1);
    ScriptValue word;
    MakeStringValue(&word, "w");
    SetIndexedValue(&array, &one, 0);
    SetIndexedValue(&array, &word, 1);
    // A second row of length 0: made by writing its first element, then
    // cut back.
    GetArrayElementForWrite(&array, ARRAY_ROW_STRIDE);
    array.arr->rows[1].length = 0;
    MemoryBuffer buffer;
    WriteValueToBuffer(&array, &buffer);
    // Kind 2 and two rows, then row 0 with length 2: a number (kind 0) and a string (kind 1). The
    // last word is the length of row 1, which has no elements after it.
    EXPECT_EQ(buffer.bytes, Join({S32(2), S32(2), S32(2), S32(0), F64(1), S32(1), {'w', 0}, S32(0)}));

    ScriptValue back;
    ASSERT_TRUE(ReadValueFromBuffer(&back, &buffer));
    ASSERT_EQ(back.Kind(), KIND_ARRAY);
    ASSERT_EQ(back.arr->rowCount, 2);
    // The new record must name the slot it was read into as its owner, not a temporary used on the
    // way.
    EXPECT_EQ(back.arr->owner.load(), &back);
    EXPECT_EQ(back.arr->rows[0].length, 2);
    EXPECT_EQ(ElementOf(back, 0, 0).real, 1.0);
    EXPECT_STREQ(StringValueText(&ElementOf(back, 0, 1)), "w");
    EXPECT_EQ(back.arr->rows[1].length, 0);
    ReleaseValue(&back);
    ReleaseValue(&word);
    ReleaseValue(&array);
}

TEST(ValueSerialise, AnArrayHoldingItselfWritesTheInnerOccurrenceAsUndefined)
{
    ScriptValue array;
    const ScriptValue one = NumberValue(1);
    SetIndexedValue(&array, &one, 0);
    ScriptValue* element = GetArrayElementForWrite(&array, 1);
    element->arr = array.arr;
    element->kind = KIND_ARRAY;
    // The element was filled in by hand, so the reference it now holds has to be counted by hand
    // too.
    array.arr->AddRef();
    MemoryBuffer buffer;
    WriteValueToBuffer(&array, &buffer);
    // The inner occurrence is the kind word 5 alone, without a row count, but it still takes its
    // place, so the row length stays 2.
    EXPECT_EQ(buffer.bytes, Join({S32(2), S32(1), S32(2), S32(0), F64(1), S32(5)}));
    // The cycle is undone before the release. Otherwise the element would keep one reference to
    // the very record that contains it, and the record would never be freed.
    element->kind = KIND_UNDEFINED;
    element->arr = nullptr;
    array.arr->refCount.fetch_sub(1);
    ReleaseValue(&array);
}

TEST(ValueSerialise, DataFromOutsideIsBoundedBeforeUse)
{
    std::vector<uint8_t> deep;
    for (int i = 0; i < 100000; ++i) {
        // One array of one row with one element, which is the next level. Each level is 12 bytes
        // and its counts fit the bytes left until the innermost, so checking counts does not stop
        // the read early; one call per level would go 100000 deep.
        const auto level = Join({S32(2), S32(1), S32(1)});
        deep.insert(deep.end(), level.begin(), level.end());
    }
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a row count beyond the bytes left", Join({S32(2), S32(0x7FFFFFFF)})},
        {"a negative row count", Join({S32(2), S32(-1)})},
        {"a row length beyond the bytes left", Join({S32(2), S32(1), S32(1000000)})},
        {"an element cut short", Join({S32(2), S32(1), S32(2), S32(0), F64(1), S32(0)})},
        {"a string without its end", Join({S32(1)})},
        {"no kind at all", {1, 2}},
        {"arrays nested without end", deep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryBuffer buffer;
        buffer.bytes = c.bytes;
        ScriptValue slot;
        EXPECT_FALSE(ReadValueFromBuffer(&slot, &buffer));
        // A failed read leaves no half-built array behind, even when the first element was read
        // whole, so there is nothing to release here.
        EXPECT_EQ(slot.Kind(), KIND_UNDEFINED);
    }
}

TEST(ValueSerialise, KindsWithoutAPayloadReadAsTheyAreAndNoOthersRead)
{
    // A slot that was never set reads back undefined: unset, printed, would
    // end the game.
    for (const uint32_t kind : {KIND_VEC3, KIND_OBJECT, KIND_NULL, KIND_ITERATOR, KIND_UNSET}) {
        SCOPED_TRACE(kind);
        MemoryBuffer buffer;
        // The 99 is there to be left alone: a reader that took a payload for one of these kinds
        // would consume it.
        buffer.bytes = Join({S32(static_cast<int32_t>(kind)), S32(99)});
        ScriptValue slot;
        ASSERT_TRUE(ReadValueFromBuffer(&slot, &buffer));
        // Compares the whole kind word, not Kind(), so stray bits above the kind would show.
        EXPECT_EQ(slot.kind, kind == KIND_UNSET ? static_cast<uint32_t>(KIND_UNDEFINED) : kind);
        EXPECT_EQ(slot.bits, 0u);
        EXPECT_EQ(buffer.BytesLeft(), 4) << "nothing more is read";
    }
    // A kind word with bits above the kind once read as a pointer without
    // its payload.
    const struct {
        const char* name;
        int32_t kind;
    } refused[] = {
        {"a kind past the last", 15},
        {"a pointer with high bits", static_cast<int32_t>(0x01000003)},
        {"a negative word", -3},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        MemoryBuffer buffer;
        // Enough bytes follow for a pointer's payload and one more value, so the refusal comes
        // from the kind word and not from running out of data.
        buffer.bytes = Join({S32(c.kind), U64(0), S32(5)});
        ScriptValue slot;
        EXPECT_FALSE(ReadValueFromBuffer(&slot, &buffer));
        EXPECT_EQ(slot.Kind(), KIND_UNDEFINED);
    }
    // In an array the refusal ends the whole read.
    MemoryBuffer refusedArray;
    // If the first element were taken as a pointer without payload, the rest would read neatly as
    // the number 1 and the array would seem whole.
    refusedArray.bytes = Join({S32(2), S32(1), S32(2), S32(0x01000003), S32(0), F64(1)});
    ScriptValue slot;
    EXPECT_FALSE(ReadValueFromBuffer(&slot, &refusedArray));
    EXPECT_EQ(slot.Kind(), KIND_UNDEFINED);
    // An unset element is undefined too.
    MemoryBuffer unsetElement;
    unsetElement.bytes = Join({S32(2), S32(1), S32(1), S32(static_cast<int32_t>(KIND_UNSET))});
    // The slot can be used again without a release because the failed read left it undefined.
    ASSERT_TRUE(ReadValueFromBuffer(&slot, &unsetElement));
    const ScriptValue* element = GetArrayElement(&slot, 0);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->Kind(), KIND_UNDEFINED);
    ReleaseValue(&slot);
}

}  // namespace
