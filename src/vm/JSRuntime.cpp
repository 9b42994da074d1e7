// Callability, property lookup, function calls and the numeric conversion of
// the object runtime.
#include "vm/JSRuntime.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "vm/GC.h"
#include "vm/HexDigit.h"
#include "vm/ObjectBase.h"
#include "vm/ScriptValue.h"
#include "vm/VarId.h"

JsServices g_JsServices;

bool JS_IsScriptFunction(const NBObjectBase* object)
{
    return object != nullptr && object->m_objectKind == OBJECT_KIND_SCRIPT_REF;
}

// The value pointer must not be null, but an object value with a null object is simply not
// callable.
bool JS_IsCallable(const ScriptValue* value)
{
    return value->Kind() == KIND_OBJECT && JS_IsScriptFunction(value->obj);
}

uint32_t JSRuntime_StandInGetProperty(NBObjectBase* object, ScriptValue* result, const char* name)
{
    const ScriptValue* slot = Object_FindSetMember(object, VarId_Find(object, name));
    if (slot != nullptr) {
        // The bytes are copied without taking a reference, so this result must not be released.
        // Whatever result held before is overwritten, not released.
        memcpy(static_cast<void*>(result), static_cast<const void*>(slot), sizeof(ScriptValue));
        return slot->Kind();
    }
    SetValueUnset(result);
    return KIND_UNSET;
}

void JSRuntime_GetProperty(NBObjectBase* object, ScriptValue* result, const char* name)
{
    // The record lends its slot: the caller gets its own copy.
    ScriptValue borrowed;
    g_JsServices.getProperty(object, &borrowed, name);
    *result = borrowed;
}

int JSRuntime_StandInCallValue(NBObjectBase* self, ScriptValue* result, const ScriptValue* function, int argCount,
                               ScriptValue* args)
{
    if (!JS_IsCallable(function))
        return 1;
    auto* callee = static_cast<CScriptRef*>(function->obj);
    // A bound self replaces the one passed in, and it is also the one rooted below.
    if (callee->m_boundSelf.Kind() == KIND_OBJECT && callee->m_boundSelf.obj != nullptr)
        self = callee->m_boundSelf.obj;
    // Without a native routine the call counts as done, and result keeps what it held.
    if (callee->m_nativeRoutine == nullptr)
        return 0;
    ScriptValue discarded;
    // The routine gets a place to write even when the caller wants no result; that value is
    // released after the call.
    ScriptValue* out = result != nullptr ? result : &discarded;
    // Self stays a collector root while native code runs.
    GC_PushRoot(self);
    callee->m_nativeRoutine(out, self, self, argCount, args);
    GC_PopRoot();
    ReleaseValue(&discarded);
    return 0;
}

namespace {

bool IsSpace(char c)
{
    // The set is fixed and does not depend on the locale, as isspace would.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigitChar(char c)
{
    return c >= '0' && c <= '9';
}

// True when [begin, end) is a whole decimal literal: an optional sign, digits
// with an optional point and fraction (or a point and digits), then an
// optional exponent.
bool IsDecimalLiteral(const char* begin, const char* end)
{
    const char* p = begin;
    if (p < end && (*p == '+' || *p == '-'))
        ++p;
    bool digits = false;
    while (p < end && IsDigitChar(*p)) {
        ++p;
        digits = true;
    }
    if (p < end && *p == '.') {
        ++p;
        while (p < end && IsDigitChar(*p)) {
            ++p;
            digits = true;
        }
    }
    // At least one digit must stand before or after the point: "5." and ".5" pass, "." and "+"
    // fail.
    if (!digits)
        return false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        // An exponent mark needs a digit after its optional sign, so "1e" and "1e+" fail while
        // "1e+3" passes.
        if (p == end || !IsDigitChar(*p))
            return false;
        while (p < end && IsDigitChar(*p))
            ++p;
    }
    return p == end;
}

// Expects non-null, zero-terminated text and trims white space at both ends before choosing a
// form.
double TextToNumber(const char* text)
{
    const char* begin = text;
    while (IsSpace(*begin))
        ++begin;
    const char* end = begin + strlen(begin);
    while (end > begin && IsSpace(end[-1]))
        --end;
    const size_t length = static_cast<size_t>(end - begin);
    if (length == 0)
        return 0.0;
    // "0x1F" gives 1 * 16 + 15 = 31. A bare "0x" or a signed "-0x10" misses this branch and ends
    // as NaN in the decimal check. Summing in a double means long literals lose precision instead
    // of wrapping.
    if (length > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
        double value = 0.0;
        for (const char* p = begin + 2; p < end; ++p) {
            const int digit = HexDigit(*p);
            if (digit < 0)
                return NAN;
            value = value * 16.0 + digit;
        }
        return value;
    }
    const char* unsignedPart = (*begin == '+' || *begin == '-') ? begin + 1 : begin;
    if (static_cast<size_t>(end - unsignedPart) == 8 && strncmp(unsignedPart, "Infinity", 8) == 0)
        return *begin == '-' ? -INFINITY : INFINITY;
    // This check must precede strtod, which would also accept forms such as "inf" or "nan" and
    // would stop quietly at trailing characters, reading "12abc" as 12.
    if (!IsDecimalLiteral(begin, end))
        return NAN;
    // The literal is followed by white space or the end, where strtod stops.
    return strtod(begin, nullptr);
}

void SetNumber(ScriptValue* result, double d)
{
    // The number arrives by value, already computed, so result may be the very number or text
    // value being converted.
    ReleaseValue(result);
    result->real = d;
    result->flags = 0;
    result->kind = KIND_NUMBER;
}

}  // namespace

