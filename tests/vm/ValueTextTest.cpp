// The value text form: numbers, kinds, arrays with nested, shared and cyclic
// records, objects through their toString, and the text buffer's append.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "ErrorTestSupport.h"
#include "ValueTestHelpers.h"
#include "vm/MemoryManager.h"
#include "vm/ObjectBase.h"
#include "vm/ScriptArray.h"
#include "vm/TextBuffer.h"
#include "vm/ValueText.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace value_text_test {

namespace {

// Turns script values into text and compares the complete result. TextOf hands AppendValueText
// null pointers and a capacity of 0, so the buffer is allocated on demand, then copies the text
// out and frees the buffer with MemFree. The array and object tests use it on records they build
// by hand, including some that contain themselves, to show that the walk ends. The last tests call
// AppendText, TextBuffer and FormatToBuffer directly to pin down growth and refusal.
std::string TextOf(const ScriptValue& value)
{
    char* start = nullptr;
    char* position = nullptr;
    int32_t capacity = 0;
    AppendValueText(&position, &start, &capacity, &value);
    // start stays null if nothing was ever allocated, and a std::string cannot be made from null.
    std::string text = start != nullptr ? start : "";
    MemFree(start);
    return text;
}

// Whole numbers print without decimals, whatever their size: 4294967296 is 2^32 and would print as
// 0 if it went through 32 bits. Negative zero loses its sign.
TEST(ValueText, ScalarsByKind)
{
    ErrorGuard errors;
    const struct {
        const char* name;
        ScriptValue value;
        const char* text;
    } cases[] = {
        {"a whole number", NumberValue(3.0), "3"},
        {"a negative whole number", NumberValue(-17.0), "-17"},
        {"a whole number beyond 32 bits", NumberValue(4294967296.0), "4294967296"},
        {"a fraction prints two decimals", NumberValue(2.5), "2.50"},
        {"a third", NumberValue(1.0 / 3.0), "0.33"},
        {"NaN", NumberValue(NAN), "NaN"},
        {"-0 is whole", NumberValue(-0.0), "0"},
        {"bool true", KindValue(KIND_BOOL, 0x3FF0000000000000ull), "1"},
        {"bool false", KindValue(KIND_BOOL, 0), "0"},
        {"int32", KindValue(KIND_INT32, static_cast<uint32_t>(-5)), "-5"},
        {"int64", KindValue(KIND_INT64, 1ull << 40), "1099511627776"},
        {"undefined", KindValue(KIND_UNDEFINED, 0), "undefined"},
        {"a null object", KindValue(KIND_OBJECT, 0), "null"},
        {"a string without record", KindValue(KIND_STRING, 0), ""},
        {"null", KindValue(KIND_NULL, 0), ""},
        {"an array without record", KindValue(KIND_ARRAY, 0), "{  }"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextOf(c.value), c.text);
    }
    // Has to come before the unset value below, which gives empty text but also reports an error.
    EXPECT_FALSE(errors.Occurred());
    EXPECT_EQ(TextOf(KindValue(KIND_UNSET, 0)), "");
    EXPECT_EQ(errors.Take(), "STRING argument is unset");
}

// Makes the unset slot an array value of one row holding copies of the
// given values.
void FillRow(ScriptValue* array, std::initializer_list<const ScriptValue*> elements)
{
    // Counts up from 0, so the elements land side by side in row 0.
    int32_t column = 0;
    for (const ScriptValue* element : elements)
        SetIndexedValue(array, element, column++);
}

TEST(ValueText, ArraysPrintRowsInBraces)
{
    const ScriptValue one = NumberValue(1), two = NumberValue(2), three = NumberValue(3);
    ScriptValue row;
    FillRow(&row, {&one, &two, &three});
    // Each row is followed by a comma and a space, the last one included, and the closing brace
    // brings its own space. That is where the two spaces come from.
    EXPECT_EQ(TextOf(row), "{ { 1,2,3 },  }");

    ScriptValue empty;
    empty.kind = KIND_ARRAY;
    // A record with no rows prints the same as an array value with no record at all.
    empty.arr = ScriptArray::Create(&empty);
    EXPECT_EQ(TextOf(empty), "{  }");

    // The same record in two elements side by side prints in full twice.
    ScriptValue shared;
    FillRow(&shared, {&row, &row});
    // The walk must forget a record once it has left it. If it remembered every record seen, the
    // second element would print as empty brackets.
    EXPECT_EQ(TextOf(shared), "{ { { { 1,2,3 },  },{ { 1,2,3 },  } },  }");
    ReleaseValue(&shared);
    ReleaseValue(&empty);
    ReleaseValue(&row);
}

TEST(ValueText, AnArrayHoldingItselfPrintsTheInnerOccurrenceAsBrackets)
{
    const ScriptValue one = NumberValue(1);
    // The first and the last column: the elements after the cycle must still print, and so must
    // those before it.
    for (int32_t column : {0, 2}) {
        SCOPED_TRACE(column);
        ScriptValue array;
        FillRow(&array, {&one, &one, &one});
        // array[column] = array: the record now holds a reference to itself.
        ScriptValue* element = GetArrayElementForWrite(&array, column);
        // The slot still holds the number FillRow put there, so it is released before being
        // overwritten.
        ReleaseValue(element);
        element->arr = array.arr;
        element->kind = KIND_ARRAY;
        array.arr->AddRef();
        const std::string text = TextOf(array);
        EXPECT_EQ(text, column == 0 ? "{ { {  },1,1 },  }" : "{ { 1,1,{  } },  }");
        // Break the cycle so the record can be freed.
        element->kind = KIND_UNDEFINED;
        element->arr = nullptr;
        // Takes back the reference added above. One remains, held by array, and ReleaseValue drops
        // it.
        array.arr->refCount.fetch_sub(1);
        ReleaseValue(&array);
    }
}

void SelfPrinting(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int, ScriptValue*)
{
    // Prints itself again: the walk must not enter the object twice.
    ScriptValue me = KindValue(KIND_OBJECT, reinterpret_cast<uintptr_t>(self));
    // This call starts a buffer of its own, so the mark that the object is being printed has to
    // outlast a single AppendValueText call. The inner text is empty, which makes the result "<>".
    const std::string inner = TextOf(me);
    SetStringValue(result, ("<" + inner + ">").c_str());
}

TEST(ValueText, ObjectsPrintTheirToStringOnce)
{
    NBObjectBase* object = NBObjectBase::Alloc(0, KIND_UNSET, false);
    auto* toString = new CScriptRef(0, KIND_UNSET);
    toString->m_nativeRoutine = SelfPrinting;
    object->AddMemberObject("toString", toString, 0);
    EXPECT_EQ(TextOf(KindValue(KIND_OBJECT, reinterpret_cast<uintptr_t>(object))), "<>");
    NBObjectBase* plain = NBObjectBase::Alloc(0, KIND_UNSET, false);
    EXPECT_EQ(TextOf(KindValue(KIND_OBJECT, reinterpret_cast<uintptr_t>(plain))), "") << "no toString, no text";
    NBObjectBase::Free(toString, false);
    NBObjectBase::Free(object, false);
    NBObjectBase::Free(plain, false);
    NBObjectBase::ReleaseFreeList();
}

// The need is the old text plus the new text plus the terminator. From 0, "abc" needs 4. Adding
// "d" needs 5, but double is 8. Adding 20 more needs 4 + 20 + 1 = 25, above the double of 16.
TEST(ValueText, AppendTextGrowsToTheLargerOfDoubleAndNeed)
{
    char* start = nullptr;
    char* position = nullptr;
    int32_t capacity = 0;
    AppendText(&position, &start, &capacity, "abc");
    EXPECT_EQ(capacity, 4);
    AppendText(&position, &start, &capacity, "d");
    EXPECT_EQ(capacity, 8);
    AppendText(&position, &start, &capacity, std::string(20, 'x').c_str());
    EXPECT_EQ(capacity, 25);
    EXPECT_EQ(std::string(start), "abcd" + std::string(20, 'x'));
    // position points at the terminator, where the next append begins, so it does not count that
    // byte.
    EXPECT_EQ(position - start, 24);
    MemFree(start);
}

TEST(ValueText, TextBufferAppendsValuesAndRefusesUndefined)
{
    ErrorGuard errors;
    TextBuffer buffer;
    buffer.AppendFormat("x=");
    const ScriptValue half = NumberValue(0.5);
    buffer.AppendValue(&half);
    EXPECT_STREQ(buffer.Text(), "x=0.50");
    const ScriptValue undefined = KindValue(KIND_UNDEFINED, 0);
    buffer.AppendValue(&undefined);
    // The text is unchanged after the refusal. AppendValueText, by contrast, prints the same value
    // as "undefined".
    EXPECT_STREQ(buffer.Text(), "x=0.50");
    EXPECT_EQ(errors.Take(), "unable to add undefined to a string");
}

// Three digits and the terminator fill the 4 bytes exactly. A fourth digit would need 5, and the
// result is -1 instead of a shortened length.
TEST(ValueText, FormatToBufferRefusesWhatDoesNotFit)
{
    char buffer[4];
    EXPECT_EQ(FormatToBuffer(buffer, sizeof buffer, "%d", 123), 3);
    EXPECT_STREQ(buffer, "123");
    EXPECT_EQ(FormatToBuffer(buffer, sizeof buffer, "%d", 1234), -1);
}

}  // namespace

}  // namespace value_text_test
