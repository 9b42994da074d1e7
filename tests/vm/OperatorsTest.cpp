// The operator handlers, run as assembled code: arithmetic, bitwise and
// logical operators, the comparison set and conv over the pairs of operand
// types, their results' types and sizes, their error texts; and a check
// that every handler leaves the entry the preparation walk expects of it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ErrorTestSupport.h"
#include "InterpreterTestSupport.h"
#include "vm/Bytecode.h"
#include "vm/VMOperators.h"
#include "vm/ScriptArray.h"
#include "vm/StringHandles.h"
#include "vm/Stack.h"

namespace {

// A value to pass as an argument or to expect as a result. KIND_UNSET as an
// expectation checks no result.
struct V {
    // Selects which of the other fields counts: real for numbers and bools, text for strings,
    // integer for int32, int64 and ptr. Fill and ExpectValue both switch on it.
    uint32_t kind;
    // Bools use it too, so a bool that holds -1 or -2 after neg or not can be expected exactly.
    double real;
    // Int32 values are carried widened to 64 bits and cut back in Fill.
    int64_t integer;
    // Null and "" are different expectations: null stands for a string value that has no text at
    // all.
    const char* text;
};
// Used as the expectation of cases whose run ends in an error, where only the message matters.
constexpr V kNone{KIND_UNSET, 0, 0, nullptr};
constexpr V kUndefined{KIND_UNDEFINED, 0, 0, nullptr};
constexpr V kNull{KIND_NULL, 0, 0, nullptr};
// Only the kind matters to the handlers' error cases. The address is a filler that Fill stores as
// 64 bits through its default branch.
constexpr V kPtr{KIND_PTR, 0, 0x1000, nullptr};
// Holds no array itself: Fill creates a new one for each argument, so {kArray, kArray} passes two
// distinct arrays.
constexpr V kArray{KIND_ARRAY, 0, 0, nullptr};
// Also the expectation for raw results: the cases that end in ret.i, ret.d or ret.f expect a
// KIND_NUMBER, even where the operator worked on int32.
V Num(double d)
{
    return {KIND_NUMBER, d, 0, nullptr};
}
// Takes a double because a bool value is kept in real, and neg and not can leave values other than
// 0 and 1 there.
V Truth(double d)
{
    return {KIND_BOOL, d, 0, nullptr};
}
V I32(int32_t i)
{
    return {KIND_INT32, 0, i, nullptr};
}
// To get a result of this kind from a raw int64, the cases run conv.l.v before ret.v, which keeps
// all 64 bits.
V I64(int64_t i)
{
    return {KIND_INT64, 0, i, nullptr};
}
// A null text is a string value without record.
V Str(const char* text)
{
    return {KIND_STRING, 0, 0, text};
}

// Fills a slot that holds nothing (values are filled in place: a copy
// would take references nobody gives back).
void Fill(ScriptValue* value, const V& v)
{
    // The kind is set first and for every case, so a string with null text ends up as KIND_STRING
    // with nothing else written to the slot.
    value->kind = v.kind;
    switch (v.kind) {
    case KIND_NUMBER:
    case KIND_BOOL:
        value->real = v.real;
        break;
    case KIND_INT32:
        value->i32 = static_cast<int32_t>(v.integer);
        break;
    case KIND_STRING:
        // Without a text no string is made, which gives the value without record that the join and
        // compare cases need.
        if (v.text != nullptr)
            MakeStringValue(value, v.text);
        break;
    case KIND_ARRAY:
        // A new array on each call; the array comparison cases depend on two arguments not sharing
        // one.
        value->arr = ScriptArray::Create(nullptr);
        break;
    // Covers int64 and ptr, which carry a payload, and undefined and null, whose integer is 0 and
    // so clears the payload.
    default:
        value->i64 = v.integer;
        break;
    }
}

// Compares exactly, apart from treating NaN as equal to NaN. No epsilon is applied, so a result
// that is off by one bit fails the case.
bool SameNumber(double a, double b)
{
    // NaN compares unequal to itself, so it needs its own test: two NaNs match, one NaN beside a
    // number does not.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // The sign test tells 0.0 from -0.0, which == calls equal. Without it the case that negates
    // 0.0 would pass even if the handler returned 0.0.
    return a == b && std::signbit(a) == std::signbit(b);
}

// Checks the kind first and then only the payload that belongs to that kind. It does not release
// the value; RunCases does that afterwards.
void ExpectValue(const ScriptValue& value, const V& expected)
{
    if (expected.kind == KIND_UNSET)
        return;
    // An ASSERT rather than an EXPECT: on a wrong kind it returns from this function, so no
    // payload is read as a type the value does not hold.
    ASSERT_EQ(value.Kind(), expected.kind);
    switch (expected.kind) {
    case KIND_NUMBER:
    case KIND_BOOL:
        EXPECT_TRUE(SameNumber(value.real, expected.real)) << value.real << " expected " << expected.real;
        break;
    case KIND_INT32:
        EXPECT_EQ(value.i32, expected.integer);
        break;
    case KIND_INT64:
        EXPECT_EQ(value.i64, expected.integer);
        break;
    case KIND_STRING:
        // A missing text must come back as null, not as "". The case with a repeat count of 0, by
        // contrast, expects "" and goes to the string comparison.
        if (expected.text == nullptr)
            EXPECT_EQ(StringValueText(&value), nullptr);
        else
            EXPECT_STREQ(StringValueText(&value), expected.text);
        break;
    // For the remaining kinds, such as undefined or array, the matching kind is all that is
    // checked.
    default:
        break;
    }
}

// One row of a table. It stays an aggregate, so rows can be written as brace lists that leave out
// the error.
struct Case {
    // Shown in the failure trace, which is the only way to tell the rows of one table apart.
    const char* name;
    // In a two-operand instruction the first type letter is the right operand, pushed last and on
    // top, and the second is the left one. So "push.d 7, push.i.i 2, div.i.d" is double 7 divided
    // by int32 2.
    const char* code;  // the body of the entry main
    // The code reads them by index: arg.#0 is the first element.
    std::vector<V> args;
    V expected;
    // An error does not rule out a result: adding the text "x" to 1.5 reports the failed
    // conversion and still returns 1.5. Such rows set both this and expected.
    const char* error = nullptr;  // the message the run reports, if any
};

class OperatorTest : public VMTest {
protected:
    // Loads, runs and cleans up each row on its own, so a leaked handle or a stray message is
    // reported under the row that caused it.
    void RunCases(const std::vector<Case>& cases)
    {
        // One guard serves the whole table, so the loop relies on Take leaving no message behind
        // for the next row.
        ErrorGuard errors;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Each row becomes a complete program with a single entry, main; the trailing newline
            // ends its last instruction.
            Load((std::string(".entry main\n") + c.code + "\n").c_str());
            // Sized before it is filled, so that no element is relocated or copied once it holds a
            // reference.
            std::vector<ScriptValue> args(c.args.size());
            for (size_t i = 0; i < c.args.size(); ++i)
                Fill(&args[i], c.args[i]);
            // The arguments are handed over by move and not released here. The handle count below
            // therefore also checks that the run gave back their strings.
            ScriptValue result = Run("main", std::move(args));
            // The whole message is compared, including spacing and position numbers. A row without
            // an error expects the empty string, so an unexpected report fails it too.
            EXPECT_EQ(errors.Take(), c.error != nullptr ? c.error : "");
            ExpectValue(result, c.expected);
            // The result may hold a string, so its reference has to go before the live handles are
            // counted.
            ReleaseValue(&result);
            Script_FreeAll();
            // Must come after both releases above. A count above 0 means a handler kept or lost a
            // reference to one of its strings.
            EXPECT_EQ(StringHandle_LiveCount(), 0);
        }
    }
};

