// The three-way value comparison, pair of kinds by pair of kinds, with its
// tolerances, text reads and the pairs it does not relate; and the order
// over every value that map keys and the grid sort use.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "ErrorTestSupport.h"
#include "ValueTestHelpers.h"
#include "vm/ScriptArray.h"
#include "vm/ValueCompare.h"

namespace {

// A string value made in place (a returned copy would take a reference
// nobody gives back).
void MakeText(ScriptValue* value, const char* text)
{
    // MakeStringValue keeps the flags it finds, so they are cleared first.
    value->flags = 0;
    MakeStringValue(value, text);
}

// Runs check on a case's two values, each made a string value when its text
// is given, then releases them.
template <typename Check>
void WithPair(ScriptValue a, const char* aText, ScriptValue b, const char* bText, Check check)
{
    // The parameters are copies, so turning one into a string leaves the case table as it was.
    if (aText != nullptr)
        MakeText(&a, aText);
    if (bText != nullptr)
        MakeText(&b, bText);
    // The values live only until the releases below, so the check must not keep the pointers.
    check(&a, &b);
    // Gives back the reference of a text made above, or the one that passing an array value by
    // copy added.
    ReleaseValue(&a);
    ReleaseValue(&b);
}

// Each pair both ways round: the comparison is not antisymmetric where it
// does not relate the two values (a NaN, a text that reads as no number,
// kinds without a rule), which give +1 whichever comes first.
TEST(CompareValues, PairsOfKindsBothWaysRound)
{
    ErrorGuard errors;
    // Two separate records, so that equality by identity can be told from equality by content:
    // both are empty, yet they must not compare equal.
    ScriptArray* record = ScriptArray::Create(nullptr);
    ScriptArray* other = ScriptArray::Create(nullptr);
    const auto array = [](ScriptArray* r) { return KindValue(KIND_ARRAY, reinterpret_cast<uintptr_t>(r)); };
    // A string value whose record pointer is null, which is different from a record with empty
    // text.
    const ScriptValue missing = KindValue(KIND_STRING, 0);
    // The payload is the double 1.0: a bool carries its truth as a floating-point number, which is
    // why it is truncated beside an integer.
    const ScriptValue truth = KindValue(KIND_BOOL, 0x3FF0000000000000ull);
    // The kinds decide how two values meet. An int32 and a number meet as floats, where 16777217
    // rounds to 16777216 and so equals it. Beside an int64 a number loses its fraction, making 2.5
    // equal to 2, and NaN becomes the least int64, hence less than 5. Beside an int32 the text is
    // read as an integer, so "1.5" equals 1.
    const struct {
        const char* name;
        ScriptValue a;
        const char* aText;  // when not null, a is a string value with this text
        ScriptValue b;
        const char* bText;
        // Largest difference at which two numbers still count as equal. A text against a number
        // ignores it: "1" and 1 + 1e-12 differ even with 1e-10.
        double epsilon;
        // Negative when the first value is the lesser, 0 when they are equal, positive when the
        // first is the greater or the two are not related.
        int ab;  // CompareValues(a, b)
        // Written out instead of derived by negating the other result: NaN against 1e300 gives 1
        // in both directions.
        int ba;  // CompareValues(b, a)
    } cases[] = {
        {"numbers within the epsilon", NumberValue(1.0), nullptr, NumberValue(1.0 + 1e-12), nullptr, 1e-10, 0, 0},
        {"the same numbers with no tolerance", NumberValue(1.0), nullptr, NumberValue(1.0 + 1e-12), nullptr, 0, -1, 1},
        {"NaN is greater than NaN", NumberValue(NAN), nullptr, NumberValue(NAN), nullptr, 1e-10, 1, 1},
        {"NaN against a number", NumberValue(NAN), nullptr, NumberValue(1e300), nullptr, 1e-10, 1, 1},
        {"NaN against an int32", NumberValue(NAN), nullptr, KindValue(KIND_INT32, 5), nullptr, 1e-10, 1, 1},
        {"NaN beside an int64 truncates to the least int64", NumberValue(NAN), nullptr, KindValue(KIND_INT64, 5),
         nullptr, 1e-10, -1, 1},
        {"infinity against infinity", NumberValue(INFINITY), nullptr, NumberValue(INFINITY), nullptr, 1e-10, 1, 1},
        {"int32 and number meet in single precision", KindValue(KIND_INT32, 16777217), nullptr, NumberValue(16777216.0),
         nullptr, 1e-10, 0, 0},
        {"a number beside an int64 is truncated", NumberValue(2.5), nullptr, KindValue(KIND_INT64, 2), nullptr, 1e-10,
         0, 0},
        {"int64 min before int64 1", KindValue(KIND_INT64, 1ull << 63), nullptr, KindValue(KIND_INT64, 1), nullptr,
         1e-10, -1, 1},
        {"int32 -1 before int64 2^40", KindValue(KIND_INT32, 0xFFFFFFFFu), nullptr, KindValue(KIND_INT64, 1ull << 40),
         nullptr, 1e-10, -1, 1},
        {"a bool beside an int32 is truncated", truth, nullptr, KindValue(KIND_INT32, 1), nullptr, 1e-10, 0, 0},
        {"the text 10 equals the number 10", {}, "10", NumberValue(10), nullptr, 1e-10, 0, 0},
        {"the text 9 before the number 10", {}, "9", NumberValue(10), nullptr, 1e-10, -1, 1},
        {"a text and a number meet exactly", {}, "1", NumberValue(1 + 1e-12), nullptr, 1e-10, -1, 1},
        {"an int32 reads its text as an integer", KindValue(KIND_INT32, 1), nullptr, {}, "1.5", 1e-10, 0, 0},
        {"an int64 equals its text beyond 32 bits",
         KindValue(KIND_INT64, 5000000000),
         nullptr,
         {},
         "5000000000",
         1e-10,
         0,
         0},
        {"a bool equals the text true", truth, nullptr, {}, "true", 1e-10, 0, 0},
        {"a number against a text that reads as none", NumberValue(1), nullptr, {}, "abc", 1e-10, 1, 1},
        {"an int32 against a text that reads as none", KindValue(KIND_INT32, 1), nullptr, {}, "x", 1e-10, 1, 1},
        {"NaN against a numeric text", NumberValue(NAN), nullptr, {}, "5", 1e-10, 1, 1},
        {"texts by bytes", {}, "B", {}, "a", 1e-10, -1, 1},
        {"bytes are unsigned", {}, "\xc3\xa9", {}, "z", 1e-10, 1, -1},
        {"a missing text equals the empty text", missing, nullptr, {}, "", 1e-10, 0, 0},
        {"a missing text equals a missing text", missing, nullptr, missing, nullptr, 1e-10, 0, 0},
        {"a missing text against a text", missing, nullptr, {}, "a", 1e-10, 1, 1},
        {"the same array record", array(record), nullptr, array(record), nullptr, 1e-10, 0, 0},
        {"two records", array(record), nullptr, array(other), nullptr, 1e-10, 1, 1},
        {"two arrays without a record", array(nullptr), nullptr, array(nullptr), nullptr, 1e-10, 1, 1},
        {"the same object", KindValue(KIND_OBJECT, 0x1000), nullptr, KindValue(KIND_OBJECT, 0x1000), nullptr, 1e-10, 1,
         1},
        {"the lower pointer is the greater", KindValue(KIND_PTR, 0x1000), nullptr, KindValue(KIND_PTR, 0x2000), nullptr,
         1e-10, 1, -1},
        {"the same pointer", KindValue(KIND_PTR, 0x1000), nullptr, KindValue(KIND_PTR, 0x1000), nullptr, 1e-10, 0, 0},
        {"undefined equals undefined", KindValue(KIND_UNDEFINED, 0), nullptr, KindValue(KIND_UNDEFINED, 0), nullptr,
         1e-10, 0, 0},
        {"a number first is the lesser", NumberValue(5), nullptr, KindValue(KIND_UNDEFINED, 0), nullptr, 1e-10, -1, 1},
        {"a number before an array", NumberValue(5), nullptr, array(record), nullptr, 1e-10, -1, 1},
        {"a bool is no number here", truth, nullptr, KindValue(KIND_UNDEFINED, 0), nullptr, 1e-10, 1, 1},
        {"a text against an array", {}, "z", array(record), nullptr, 1e-10, 1, 1},
        {"null against null", KindValue(KIND_NULL, 0), nullptr, KindValue(KIND_NULL, 0), nullptr, 1e-10, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both directions run on the same two values, so the comparison must leave its arguments
        // unchanged.
        WithPair(c.a, c.aText, c.b, c.bText, [&c](const ScriptValue* a, const ScriptValue* b) {
            // The last argument turns off reporting of texts that do not read as numbers.
            EXPECT_EQ(CompareValues(a, b, c.epsilon, false), c.ab);
            EXPECT_EQ(CompareValues(b, a, c.epsilon, false), c.ba);
        });
    }
    EXPECT_FALSE(errors.Occurred()) << "nothing is reported with the flag off";
    // Create returned each record with a reference for the test. Wrapping the pointer in a value
    // lets ReleaseValue drop it, after the last case that uses the record.
    for (ScriptArray* held : {record, other}) {
        ScriptValue value = array(held);
        ReleaseValue(&value);
    }
}

// Reporting is a side effect only: the result is 1 with the flag on or off, so callers cannot tell
// an unreadable text from a greater value by the result.
TEST(CompareValues, TheFlagReportsTextsThatReadAsNoNumber)
{
    ErrorGuard errors;
    ScriptValue text;
    MakeText(&text, "abc");
    const ScriptValue one = NumberValue(1);
    EXPECT_EQ(CompareValues(&text, &one, 1e-10, true), 1);
    // The message names the type the text was to be read as, which follows the other operand:
    // float beside a number, int64 beside an int32, as the second message shows.
    EXPECT_EQ(errors.Take(), "unable to convert string \"abc\" to float");
    const ScriptValue int32 = KindValue(KIND_INT32, 1);
    EXPECT_EQ(CompareValues(&int32, &text, 1e-10, true), 1);
    EXPECT_EQ(errors.Take(), "unable to convert string \"abc\" to int64");
    EXPECT_EQ(CompareValues(&int32, &text, 1e-10, false), 1);
    // The guard was emptied by the Take above, so this sees only the call made with the flag off.
    EXPECT_FALSE(errors.Occurred());
    ReleaseValue(&text);
}

// OrderValues shares the numeric conversions of CompareValues but must settle the pairs that one
// leaves unrelated. NaN equals itself and follows the numbers, even an int64, where CompareValues
// truncates it to the least value. An unreadable text follows a number, a missing text precedes
// "a", and an object equals itself. Pointers stay reversed, the lower address being the greater,
// while objects go by rising address.
TEST(OrderValues, PairsOfKinds)
{
    ErrorGuard errors;
    ScriptArray* record = ScriptArray::Create(nullptr);
    // One expected result per case is enough here, because the loop below demands the exact
    // negation for the swapped pair.
    const struct {
        const char* name;
        ScriptValue a;
        const char* aText;  // when not null, a is a string value with this text
        ScriptValue b;
        const char* bText;
        // Tolerance for two numbers: with 1e-10 the pair 1 and 1 + 1e-12 is equal, with 0 the
        // first is less.
        double epsilon;
        int expected;
    } cases[] = {
        {"numbers within the epsilon", NumberValue(1.0), nullptr, NumberValue(1.0 + 1e-12), nullptr, 1e-10, 0},
        {"the same numbers with no tolerance", NumberValue(1.0), nullptr, NumberValue(1.0 + 1e-12), nullptr, 0, -1},
        {"NaN equals NaN", NumberValue(NAN), nullptr, NumberValue(NAN), nullptr, 1e-10, 0},
        {"NaN after a number", NumberValue(NAN), nullptr, NumberValue(1e300), nullptr, 1e-10, 1},
        {"a number before NaN", NumberValue(1), nullptr, NumberValue(NAN), nullptr, 1e-10, -1},
        {"NaN after an int64", NumberValue(NAN), nullptr, KindValue(KIND_INT64, 5), nullptr, 1e-10, 1},
        {"int32 and number meet in single precision", KindValue(KIND_INT32, 16777217), nullptr, NumberValue(16777216.0),
         nullptr, 1e-10, 0},
        {"a number beside an int64 is truncated", NumberValue(2.5), nullptr, KindValue(KIND_INT64, 2), nullptr, 1e-10,
         0},
        {"int64 min before int64 1", KindValue(KIND_INT64, 1ull << 63), nullptr, KindValue(KIND_INT64, 1), nullptr,
         1e-10, -1},
        {"int32 -1 before int64 2^40", KindValue(KIND_INT32, 0xFFFFFFFFu), nullptr, KindValue(KIND_INT64, 1ull << 40),
         nullptr, 1e-10, -1},
        {"a bool beside an int32 is truncated", KindValue(KIND_BOOL, 0x3FF0000000000000ull), nullptr,
         KindValue(KIND_INT32, 1), nullptr, 1e-10, 0},
        {"the text 10 equals the number 10", {}, "10", NumberValue(10), nullptr, 1e-10, 0},
        {"the text 9 before the number 10", {}, "9", NumberValue(10), nullptr, 1e-10, -1},
        {"an int64 equals its text beyond 32 bits",
         KindValue(KIND_INT64, 5000000000),
         nullptr,
         {},
         "5000000000",
         1e-10,
         0},
        {"a bool equals the text true", KindValue(KIND_BOOL, 0x3FF0000000000000ull), nullptr, {}, "true", 1e-10, 0},
        {"a number before a text that reads as none", NumberValue(1), nullptr, {}, "abc", 1e-10, -1},
        {"a text that reads as none after a number", {}, "abc", NumberValue(1), nullptr, 1e-10, 1},
        {"texts by bytes", {}, "B", {}, "a", 1e-10, -1},
        {"bytes are unsigned", {}, "\xc3\xa9", {}, "z", 1e-10, 1},
        {"a missing text equals the empty text", KindValue(KIND_STRING, 0), nullptr, {}, "", 1e-10, 0},
        {"a missing text before a text", KindValue(KIND_STRING, 0), nullptr, {}, "a", 1e-10, -1},
        {"a text after a missing text", {}, "a", KindValue(KIND_STRING, 0), nullptr, 1e-10, 1},
        {"the same array record", KindValue(KIND_ARRAY, reinterpret_cast<uintptr_t>(record)), nullptr,
         KindValue(KIND_ARRAY, reinterpret_cast<uintptr_t>(record)), nullptr, 1e-10, 0},
        {"the same object", KindValue(KIND_OBJECT, 0x1000), nullptr, KindValue(KIND_OBJECT, 0x1000), nullptr, 1e-10, 0},
        {"objects by address", KindValue(KIND_OBJECT, 0x1000), nullptr, KindValue(KIND_OBJECT, 0x2000), nullptr, 1e-10,
         -1},
        {"the lower pointer is the greater", KindValue(KIND_PTR, 0x1000), nullptr, KindValue(KIND_PTR, 0x2000), nullptr,
         1e-10, 1},
        {"undefined equals undefined", KindValue(KIND_UNDEFINED, 0), nullptr, KindValue(KIND_UNDEFINED, 0), nullptr,
         1e-10, 0},
        {"undefined after a number", KindValue(KIND_UNDEFINED, 0), nullptr, NumberValue(5), nullptr, 1e-10, 1},
        {"a number before undefined", NumberValue(5), nullptr, KindValue(KIND_UNDEFINED, 0), nullptr, 1e-10, -1},
        {"a string before an array", {}, "z", KindValue(KIND_ARRAY, 0), nullptr, 1e-10, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WithPair(c.a, c.aText, c.b, c.bText, [&c](const ScriptValue* a, const ScriptValue* b) {
            EXPECT_EQ(OrderValues(a, b, c.epsilon), c.expected);
            // An order must reverse when its arguments do. CompareValues fails this for NaN, which
            // is why it cannot serve for keys or sorting.
            EXPECT_EQ(OrderValues(b, a, c.epsilon), -c.expected);
        });
    }
    EXPECT_FALSE(errors.Occurred()) << "the order reports nothing";
    // Drops the reference from Create, once no case needs the address any more.
    ScriptValue held = KindValue(KIND_ARRAY, reinterpret_cast<uintptr_t>(record));
    ReleaseValue(&held);
}

// Values of every group, without numeric texts and without numbers that
// meet only within a tolerance (both are kept on purpose and are not
// transitive).
TEST(OrderValues, IsAnOrderOverValuesOfEveryKind)
{
    // Mixed kinds are the point: a sort can go wrong when each kind is ordered within itself but
    // the groups interlock badly. Numbers that differ by less than the tolerance would break the
    // check: with 1e-10, the values 0, 0.9e-10 and 1.8e-10 are equal side by side, yet the first
    // and last are not.
    ScriptValue values[] = {
        NumberValue(-1),
        NumberValue(0.5),
        NumberValue(2),
        NumberValue(NAN),
        KindValue(KIND_BOOL, 0x3FF0000000000000ull),
        KindValue(KIND_INT32, static_cast<uint32_t>(-2)),
        KindValue(KIND_INT32, 3),
        KindValue(KIND_INT64, static_cast<uint64_t>(-5)),
        KindValue(KIND_INT64, 1ull << 40),
        KindValue(KIND_STRING, 0),  // "abc"
        KindValue(KIND_STRING, 0),  // ""
        KindValue(KIND_STRING, 0),
        KindValue(KIND_STRING, 0),  // "b"
        KindValue(KIND_ARRAY, 0x3000),
        KindValue(KIND_ARRAY, 0x4000),
        KindValue(KIND_PTR, 0x1000),
        KindValue(KIND_PTR, 0x2000),
        KindValue(KIND_UNDEFINED, 0),
        KindValue(KIND_OBJECT, 0x5000),
        KindValue(KIND_OBJECT, 0x6000),
        KindValue(KIND_NULL, 0),
        KindValue(KIND_UNSET, 0),
    };
    // These indexes follow the positions in the table, so a row added above the strings must shift
    // them. Entry 11 is skipped on purpose and stays a string without a record, which has to sort
    // together with the empty text at 10.
    MakeText(&values[9], "abc");
    MakeText(&values[10], "");
    MakeText(&values[12], "b");
    // Taken from the array, so added values are covered too; the 22 entries make 10648 triples.
    const size_t n = sizeof values / sizeof values[0];
    for (size_t i = 0; i < n; ++i) {
        // Each value must equal itself, NaN included, or a map could not find a key it already
        // holds.
        EXPECT_EQ(OrderValues(&values[i], &values[i], 1e-10), 0) << "value " << i;
        for (size_t j = 0; j < n; ++j) {
            const int ij = OrderValues(&values[i], &values[j], 1e-10);
            // Swapping the two must negate the result, which also makes equality hold in both
            // directions.
            EXPECT_EQ(ij, -OrderValues(&values[j], &values[i], 1e-10)) << i << " against " << j;
            for (size_t k = 0; k < n; ++k) {
                const int jk = OrderValues(&values[j], &values[k], 1e-10);
                // Transitivity: when the first is not after the second, nor the second after the
                // third, the first must not be after the third. Using <= instead of < also covers
                // chains through equal values, such as the empty and the missing text followed by
                // "abc".
                if (ij <= 0 && jk <= 0) {
                    EXPECT_LE(OrderValues(&values[i], &values[k], 1e-10), 0) << i << ", " << j << ", " << k;
                }
            }
        }
    }
    for (ScriptValue& value : values) {
        // Only strings hold real records here. The array addresses such as 0x3000 are made up, and
        // releasing them would touch a reference count at that address.
        if (value.Kind() == KIND_STRING)
            ReleaseValue(&value);
    }
}

}  // namespace
