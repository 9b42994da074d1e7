// ==, === and the relational comparison.
#include "js/JSCompare.h"

#include <cmath>
#include <cstring>

#include "js/JSConvert.h"
#include "js/JSException.h"
#include "js/UTF8Decode.h"
#include "vm/Results.h"
#include "vm/ScriptString.h"

namespace {

// The int32 and int64 kinds are numbers to the comparisons.
bool IsNumeric(uint32_t kind)
{
    return kind == KIND_NUMBER || kind == KIND_INT32 || kind == KIND_INT64;
}

// The default branch serves plain numbers and also bools, which JS_StrictEquals passes in and
// whose truth value sits in real. Texts and objects must be sorted out before the call.
double NumberOf(const ScriptValue* value)
{
    switch (value->Kind()) {
    case KIND_INT32:
        return value->i32;
    case KIND_INT64:
        // Beyond 2 to the 53rd a double cannot hold every integer, so 9007199254740993 compares as
        // equal to 9007199254740992.
        return static_cast<double>(value->i64);
    default:
        return value->real;
    }
}

const char* TextOf(const ScriptValue* value)
{
    // A string value without text counts as the empty text, so strcmp and strlen get a valid
    // pointer.
    const char* text = StringValueText(value);
    return text != nullptr ? text : "";
}

bool IsObject(const ScriptValue* value)
{
    return value->Kind() == KIND_OBJECT;
}

// Converts one side and compares again: the converted temporary is released
// whatever the recursion gives.
int CompareConverted(ScriptValue* result, const ScriptValue* x, const ScriptValue* y, bool convertLeft,
                     bool toPrimitive, const char* failure)
{
    // Works in turns with JS_AbstractEquals: each round makes a primitive of an object or a number
    // of a bool or text, so the recursion ends after a few rounds.
    ScriptValue converted;
    const ScriptValue* side = convertLeft ? x : y;
    const int status = toPrimitive ? F_JS_ToPrimitive(&converted, side, JS_HINT_NUMBER) : JS_ToNumber(&converted, side);
    if (status != 0) {
        ReleaseValue(&converted);
        // Status 2 means an exception is already unwinding, so only a plain failure raises the
        // TypeError. Either way result has not been written.
        if (status == 1)
            JS_ThrowTypeError(failure);
        return status;
    }
    const int compared =
        convertLeft ? JS_AbstractEquals(result, &converted, y) : JS_AbstractEquals(result, x, &converted);
    ReleaseValue(&converted);
    return compared;
}

}  // namespace

// Sorts the pair by kind and converts one side at a time until both can be compared directly. For
// true == "1" the bool becomes 1, then the text becomes 1, and the numbers match.
int JS_AbstractEquals(ScriptValue* result, const ScriptValue* x, const ScriptValue* y)
{
    const uint32_t kx = x->Kind();
    const uint32_t ky = y->Kind();
    // Comes before the same-kind test because an int32 and a plain number differ in kind yet
    // compare by value, and because the switch below has no case for the number kinds.
    if (IsNumeric(kx) && IsNumeric(ky)) {
        const double a = NumberOf(x);
        const double b = NumberOf(y);
        Result_SetBool(result, a == b);  // NaN is equal to nothing
        return 0;
    }
    if (kx == ky) {
        switch (kx) {
        case KIND_UNDEFINED:
        case KIND_NULL:
            Result_SetBool(result, true);
            return 0;
        case KIND_BOOL:
            Result_SetBool(result, x->real == y->real);
            return 0;
        case KIND_STRING:
            Result_SetBool(result, strcmp(TextOf(x), TextOf(y)) == 0);
            return 0;
        case KIND_OBJECT:
            // Objects are equal by identity only; two objects with the same members are not.
            Result_SetBool(result, x->obj == y->obj);
            return 0;
        default:
            Result_SetBool(result, false);
            return 0;
        }
    }
    const bool xNullish = kx == KIND_UNDEFINED || kx == KIND_NULL;
    const bool yNullish = ky == KIND_UNDEFINED || ky == KIND_NULL;
    if (xNullish && yNullish) {
        Result_SetBool(result, true);
        return 0;
    }
    if (IsNumeric(kx) && ky == KIND_STRING)
        return CompareConverted(result, x, y, false, false, "Failed to convert right-hand-side of == to a number.");
    if (kx == KIND_STRING && IsNumeric(ky))
        return CompareConverted(result, x, y, true, false, "Failed to convert left-hand-side of == to a number.");
    // Bools are converted before the object cases below are tried, so an object compared with true
    // is later compared with the number 1.
    if (kx == KIND_BOOL)
        return CompareConverted(result, x, y, true, false, "Failed to convert left-hand-side of == to a number.");
    if (ky == KIND_BOOL)
        return CompareConverted(result, x, y, false, false, "Failed to convert right-hand-side of == to a number.");
    if ((IsNumeric(kx) || kx == KIND_STRING) && IsObject(y))
        return CompareConverted(result, x, y, false, true, "Failed to convert right-hand-side of == to a primitive.");
    if (IsObject(x) && (IsNumeric(ky) || ky == KIND_STRING))
        return CompareConverted(result, x, y, true, true, "Failed to convert left-hand-side of == to a primitive.");
    // Reached by null or undefined against a number, text or object. null == false ends here too:
    // false becomes 0, and null against 0 matches no case above.
    Result_SetBool(result, false);
    return 0;
}