// A text is accepted only as the right operand of a number: 2.5 + "1.9" cuts the text to 1 and
// gives 3.5, while "3" + 2 is refused, both raw and in variables. Two texts join in either form.
TEST_F(OperatorTest, AddByOperandTypes)
{
    // The first two rows separate the widths: 2147483647 + 1 needs 33 bits as a signed number, so
    // int32 wraps to -2147483648 while a single int64 operand is enough to keep 2147483648.
    RunCases({
        {"int32 max plus 1 wraps to int32 min",
         "push.i 2147483647\n push.i.i 1\n add.i.i\n ret.i",
         {},
         Num(-2147483648.0)},
        {"int32 plus int64 widens to int64",
         "push.i 2147483647\n push.l 1\n add.l.i\n conv.l.v\n ret.v",
         {},
         I64(2147483648)},
        {"an int32 variable plus a raw int32 pushes an int32 variable",
         "push.v arg.#0\n push.i.i 4\n add.i.v\n ret.v",
         {I32(3)},
         I32(7)},
        {"a bool variable plus a number variable gives a number",
         "push.v arg.#0\n push.v arg.#1\n add.v.v\n ret.v",
         {Truth(1), Num(2)},
         Num(3)},
        {"two raw texts join", "push.s \"ab\"\n push.s \"cd\"\n add.s.s\n ret.s", {}, Str("abcd")},
        {"a text variable and a raw text join into a string variable",
         "push.v arg.#0\n push.s \"cd\"\n add.s.v\n ret.v",
         {Str("ab")},
         Str("abcd")},
        {"a string without record joins as nothing",
         "push.v arg.#0\n push.s \"cd\"\n add.s.v\n ret.v",
         {Str(nullptr)},
         Str("cd")},
        {"a double plus a text cuts the text's number to an integer",
         "push.d 2.5\n push.s \"1.9\"\n add.s.d\n ret.d",
         {},
         Num(3.5)},
        {"an int32 plus a text reads its leading integer",
         "push.i.i 2\n push.s \"12abc\"\n add.s.i\n ret.i",
         {},
         Num(14)},
        {"an int64 plus a text reads 64 bits of it",
         "push.l 1\n push.s \"5000000000\"\n add.s.l\n conv.l.v\n ret.v",
         {},
         I64(5000000001)},
        {"a text that reads as no number adds 0 after its report",
         "push.d 1.5\n push.s \"x\"\n add.s.d\n ret.d",
         {},
         Num(1.5),
         "unable to convert string \"x\" to float"},
        {"a text plus a number is an unhandled pair",
         "push.s \"3\"\n push.i.i 2\n add.i.s\n ret.i",
         {},
         kNone,
         "DoAdd :: Execution Error"},
        {"a text variable plus a number variable is an unhandled pair",
         "push.v arg.#0\n push.v arg.#1\n add.v.v\n ret.v",
         {Str("3"), Num(2)},
         kNone,
         "DoAdd :: Execution Error"},
        {"a raw float is an unhandled pair",
         "push.f 1.5\n push.d 1\n add.d.f\n ret.d",
         {},
         kNone,
         "DoAdd :: Execution Error"},
    });
}

