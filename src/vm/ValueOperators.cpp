// Value arithmetic of the compiled game code.
#include "vm/ValueOperators.h"

#include <cstdint>

#include "vm/CodeMain.h"
#include "vm/Int64Math.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptString.h"
#include "vm/TextBuffer.h"
#include "vm/ValueConvert.h"

namespace {

// Releases a temporary when the function leaves, after its return value was
// made from it.
struct ReleaseOnExit {
    // The guard has to be declared after the value it points to: locals are destroyed in reverse
    // order, so the release runs while the value still exists.
    ScriptValue* value;
    ~ReleaseOnExit() { ReleaseValue(value); }
};

// Sets only the payload and the kind. An int argument widens to double without loss, but the
// result has the number kind, and that kind decides which operator rules apply to it.
ScriptValue NumberValue(double d)
{
    ScriptValue v;
    v.real = d;
    v.kind = KIND_NUMBER;
    return v;
}

// The right operand as a number: its double when it is a number, else its
// conversion.
double NumberOf(const ScriptValue& value)
{
    return value.Kind() == KIND_NUMBER ? value.real : ValueToReal(&value);
}

void SetInt32(ScriptValue* v, int64_t i)
{
    // The whole payload is cleared first, because i32 fills only part of it. The argument was
    // computed before this call, so x += x still reads the old x.
    v->bits = 0;
    // Callers compute in 64 bits and the low half is kept, so 2147483647 + 1 is stored as
    // -2147483648.
    v->i32 = Low32(i);
    v->kind = KIND_INT32;
}

void SetInt64(ScriptValue* v, int64_t i)
{
    v->i64 = i;
    v->kind = KIND_INT64;
}

// Overwrites the payload without releasing it, so a value holding a string has to come through
// StringToNumberResult instead.
void ValueOperatorsSetNumber(ScriptValue* v, double d)
{
    v->real = d;
    v->kind = KIND_NUMBER;
}

// A string left operand read as a number, combined, and the string given up.
void StringToNumberResult(ScriptValue* v, double d)
{
    // The caller must have computed d already, since the release gives up the text that d is read
    // from.
    ReleaseValue(v);
    v->flags = 0;
    ValueOperatorsSetNumber(v, d);
}

void ReportDivideByZero()
{
    ReportError("DoDiv :: Divide by zero");
}

void TypeErrorWithNumber(const char* op, const ScriptValue* left, double right)
{
    // The report takes two values, so the plain operand is wrapped; an int operand therefore shows
    // the number kind in the message.
    const ScriptValue number = NumberValue(right);
    ReportOperatorTypeError(op, left, &number);
}

}  // namespace

void ReportOperatorTypeError(const char* op, const ScriptValue* left, const ScriptValue* right)
{
    TextBuffer leftText;
    TextBuffer rightText;
    leftText.AppendValue(left);
    rightText.AppendValue(right);
    // A text may be null and %s needs a real string, so an empty one is passed instead.
    ReportError("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", op,
                leftText.Text() != nullptr ? leftText.Text() : "", static_cast<int>(left->Kind()),
                rightText.Text() != nullptr ? rightText.Text() : "", static_cast<int>(right->Kind()));
}

// ---------------------------------------------------------------------------
// Compound assignments

ScriptValue& ScriptValue::operator+=(const ScriptValue& right)
{
    switch (Kind()) {
    case KIND_NUMBER:
    case KIND_BOOL:
        // The kind is left alone: a bool holding 1.0 plus 1 holds 2.0 and is still a bool.
        real += NumberOf(right);
        break;
    case KIND_STRING:
        if (right.Kind() == KIND_STRING) {
            // The joined text is finished before this value changes, so a string can be appended
            // to itself. The joined block belongs to this function, which frees it.
            char* joined = ConcatStrings(StringValueText(this), StringValueText(&right));
            SetStringValue(this, joined);
            CodeMain_Free(joined);
        } else {
            ReportError("unable to add a number to string");
        }
        break;
    case KIND_INT32:
        // Only a right operand of number kind turns the result into a number: 7 + 0.5 gives 7.5.
        // Other kinds, int64 included, go through ValueToInt32 and the sum stays int32.
        if (right.Kind() == KIND_NUMBER)
            ValueOperatorsSetNumber(this, i32 + right.real);
        else
            SetInt32(this, static_cast<int64_t>(i32) + ValueToInt32(&right));
        break;
    case KIND_INT64:
        // A double holds every integer only up to 2^53, so a larger int64 can lose its low digits
        // when a number is added.
        if (right.Kind() == KIND_NUMBER)
            ValueOperatorsSetNumber(this, static_cast<double>(i64) + right.real);
        else
            SetInt64(this, Add64(i64, ValueToInt64(&right)));
        break;
    default:
        ReportOperatorTypeError("+=", this, &right);
        break;
    }
    return *this;
}

