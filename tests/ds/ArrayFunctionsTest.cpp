// Array built-ins: writes seen by every value sharing the record, growth with
// zero elements, flat and 2D indices, the count, kind and range reports,
// comparison with the tolerance, and copies within one array that overlap in
// either direction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ds/BuiltinCallSupport.h"
#include "ds/MathFunctions.h"
#include "ds/StringFunctions.h"
#include "ds/ArrayFunctions.h"
#include "vm/ErrorTestSupport.h"
#include "vm/VMOperators.h"

namespace {

// Exercises the array built-ins through CallBuiltin, the way a script would reach them. SetUp
// registers the array functions together with the math and string ones, and TearDown empties the
// whole built-in table again. Numbers builds its arrays with array_create and array_set, so nearly
// every test also depends on those two working. Results are read straight from the Value with Row,
// At and Length, which keeps the checks independent of array_get.
class ArrayBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        MathFunctions_RegisterKinds();
        ArrayFunctions_Register();
        MathFunctions_RegisterNumbers();
        StringFunctions_Register();
        MathFunctions_RegisterGeometry();
    }
    void TearDown() override { BuiltinFunction_FreeAll(); }

    // A one-row array of the numbers.
    static Value Numbers(const std::vector<double>& numbers)
    {
        // The array gets its final length first, so the sets below overwrite zeros and never grow
        // it. Each call receives a copy of the Value, but copies share one record, so the writes
        // are visible in the array returned.
        Value array = CallBuiltin("array_create", {static_cast<double>(numbers.size())});
        for (size_t i = 0; i < numbers.size(); ++i)
            CallBuiltin("array_set", {array, static_cast<double>(i), numbers[i]});
        return array;
    }
    static std::vector<double> Row(const Value& array) { return array.Row(); }
};

TEST_F(ArrayBuiltins, CreateFillsWithZeroOrTheValue)
{
    const Value zeros = CallBuiltin("array_create", {3});
    ASSERT_EQ(zeros.Kind(), KIND_ARRAY);
    EXPECT_EQ(Row(zeros), (std::vector<double>{0, 0, 0}));
    // Row yields plain doubles, so the kind of the elements needs its own check.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(zeros.At(i).Kind(), KIND_NUMBER);

    const Value texts = CallBuiltin("array_create", {2, "x"});
    ASSERT_EQ(texts.Length(), 2);
    // Compares the str members themselves, not the text read through Text.
    EXPECT_EQ(texts.At(0).str, texts.At(1).str);

    // A length of zero and a negative one both give an empty array that array_length_1d still
    // accepts.
    EXPECT_EQ(CallBuiltin("array_length_1d", {CallBuiltin("array_create", {0})}).Real(), 0);
    EXPECT_EQ(CallBuiltin("array_length_1d", {CallBuiltin("array_create", {-4})}).Real(), 0);
}