// Unlike add, sub reads a text on the left as a double, which is why "10" - 4 is returned with
// ret.d. For mul a text on the right of an int32 or a double is repeated, and the reverse order is
// refused.
TEST_F(OperatorTest, SubAndMulByOperandTypes)
{
    // The int32 product 65536 * 65536 is 2 to the 32nd, whose low 32 bits are 0. The same array
    // gives a different message depending on its side, and DoSub's "Execution Error" has no space
    // before its colons, so these texts cannot be merged into one.
    RunCases({
        {"a text minus an int32 reads the text as a double",
         "push.s \"10\"\n push.i.i 4\n sub.i.s\n ret.d",
         {},
         Num(6)},
        {"a text that starts no number is not subtracted",
         "push.s \"x\"\n push.i.i 4\n sub.i.s\n ret.d",
         {},
         kNone,
         "DoSub :: Execution Engine - Cannot operate on string type"},
        {"int32 min minus 1 wraps", "push.i -2147483648\n push.i.i 1\n sub.i.i\n ret.i", {}, Num(2147483647)},
        {"int64 minus int32 is int64",
         "push.l 5000000000\n push.i.i 1\n sub.i.l\n conv.l.v\n ret.v",
         {},
         I64(4999999999)},
        {"a raw bool is an unhandled pair",
         "push.b true\n push.i.i 1\n sub.i.b\n ret.i",
         {},
         kNone,
         "DoSub:: Execution Error"},
        {"an int32 times a text repeats it", "push.i.i 3\n push.s \"ab\"\n mul.s.i\n ret.s", {}, Str("ababab")},
        {"a count of 0 repeats nothing", "push.i.i 0\n push.s \"ab\"\n mul.s.i\n ret.s", {}, Str("")},
        {"a negative count repeats nothing", "push.i -1\n push.s \"ab\"\n mul.s.i\n ret.s", {}, Str("")},
        {"a double count is truncated", "push.d 2.9\n push.s \"ab\"\n mul.s.d\n ret.s", {}, Str("abab")},
        {"a count variable times a text variable",
         "push.v arg.#0\n push.v arg.#1\n mul.v.v\n ret.v",
         {I32(2), Str("xy")},
         Str("xyxy")},
        {"int32 products wrap", "push.i 65536\n push.i 65536\n mul.i.i\n ret.i", {}, Num(0)},
        {"a text times a number is an unhandled pair",
         "push.s \"ab\"\n push.i.i 3\n mul.i.s\n ret.s",
         {},
         kNone,
         "DoMul :: Execution Error"},
        {"an int64 times a text is an unhandled pair",
         "push.l 2\n push.s \"ab\"\n mul.s.l\n ret.s",
         {},
         kNone,
         "DoMul :: Execution Error"},
        {"an array on the left is malformed to mul",
         "push.v arg.#0\n push.i.i 2\n mul.i.v\n ret.v",
         {kArray},
         kNone,
         "Variable is malformed"},
        {"an array on the right is an illegal array use",
         "push.i.i 2\n push.v arg.#0\n mul.v.i\n ret.v",
         {kArray},
         kNone,
         "illegal array use"},
    });
}

// Here rem is the integer quotient and mod is the remainder: 7.9 rem 2.1 cuts to 7 and 2 and gives
// 3, while -7 mod 3 gives -1. Since rem cuts its divisor first, 0.5 becomes 0 and counts as a
// division by zero.
TEST_F(OperatorTest, DivRemAndModByOperandTypes)
{
    // The smallest integer divided by -1 has no representable result, and C++ leaves that division
    // and its remainder undefined. The handlers must treat -1 apart: the quotient wraps back to
    // the minimum and the remainder is 0. Division by a zero is an error only between integers;
    // with a double on the left it gives infinity.
    RunCases({
        {"int32 by int32 truncates", "push.i.i 7\n push.i.i 2\n div.i.i\n ret.i", {}, Num(3)},
        {"a double by an int32 divides as doubles", "push.d 7\n push.i.i 2\n div.i.d\n ret.d", {}, Num(3.5)},
        {"a double by 0 is an infinity", "push.d 1\n push.i.i 0\n div.i.d\n ret.d", {}, Num(INFINITY)},
        {"an int32 by 0 is an error",
         "push.i.i 1\n push.i.i 0\n div.i.i\n ret.i",
         {},
         kNone,
         "DoDiv :: Divide by zero"},
        {"an int64 by 0 is an error", "push.l 1\n push.l 0\n div.l.l\n ret.l", {}, kNone, "DoDiv :: Divide by zero"},
        {"int32 min by -1 is int32 min", "push.i -2147483648\n push.i -1\n div.i.i\n ret.i", {}, Num(-2147483648.0)},
        {"int64 min by -1 is int64 min",
         "push.l -9223372036854775808\n push.l -1\n div.l.l\n conv.l.v\n ret.v",
         {},
         I64(INT64_MIN)},
        {"a right variable whose text starts no number",
         "push.i.i 1\n push.v arg.#0\n div.v.i\n ret.v",
         {Str("x")},
         kNone,
         "DoDiv :1: Execution Engine - Cannot operate on string type"},
        {"a left variable whose text starts no number",
         "push.v arg.#0\n push.i.i 1\n div.i.v\n ret.v",
         {Str("x")},
         kNone,
         "DoDiv :: Execution Engine - Cannot operate on string type"},
        {"rem of doubles is the quotient of their integers", "push.d 7.9\n push.d 2.1\n rem.d.d\n ret.d", {}, Num(3)},
        {"rem truncates toward zero", "push.i -7\n push.i.i 2\n rem.i.i\n ret.i", {}, Num(-3)},
        {"a double divisor below 1 counts as zero",
         "push.i.i 7\n push.d 0.5\n rem.d.i\n ret.d",
         {},
         kNone,
         "DoRem :: Divide by zero"},
        {"an int32 by a double divides by its 32-bit cut", "push.i.i 7\n push.d 2.9\n rem.d.i\n ret.d", {}, Num(3)},
        {"a double by an int64 gives an int64", "push.d 7.5\n push.l 2\n rem.l.d\n conv.l.v\n ret.v", {}, I64(3)},
        {"int32 min rem -1 is int32 min", "push.i -2147483648\n push.i -1\n rem.i.i\n ret.i", {}, Num(-2147483648.0)},
        {"an int64 rem by an int32 0", "push.l 5\n push.i.i 0\n rem.i.l\n ret.l", {}, kNone, "DoRem :: Divide by zero"},
        {"mod takes the dividend's sign", "push.i -7\n push.i.i 3\n mod.i.i\n ret.i", {}, Num(-1)},
        {"mod does not take the divisor's sign", "push.i.i 7\n push.i -3\n mod.i.i\n ret.i", {}, Num(1)},
        {"a double mod an int32 is fmod", "push.d 7.5\n push.i.i 2\n mod.i.d\n ret.d", {}, Num(1.5)},
        {"a double divisor below 1e-10 counts as zero",
         "push.d 5\n push.d 1e-11\n mod.d.d\n ret.d",
         {},
         kNone,
         "DoMod :: Divide by zero"},
        {"a double divisor just above 1e-10 divides",
         "push.d 5\n push.d 3e-10\n mod.d.d\n ret.d",
         {},
         Num(std::fmod(5.0, 3e-10))},
        {"an int32 mod 0", "push.i.i 5\n push.i.i 0\n mod.i.i\n ret.i", {}, kNone, "DoMod :: Divide by zero"},
        {"int32 min mod -1 is 0", "push.i -2147483648\n push.i -1\n mod.i.i\n ret.i", {}, Num(0)},
        {"int64 min mod -1 is 0", "push.l -9223372036854775808\n push.l -1\n mod.l.l\n conv.l.v\n ret.v", {}, I64(0)},
    });
}