ScriptValue& ScriptValue::operator-=(const ScriptValue& right)
{
    switch (Kind()) {
    case KIND_NUMBER:
    case KIND_BOOL:
        real -= NumberOf(right);
        break;
    case KIND_STRING: {
        // Both operands are read before the string is released, which matters for s -= s. "10" - 3
        // leaves the number 7.
        const double d = ValueToReal(this) - NumberOf(right);
        StringToNumberResult(this, d);
        break;
    }
    case KIND_INT32:
        if (right.Kind() == KIND_NUMBER)
            ValueOperatorsSetNumber(this, i32 - right.real);
        else
            SetInt32(this, static_cast<int64_t>(i32) - ValueToInt32(&right));
        break;
    case KIND_INT64:
        if (right.Kind() == KIND_NUMBER)
            ValueOperatorsSetNumber(this, static_cast<double>(i64) - right.real);
        else
            SetInt64(this, Sub64(i64, ValueToInt64(&right)));
        break;
    default:
        ReportOperatorTypeError("-=", this, &right);
        break;
    }
    return *this;
}

ScriptValue& ScriptValue::operator*=(const ScriptValue& right)
{
    const uint32_t rightKind = right.Kind();
    switch (Kind()) {
    case KIND_NUMBER:
    case KIND_BOOL:
        // The left value is the repeat count and the right one the text; the result replaces the
        // left value.
        if (rightKind == KIND_STRING)
            RepeatString(this, &right);
        else
            real *= NumberOf(right);
        break;
    case KIND_INT32:
        // Unlike in +=, the right kind can widen the result: an int64 gives int64 and a bool gives
        // a number. Two int32 stay int32 and wrap, so 65536 * 65536 gives 0.
        if (rightKind == KIND_STRING)
            RepeatString(this, &right);
        else if (rightKind == KIND_INT64)
            SetInt64(this, Mul64(i32, right.i64));
        else if (rightKind == KIND_INT32)
            SetInt32(this, Mul64(i32, right.i32));
        else
            ValueOperatorsSetNumber(this, i32 * NumberOf(right));
        break;
    case KIND_INT64:
        if (rightKind == KIND_STRING)
            RepeatString(this, &right);
        else if (rightKind == KIND_INT64)
            SetInt64(this, Mul64(i64, right.i64));
        else if (rightKind == KIND_INT32)
            SetInt64(this, Mul64(i64, right.i32));
        else
            ValueOperatorsSetNumber(this, static_cast<double>(i64) * NumberOf(right));
        break;
    default:  // strings included: a text is not repeated by a number on its right
        ReportOperatorTypeError("*=", this, &right);
        break;
    }
    return *this;
}

