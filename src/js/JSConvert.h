// The type conversions of the object runtime with ECMAScript semantics:
// ToPrimitive (through an object's valueOf and toString), ToNumber, ToString,
// ToBoolean, ToInt32, ToUint32 and ToInteger.
//
// Conversions return 0 when they produced their result, 1 when the value
// cannot be converted (the caller raises its own TypeError) and 2 when a
// script exception is unwinding (the caller returns at once, passing 2 on).
#pragma once

#include <bit>
#include <string>

#include "vm/ObjectBase.h"

// Hints of ToPrimitive.
// The object runtime's NaN: every exponent and significand bit set, sign
// clear.
constexpr double JS_NOT_A_NUMBER = std::bit_cast<double>(0x7FFFFFFFFFFFFFFFull);

constexpr int JS_HINT_NUMBER = 0;
constexpr int JS_HINT_STRING = 1;

int F_JS_ToPrimitive(ScriptValue* result, const ScriptValue* value, int hint);
// [[DefaultValue]]: valueOf then toString (toString first for the string
// hint), the first primitive either gives.
int JS_Object_DefaultValue(NBObjectBase* object, ScriptValue* result, int hint);
int JS_ToNumber(ScriptValue* result, const ScriptValue* value);
int JS_ToString(ScriptValue* result, const ScriptValue* value);
bool JS_ToBoolean(const ScriptValue* value);
// JS_ToString into a text of the caller's (left as it was unless 0); an
// absent value (null) converts as undefined.
int JS_ToText(const ScriptValue* value, std::string* text);
// JS_ToText that raises a TypeError with the message when the value has no
// text (status 1): 0 done, 1 failed, 2 threw.
int JS_ToTextOrRaise(const ScriptValue* value, std::string* text, const char* failure);
// The integer as a number value.
int JS_ToInt32(ScriptValue* result, const ScriptValue* value);
int JS_ToUint32(ScriptValue* result, const ScriptValue* value);
double JS_ToInteger(const ScriptValue* value);
// result becomes an object value of the value's object: an object as it is,
// a number a new Number object, a text a new String object, a truth value a
// new Boolean object; undefined and null do not convert (1).
int F_JS_ToObject(ScriptValue* result, const ScriptValue* value);
// The conversion of defineProperties: an object as it is (no references
// taken); every other value fails (1), with a note on the debug console for
// numbers and texts.
int JS_ToObjectNoWrap(ScriptValue* result, const ScriptValue* value);
// The number of a text as ToNumber reads it (white space around it; hex,
// Infinity and decimal forms; else NaN).
double JS_TextToNumber(const char* text);