// Both operators work on one entry, but its type can change: a raw text turns into a variable
// holding a number, so those rows return with ret.v. Every other raw type here keeps its own.
TEST_F(OperatorTest, NegAndNotChangeTheTopEntry)
{
    // not complements the integer part: 2.5 becomes 2 and then -3, and "5" becomes -6. A raw bool
    // is flipped logically instead, so true gives 0, while a bool variable is complemented like an
    // integer, so 1 gives -2 and remains a bool.
    RunCases({
        {"neg of a raw text becomes a 16-byte number", "push.s \"5\"\n neg.s.s\n ret.v", {}, Num(-5)},
        {"neg of a raw bool true is -1, still a bool", "push.b true\n neg.b.b\n ret.b", {}, Truth(-1)},
        {"neg of 0.0 is -0.0", "push.d 0\n neg.d.d\n ret.d", {}, Num(-0.0)},
        {"neg of int32 min wraps", "push.i -2147483648\n neg.i.i\n ret.i", {}, Num(-2147483648.0)},
        {"neg of an int64", "push.l 5000000000\n neg.l.l\n conv.l.v\n ret.v", {}, I64(-5000000000)},
        {"neg of a float", "push.f 1.5\n neg.f.f\n ret.f", {}, Num(-1.5)},
        {"neg of a bool variable keeps the kind", "push.v arg.#0\n neg.v.v\n ret.v", {Truth(1)}, Truth(-1)},
        {"neg of an int32 variable", "push.v arg.#0\n neg.v.v\n ret.v", {I32(4)}, I32(-4)},
        {"neg of a text variable makes a number", "push.v arg.#0\n neg.v.v\n ret.v", {Str("2.5")}, Num(-2.5)},
        {"neg of a text that starts no number",
         "push.s \"x\"\n neg.s.s\n ret.v",
         {},
         kNone,
         "DoNeg :: Execution Engine - Cannot operate on string type"},
        {"neg of undefined", "push.v arg.#0\n neg.v.v\n ret.v", {kUndefined}, kNone, "DoNeg :1: undefined value"},
        {"neg of an array", "push.v arg.#0\n neg.v.v\n ret.v", {kArray}, kNone, "DoNeg :1: illegal array use"},
        {"neg of a ptr", "push.v arg.#0\n neg.v.v\n ret.v", {kPtr}, kNone, "DoNeg :1: illegal pointer use"},
        {"neg of null", "push.v arg.#0\n neg.v.v\n ret.v", {kNull}, kNone, "DoNeg :1: Malformed variable"},
        {"not of int32 0 is -1", "push.i.i 0\n not.i.i\n ret.i", {}, Num(-1)},
        {"not of 2.5 complements its integer", "push.d 2.5\n not.d.d\n ret.d", {}, Num(-3)},
        {"not of a raw bool false", "push.b false\n not.b.b\n ret.b", {}, Truth(1)},
        {"not of a raw bool true", "push.b true\n not.b.b\n ret.b", {}, Truth(0)},
        {"not of a raw text becomes a 16-byte number", "push.s \"5\"\n not.s.s\n ret.v", {}, Num(-6)},
        {"not of a bool variable keeps the kind", "push.v arg.#0\n not.v.v\n ret.v", {Truth(1)}, Truth(-2)},
        {"not of an int64 variable", "push.v arg.#0\n not.v.v\n ret.v", {I64(0)}, I64(-1)},
        {"not of an array", "push.v arg.#0\n not.v.v\n ret.v", {kArray}, kNone, "DoNot :: illegal array use"},
        {"not of undefined", "push.v arg.#0\n not.v.v\n ret.v", {kUndefined}, kNone, "DoNot :: Malformed variable"},
        {"not of a text that starts no number",
         "push.s \"x\"\n not.s.s\n ret.v",
         {},
         kNone,
         "DoNot :: Execution Engine - Cannot operate on string type"},
    });
}

