// Type conversions with ECMAScript semantics.
#include "js/JSConvert.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "console/Console.h"
#include "js/JSBooleanObject.h"
#include "js/JSCall.h"
#include "js/JSException.h"
#include "js/JSNumberObject.h"
#include "js/JSNumberText.h"
#include "js/JSObject.h"
#include "js/JSStringObject.h"
#include "js/UTF8Decode.h"
#include "vm/JSRuntime.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptString.h"

namespace {

void SetNumber(ScriptValue* result, double d)
{
    // The argument d was worked out before this release, so JS_ToNumber may be given one slot as
    // both value and result.
    ReleaseValue(result);
    result->real = d;
    result->flags = 0;
    result->kind = KIND_NUMBER;
}

// Skips white space (any code point JS_IsWhiteSpace accepts).
const char* SkipWhiteSpace(const char* p)
{
    for (;;) {
        // The decoder moves next, not p, so p still points at the first character that is not
        // white space. The end of the text is tested before decoding, which keeps the cursor
        // inside the text.
        const char* next = p;
        if (*next == '\0')
            return p;
        const uint32_t c = UTF8_DecodeCodePoint(&next);
        if (!JS_IsWhiteSpace(c))
            return p;
        p = next;
    }
}

bool IsPrimitive(const ScriptValue* value)
{
    return value->Kind() != KIND_OBJECT;
}

}  // namespace

double JS_TextToNumber(const char* text)
{
    // An absent, empty or all-white text is 0, not NaN, as ToNumber asks.
    if (text == nullptr)
        return 0.0;
    const char* p = SkipWhiteSpace(text);
    if (*p == '\0')
        return 0.0;
    const char* end = nullptr;
    double value = 0.0;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        const char* digits = p + 2;
        // The prefix alone is no number: "0x" gives NaN, while "0x1F" reads as 1 * 16 + 15 = 31.
        if (!JS_IsRadixDigit(*digits, 16))
            return NAN;
        uint32_t accumulated = 0;
        while (JS_IsRadixDigit(*digits, 16))
            accumulated = accumulated * 16u + static_cast<uint32_t>(JS_RadixDigitValue(*digits++, 16));
        value = static_cast<int32_t>(accumulated);
        end = digits;
    } else if (strncmp(p, "Infinity", 8) == 0) {
        // Matching the leading word is enough, since the check at the end turns "Infinityx" into
        // NaN.
        value = INFINITY;
        end = p + 8;
    } else if (strncmp(p, "-Infinity", 9) == 0 || strncmp(p, "+Infinity", 9) == 0) {
        value = p[0] == '-' ? -INFINITY : INFINITY;
        end = p + 9;
    } else if ((*p >= '0' && *p <= '9') || *p == '.' || *p == '+' || *p == '-') {
        char* stop = nullptr;
        value = strtod(p, &stop);
        // strtod also reads hexadecimal, infinity and NaN words after a
        // sign; ECMAScript numbers do not.
        const char* q = (*p == '+' || *p == '-') ? p + 1 : p;
        // stop equals p when strtod found no number, as for a lone "." or "+". The character after
        // the sign must be a digit or a point, which turns away "+inf" and "-nan".
        if (stop == p || (!(*q >= '0' && *q <= '9') && *q != '.'))
            return NAN;
        // Unsigned hexadecimal was taken by the first branch, so this catches signed forms such as
        // "-0x10", which strtod would read as -16.
        if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X'))
            return NAN;
        end = stop;
    } else {
        return NAN;
    }
    // Whatever follows the number must be white space up to the end: "12 " is 12 and "12px" is
    // NaN.
    return *SkipWhiteSpace(end) == '\0' ? value : NAN;
}