// Converts nothing and so runs no script code, which is why it needs no status.
bool JS_StrictEquals(const ScriptValue* x, const ScriptValue* y)
{
    const uint32_t kx = x->Kind();
    const uint32_t ky = y->Kind();
    const bool xNumeric = IsNumeric(kx) || kx == KIND_BOOL;
    const bool yNumeric = IsNumeric(ky) || ky == KIND_BOOL;
    if (xNumeric || yNumeric) {
        // A number never equals a text here: 1 === "1" is false, where == would convert the text.
        if (!xNumeric || !yNumeric)
            return false;
        return NumberOf(x) == NumberOf(y);  // NaN is equal to nothing
    }
    if (kx != ky)
        return false;
    switch (kx) {
    case KIND_UNDEFINED:
    case KIND_NULL:
        return true;
    case KIND_STRING:
        return strcmp(TextOf(x), TextOf(y)) == 0;
    case KIND_OBJECT:
        return x->obj == y->obj;
    default:
        return false;
    }
}

int JS_RelationalCompare(ScriptValue* result, const ScriptValue* x, const ScriptValue* y, bool leftFirst)
{
    // result is emptied before the operands are read, so it must not be the slot of x or y.
    ReleaseValue(result);
    result->kind = KIND_NUMBER;
    ScriptValue px;
    ScriptValue py;
    const char* const failure = "Comparison failed to convert left argument to primitive value.";
    // Conversion can run valueOf and toString, so its order is visible to scripts. Both arrays
    // swap together: px holds the primitive of x whichever side goes first.
    const ScriptValue* order[2] = {leftFirst ? x : y, leftFirst ? y : x};
    ScriptValue* into[2] = {leftFirst ? &px : &py, leftFirst ? &py : &px};
    for (int i = 0; i < 2; ++i) {
        const int status = F_JS_ToPrimitive(into[i], order[i], JS_HINT_NUMBER);
        if (status != 0) {
            ReleaseValue(&px);
            ReleaseValue(&py);
            if (status == 1)
                JS_ThrowTypeError(failure);
            return status;
        }
    }
    bool less = false;
    bool undefined = false;
    if (px.Kind() == KIND_STRING && py.Kind() == KIND_STRING) {
        const char* a = TextOf(&px);
        const char* b = TextOf(&py);
        const size_t la = strlen(a);
        const size_t lb = strlen(b);
        // b is a prefix of a or the same text, so a is not less: "abc" < "ab" is false. The next
        // test is the reverse case, "ab" < "abc".
        if (lb <= la && memcmp(a, b, lb) == 0) {
            less = false;
        } else if (la < lb && memcmp(a, b, la) == 0) {
            less = true;
        } else {
            // Code point order; texts that decode alike compare as equal.
            while (*a != '\0' && *b != '\0') {
                const uint32_t ca = UTF8_DecodeCodePoint(&a);
                const uint32_t cb = UTF8_DecodeCodePoint(&b);
                if (ca != cb) {
                    less = ca < cb;
                    break;
                }
            }
        }
    } else {
        // At least one side is not a text, so both compare as numbers: 10 < "9" is false, while
        // "10" < "9" is true as texts. The operands are primitives by now, so these conversions
        // run no script code.
        ScriptValue nx;
        ScriptValue ny;
        JS_ToNumber(&nx, &px);
        JS_ToNumber(&ny, &py);
        const double a = nx.Kind() == KIND_NUMBER ? nx.real : NAN;
        const double b = ny.Kind() == KIND_NUMBER ? ny.real : NAN;
        if (std::isnan(a) || std::isnan(b))
            undefined = true;
        else
            less = a < b;  // IEEE order: the infinities and both zeros as ECMAScript asks
    }
    ReleaseValue(&px);
    ReleaseValue(&py);
    if (undefined) {
        // Undefined is kept apart from false so that a caller deriving >= by negating < can still
        // answer false for a NaN.
        SetValueUndefined(result);
        return 0;
    }
    Result_SetBool(result, less);
    return 0;
}
