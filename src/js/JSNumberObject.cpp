// Number objects and Number.prototype's methods.
#include "js/JSNumberObject.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "js/JSCall.h"
#include "js/JSConvert.h"
#include "js/JSException.h"
#include "js/JSNumberText.h"
#include "js/JSObject.h"
#include "js/JSPrototypes.h"
#include "vm/GC.h"
#include "vm/Results.h"
#include "vm/ScriptString.h"
#include "vm/Variables.h"

namespace {

// Copies the bytes because reading a uint64_t through a double pointer would break the aliasing
// rules.
double FromBits(uint64_t bits)
{
    double number;
    memcpy(&number, &bits, sizeof number);
    return number;
}

// Goes by the class name alone. Number.prototype passes as well, because JS_InitNumber gives it
// the same name.
bool IsNumberObject(const NBObjectBase* object)
{
    return object != nullptr && object->m_className != nullptr && strcmp(object->m_className, "Number") == 0;
}

// The number a Number object holds; false (TypeError "NoMessage" raised)
// when this holds none.
bool PrimitiveOf(NBObjectBase* self, double* number)
{
    // Finds the number under the key that JS_Number_Construct and JS_InitNumber store it with. The
    // class name is not looked at here, so methods that insist on a Number object call
    // IsNumberObject first. held points at the object's own member and must not be released.
    ScriptValue* held = self != nullptr ? self->FindMemberByName(JS_PRIMITIVE_VALUE) : nullptr;
    if (held == nullptr || held->Kind() != KIND_NUMBER) {
        JS_ThrowTypeError("NoMessage");
        return false;
    }
    *number = held->real;
    return true;
}

// Lets JS_ToString lay the number out, so every method that ends here gives the same decimal text
// for the same number.
void ResultText(ScriptValue* result, double number)
{
    ScriptValue value;
    value.real = number;
    value.kind = KIND_NUMBER;
    ScriptValue text;
    JS_ToString(&text, &value);
    // What result held before is released first, and the local text last, once result has been
    // assigned.
    ReleaseValue(result);
    *result = text;
    ReleaseValue(&text);
}

// The digits argument (the default when absent or undefined) as an integer;
// false when it lies outside low..20 (RangeError with the text raised).
bool DigitsArgument(int argCount, ScriptValue* args, double fallback, double low, const char* rangeText, double* digits)
{
    *digits = argCount >= 1 && args[0].Kind() != KIND_UNDEFINED ? JS_ToInteger(&args[0]) : fallback;
    // Compared as doubles, before the callers cast to int, so a huge or infinite argument is
    // refused here and never reaches the cast. low is 0 for toFixed and toExponential and 1 for
    // toPrecision.
    if (*digits < low || *digits > 20) {
        JS_ThrowRangeError(rangeText);
        return false;
    }
    return true;
}

}  // namespace

void JS_Number_Construct(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    double number = 0.0;
    if (argCount >= 1) {
        ScriptValue converted;
        const int status = JS_ToNumber(&converted, &args[0]);
        number = converted.Kind() == KIND_NUMBER ? converted.real : JS_NOT_A_NUMBER;
        ReleaseValue(&converted);
        // Only an unwinding exception stops the construction. With status 1 no error is raised
        // here, unlike in JS_NumberCall, and the object is built around the number found above,
        // NaN if there was none.
        if (status == 2)
            return;
    }
    // result is left alone until the conversion is over, so an exception leaves it as it was.
    ReleaseValue(result);
    NBObjectBase* object = JS_NewPlainObjectValue(result);
    // The class name is what IsNumberObject tests and the primitive value is what PrimitiveOf
    // reads; valueOf and toString need both. JS_Prototypes.number must already have been set by
    // JS_InitNumber.
    object->m_className = "Number";
    JS_SetPrototype(object, JS_Prototypes.number);
    object->AddMemberReal(JS_PRIMITIVE_VALUE, number, 0);
}