ScriptValue& ScriptValue::operator/=(const ScriptValue& right)
{
    const uint32_t rightKind = right.Kind();
    switch (Kind()) {
    case KIND_NUMBER:
    case KIND_BOOL:
        // A ptr divisor is refused, but a zero one is not reported here: floating-point division
        // yields infinity or NaN.
        if (rightKind == KIND_PTR)
            ReportOperatorTypeError("/=", this, &right);
        else
            real /= NumberOf(right);
        break;
    case KIND_STRING: {
        const double d = ValueToReal(this) / NumberOf(right);
        StringToNumberResult(this, d);
        break;
    }
    case KIND_INT32:
    case KIND_INT64: {
        if (Kind() == KIND_INT64 && rightKind == KIND_PTR) {
            ReportOperatorTypeError("/=", this, &right);
            break;
        }
        const int64_t left = Kind() == KIND_INT32 ? i32 : i64;
        if (rightKind == KIND_INT32 || rightKind == KIND_INT64) {
            const int64_t divisor = rightKind == KIND_INT32 ? right.i32 : right.i64;
            // Tested before Div64 is called; leaving the switch here keeps the left value as it
            // was.
            if (divisor == 0) {
                ReportDivideByZero();
                break;
            }
            const int64_t quotient = Div64(left, divisor);
            // The result is int32 only when both operands are. -2147483648 / -1 is 2147483648 in
            // 64 bits and wraps back to -2147483648.
            if (Kind() == KIND_INT32 && rightKind == KIND_INT32)
                SetInt32(this, quotient);
            else
                SetInt64(this, quotient);
        } else {
            // A divisor that is not an integer makes the result a number: 7 / 2.0 gives 3.5, where
            // 7 / 2 gives 3.
            ValueOperatorsSetNumber(this, static_cast<double>(left) / NumberOf(right));
        }
        break;
    }
    default:
        ReportOperatorTypeError("/=", this, &right);
        break;
    }
    return *this;
}

ScriptValue& ScriptValue::operator+=(double right)
{
    switch (Kind()) {
    case KIND_NUMBER:
    case KIND_BOOL:
        real += right;
        break;
    case KIND_STRING:
        ReportError("unable to add a number to string");
        break;
    // With 7 on the left, 2.9 adds 2 and gives the number 9; a ScriptValue holding 2.9 gives 9.9
    // through the other overload.
    case KIND_INT32:
        // The double is cut to an integer before the sum.
        ValueOperatorsSetNumber(this, static_cast<double>(Add64(Trunc64(right), i32)));
        break;
    case KIND_INT64:
        ValueOperatorsSetNumber(this, static_cast<double>(i64) + right);
        break;
    default:
        TypeErrorWithNumber("+=", this, right);
        break;
    }
    return *this;
}

// Integers stay integers here, while the double overload turns them into numbers, so adding 1 or
// 1.0 decides the kind of the result.
ScriptValue& ScriptValue::operator+=(int right)
{
    switch (Kind()) {
    case KIND_NUMBER:
    case KIND_BOOL:
        real += right;
        break;
    case KIND_STRING:
        ReportError("unable to add a number to string");
        break;
    case KIND_INT32:
        SetInt32(this, static_cast<int64_t>(i32) + right);
        break;
    case KIND_INT64:
        SetInt64(this, Add64(i64, right));
        break;
    default:
        TypeErrorWithNumber("+=", this, right);
        break;
    }
    return *this;
}

ScriptValue& ScriptValue::operator+=(const char* right)
{
    ScriptValue text;
    // The text goes through the general +=, so only a string on the left is joined with it; a
    // number reads it as a number, and 5 += "3" gives 8.
    MakeStringValue(&text, right);
    text.flags = 0;
    *this += text;
    ReleaseValue(&text);
    return *this;
}

namespace {

// The postfix step by +1 or -1.
void ValueOperatorsStep(ScriptValue* v, int delta, const char* op)
{
    switch (v->Kind()) {
    case KIND_NUMBER:
    case KIND_BOOL:
        v->real += delta;
        break;
    case KIND_STRING:
        // The stepped value changes kind: the string "4" stepped by +1 becomes the number 5.
        StringToNumberResult(v, ValueToReal(v) + delta);
        break;
    case KIND_INT32:
        SetInt32(v, static_cast<int64_t>(v->i32) + delta);
        break;
    case KIND_INT64:
        SetInt64(v, Add64(v->i64, delta));
        break;
    default:
        // A step has one operand, so it is passed as both sides of the report.
        ReportOperatorTypeError(op, v, v);
        break;
    }
}

}  // namespace

ScriptValue ScriptValue::operator++(int)
{
    // Copied before the step, because the postfix form returns the old value. For a string the
    // caller gets the text while the variable becomes a number.
    ScriptValue before(*this);
    ReleaseOnExit guard{&before};
    ValueOperatorsStep(this, 1, "++");
    return ScriptValue(before);
}