TEST_F(ArrayBuiltins, MeasuresOfArraysAndOfOtherValues)
{
    Value grid = CallBuiltin("array_create", {1});
    // Writing to row 2, column 4 of a one-element array grows it to three rows: row 0 keeps its
    // length 1, row 1 is created empty and row 2 gets length 5.
    CallBuiltin("array_set_2D", {grid, 2, 4, 9});
    struct Case {
        const char* name;
        std::vector<Value> args;
        double expected;
    };
    // array_height_2d counts rows and array_length_2d measures one row. Rows 3 and -1 do not exist
    // and measure 0, as do values that are not arrays and a height call with an extra argument.
    const Case cases[] = {
        {"array_length_1d", {5}, 0},         {"array_length_1d", {grid}, 1},    {"array_height_2d", {grid}, 3},
        {"array_height_2d", {7}, 0},         {"array_height_2d", {grid, 1}, 0}, {"array_length_2d", {grid, 1}, 0},
        {"array_length_2d", {grid, 2}, 5},   {"array_length_2d", {grid, 3}, 0}, {"array_length_2d", {grid, -1}, 0},
        {"array_length_2d", {"text", 0}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CallBuiltin(c.name, c.args).Real(), c.expected) << c.name << " #" << (&c - cases);
    EXPECT_EQ(CallBuiltin("array_get_2D", {grid, 2, 4}).Real(), 9);
    // A flat index packs row and column as row * 32000 + column, so 64004 is the same element as
    // [2, 4].
    EXPECT_EQ(CallBuiltin("array_get", {grid, 2 * 32000 + 4}).Real(), 9);
}

TEST_F(ArrayBuiltins, WritesReachEverySharerAndGrowTheRow)
{
    Value array = Numbers({1, 2});
    const Value sharer = array;
    // Index 5 lies past the length of 2, so the row grows to 6 and elements 2 to 4 are filled with
    // zeros.
    CallBuiltin("array_set", {array, 5, 1});
    EXPECT_EQ(Row(sharer), (std::vector<double>{1, 2, 0, 0, 0, 1}));

    // The pre form returns the value just written and the post form the one it replaced: the
    // second call returns 42 while the element becomes 43.
    EXPECT_EQ(CallBuiltin("array_set_pre", {array, 0, 42}).Real(), 42);
    EXPECT_EQ(CallBuiltin("array_set_post", {array, 0, 43}).Real(), 42);
    EXPECT_EQ(sharer.At(0).real, 43);
    EXPECT_EQ(CallBuiltin("array_set_2D_pre", {array, 0, 1, 7}).Real(), 7);
    EXPECT_EQ(CallBuiltin("array_set_2D_post", {array, 0, 1, 8}).Real(), 7);
    EXPECT_EQ(sharer.At(1).real, 8);
    // Nothing is written to the result of a plain set.
    EXPECT_EQ(CallBuiltin("array_set", {array, 1, "t"}).Real(), 0);
    // An element may change kind: this one held the number 8 before the text was written.
    EXPECT_EQ(CallBuiltin("array_get", {sharer, 1}).Text(), "t");
    // Reading from something that is not an array gives undefined, not 0.
    EXPECT_EQ(CallBuiltin("array_get", {3, 0}).Kind(), KIND_UNDEFINED);
}

TEST_F(ArrayBuiltins, ComplaintsNameTheCallAndTheBounds)
{
    Value array = Numbers({1, 2});
    struct Case {
        const char* name;
        std::vector<Value> args;
        std::string message;
    };
    // Messages show the index as [row, column] and the bounds as [row count, length of that row],
    // with -1 as the length when the row does not exist. Flat index 32000 is therefore [1,0] out
    // of [1,-1], and -32001 splits into [-1,-1]. In array_set the kind is checked before the
    // count, so {5, 1} complains about argument 0. The post forms refuse an index past the end,
    // where a plain set would grow the row. Some calls report a name that differs from the one
    // called, and these texts pin that down.
    const Case cases[] = {
        {"array_set", {array, -1, 1}, "array_set :: variable Index [0,-1] out of range [1,2]"},
        {"array_set", {array, 1}, "array_set :: takes 3 arguments"},
        {"array_set", {5, 1}, "array_set :: argument 0 is not an array"},
        {"array_set", {5, 1, 1}, "array_set :: argument 0 is not an array"},
        {"array_set_pre", {array, -32001, 1}, "array_set_pre :: variable Index [-1,-1] out of range [1,-1]"},
        {"array_get", {array, 2}, "array_get :: Index [0,2] out of range [1,2]"},
        {"array_get", {array, 32000}, "array_get :: Index [1,0] out of range [1,-1]"},
        {"array_get_2D", {array, 3, 0}, "array_get_2d :: variable Index [3,0] out of range [1,-1]"},
        {"array_get_2D", {array, 0, -2}, "array_get_2d :: variable Index [0,-2] out of range [1,2]"},
        {"array_set_post", {array, 9, 1}, "array_set_post :: variable Index [0,9] out of range [1,2]"},
        {"array_set_2D", {array, -1, 0, 1}, "array_set_2d :: variable Index [-1,0] out of range [1,-1]"},
        {"array_set_2D", {array, 70000, 0, 1}, "array_set_2d :: variable Index [70000,0] out of range [1,-1]"},
        {"array_set_2D", {array, 0, 0}, "array_set_2d :: takes 4 arguments"},
        {"array_set_2D_pre", {"a", 0, 0, 1}, "array_set_2d :: argument 0 is not an array"},
        {"array_set_2D_post", {array, 0, 5, 1}, "array_set_2d_post :: variable Index [0,5] out of range [1,2]"},
        {"array_equals", {array}, "array_equals :: takes 2 arguments"},
        {"array_equals", {array, 1}, "array_equals :: argument 1 is not an array"},
        {"array_equals", {1, array}, "array_equals :: argument 0 is not an array"},
        {"array_copy", {array, 0, array, 0}, "array_copy :: takes 5 arguments"},
        {"array_copy", {array, 0, 3, 0, 1}, "array_copy :: argument 2 is not an array"},
        {"array_copy", {3, 0, array, 0, 1}, "array_copy :: argument 0 is not an array"},
    };
    ErrorGuard errors;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << " #" << (&c - cases));
        CallBuiltin(c.name, c.args);
        // Taking the message on every pass ties it to this call and leaves nothing behind for the
        // next case.
        EXPECT_EQ(errors.Take(), c.message);
        // Checks come before writes: the array is as it was.
        EXPECT_EQ(Row(array), (std::vector<double>{1, 2}));
    }
}

