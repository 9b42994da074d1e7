// Numeric text readers, value conversions and built-in argument getters.
#include "vm/ValueConvert.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "vm/BuiltinFunction.h"
#include "vm/Bytecode.h"
#include "vm/HexDigit.h"
#include "vm/ScratchStrings.h"
#include "vm/VMInterpreter.h"
#include "vm/MemoryManager.h"
#include "vm/JSRuntime.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptString.h"
#include "vm/ScriptValue.h"
#include "vm/ValueText.h"

namespace {

// The decimal value at the start of a text that passed IsNumberText. strtod
// alone would also read "0x1f" as hexadecimal; a decimal reader stops at the
// x and sees 0.
double ReadDecimal(const char* text)
{
    const char* digits = text;
    if (*digits == '+' || *digits == '-')
        ++digits;
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        return *text == '-' ? -0.0 : 0.0;
    return strtod(text, nullptr);
}

// The base-10 value of a text that passed IsSignedDigitStart, clamped to the
// 64-bit range (strtoll in base 10 reads no other base).
int64_t ReadInteger(const char* text)
{
    return strtoll(text, nullptr, 10);
}

bool EqualsTrue(const char* text)
{
    return strcasecmp(text, "true") == 0;
}

// A text's truth as the boolean-word rule reads it; the text is a boolean
// word.
bool BooleanWordValue(const char* text)
{
    if (IsSignedDigitStart(text))
        return ReadDecimal(text) > 0.5;
    return EqualsTrue(text);
}

// The low 32 bits of a pointer value, sign-extended as the 32-bit handle a
// number conversion sees.
int32_t PointerLow32(const ScriptValue* value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value->ptr)));
}

// The error of a value conversion whose kind holds nothing of the wanted
// type; the type names the conversion ("REAL", "I32" ...).
void ReportNoConversion(const char* type, const ScriptValue* value)
{
    switch (value->Kind()) {
    case KIND_ARRAY:
        ReportError("%s argument is array", type);
        break;
    case KIND_PTR:
        ReportError("%s argument is ptr", type);
        break;
    case KIND_UNDEFINED:
        ReportError("%s argument is undefined", type);
        break;
    case KIND_UNSET:
        ReportError("%s argument is unset", type);
        break;
    default:
        ReportError("%s argument incorrect type %d", type, static_cast<int>(value->Kind()));
        break;
    }
}

const char* CurrentBuiltinName()
{
    return VM_CurrentBuiltin != nullptr && VM_CurrentBuiltin->name != nullptr ? VM_CurrentBuiltin->name : "<unknown>";
}

void ReportArgument(int index, const ScriptValue* value, const char* expecting)
{
    ReportError("%s argument %d incorrect type (%s) expecting a %s", CurrentBuiltinName(), index + 1,
                ValueKindName(value), expecting);
}

// The number a getter takes from a string or object argument: strings must
// start with a digit, and both go through the object runtime's numeric
// conversion. False when the argument does not convert.
bool ArgumentNumber(const ScriptValue* value, double* out)
{
    if (value->Kind() == KIND_STRING) {
        const char* text = StringValueText(value);
        if (text == nullptr || !IsDecimalDigit(text[0]))
            return false;
    }
    ScriptValue number;
    const int failed = JSRuntime_ToNumber(&number, value);
    const bool converted = failed == 0 && number.Kind() == KIND_NUMBER;
    if (converted)
        *out = number.real;
    ReleaseValue(&number);
    return converted;
}

// The number of a getter's argument of kind number, bool, string, object,
// int32 or int64, or false for every other kind and for texts and objects
// that do not convert.
bool ArgumentAsNumber(const ScriptValue* value, double* out)
{
    switch (value->Kind()) {
    case KIND_NUMBER:
    case KIND_BOOL:
        *out = value->real;
        return true;
    case KIND_INT32:
        *out = value->i32;
        return true;
    case KIND_INT64:
        *out = static_cast<double>(value->i64);
        return true;
    case KIND_STRING:
    case KIND_OBJECT:
        return ArgumentNumber(value, out);
    default:
        return false;
    }
}

