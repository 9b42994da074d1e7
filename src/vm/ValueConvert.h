// Numbers and truth values out of texts and script values.
//
// Three families live here:
// - the numeric text readers of the operators and comparisons (ParseReal,
//   ParseInt64, ParseBool): a text is read only when its start passes the
//   numeric tests of Bytecode.h; a failed read gives 0 and is reported only
//   when asked;
// - the value conversions (ValueToReal ... ValueToPtr) of the compiled code's
//   operators, the built-in variables' setters, the data structures and the
//   buffers: they accept signs and points at the start of a text and reject
//   objects; a complaint names the target type ("REAL argument is array");
// - the built-in argument getters (GetArgReal ... GetArgString): a text must
//   start with a digit, objects convert through the object runtime, and a
//   complaint names the built-in being called (VM_CurrentBuiltin) and the
//   argument counted from 1.
//
// Every complaint goes through ReportError and the caller receives the
// error result (0, 0.0, false, -1 or null). Nothing here changes the value
// it reads. A missing text (a string value without record or text) reads
// as 0, 0.0 or false without a complaint.
#pragma once

#include <cmath>
#include <cstdint>

struct ScriptValue;

// Truncation toward zero to 64 bits; NaN, infinities and values outside the
// 64-bit range give INT64_MIN.
inline int64_t Trunc64(double d)
{
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        return INT64_MIN;
    return static_cast<int64_t>(d);
}

// Truncation toward zero to 32 bits; NaN and values outside the 32-bit range
// give INT32_MIN.
inline int32_t Trunc32(double d)
{
    if (!(d > -2147483649.0 && d < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(d);
}

// The nearest integer (halves to even) to 32 bits; NaN and values outside
// the 32-bit range give INT32_MIN.
inline int32_t Nearest32(double d)
{
    return Trunc32(std::nearbyint(d));
}

// The low 32 bits of a 64-bit integer, as a signed integer.
inline int32_t Low32(int64_t v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// A text that starts a number (IsNumberText): its decimal value, reading
// sign, digits, point and exponent up to the first character that does not
// fit (never hexadecimal). Otherwise failed is set, the result is 0.0 and,
// with report, "unable to convert string \"%s\" to float" is reported.
double ParseReal(const char* text, bool report, bool* failed);
// A text that starts a signed integer (IsSignedDigitStart): its base-10
// value in 64 bits, clamped to the 64-bit range. Otherwise failed, 0 and
// "unable to convert string \"%s\" to int64".
int64_t ParseInt64(const char* text, bool report, bool* failed);
// A boolean word (IsNumericPrefix): a text starting with a digit or a signed
// digit is true when its decimal value is above 0.5; any other word is true
// when it equals "true" in any case. Otherwise failed, false and "unable to
// convert string \"%s\" to bool".
bool ParseBool(const char* text, bool report, bool* failed);

// Value conversions. Numbers truncate toward zero; int32 and int64 convert
// exactly or keep their low 32 bits; a ptr value gives its low 32 bits as a
// number (never the whole address).
double ValueToReal(const ScriptValue* value);
// Numbers and bools: 0x80000000 when out of range or NaN; texts: base 10
// clamped to 32 bits.
int32_t ValueToInt32(const ScriptValue* value);
int64_t ValueToInt64(const ScriptValue* value);
// Numbers above 0.5, integers above 0; undefined is false without a
// complaint.
bool ValueToBool(const ScriptValue* value);
// ptr and object values give their pointer; numbers, integers and texts
// (read in base 16) give a 32-bit handle value, zero-extended.
void* ValueToPtr(const ScriptValue* value);

// Argument getters: args[index] of the built-in being called.
double GetArgReal(const ScriptValue* args, int index);
float GetArgFloat(const ScriptValue* args, int index);
int32_t GetArgInt32(const ScriptValue* args, int index);
uint32_t GetArgUInt32(const ScriptValue* args, int index);
int64_t GetArgInt64(const ScriptValue* args, int index);
bool GetArgBool(const ScriptValue* args, int index);
// A ptr argument's pointer, or an integer argument's value; -1 on error.
intptr_t GetArgPtrOrInt(const ScriptValue* args, int index);
// A string argument's own text (null without record or text), or the text
// form of a number, bool, object, int32 or int64 argument in the scratch
// area, valid until the built-in returns.
const char* GetArgString(const ScriptValue* args, int index);
