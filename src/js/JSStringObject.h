// String objects: the String constructor, the objects' UTF-16 copies and
// index properties, and String.prototype's methods (JSStringMethods.cpp,
// JSStringReplace.cpp). Positions are UTF-16 code units, except where the
// methods work on bytes of the UTF-8 text (replace's call-back position and
// split's pieces).
#pragma once

#include <cstdint>
#include <string>

#include "js/UTF16String.h"
#include "vm/ObjectBase.h"

// Builds String.prototype and the constructor and defines "String" on the
// global object.
void JS_InitString();

// new String(value); also the wrapper F_JS_ToObject makes of a text.
void JS_String_Construct(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
// String(value) called as a function.
void JS_StringCall(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
// Members other than undefined first; then canonical indices below the
// length give their one-unit texts (flags 1), other indices undefined.
void JS_String_GetOwnProperty(NBObjectBase* object, ScriptValue* result, const char* name);

// The UTF-16 unit at the index of a string value's text, 0 outside it.
uint16_t JS_UTF16UnitAt(const ScriptValue* text, int64_t index);
// result becomes a new string value of count units from first, lone
// surrogates kept as three-byte texts and pairs combined.
void JS_UTF16RangeToString(const C_UTF16String* units, ScriptValue* result, int32_t first, int32_t count);
// The same over a bare unit array.
void JS_UTF16UnitsToString(const uint16_t* units, ScriptValue* result, int32_t count);
// Appends the code point's shortest UTF-8 form (surrogates included).
void JS_AppendUTF8(std::string* text, uint32_t codePoint);
// The separator matched byte-wise at q: its end, or -1.
int64_t JS_SplitMatch(const char* text, int64_t q, const char* separator);

// Calls a replace call-back with the global scope as this, releases the
// arguments and appends the text form of its result; false when it threw or
// could not be called.
bool JS_StringCallReplacer(const ScriptValue* function, int argCount, ScriptValue* args, std::string* out);
// The text of this for the methods: 0 done, 1 not convertible, 2 threw.
int JS_StringThisText(NBObjectBase* self, std::string* text);
// An integer argument: JS_ToInteger truncated to 32 bits, values outside
// that range (infinities too) giving -2147483648.
int32_t JS_StringIntegerArgument(const ScriptValue* value);

void JS_StringValueOf(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_StringCharAt(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_StringCharCodeAt(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_StringFromCharCode(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount,
                           ScriptValue* args);
void JS_StringConcat(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_StringIndexOf(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_StringLastIndexOf(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount,
                          ScriptValue* args);
void JS_StringLocaleCompare(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount,
                            ScriptValue* args);
void JS_StringSlice(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_StringSubstring(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_StringToLowerCase(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount,
                          ScriptValue* args);
void JS_StringToUpperCase(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount,
                          ScriptValue* args);
void JS_StringTrim(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_StringReplace(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_StringSplit(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_StringMatch(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_StringSearch(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