ScriptValue ScriptValue::operator--(int)
{
    ScriptValue before(*this);
    ReleaseOnExit guard{&before};
    ValueOperatorsStep(this, -1, "--");
    return ScriptValue(before);
}

// ---------------------------------------------------------------------------
// Binary operators: a temporary, a compound step, a copy of the temporary.

ScriptValue operator+(const ScriptValue& left, const ScriptValue& right)
{
    // Working on a copy keeps the left operand unchanged; when the operation is refused, the
    // caller gets a copy of left.
    ScriptValue t(left);
    ReleaseOnExit guard{&t};
    t += right;
    return ScriptValue(t);
}

ScriptValue operator+(const ScriptValue& left, int right)
{
    // The int overload of += keeps integers: an int32 5 plus 1 gives the int32 6.
    ScriptValue t(left);
    ReleaseOnExit guard{&t};
    t += right;
    return ScriptValue(t);
}

ScriptValue operator+(const ScriptValue& left, double right)
{
    ScriptValue t(left);
    ReleaseOnExit guard{&t};
    t += right;
    return ScriptValue(t);
}

ScriptValue operator+(double left, const ScriptValue& right)
{
    // With a number on the left, a string on the right is read as a number and not joined: 1 + "2"
    // gives 3.
    ScriptValue t = NumberValue(left);
    ReleaseOnExit guard{&t};
    t += right;
    return ScriptValue(t);
}

ScriptValue operator-(const ScriptValue& left, const ScriptValue& right)
{
    ScriptValue t(left);
    ReleaseOnExit guard{&t};
    t -= right;
    return ScriptValue(t);
}

ScriptValue operator-(const ScriptValue& left, int right)
{
    ScriptValue t(left);
    ReleaseOnExit guard{&t};
    // The int is wrapped as a number, so unlike value + int this turns an integer into a number:
    // an int32 5 minus 1 gives the number 4.
    t -= NumberValue(right);
    return ScriptValue(t);
}

ScriptValue operator-(double left, const ScriptValue& right)
{
    ScriptValue t = NumberValue(left);
    ReleaseOnExit guard{&t};
    t -= right;
    return ScriptValue(t);
}

ScriptValue operator-(int left, const ScriptValue& right)
{
    // The left int becomes a number, so the result is a number even when the right operand is an
    // integer.
    ScriptValue t = NumberValue(left);
    ReleaseOnExit guard{&t};
    t -= right;
    return ScriptValue(t);
}

ScriptValue operator*(const ScriptValue& left, const ScriptValue& right)
{
    ScriptValue t(left);
    ReleaseOnExit guard{&t};
    t *= right;
    return ScriptValue(t);
}

ScriptValue operator*(const ScriptValue& left, double right)
{
    ScriptValue t(left);
    ReleaseOnExit guard{&t};
    t *= NumberValue(right);
    return ScriptValue(t);
}

ScriptValue operator*(const ScriptValue& left, int right)
{
    ScriptValue t(left);
    ReleaseOnExit guard{&t};
    t *= NumberValue(right);
    return ScriptValue(t);
}

ScriptValue operator*(int left, const ScriptValue& right)
{
    // The number on the left may be a repeat count: a string on the right is repeated instead of
    // multiplied.
    ScriptValue t = NumberValue(left);
    ReleaseOnExit guard{&t};
    t *= right;
    return ScriptValue(t);
}

ScriptValue operator*(double left, const ScriptValue& right)
{
    ScriptValue t = NumberValue(left);
    ReleaseOnExit guard{&t};
    t *= right;
    return ScriptValue(t);
}

ScriptValue operator/(const ScriptValue& left, const ScriptValue& right)
{
    ScriptValue t(left);
    ReleaseOnExit guard{&t};
    t /= right;
    return ScriptValue(t);
}

ScriptValue operator/(const ScriptValue& left, double right)
{
    ScriptValue t(left);
    ReleaseOnExit guard{&t};
    // The divisor has number kind, so an integer on the left can give a fraction, and dividing by
    // 0 yields infinity or NaN without a report.
    t /= NumberValue(right);
    return ScriptValue(t);
}
