// The compiled code's arithmetic on values: compound assignments by the left
// value's kind, postfix steps, binary operators and their type errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "ErrorTestSupport.h"
#include "ValueTestHelpers.h"
#include "vm/ValueOperators.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace value_operators_test {

namespace {

// A value to start from or to expect.
struct V {
    // Decides which field below counts: real for numbers and bools, text for strings, integer for
    // the rest. The AddDouble, AddInt and AddText operations read their field directly, whatever
    // the kind.
    uint32_t kind;
    double real;
    int64_t integer;
    const char* text;
};
V Num(double d)
{
    return {KIND_NUMBER, d, 0, nullptr};
}
// Takes a double because a bool value stores its truth as one. That lets a row expect Truth(2)
// after adding 1 to a true value.
V Truth(double d)
{
    return {KIND_BOOL, d, 0, nullptr};
}
V I32(int32_t i)
{
    return {KIND_INT32, 0, i, nullptr};
}
V I64(int64_t i)
{
    return {KIND_INT64, 0, i, nullptr};
}
V Str(const char* text)
{
    return {KIND_STRING, 0, 0, text};
}
// The zero integer is also the expected result: ExpectValue compares the raw bits for kinds
// without a case of their own.
constexpr V kUndefined{KIND_UNDEFINED, 0, 0, nullptr};
constexpr V kNull{KIND_NULL, 0, 0, nullptr};
constexpr V kPtr{KIND_PTR, 0, 0x10, nullptr};

// Overwrites the value without releasing it, so it must not be used on one that already owns a
// string. Afterwards a string value has to be released by the caller.
void Fill(ScriptValue* value, const V& v)
{
    value->flags = 0;
    value->kind = v.kind;
    // Cleared first because the int32 case writes only 32 of the 64 bits, and the upper half would
    // otherwise stay undefined.
    value->bits = 0;
    if (v.kind == KIND_NUMBER || v.kind == KIND_BOOL)
        value->real = v.real;
    else if (v.kind == KIND_INT32)
        value->i32 = static_cast<int32_t>(v.integer);
    else if (v.kind == KIND_STRING)
        MakeStringValue(value, v.text);
    else
        value->i64 = v.integer;
}

void ExpectValue(const ScriptValue& value, const V& expected)
{
    // On a wrong kind ASSERT_EQ leaves this helper, so the switch never reads a field that doesn't
    // belong to the value. The calling test carries on with its release.
    ASSERT_EQ(value.Kind(), expected.kind);
    switch (expected.kind) {
    case KIND_NUMBER:
    case KIND_BOOL:
        EXPECT_EQ(value.real, expected.real);
        break;
    case KIND_INT32:
        EXPECT_EQ(value.i32, expected.integer);
        break;
    case KIND_INT64:
        EXPECT_EQ(value.i64, expected.integer);
        break;
    case KIND_STRING:
        EXPECT_STREQ(StringValueText(&value), expected.text);
        break;
    default:
        EXPECT_EQ(value.bits, static_cast<uint64_t>(expected.integer));
        break;
    }
}

// The first four apply a whole value on the right. AddDouble, AddInt and AddText pass a plain C++
// type instead and so reach other overloads of +=, whose results can differ.
enum class Op { Add, Sub, Mul, Div, AddDouble, AddInt, AddText, Increment, Decrement };

void Apply(Op op, ScriptValue* left, const V& right)
{
    ScriptValue r;
    // Built for every operation, even those that don't use it, so that the single release at the
    // end fits them all.
    Fill(&r, right);
    switch (op) {
    case Op::Add:
        *left += r;
        break;
    case Op::Sub:
        *left -= r;
        break;
    case Op::Mul:
        *left *= r;
        break;
    case Op::Div:
        *left /= r;
        break;
    case Op::AddDouble:
        *left += right.real;
        break;
    case Op::AddInt:
        *left += static_cast<int>(right.integer);
        break;
    case Op::AddText:
        *left += right.text;
        break;
    case Op::Increment: {
        // The postfix form returns the old value, which for a text still holds a string, so it is
        // released instead of being dropped.
        ScriptValue before = (*left)++;
        ReleaseValue(&before);
        break;
    }
    case Op::Decrement: {
        ScriptValue before = (*left)--;
        ReleaseValue(&before);
        break;
    }
    }
    ReleaseValue(&r);
}

// Each row applies one operation and checks the left side's new kind, its content and the report.
// When an operation is refused, the left side must stay as it was.
TEST(ValueOperators, CompoundAssignmentsByTheLeftKind)
{
    ErrorGuard errors;
    // The left kind mostly decides the result, but the overload matters too: int32 7 plus a plain
    // double 2.5 cuts it to 2 and gives 9, while a number value of 2.5 gives 9.5. 65536 * 65536 is
    // 2^32, whose low 32 bits are 0. The smallest integer divided by -1 has no positive
    // counterpart in its type, so it must stay unchanged. A number times a text repeats the text,
    // but the reverse order is a type error.
    const struct {
        const char* name;
        V left;
        Op op;
        V right;
        V expected;
        const char* message;
    } cases[] = {
        {"int32 += double cuts the double first", I32(7), Op::AddDouble, Num(2.5), Num(9), nullptr},
        {"int32 += a number value adds as doubles", I32(7), Op::Add, Num(2.5), Num(9.5), nullptr},
        {"int32 += a text stays int32", I32(7), Op::Add, Str("5"), I32(12), nullptr},
        {"number += a text", Num(7), Op::Add, Str("5"), Num(12), nullptr},
        {"number += the text form of a number", Num(7), Op::AddText, Str("2.5"), Num(9.5), nullptr},
        {"bool += int stays a bool", Truth(1), Op::AddInt, I32(1), Truth(2), nullptr},
        {"int32 max += int wraps", I32(INT32_MAX), Op::AddInt, I32(1), I32(INT32_MIN), nullptr},
        {"int64 += an int32 value", I64(1ll << 40), Op::Add, I32(1), I64((1ll << 40) + 1), nullptr},
        {"string += string joins", Str("ab"), Op::Add, Str("cd"), Str("abcd"), nullptr},
        {"string += a text joins", Str("ab"), Op::AddText, Str("cd"), Str("abcd"), nullptr},
        {"string += number is refused", Str("ab"), Op::Add, Num(1), Str("ab"), "unable to add a number to string"},
        {"a text minus a number is a number", Str("10"), Op::Sub, Num(4), Num(6), nullptr},
        {"int32 -= int64 keeps int32", I32(5), Op::Sub, I64(7), I32(-2), nullptr},
        {"number *= a text repeats it", Num(3), Op::Mul, Str("ab"), Str("ababab"), nullptr},
        {"int32 *= int64 is int64", I32(7), Op::Mul, I64(3), I64(21), nullptr},
        {"int32 *= int32 wraps", I32(65536), Op::Mul, I32(65536), I32(0), nullptr},
        {"int64 *= number is a number", I64(3), Op::Mul, Num(0.5), Num(1.5), nullptr},
        {"a text *= a number is a type error", Str("ab"), Op::Mul, Num(3), Str("ab"),
         "invalid type for *= lhs=ab (type=1), rhs=3 (type=0)"},
        {"int32 /= int32 truncates", I32(7), Op::Div, I32(2), I32(3), nullptr},
        {"int32 /= number divides as doubles", I32(7), Op::Div, Num(2), Num(3.5), nullptr},
        {"int32 min /= -1 stays int32 min", I32(INT32_MIN), Op::Div, I32(-1), I32(INT32_MIN), nullptr},
        {"int64 min /= -1 stays int64 min", I64(INT64_MIN), Op::Div, I64(-1), I64(INT64_MIN), nullptr},
        {"int32 /= int32 0 is refused", I32(7), Op::Div, I32(0), I32(7), "DoDiv :: Divide by zero"},
        {"int64 /= int32 0 is refused", I64(7), Op::Div, I32(0), I64(7), "DoDiv :: Divide by zero"},
        {"number /= 0 is an infinity", Num(1), Op::Div, Num(0), Num(INFINITY), nullptr},
        {"number /= ptr is a type error", Num(1), Op::Div, kPtr, Num(1),
         "invalid type for /= lhs=1 (type=0), rhs=0x10 (type=3)"},
        {"a text /= number", Str("9"), Op::Div, Num(2), Num(4.5), nullptr},
        {"postfix ++ of a text makes a number", Str("4"), Op::Increment, Num(0), Num(5), nullptr},
        {"postfix -- of an int64", I64(0), Op::Decrement, Num(0), I64(-1), nullptr},
        {"null += is a type error", kNull, Op::AddDouble, Num(3), kNull,
         "invalid type for += lhs= (type=12), rhs=3 (type=0)"},
        {"undefined += reports the undefined text first", kUndefined, Op::Add, Num(3), kUndefined,
         "unable to add undefined to a string"},
        {"postfix ++ of undefined", kUndefined, Op::Increment, Num(0), kUndefined,
         "unable to add undefined to a string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptValue left;
        Fill(&left, c.left);
        Apply(c.op, &left, c.right);
        // Checked on refused operations as well, where the expected value repeats the starting
        // one.
        ExpectValue(left, c.expected);
        EXPECT_EQ(errors.Take(), c.message != nullptr ? c.message : "");
        ReleaseValue(&left);
    }
}

// The step turns the variable from the text "4" into the number 5, so the returned value has to
// keep the old string alive by itself.
TEST(ValueOperators, PostfixGivesTheValueBeforeTheStep)
{
    ScriptValue value;
    Fill(&value, Str("4"));
    ScriptValue before = value++;
    EXPECT_STREQ(StringValueText(&before), "4");
    EXPECT_EQ(value.Kind(), KIND_NUMBER);
    EXPECT_EQ(value.real, 5.0);
    // Only the old value still owns a string; the stepped one is a plain number by now.
    ReleaseValue(&before);
}

// Binary operators must work on a copy of the left operand, so the operands are checked again
// after use.
TEST(ValueOperators, BinaryOperatorsLeaveTheirOperands)
{
    ErrorGuard errors;
    ScriptValue text;
    Fill(&text, Str("ab"));
    ScriptValue seven;
    Fill(&seven, I32(7));

    ScriptValue joined = text + text;
    EXPECT_STREQ(StringValueText(&joined), "abab");
    EXPECT_STREQ(StringValueText(&text), "ab");
    // A count above 1 would mean that a copy made during the addition was never released, and the
    // string would leak.
    EXPECT_EQ(text.str->RefCount(), 1) << "the temporary's reference was given back";

    // The number has to be on the left for a text to be repeated, as with *= above.
    ScriptValue repeated = 2 * text;
    EXPECT_STREQ(StringValueText(&repeated), "abab");

    // The operators run while the table is built, and their results are numbers or int32, so there
    // is nothing to release. Operand order shows again: seven + 0.5 cuts the double to 0 and gives
    // 7, while 0.5 + seven gives 7.5.
    const struct {
        const char* name;
        ScriptValue result;
        V expected;
    } cases[] = {
        {"value + int", seven + 1, I32(8)},        {"value + double", seven + 0.5, Num(7)},
        {"double + value", 0.5 + seven, Num(7.5)}, {"value - int", seven - 10, Num(-3)},
        {"int - value", 10 - seven, Num(3)},       {"double - value", 0.5 - seven, Num(-6.5)},
        {"value * double", seven * 0.5, Num(3.5)}, {"int * value", 3 * seven, Num(21)},
        {"value / double", seven / 2.0, Num(3.5)}, {"value / value", seven / seven, I32(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectValue(c.result, c.expected);
    }
    // After all the operators in the table, seven must still be an int32 of 7.
    ExpectValue(seven, I32(7));
    EXPECT_FALSE(errors.Occurred());
    ReleaseValue(&repeated);
    ReleaseValue(&joined);
    ReleaseValue(&text);
}

}  // namespace

}  // namespace value_operators_test