// The number of a getter's argument, or 0 after the report naming what the
// getter expects.
double NumberArgument(const ScriptValue* args, int index, const char* expecting)
{
    const ScriptValue* value = &args[index];
    double number;
    if (ArgumentAsNumber(value, &number))
        return number;
    ReportArgument(index, value, expecting);
    return 0.0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Text readers

double ParseReal(const char* text, bool report, bool* failed)
{
    *failed = false;
    if (text == nullptr)
        return 0.0;
    if (!IsNumberText(text)) {
        *failed = true;
        if (report)
            ReportError("unable to convert string \"%s\" to float", text);
        return 0.0;
    }
    return ReadDecimal(text);
}

int64_t ParseInt64(const char* text, bool report, bool* failed)
{
    *failed = false;
    if (text == nullptr)
        return 0;
    if (!IsSignedDigitStart(text)) {
        *failed = true;
        if (report)
            ReportError("unable to convert string \"%s\" to int64", text);
        return 0;
    }
    return ReadInteger(text);
}

bool ParseBool(const char* text, bool report, bool* failed)
{
    *failed = false;
    if (text == nullptr)
        return false;
    if (!IsNumericPrefix(text)) {
        *failed = true;
        if (report)
            ReportError("unable to convert string \"%s\" to bool", text);
        return false;
    }
    return BooleanWordValue(text);
}

// ---------------------------------------------------------------------------
// Value conversions

double ValueToReal(const ScriptValue* value)
{
    switch (value->Kind()) {
    case KIND_NUMBER:
    case KIND_BOOL:
        return value->real;
    case KIND_STRING: {
        const char* text = StringValueText(value);
        if (text == nullptr)
            return 0.0;
        if (!IsNumberText(text)) {
            ReportError("unable to convert string \"%s\" to number", text);
            return 0.0;
        }
        return ReadDecimal(text);
    }
    case KIND_PTR:
        return PointerLow32(value);
    case KIND_INT32:
        return value->i32;
    case KIND_INT64:
        return static_cast<double>(value->i64);
    default:
        ReportNoConversion("REAL", value);
        return 0.0;
    }
}

int32_t ValueToInt32(const ScriptValue* value)
{
    switch (value->Kind()) {
    case KIND_NUMBER:
    case KIND_BOOL:
        return Trunc32(value->real);
    case KIND_STRING: {
        const char* text = StringValueText(value);
        if (text == nullptr)
            return 0;
        if (!IsSignedDigitStart(text)) {
            ReportError("unable to convert string \"%s\" to integer", text);
            return 0;
        }
        // A 32-bit long: out-of-range texts clamp to its limits.
        const int64_t parsed = ReadInteger(text);
        if (parsed > INT32_MAX)
            return INT32_MAX;
        if (parsed < INT32_MIN)
            return INT32_MIN;
        return static_cast<int32_t>(parsed);
    }
    case KIND_PTR:
        return PointerLow32(value);
    case KIND_INT32:
        return value->i32;
    case KIND_INT64:
        return Low32(value->i64);
    default:
        ReportNoConversion("I32", value);
        return 0;
    }
}

int64_t ValueToInt64(const ScriptValue* value)
{
    switch (value->Kind()) {
    case KIND_NUMBER:
    case KIND_BOOL:
        return Trunc64(value->real);
    case KIND_STRING: {
        bool failed;
        return ParseInt64(StringValueText(value), true, &failed);
    }
    case KIND_ARRAY:
        // The array message spells the type out in full.
        ReportNoConversion("INT64", value);
        return 0;
    case KIND_PTR:
        return PointerLow32(value);
    case KIND_INT32:
        return value->i32;
    case KIND_INT64:
        return value->i64;
    default:
        ReportNoConversion("I64", value);
        return 0;
    }
}

bool ValueToBool(const ScriptValue* value)
{
    switch (value->Kind()) {
    case KIND_NUMBER:
    case KIND_BOOL:
        return value->real > 0.5;
    case KIND_STRING: {
        bool failed;
        return ParseBool(StringValueText(value), true, &failed);
    }
    case KIND_INT32:
        return value->i32 > 0;
    case KIND_INT64:
        return value->i64 > 0;
    case KIND_UNDEFINED:
        return false;
    default:
        ReportNoConversion("bool", value);
        return false;
    }
}

void* ValueToPtr(const ScriptValue* value)
{
    auto handle = [](uint32_t bits) { return reinterpret_cast<void*>(static_cast<uintptr_t>(bits)); };
    switch (value->Kind()) {
    case KIND_NUMBER:
    case KIND_BOOL:
        return handle(static_cast<uint32_t>(Trunc64(value->real)));
    case KIND_STRING: {
        const char* text = StringValueText(value);
        if (text == nullptr)
            return nullptr;
        return handle(static_cast<uint32_t>(strtoull(text, nullptr, 16)));
    }
    case KIND_PTR:
        return value->ptr;
    case KIND_OBJECT:
        return value->obj;
    case KIND_INT32:
        return handle(static_cast<uint32_t>(value->i32));
    case KIND_INT64:
        return handle(static_cast<uint32_t>(value->i64));
    default:
        ReportNoConversion("PTR", value);
        return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Argument getters

double GetArgReal(const ScriptValue* args, int index)
{
    return NumberArgument(args, index, "Number (NBGR)");
}

float GetArgFloat(const ScriptValue* args, int index)
{
    const double number = NumberArgument(args, index, "Number (NBGF)");
    // Beyond the single range a narrowing has no defined result in C++: the
    // hardware's infinity is made explicit.
    if (std::isfinite(number) && std::fabs(number) > 3.4028234663852886e38)
        return number > 0 ? INFINITY : -INFINITY;
    return static_cast<float>(number);
}

int32_t GetArgInt32(const ScriptValue* args, int index)
{
    const ScriptValue* value = &args[index];
    switch (value->Kind()) {
    case KIND_INT32:
        return value->i32;
    case KIND_INT64:
        return Low32(value->i64);
    default:
        break;
    }
    return Low32(Trunc64(NumberArgument(args, index, "Number (NBGI32)")));
}

uint32_t GetArgUInt32(const ScriptValue* args, int index)
{
    const ScriptValue* value = &args[index];
    switch (value->Kind()) {
    case KIND_INT32:
        return static_cast<uint32_t>(value->i32);
    case KIND_INT64:
        return static_cast<uint32_t>(value->i64);
    default:
        break;
    }
    const double number = NumberArgument(args, index, "Number (NBGU32)");
    // Negative numbers wrap as signed 32-bit integers, others truncate to
    // unsigned 32 bits: both are the low 32 bits of the 64-bit truncation.
    return static_cast<uint32_t>(Trunc64(number));
}

int64_t GetArgInt64(const ScriptValue* args, int index)
{
    const ScriptValue* value = &args[index];
    switch (value->Kind()) {
    case KIND_INT32:
        return value->i32;
    case KIND_INT64:
        return value->i64;
    default:
        break;
    }
    return Trunc64(NumberArgument(args, index, "Number"));
}

bool GetArgBool(const ScriptValue* args, int index)
{
    const ScriptValue* value = &args[index];
    switch (value->Kind()) {
    case KIND_NUMBER:
        return value->real > 0.5;
    case KIND_BOOL:
        return value->real != 0.0;
    case KIND_INT32:
        return value->i32 > 0;
    case KIND_INT64:
        return value->i64 > 0;
    case KIND_UNDEFINED:
        return false;
    default:
        ReportArgument(index, value, "Number (NBGB)");
        return false;
    }
}

intptr_t GetArgPtrOrInt(const ScriptValue* args, int index)
{
    const ScriptValue* value = &args[index];
    switch (value->Kind()) {
    case KIND_NUMBER:
        return Low32(Trunc64(value->real));
    case KIND_INT32:
        return value->i32;
    case KIND_INT64:
        return Low32(value->i64);
    case KIND_PTR:
        return reinterpret_cast<intptr_t>(value->ptr);
    default:
        ReportError("%s argument %d incorrect type (%s) expecting a Number or Pointer", CurrentBuiltinName(), index + 1,
                    ValueKindName(value));
        return -1;
    }
}

const char* GetArgString(const ScriptValue* args, int index)
{
    const ScriptValue* value = &args[index];
    switch (value->Kind()) {
    case KIND_STRING:
        return StringValueText(value);
    case KIND_NUMBER:
    case KIND_BOOL:
    case KIND_OBJECT:
    case KIND_INT32:
    case KIND_INT64:
        break;
    default:
        ReportArgument(index, value, "String (NBGS)");
        return nullptr;
    }
    char* start = static_cast<char*>(MEM_ALLOC(16));
    if (start == nullptr)
        FatalOutOfMemory(16);
    char* position = start;
    int32_t capacity = 16;
    *start = '\0';
    AppendValueText(&position, &start, &capacity, value);
    const size_t size = static_cast<size_t>(position - start) + 1;
    char* text = ScratchStrings_Alloc(size);
    memcpy(text, start, size);
    MemFree(start);
    return text;
}