int F_JS_ToPrimitive(ScriptValue* result, const ScriptValue* value, int hint)
{
    switch (value->Kind()) {
    case KIND_NUMBER:
    case KIND_STRING:
    case KIND_UNDEFINED:
    case KIND_INT32:
    case KIND_INT64:
    case KIND_NULL:
    case KIND_BOOL:
        *result = *value;
        return 0;
    case KIND_OBJECT:
        // An object value can hold a null pointer; it has no methods to ask and fails like an
        // object that gives no primitive.
        if (value->obj == nullptr)
            return 1;
        return JS_Object_DefaultValue(value->obj, result, hint);
    default:
        ReportError("unhandled type for F_JS_ToPrimitive (%d)", static_cast<int>(value->Kind()));
        return 1;
    }
}

int JS_Object_DefaultValue(NBObjectBase* object, ScriptValue* result, int hint)
{
    // The hint only decides which method is asked first. The other is still tried when the first
    // is missing, is not callable or returns an object.
    const char* const order[2] = {hint == JS_HINT_STRING ? "toString" : "valueOf",
                                  hint == JS_HINT_STRING ? "valueOf" : "toString"};
    for (const char* name : order) {
        ScriptValue method;
        JS_Get(object, &method, name);
        if (!JS_IsCallable(&method)) {
            ReleaseValue(&method);
            continue;
        }
        ScriptValue temporary;
        SetValueUndefined(&temporary);
        const int status = JS_CallFunctionObject(object, &temporary, static_cast<CScriptRef*>(method.obj), 0, nullptr);
        // The method's reference is kept until the call is over, since the function may drop the
        // member it was read from while it runs.
        ReleaseValue(&method);
        if (status == 2) {
            ReleaseValue(&temporary);
            return 2;
        }
        // An unset slot is not an object but holds no value either, so it does not count as an
        // answer and the next method is tried.
        if (IsPrimitive(&temporary) && temporary.Kind() != KIND_UNSET) {
            // result is touched only once a primitive is there, so it keeps its content on
            // statuses 1 and 2. The raw copy hands the temporary's reference over, which is why
            // the temporary is not released on this path.
            ReleaseValue(result);
            memcpy(static_cast<void*>(result), static_cast<const void*>(&temporary), sizeof(ScriptValue));
            return 0;
        }
        ReleaseValue(&temporary);
    }
    return 1;
}

// The plain kinds convert directly; an object goes through its primitive first.
int JS_ToNumber(ScriptValue* result, const ScriptValue* value)
{
    switch (value->Kind()) {
    case KIND_NUMBER:
        SetNumber(result, value->real);
        return 0;
    case KIND_BOOL:
        SetNumber(result, value->real != 0.0 ? 1.0 : 0.0);
        return 0;
    case KIND_INT32:
        SetNumber(result, value->i32);
        return 0;
    case KIND_INT64:
        SetNumber(result, static_cast<double>(value->i64));
        return 0;
    case KIND_NULL:
        SetNumber(result, 0.0);
        return 0;
    case KIND_UNDEFINED:
        SetNumber(result, NAN);
        return 0;
    case KIND_STRING:
        SetNumber(result, JS_TextToNumber(StringValueText(value)));
        return 0;
    case KIND_OBJECT: {
        ScriptValue primitive;
        const int status = F_JS_ToPrimitive(&primitive, value, JS_HINT_NUMBER);
        if (status != 0) {
            ReleaseValue(&primitive);
            return status;
        }
        // The primitive is never an object, so this recursion goes one level deep. A date-like
        // object whose valueOf returns "12" gives the text first and then 12.
        const int converted = JS_ToNumber(result, &primitive);
        ReleaseValue(&primitive);
        return converted;
    }
    default:
        return 0;
    }
}