// Result always ends as a number, even on failure, where it is 0 and the return value is 1.
int JSRuntime_StandInToNumber(ScriptValue* result, const ScriptValue* value)
{
    switch (value->Kind()) {
    case KIND_NUMBER:
    case KIND_BOOL:
        SetNumber(result, value->real);
        return 0;
    case KIND_INT32:
        SetNumber(result, value->i32);
        return 0;
    case KIND_INT64:
        SetNumber(result, static_cast<double>(value->i64));
        return 0;
    case KIND_UNDEFINED:
        SetNumber(result, NAN);
        return 0;
    case KIND_NULL:
        SetNumber(result, 0.0);
        return 0;
    case KIND_STRING: {
        const char* text = StringValueText(value);
        SetNumber(result, text != nullptr ? TextToNumber(text) : 0.0);
        return 0;
    }
    case KIND_OBJECT:
        if (value->obj != nullptr) {
            // The primitive of the object with a numeric hint: valueOf first,
            // then toString.
            for (const char* name : {"valueOf", "toString"}) {
                ScriptValue method;
                JSRuntime_GetProperty(value->obj, &method, name);
                if (JS_IsCallable(&method)) {
                    ScriptValue primitive;
                    JSRuntime_CallValue(value->obj, &primitive, &method, 0, nullptr);
                    const uint32_t kind = primitive.Kind();
                    int converted = 1;
                    // Object results are refused, which sends the loop on to the next method and
                    // keeps the recursion one level deep. If valueOf returns an object and
                    // toString returns "42", the result is 42.
                    if (kind != KIND_OBJECT && kind != KIND_UNSET)
                        converted = JSRuntime_StandInToNumber(result, &primitive);
                    ReleaseValue(&primitive);
                    if (converted == 0) {
                        ReleaseValue(&method);
                        return 0;
                    }
                }
                // The looked-up method is an owned copy, so it is released here as well as on the
                // successful return.
                ReleaseValue(&method);
            }
        }
        SetNumber(result, 0.0);
        return 1;
    default:
        SetNumber(result, 0.0);
        return 1;
    }
}

namespace {

// An accessor pair keeps its getter in member slot 0 and its setter in slot
// 1, each a function object (held as an object or accessor value). The
// function value to call, or false when the slot holds none.
bool AccessorFunction(const ScriptValue* pair, int32_t member, ScriptValue* function)
{
    const ScriptValue* slot = Object_ExistingSlot(pair->obj, member);
    if (slot == nullptr || (slot->Kind() != KIND_OBJECT && slot->Kind() != KIND_ACCESSOR) ||
        !JS_IsScriptFunction(slot->obj))
        return false;
    // The function value borrows the slot's object without taking a reference, so callers do not
    // release it.
    function->obj = slot->obj;
    function->flags = 0;
    function->kind = KIND_OBJECT;
    return true;
}

}  // namespace

void JSRuntime_StandInCallGetter(NBObjectBase* self, ScriptValue* result, const ScriptValue* pair)
{
    ScriptValue getter;
    ReleaseValue(result);
    SetValueUndefined(result);
    if (AccessorFunction(pair, 0, &getter))
        JSRuntime_CallValue(self, result, &getter, 0, nullptr);
}

void JSRuntime_StandInCallSetter(NBObjectBase* self, const ScriptValue* value, const ScriptValue* pair)
{
    ScriptValue setter;
    if (!AccessorFunction(pair, 1, &setter))
        return;
    // The setter works on its own copy, so changes to its argument do not reach the caller's
    // value; the setter's return value is dropped.
    ScriptValue argument = *value;
    JSRuntime_CallValue(self, nullptr, &setter, 1, &argument);
    ReleaseValue(&argument);
}