TEST_F(ArrayBuiltins, EqualityUsesTheTolerance)
{
    const Value a = Numbers({1, 2});
    struct Case {
        Value b;
        bool equal;
    };
    // The tolerance lies between the first two cases: a difference of 1e-11 counts as equal and
    // 1e-6 does not. A shorter or longer array is unequal even when the shared part matches.
    const Case cases[] = {
        {Numbers({1 + 1e-11, 2}), true},
        {Numbers({1 + 1e-6, 2}), false},
        {Numbers({1}), false},
        {Numbers({1, 2, 3}), false},
        {a, true},
    };
    for (const Case& c : cases) {
        const Value result = CallBuiltin("array_equals", {a, c.b});
        // The answer has the bool kind, although Real still reads it as 1 or 0.
        ASSERT_EQ(result.Kind(), KIND_BOOL);
        EXPECT_EQ(result.Real(), c.equal ? 1.0 : 0.0) << "#" << (&c - cases);
    }
    // Row 0 of both arrays is {1}, so only the extra row makes them differ; comparing the first
    // row alone would wrongly give equal.
    Value rows = Numbers({1});
    CallBuiltin("array_set_2D", {rows, 1, 0, 1});
    EXPECT_EQ(CallBuiltin("array_equals", {rows, Numbers({1})}).Real(), 0);
    EXPECT_EQ(CallBuiltin("array_equals", {CallBuiltin("array_create", {0}), CallBuiltin("array_create", {0})}).Real(),
              1);
}

TEST_F(ArrayBuiltins, CopiesAsThroughATemporary)
{
    struct Case {
        std::vector<double> start;
        int destIndex;
        int srcIndex;
        int length;
        std::vector<double> expected;
    };
    // In the second case a plain front-to-back copy would read elements it had already overwritten
    // and give {10, 10, 10, 10}. In the fourth, the source range starts at 2 and only the 30
    // exists there, so one element is copied instead of five. A length of zero or less copies
    // nothing. With destination -1, the first source element would land before the array and is
    // dropped, while the second, 20, lands at index 0.
    const Case cases[] = {
        // Towards lower indices over an overlap.
        {{10, 20, 30, 40}, 0, 1, 3, {20, 30, 40, 40}},
        // Towards higher indices over an overlap.
        {{10, 20, 30, 40}, 1, 0, 3, {10, 10, 20, 30}},
        // Growing the array past its end.
        {{10, 20, 30}, 2, 0, 3, {10, 20, 10, 20, 30}},
        // Source range partly past the end: only existing elements copy.
        {{10, 20, 30}, 0, 2, 5, {30, 20, 30}},
        {{10, 20}, 0, 0, 0, {10, 20}},
        {{10, 20}, 0, 1, -3, {10, 20}},
        {{10, 20}, -1, 0, 2, {20, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "#" << (&c - cases));
        Value array = Numbers(c.start);
        // The order is destination, its index, source, its index, length. Passing the same array
        // twice is what makes the ranges overlap.
        CallBuiltin("array_copy", {array, c.destIndex, array, c.srcIndex, c.length});
        EXPECT_EQ(Row(array), c.expected);
    }

    Value dest = Numbers({1, 2});
    const Value source = Numbers({7, 8, 9});
    // The length is cut to the three elements the source has before the destination grows, so it
    // ends at 1 + 3 = 4 elements and not at a billion.
    CallBuiltin("array_copy", {dest, 1, source, 0, 1000000000});
    EXPECT_EQ(Row(dest), (std::vector<double>{1, 7, 8, 9}));
}

}  // namespace