int JS_ToString(ScriptValue* result, const ScriptValue* value)
{
    // result is emptied before value is looked at, so the two must be different slots. When an
    // object fails to convert, result stays unset.
    ReleaseValue(result);
    SetValueUnset(result);
    const char* text = nullptr;
    char buffer[256];
    switch (value->Kind()) {
    case KIND_STRING:
        *result = *value;
        result->flags = 0;
        return 0;
    case KIND_NUMBER:
    case KIND_INT32:
    case KIND_INT64: {
        // The three number kinds share one path through a double, so int32 5 and the number 5 give
        // the same text. Both zeros give "0", as -0 also equals 0.0 in the test below.
        const double d = value->Kind() == KIND_NUMBER  ? value->real
                         : value->Kind() == KIND_INT32 ? static_cast<double>(value->i32)
                                                       : static_cast<double>(value->i64);
        if (std::isnan(d))
            text = "NaN";
        else if (std::isinf(d))
            text = d > 0 ? "Infinity" : "-Infinity";
        else if (d == 0.0)
            text = "0";
        else
            text = JS_FormatNumber(buffer, &d, sizeof(buffer)) != nullptr ? buffer : "NaN";
        break;
    }
    case KIND_UNDEFINED:
        text = "undefined";
        break;
    case KIND_NULL:
        text = "null";
        break;
    case KIND_BOOL:
        text = value->real != 0.0 ? "true" : "false";
        break;
    case KIND_OBJECT: {
        ScriptValue primitive;
        const int status = F_JS_ToPrimitive(&primitive, value, JS_HINT_STRING);
        if (status != 0) {
            ReleaseValue(&primitive);
            return status;
        }
        // valueOf is asked only if toString gave no primitive, because of the string hint. The
        // primitive is then turned into text by this same routine.
        const int converted = JS_ToString(result, &primitive);
        ReleaseValue(&primitive);
        return converted == 0 ? 0 : 1;
    }
    default:
        text = "[[unknown]]";
        break;
    }
    SetStringValue(result, text);
    return 0;
}

int JS_ToText(const ScriptValue* value, std::string* text)
{
    ScriptValue undefined;
    SetValueUndefined(&undefined);
    ScriptValue converted;
    const int status = JS_ToString(&converted, value != nullptr ? value : &undefined);
    // The characters are copied out before converted is released, as chars points into that value.
    // On failure the caller's text is left alone.
    if (status == 0) {
        const char* chars = StringValueText(&converted);
        text->assign(chars != nullptr ? chars : "");
    }
    ReleaseValue(&converted);
    return status;
}

int JS_ToTextOrRaise(const ScriptValue* value, std::string* text, const char* failure)
{
    const int status = JS_ToText(value, text);
    // On status 2 the script's own exception is on its way, and a TypeError raised here would get
    // in its place.
    if (status == 1)
        JS_ThrowTypeError(failure);
    return status;
}

bool JS_ToBoolean(const ScriptValue* value)
{
    switch (value->Kind()) {
    case KIND_NUMBER:
        return !(value->real == 0.0 || std::isnan(value->real));
    case KIND_INT32:
        return value->i32 != 0;
    case KIND_INT64:
        return value->i64 != 0;
    case KIND_UNDEFINED:
    case KIND_NULL:
        return false;
    case KIND_STRING: {
        const char* text = StringValueText(value);
        // Only the empty text is false; "0" and "false" are true because their content is not
        // read.
        return text != nullptr && text[0] != '\0';
    }
    case KIND_BOOL:
        return value->real != 0.0;
    case KIND_OBJECT:
        // True without asking valueOf, so even a Boolean object around false counts as true.
        return true;
    default:
        ReportError("unhandled type (%d) for JS_ToBoolean", static_cast<int>(value->Kind()));
        return false;
    }
}