void JS_NumberCall(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    // Number() gives 0, while Number(undefined) has an argument and goes through the conversion.
    if (argCount < 1) {
        Result_SetReal(result, 0.0);
        return;
    }
    ScriptValue converted;
    const int status = JS_ToNumber(&converted, &args[0]);
    if (status == 0) {
        Result_SetReal(result, converted.real);
    } else if (status == 1) {
        // With status 2 neither branch runs: an exception is already unwinding, and raising
        // another error would interfere with it.
        JS_ThrowTypeError("Could not convert to a number");
    }
    ReleaseValue(&converted);
}

void JS_NumberValueOf(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int, ScriptValue*)
{
    double number = 0;
    // Two separate conditions have to hold: the class name must fit, and the object must really
    // hold a number, which PrimitiveOf checks with its own TypeError.
    if (!IsNumberObject(self)) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    if (PrimitiveOf(self, &number))
        Result_SetReal(result, number);
}

// No locale is consulted: the text is the one JS_NumberToString gives without a radix.
void JS_NumberToLocaleString(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int, ScriptValue*)
{
    double number = 0;
    if (!IsNumberObject(self)) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    if (PrimitiveOf(self, &number))
        ResultText(result, number);
}

void JS_NumberToString(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    if (!IsNumberObject(self)) {
        JS_ThrowTypeError("Cannot use Number.prototype.toString on an object which is not of type Number.");
        return;
    }
    double number = 0;
    if (!PrimitiveOf(self, &number))
        return;
    if (argCount == 1 && args[0].Kind() != KIND_UNDEFINED) {
        const double integer = JS_ToInteger(&args[0]);
        // Compared as the number it is: a radix past the int range has no
        // int to be cast to.
        if (!(integer >= 2 && integer <= 36)) {
            JS_ThrowRangeError("Number.prototype.toString radix must be between 2 and 36 inclusive.");
            return;
        }
        const auto radix = static_cast<int32_t>(integer);
        // Radix 10 is left to ResultText, as are the infinities in any radix, since they have no
        // digits to compute.
        if (radix != 10 && std::isnan(number)) {
            SetStringValue(result, "NaN");
            return;
        }
        if (radix != 10 && std::isfinite(number)) {
            // Room for the longest whole part and fraction the digit routines write, with the
            // extra 4 covering sign, point and terminator.
            char text[JS_RADIX_SCRATCH + JS_RADIX_FRACTION_MAX + 4];
            char* at = text;
            if (number < 0)
                *at++ = '-';
            const double magnitude = std::fabs(number);
            const double whole = std::floor(magnitude);
            // Whole part and fraction are converted apart. For -10.625 in radix 2 the sign comes
            // first, 10 gives 1010 and 0.625 gives 101, so the text is -1010.101.
            JS_RadixIntegerDigits(whole, at, radix);
            // Moves to the terminator just written. Without a fraction it ends the text; otherwise
            // the point overwrites it and JS_RadixFractionDigits writes a new one.
            at += strlen(at);
            if (magnitude > whole) {
                *at++ = '.';
                JS_RadixFractionDigits(magnitude - whole, at, radix);
            }
            SetStringValue(result, text);
            return;
        }
    }
    ResultText(result, number);
}

void JS_NumberToFixed(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    double number = 0;
    double digits = 0;
    // The receiver is checked before the argument, so a call on an object without a number raises
    // just the TypeError and its argument is not converted.
    if (!PrimitiveOf(self, &number) ||
        !DigitsArgument(argCount, args, 0, 0, "Number.prototype.toFixed fraction digits should be >= 1 and <= 20",
                        &digits))
        return;
    if (std::isnan(number)) {
        SetStringValue(result, "NaN");
        return;
    }
    // From 1e21 on the ordinary number text is used instead of fixed digits, and positive infinity
    // goes the same way.
    if (number >= 1e21) {
        ResultText(result, number);
        return;
    }
    char text[256];
    // Rounds the exact value of the double, not the decimal that was typed: 1.005 is stored
    // slightly below 1.005, so two digits give 1.00.
    snprintf(text, sizeof text, "%.*f", static_cast<int>(digits), number);
    SetStringValue(result, text);
}