// Doubles are cut to integers first: 6.7 and 3.2 become 6 and 3, so or gives 7. Beside a double, a
// raw bool of -1 has all bits set for and, so -1 and 6 is 6, but counts as 0 for or, so -1 or 2 is
// 2.
TEST_F(OperatorTest, BitwiseByOperandTypes)
{
    // The 64-bit unsigned row shifts by 2 on purpose. -8 shifted arithmetically is -2, and
    // clearing its sign gives 0x7FFFFFFFFFFFFFFE, whereas a logical shift would give
    // 0x3FFFFFFFFFFFFFFE. With a count of 1 both agree. The double -8 shifted by 1 is -4, read
    // unsigned as 18446744073709551612, which rounds to 2 to the 64th as a double.
    RunCases({
        {"int32 and int32", "push.i.i 6\n push.i.i 3\n and.i.i\n ret.i", {}, Num(2)},
        {"a double and an int32 give a double", "push.d 6.7\n push.i.i 3\n and.i.d\n ret.d", {}, Num(2)},
        {"doubles or", "push.d 6.7\n push.d 3.2\n or.d.d\n ret.d", {}, Num(7)},
        {"int64 xor int32 sign-extends the int32",
         "push.l 4294967296\n push.i -1\n xor.i.l\n conv.l.v\n ret.v",
         {},
         I64(-4294967297)},
        {"raw bools and", "push.b true\n push.b false\n and.b.b\n ret.b", {}, Truth(0)},
        {"raw bools or", "push.b true\n push.b false\n or.b.b\n ret.b", {}, Truth(1)},
        {"raw bools xor", "push.b true\n push.b false\n xor.b.b\n ret.b", {}, Truth(1)},
        {"two trues xor", "push.b true\n push.b true\n xor.b.b\n ret.b", {}, Truth(0)},
        {"and takes a raw bool beside a double as its integer",
         "push.b true\n neg.b.b\n push.d 6\n and.d.b\n ret.d",
         {},
         Num(6)},
        {"or takes a raw bool beside a double as 1 only when it is 1",
         "push.b true\n neg.b.b\n push.d 2\n or.d.b\n ret.d",
         {},
         Num(2)},
        {"true or 2", "push.b true\n push.d 2\n or.d.b\n ret.d", {}, Num(3)},
        {"xor of a raw bool and a double is unhandled",
         "push.b true\n push.d 2\n xor.d.b\n ret.d",
         {},
         kNone,
         "DoXor :: Execution Error"},
        {"a raw bool and an int32 is unhandled",
         "push.b true\n push.i.i 1\n and.i.b\n ret.i",
         {},
         kNone,
         "DoAnd :: Execution Error"},
        {"a bool variable takes part as 0 or 1", "push.v arg.#0\n push.i.i 3\n and.i.v\n ret.v", {Truth(1)}, Num(1)},
        {"a text that starts a number is read as one", "push.s \"12\"\n push.i.i 10\n or.i.s\n ret.d", {}, Num(14)},
        {"a text that starts none",
         "push.s \"z\"\n push.i.i 1\n or.i.s\n ret.d",
         {},
         kNone,
         "DoOr :: Execution Engine - Cannot operate on string type"},
        {"a ptr on the right",
         "push.i.i 1\n push.v arg.#0\n or.v.i\n ret.v",
         {kPtr},
         kNone,
         "DoOr :1: illegal pointer use"},
        {"int32 shl counts modulo 32", "push.i.i 1\n push.i.i 33\n shl.i.i\n ret.i", {}, Num(2)},
        {"int64 shl by 33", "push.l 1\n push.i.i 33\n shl.i.l\n conv.l.v\n ret.v", {}, I64(8589934592)},
        {"int64 shl by 256 shifts by nothing", "push.l 1\n push.i 256\n shl.i.l\n conv.l.v\n ret.v", {}, I64(1)},
        {"int64 shl by -1 shifts every bit out", "push.l 1\n push.i -1\n shl.i.l\n conv.l.v\n ret.v", {}, I64(0)},
        {"int32 shr is arithmetic", "push.i -8\n push.i.i 1\n shr.i.i\n ret.i", {}, Num(-4)},
        {"a negative double shifted right reads as unsigned",
         "push.d -8\n push.i.i 1\n shr.i.d\n ret.d",
         {},
         Num(18446744073709551616.0)},
        {"the unsigned flag clears the sign of a 32-bit result",
         "push.i -8\n push.i.i 1\n shr.i.i mode=0x80\n ret.i",
         {},
         Num(2147483644)},
        {"the unsigned flag clears the sign of a 64-bit result",
         "push.l -8\n push.i.i 2\n shr.i.l mode=0x80\n conv.l.v\n ret.v",
         {},
         I64(0x7FFFFFFFFFFFFFFE)},
        {"int64 shr by int32 keeps 64 bits",
         "push.l 1099511627776\n push.i.i 1\n shr.i.l\n conv.l.v\n ret.v",
         {},
         I64(549755813888)},
        {"a negative int64 shifted out keeps its sign",
         "push.l -5\n push.i.i 100\n shr.i.l\n conv.l.v\n ret.v",
         {},
         I64(-1)},
        {"int32 shl by a double gives a signed double",
         "push.i.i 1\n push.d 31\n shl.d.i\n ret.d",
         {},
         Num(-2147483648.0)},
        {"int32 shr by a double reads 32 bits unsigned",
         "push.i -8\n push.d 1\n shr.d.i\n ret.d",
         {},
         Num(4294967292.0)},
        {"shl names no position for its right operand",
         "push.i.i 1\n push.v arg.#0\n shl.v.i\n ret.v",
         {kUndefined},
         kNone,
         "DoShl :: undefined value"},
        {"shl's left operand",
         "push.v arg.#0\n push.i.i 1\n shl.i.v\n ret.v",
         {kUndefined},
         kNone,
         "DoShl :2: undefined value"},
        {"a raw bool shifted is unhandled",
         "push.b true\n push.i.i 1\n shl.i.b\n ret.i",
         {},
         kNone,
         "DoShl :: Execution Error"},
    });
}