namespace {

// The number of the value for the integer conversions; NaN on failure
// statuses, which go back through status.
int JSConvertNumberOf(const ScriptValue* value, double* number)
{
    ScriptValue temporary;
    // Seeded with 0 because JS_ToNumber leaves its result unwritten when it fails or meets a kind
    // it does not handle; number is then 0.
    temporary.real = 0.0;
    temporary.kind = KIND_NUMBER;
    const int status = JS_ToNumber(&temporary, value);
    *number = temporary.Kind() == KIND_NUMBER ? temporary.real : 0.0;
    ReleaseValue(&temporary);
    return status;
}

uint32_t Modulo32(double n)
{
    // NaN and the infinities have no remainder and become 0.
    if (std::isnan(n) || std::isinf(n) || n == 0.0)
        return 0;
    const double k = std::trunc(n);
    // fmod keeps the sign of k, so a negative remainder is moved up by 2 to the 32nd: -1 becomes
    // 4294967295, and 4294967297.5 is cut to 4294967297 and becomes 1. The sum fits an int64
    // before it is narrowed.
    const double m = std::fmod(k, 4294967296.0);
    return static_cast<uint32_t>(static_cast<int64_t>(m < 0 ? m + 4294967296.0 : m));
}

}  // namespace

int JS_ToInt32(ScriptValue* result, const ScriptValue* value)
{
    double n = 0.0;
    const int status = JSConvertNumberOf(value, &n);
    if (status != 0)
        return status;
    // The upper half of the unsigned range turns negative: 4294967295 becomes -1 and 2147483648
    // becomes -2147483648.
    SetNumber(result, static_cast<double>(static_cast<int32_t>(Modulo32(n))));
    return 0;
}

int JS_ToUint32(ScriptValue* result, const ScriptValue* value)
{
    double n = 0.0;
    const int status = JSConvertNumberOf(value, &n);
    if (status != 0)
        return status;
    SetNumber(result, static_cast<double>(Modulo32(n)));
    return 0;
}

double JS_ToInteger(const ScriptValue* value)
{
    double n = 0.0;
    // There is no status to return, so a value that fails to convert gives 0 just as NaN does.
    if (JSConvertNumberOf(value, &n) != 0 || std::isnan(n))
        return 0.0;
    // Infinities and the sign of a zero survive; other numbers are cut toward zero, -3.7 to -3.
    if (std::isinf(n) || n == 0.0)
        return n;
    return std::trunc(n);
}

int F_JS_ToObject(ScriptValue* result, const ScriptValue* value)
{
    switch (value->Kind()) {
    case KIND_OBJECT:
        *result = *value;
        return 0;
    case KIND_BOOL:
        ReleaseValue(result);
        JS_NewBooleanObject(result, value->real != 0.0);
        return 0;
    case KIND_NUMBER:
    case KIND_INT32:
    case KIND_INT64: {
        // The copy is taken before result is released, so the constructor still has its argument
        // when value and result are the same slot.
        ScriptValue argument = *value;
        ReleaseValue(result);
        JS_Number_Construct(result, nullptr, nullptr, 1, &argument);
        ReleaseValue(&argument);
        return 0;
    }
    case KIND_STRING: {
        ScriptValue argument = *value;
        ReleaseValue(result);
        JS_String_Construct(result, nullptr, nullptr, 1, &argument);
        ReleaseValue(&argument);
        return 0;
    }
    case KIND_UNDEFINED:
    case KIND_NULL:
        return 1;
    default:
        ReportError("unhandled type (%d) for F_JS_ToObject", static_cast<int>(value->Kind()));
        return 1;
    }
}

int JS_ToObjectNoWrap(ScriptValue* result, const ScriptValue* value)
{
    switch (value->Kind()) {
    case KIND_OBJECT:
        // A raw copy in place of an assignment: the old content of result is not released, so the
        // caller must pass a slot that owns nothing, and must not release the borrowed object
        // afterwards.
        memcpy(static_cast<void*>(result), static_cast<const void*>(value), sizeof(ScriptValue));
        return 0;
    case KIND_NUMBER:
    case KIND_INT32:
    case KIND_INT64:
        DebugConsole->Output("should be converting this to a Boolean or Number but they don't exist yet\n");
        return 1;
    case KIND_STRING:
        DebugConsole->Output("should be converting this to a String but they don't exist yet\n");
        return 1;
    case KIND_UNDEFINED:
    case KIND_NULL:
        return 1;
    default:
        ReportError("unhandled type for F_JS_ToObject");
        return 1;
    }
}