void JS_NumberToExponential(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    double number = 0;
    double digits = 0;
    // An absent or undefined argument means five digits after the point, so 1234.5 becomes
    // 1.23450e+03.
    if (!PrimitiveOf(self, &number) ||
        !DigitsArgument(argCount, args, 5, 0, "Number.prototype.toExponential fraction digits should be >= 1 and <= 20",
                        &digits))
        return;
    if (std::isnan(number)) {
        SetStringValue(result, "NaN");
        return;
    }
    char text[256];
    snprintf(text, sizeof text, "%.*e", static_cast<int>(digits), number);
    SetStringValue(result, text);
}

void JS_NumberToPrecision(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    double number = 0;
    if (!PrimitiveOf(self, &number))
        return;
    // Without a precision the whole number text is wanted, so this case returns before
    // DigitsArgument, whose range starts at 1 here and would refuse the fallback of 0.
    if (argCount < 1 || args[0].Kind() == KIND_UNDEFINED) {
        if (std::isnan(number))
            SetStringValue(result, "NaN");
        else
            ResultText(result, number);
        return;
    }
    double precision = 0;
    if (!DigitsArgument(argCount, args, 0, 1, "Number.prototype.toPrecision fraction digits should be > 1 and <= 20",
                        &precision))
        return;
    if (std::isnan(number)) {
        SetStringValue(result, "NaN");
        return;
    }
    const int p = static_cast<int>(precision);
    char text[256];
    snprintf(text, sizeof text, "%.*g", p, number);
    const int length = static_cast<int>(strlen(text));
    // %g drops trailing zeros, so a whole number is printed again with the missing places: 12 at
    // precision 5 first gives 12, of length 2, and then %.3f gives 12.000. The finite test keeps
    // infinities out, as their text has no point either.
    if (p > length && strchr(text, '.') == nullptr && std::isfinite(number))
        snprintf(text, sizeof text, "%.*f", p - length, number);
    SetStringValue(result, text);
}

void JS_InitNumber()
{
    ScriptValue value;
    NBObjectBase* prototype = JS_NewPlainObjectValue(&value);
    prototype->m_className = "Number";
    // Number objects made from now on take their prototype from here, so it must be set before the
    // first JS_Number_Construct.
    JS_Prototypes.number = prototype;
    // The prototype is itself a Number object holding 0, so the methods also work when called
    // directly on it.
    prototype->AddMemberReal(JS_PRIMITIVE_VALUE, 0, 0);
    const JSMethodRow kMethods[] = {
        {"toString", JS_NumberToString, 0},
        {"toLocaleString", JS_NumberToLocaleString, 0},
        {"valueOf", JS_NumberValueOf, 0},
        {"toFixed", JS_NumberToFixed, 1},
        {"toExponential", JS_NumberToExponential, 1},
        {"toPrecision", JS_NumberToPrecision, 1},
    };
    JS_DefineMethods(prototype, kMethods, PROP_CONFIGURABLE | PROP_WRITABLE);
    CScriptRef* constructor =
        JS_NewConstructor(JS_NumberCall, JS_Number_Construct, 0, prototype, PROP_CONFIGURABLE | PROP_WRITABLE);
    // Stays rooted while its constants are added and until GlobalObject refers to it; the push and
    // the pop have to remain a pair.
    GC_PushRoot(constructor);
    // Function.prototype's methods are not found on it.
    JS_SetPrototype(constructor, JS_Prototypes.object);
    // The largest finite double and, below it, the smallest positive one, a denormal, are given as
    // bit patterns so that no decimal conversion can round them.
    constructor->AddMemberReal("MAX_VALUE", FromBits(0x7FEFFFFFFFFFFFFFull), 0);
    constructor->AddMemberReal("MIN_VALUE", FromBits(0x0000000000000001ull), 0);
    constructor->AddMemberReal("NaN", JS_NOT_A_NUMBER, 0);
    constructor->AddMemberReal("NEGATIVE_INFINITY", -INFINITY, 0);
    constructor->AddMemberReal("POSITIVE_INFINITY", INFINITY, 0);
    prototype->AddMemberObject("constructor", constructor, 0);
    GlobalObject->AddMemberObject("Number", constructor, 0);
    GC_PopRoot();
}