// Numbers are equal within Math_Epsilon: 0.1 + 0.2 is about 5.6e-17 away from 0.3 and counts as
// equal, a gap of 1e-9 does not. In the messages position 2 is the left operand and position 1 the
// right.
TEST_F(OperatorTest, SetComparesByOperandTypes)
{
    // The rows with extreme integers catch a comparison done by subtraction: int32 min minus int32
    // max wraps to 1 and would look greater. An unreadable text silently fails eq and passes ne,
    // but an ordering reports it and uses 0, so "x" > -1 is true. NaN is neither equal nor unequal
    // here, unlike C++ where != holds.
    RunCases({
        {"0.1 + 0.2 equals 0.3", "push.d 0.1\n push.d 0.2\n add.d.d\n push.d 0.3\n set.d.d eq\n ret.b", {}, Truth(1)},
        {"1 and 1 + 1e-9 differ", "push.d 1\n push.d 1.000000001\n set.d.d eq\n ret.b", {}, Truth(0)},
        {"int32 min is below int32 max", "push.i -2147483648\n push.i 2147483647\n set.i.i lt\n ret.b", {}, Truth(1)},
        {"int64 min is below int64 1", "push.l -9223372036854775808\n push.l 1\n set.l.l lt\n ret.b", {}, Truth(1)},
        {"int64 max is above int64 -1", "push.l 9223372036854775807\n push.l -1\n set.l.l gt\n ret.b", {}, Truth(1)},
        {"int32 1 is above int64 min", "push.i.i 1\n push.l -9223372036854775808\n set.l.i gt\n ret.b", {}, Truth(1)},
        {"a double beside an int64 compares as doubles", "push.d 0.5\n push.l 1\n set.l.d lt\n ret.b", {}, Truth(1)},
        {"0.5 equals a raw bool true", "push.d 0.5\n push.b true\n set.b.d eq\n ret.b", {}, Truth(1)},
        {"equal texts", "push.s \"abc\"\n push.s \"abc\"\n set.s.s eq\n ret.b", {}, Truth(1)},
        {"abc is below abd", "push.s \"abc\"\n push.s \"abd\"\n set.s.s lt\n ret.b", {}, Truth(1)},
        {"B is below a in byte order", "push.s \"B\"\n push.s \"a\"\n set.s.s lt\n ret.b", {}, Truth(1)},
        {"a missing text equals the empty text",
         "push.v arg.#0\n push.s \"\"\n set.s.v eq\n ret.b",
         {Str(nullptr)},
         Truth(1)},
        {"a missing text is below a text",
         "push.v arg.#0\n push.s \"a\"\n set.s.v lt\n ret.b",
         {Str(nullptr)},
         Truth(1)},
        {"a text is above a missing text",
         "push.s \"a\"\n push.v arg.#0\n set.v.s gt\n ret.b",
         {Str(nullptr)},
         Truth(1)},
        {"int32 1 equals the text 1.5", "push.i.i 1\n push.s \"1.5\"\n set.s.i eq\n ret.b", {}, Truth(1)},
        {"an int64 equals its text beyond 32 bits",
         "push.l 5000000000\n push.s \"5000000000\"\n set.s.l eq\n ret.b",
         {},
         Truth(1)},
        {"a double equals its text", "push.d 2.5\n push.s \"2.5\"\n set.s.d eq\n ret.b", {}, Truth(1)},
        {"a raw bool equals the text true", "push.b true\n push.s \"true\"\n set.s.b eq\n ret.b", {}, Truth(1)},
        {"a text on the left", "push.s \"7\"\n push.i.i 5\n set.i.s gt\n ret.b", {}, Truth(1)},
        {"an unreadable text is not equal", "push.i.i 1\n push.s \"x\"\n set.s.i eq\n ret.b", {}, Truth(0)},
        {"an unreadable text is unequal", "push.i.i 1\n push.s \"x\"\n set.s.i ne\n ret.b", {}, Truth(1)},
        {"an ordering reports it and compares with 0",
         "push.s \"x\"\n push.i -1\n set.i.s gt\n ret.b",
         {},
         Truth(1),
         "unable to convert string \"x\" to int64"},
        {"an array equals itself", "push.v arg.#0\n push.v arg.#0\n set.v.v eq\n ret.b", {kArray}, Truth(1)},
        {"two arrays differ", "push.v arg.#0\n push.v arg.#1\n set.v.v eq\n ret.b", {kArray, kArray}, Truth(0)},
        {"undefined equals undefined",
         "push.v arg.#0\n push.v arg.#1\n set.v.v eq\n ret.b",
         {kUndefined, kUndefined},
         Truth(1)},
        {"undefined is not equal to 0", "push.v arg.#0\n push.i.i 0\n set.i.v eq\n ret.b", {kUndefined}, Truth(0)},
        {"undefined is unequal to 0", "push.v arg.#0\n push.i.i 0\n set.i.v ne\n ret.b", {kUndefined}, Truth(1)},
        {"undefined is not below 0", "push.v arg.#0\n push.i.i 0\n set.i.v lt\n ret.b", {kUndefined}, Truth(0)},
        {"undefined is not at or above 0", "push.v arg.#0\n push.i.i 0\n set.i.v ge\n ret.b", {kUndefined}, Truth(0)},
        {"NaN is not equal to NaN", "push.d nan\n push.d nan\n set.d.d eq\n ret.b", {}, Truth(0)},
        {"nor unequal", "push.d nan\n push.d nan\n set.d.d ne\n ret.b", {}, Truth(0)},
        {"a malformed left variable",
         "push.v arg.#0\n push.i.i 1\n set.i.v eq\n ret.b",
         {kNull},
         kNone,
         "DoSet :2: Malformed variable"},
        {"a malformed right variable",
         "push.i.i 1\n push.v arg.#0\n set.v.i eq\n ret.b",
         {kNull},
         kNone,
         "DoSet :1: Malformed variable"},
    });
}

// Shows that the comparisons read Math_Epsilon at run time and that orderings use it too: values
// within it are equal and therefore not below one another.
TEST_F(OperatorTest, TheEpsilonDecidesNumericEquality)
{
    // The epsilon is a global shared with the other tests, so the old value is kept to be put
    // back.
    const double saved = Math_Epsilon;
    // With 0.5 the gap between 1 and 1.4, which is 0.4, counts as equal, and the gap of 0.6 to 1.6
    // does not.
    Math_Epsilon = 0.5;
    RunCases({
        {"1 and 1.4 are equal", "push.d 1\n push.d 1.4\n set.d.d eq\n ret.b", {}, Truth(1)},
        {"1 is not below 1.4", "push.d 1\n push.d 1.4\n set.d.d lt\n ret.b", {}, Truth(0)},
        {"1 and 1.6 differ", "push.d 1\n push.d 1.6\n set.d.d eq\n ret.b", {}, Truth(0)},
    });
    // Left at 0.5, the epsilon would make 1 and 1.000000001 equal and break the comparison table.
    // A failed ASSERT in ExpectValue leaves only that function, so control still reaches this
    // line.
    Math_Epsilon = saved;
}

// A double out of int32 range, like 3e9 or NaN, becomes int32 min, but the text "3000000000" is
// read as 64 bits and cut to the low 32: 3000000000 - 4294967296 = -1294967296. Both results are
// fixed here because the two paths differ.
TEST_F(OperatorTest, ConvByTypePairs)
{
    // A number is true only above 0.5, so 0.5 and -1 are both false. Doubles turn into text with
    // six significant digits, hence 1.23457e+06. An int32 placed in a variable becomes a number,
    // while an int64 keeps its kind. The float row expects 0.1f widened, since 0.1 itself would
    // not match exactly.
    RunCases({
        {"2.7 to int32", "push.d 2.7\n conv.d.i\n ret.i", {}, Num(2)},
        {"-2.7 to int32", "push.d -2.7\n conv.d.i\n ret.i", {}, Num(-2)},
        {"3e9 to int32", "push.d 3e9\n conv.d.i\n ret.i", {}, Num(-2147483648.0)},
        {"NaN to int32", "push.d nan\n conv.d.i\n ret.i", {}, Num(-2147483648.0)},
        {"0.5 to bool", "push.d 0.5\n conv.d.b\n ret.b", {}, Truth(0)},
        {"0.51 to bool", "push.d 0.51\n conv.d.b\n ret.b", {}, Truth(1)},
        {"int32 -1 to bool", "push.i -1\n conv.i.b\n ret.b", {}, Truth(0)},
        {"0.1 to text", "push.d 0.1\n conv.d.s\n ret.s", {}, Str("0.1")},
        {"1234567 to text", "push.d 1234567\n conv.d.s\n ret.s", {}, Str("1.23457e+06")},
        {"int64 -5 to text", "push.l -5\n conv.l.s\n ret.s", {}, Str("-5")},
        {"a raw bool to text", "push.b true\n conv.b.s\n ret.s", {}, Str("true")},
        {"12abc to int32", "push.s \"12abc\"\n conv.s.i\n ret.i", {}, Num(12)},
        {"3000000000 to int64 reads 64 bits",
         "push.s \"3000000000\"\n conv.s.l\n conv.l.v\n ret.v",
         {},
         I64(3000000000)},
        {"3000000000 to int32 keeps the low 32 bits",
         "push.s \"3000000000\"\n conv.s.i\n ret.i",
         {},
         Num(-1294967296.0)},
        {"TRUE to bool", "push.s \"TRUE\"\n conv.s.b\n ret.b", {}, Truth(1)},
        {"yes to bool reports and is false",
         "push.s \"yes\"\n conv.s.b\n ret.b",
         {},
         Truth(0),
         "unable to convert string \"yes\" to bool"},
        {".9 to bool is false", "push.s \".9\"\n conv.s.b\n ret.b", {}, Truth(0)},
        {"int32 7 to a variable is a number", "push.i.i 7\n conv.i.v\n ret.v", {}, Num(7)},
        {"int64 to a variable stays int64", "push.l 5\n conv.l.v\n ret.v", {}, I64(5)},
        {"a raw bool to a variable is a bool", "push.b true\n conv.b.v\n ret.v", {}, Truth(1)},
        {"a text to a variable", "push.s \"hi\"\n conv.s.v\n ret.v", {}, Str("hi")},
        {"float 2.5 to double widens", "push.f 2.5\n conv.f.d\n ret.d", {}, Num(2.5)},
        {"double 0.1 to float rounds", "push.d 0.1\n conv.d.f\n ret.f", {}, Num(static_cast<double>(0.1f))},
        {"an undefined variable to bool is false", "push.v arg.#0\n conv.v.b\n ret.b", {kUndefined}, Truth(0)},
        {"an undefined variable to int32",
         "push.v arg.#0\n conv.v.i\n ret.i",
         {kUndefined},
         kNone,
         "DoConv :1: illegal undefined/null use"},
        {"a number variable to text", "push.v arg.#0\n conv.v.s\n ret.s", {Num(2.5)}, Str("2.5")},
        {"an array variable", "push.v arg.#0\n conv.v.i\n ret.i", {kArray}, kNone, "DoConv :1: illegal array use"},
        {"a target without an entry", "push.i.i 1\n conv.i.u\n exit.i", {}, kNone, "DoConv :: Execution Error"},
    });
}

// These modes must end in an error that names the mode, not fall back to the plain operator, which
// would quietly give 3 for 1 + 2. For set the mode is the comparison kind, and js_eq is number 12.
TEST_F(OperatorTest, ObjectRuntimeModesAreNotServedHere)
{
    RunCases({
        {"add in mode 1",
         "push.i.i 1\n push.i.i 2\n add.i.i mode=1\n ret.v",
         {},
         kNone,
         "DoAdd :: mode 1 of the script object runtime is not available"},
        {"set of kind js_eq",
         "push.i.i 1\n push.i.i 1\n set.i.i js_eq\n ret.b",
         {},
         kNone,
         "DoSet :: mode 12 of the script object runtime is not available"},
    });
}

// ---------------------------------------------------------------------------
// Every operator form's handler against its stack effect

// The kinds a variable operand holds in turn.
enum class Held { Number, Int32, Int64, Text };

// Writes an entry of the type holding the number n (a text of it for
// strings, true for bools); a variable holds it as the given kind.
void WriteEntry(uint32_t type, uint8_t* p, int n, Held held)
{
    // The number ends up in the form each type has on the stack. The sweep passes 3 and 2 and
    // bools become 1, so no divisor is zero and a failure cannot come from a division by zero.
    switch (type) {
    case DT_DOUBLE:
        Stack_Write<double>(p, n);
        break;
    case DT_FLOAT: {
        const float f = static_cast<float>(n);
        memcpy(p, &f, 4);
        break;
    }
    case DT_INT32:
        Stack_Write<int32_t>(p, n);
        break;
    case DT_INT64:
        Stack_Write<int64_t>(p, n);
        break;
    case DT_BOOL:
        Stack_Write<int32_t>(p, 1);
        break;
    case DT_VARIABLE: {
        ScriptValue value;
        if (held == Held::Number) {
            value.real = n;
            value.kind = KIND_NUMBER;
        } else if (held == Held::Int32) {
            value.i32 = n;
            value.kind = KIND_INT32;
        } else if (held == Held::Int64) {
            value.i64 = n;
            value.kind = KIND_INT64;
        } else {
            MakeStringValue(&value, std::to_string(n).c_str());
        }
        // The entry takes over the string reference held by the local value, so nothing is
        // released here; the handler that consumes the entry has to give it back.
        Stack_WriteValue(p, &value);
        break;
    }
    default:
        // A raw string entry holds a handle, not a pointer. The handle counts as live until it is
        // released, by the handler for an operand or by ReleaseEntry for a result.
        Stack_Write<int32_t>(p, static_cast<int32_t>(StringHandle_Make(new ScriptString(std::to_string(n).c_str()))));
        break;
    }
}

void ReleaseEntry(uint32_t type, const uint8_t* p)
{
    // Only strings and variables can hold references; entries of the other types are plain numbers
    // and need nothing.
    if (type == DT_STRING) {
        StringHandle_Release(Stack_Read<uint32_t>(p));
    } else if (type == DT_VARIABLE) {
        ScriptValue value;
        // The value is read out of the stack bytes first, because ReleaseValue works on a
        // ScriptValue and not on a raw entry.
        Stack_ReadValue(&value, p);
        ReleaseValue(&value);
    }
}

// Calls the handlers directly, without a loaded program, for each operator with each pair of type
// codes up to DT_STRING, and compares them with VM_OperatorStackEffect. The two must agree on
// which pairs are served and on the size of the entry left, or code prepared by the walk would run
// with a different stack depth than expected.
TEST(OperatorEffect, EveryHandlerLeavesWhatThePreparationWalkExpects)
{
    ErrorGuard errors;
    struct Form {
        uint32_t opcode;
        VMHandler handler;
        // Goes into the instruction word from bit 8 up: the unsigned flag for shr, the comparison
        // kind for set, 0 for the others.
        uint32_t mode;
    };
    // shr appears twice so that its unsigned flag is covered as well. set needs a comparison kind
    // in its mode, and one ordering stands for them all. A new operator has to be added here to be
    // checked.
    const Form forms[] = {
        {OP_CONV, DoConv, 0}, {OP_MUL, DoMul, 0}, {OP_DIV, DoDiv, 0},    {OP_REM, DoRem, 0},
        {OP_MOD, DoMod, 0},   {OP_ADD, DoAdd, 0}, {OP_SUB, DoSub, 0},    {OP_AND, DoAnd, 0},
        {OP_OR, DoOr, 0},     {OP_XOR, DoXor, 0}, {OP_NEG, DoNeg, 0},    {OP_NOT, DoNot, 0},
        {OP_SHL, DoShl, 0},   {OP_SHR, DoShr, 0}, {OP_SHR, DoShr, 0x80}, {OP_SET, DoSet, CMP_LT},
    };
    // The kind matters only where an operand is a variable; pairs of raw types simply run four
    // times with the same entries.
    const Held helds[] = {Held::Number, Held::Int32, Held::Int64, Held::Text};
    for (const Form& form : forms) {
        for (uint32_t type1 = 0; type1 <= DT_STRING; ++type1) {
            for (uint32_t type2 = 0; type2 <= DT_STRING; ++type2) {
                // Builds the instruction word by hand: opcode from bit 24, the left type from bit
                // 20, the right or only type from bit 16, the mode from bit 8.
                const uint32_t word = (form.opcode << 24) | (type2 << 20) | (type1 << 16) | (form.mode << 8);
                OperatorEffect effect{};
                const bool handled = VM_OperatorStackEffect(word, &effect);
                // Collects over the four kinds, because a pair with a variable may be served for
                // some of them and refused for others.
                bool anyServed = false;
                for (const Held held : helds) {
                    SCOPED_TRACE(testing::Message()
                                 << Bytecode_Mnemonic(form.opcode) << Bytecode_TypeSuffix(type1)
                                 << Bytecode_TypeSuffix(type2) << " holding " << static_cast<int>(held));
                    // The stack grows down, so entries are placed from the end of the array
                    // towards its start, and a fresh zeroed array is used for each run.
                    alignas(16) uint8_t stack[128] = {};
                    uint8_t* p = stack + sizeof stack;
                    // Left operand 3 (or the only operand), right operand 2 on top.
                    if (effect.takes == 2) {
                        // The left operand is placed first and so lies at the higher address, just
                        // as if the program had pushed it first.
                        p -= Bytecode_EntrySize(type2);
                        WriteEntry(type2, p, 3, held);
                    }
                    p -= Bytecode_EntrySize(type1);
                    WriteEntry(type1, p, 2, held);
                    // The stack pointer as it was before the operands were pushed. Adding back the
                    // sizes that p went down by leads to the end of the array again, and the
                    // result is measured from there.
                    const uint8_t* base =
                        p + Bytecode_EntrySize(type1) + (effect.takes == 2 ? Bytecode_EntrySize(type2) : 0);

                    VMFrame frame{};
                    uint8_t* after = form.handler(word, p, nullptr, &frame);
                    // Read before the clear below, so that an error from one kind is not counted
                    // against the next.
                    const bool failed = errors.Occurred();
                    errors.Clear();
                    if (!handled) {
                        // Holds for every kind a variable can have: if a handler carried on with a
                        // pair the walk does not know, the code after it would run unprepared.
                        EXPECT_TRUE(failed) << "the walk ends the path here, so the handler must end the run";
                        continue;
                    }
                    // The operands are not released on this path, so the final handle count also
                    // requires a failing handler to leave no string handle behind.
                    if (failed)
                        continue;  // the variable's kind made the pair unhandled
                    anyServed = true;
                    // A negative value means that no entry is left; otherwise it is the type of
                    // the result, which gives its size.
                    const int32_t leftSize =
                        effect.leaves >= 0 ? Bytecode_EntrySize(static_cast<uint32_t>(effect.leaves)) : 0;
                    // The operands must be gone and exactly one result of the expected size left
                    // in their place. It is an ASSERT because with a wrong address the release
                    // below would read a handle or value from the wrong bytes.
                    ASSERT_EQ(after, base - leftSize);
                    if (effect.leaves >= 0)
                        ReleaseEntry(static_cast<uint32_t>(effect.leaves), after);
                }
                // Matters for pairs the walk does serve: at least one of the four kinds must have
                // run without an error. For the others anyServed stays false, and the check inside
                // the loop does the work.
                EXPECT_EQ(anyServed, handled)
                    << Bytecode_Mnemonic(form.opcode) << Bytecode_TypeSuffix(type1) << Bytecode_TypeSuffix(type2)
                    << ": the walk and the handler disagree on whether the pair is served";
            }
        }
    }
    // Counts over the whole sweep, so a leak shows up here without naming the operator or the pair
    // that caused it.
    EXPECT_EQ(StringHandle_LiveCount(), 0);
}

}  // namespace
