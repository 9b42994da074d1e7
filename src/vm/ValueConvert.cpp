// Value conversions to native numbers.
#include "vm/ValueConvert.h"

#include <cstdint>
#include <cstdlib>

#include "vm/RuntimeError.h"
#include "vm/ScriptString.h"
#include "vm/ScriptValue.h"

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A digit, or a sign followed by a digit.
bool IsSignedDigitStart(const char* text)
{
    if (IsDigit(text[0]))
        return true;
    return (text[0] == '+' || text[0] == '-') && IsDigit(text[1]);
}

// The truncating conversion of the 32-bit instruction: values that do not fit
// (and NaN) give 0x80000000.
int32_t TruncateToInt32(double d)
{
    if (!(d > -2147483649.0 && d < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(d);
}

}  // namespace

int32_t ValueToInt32(const ScriptValue* value)
{
    switch (value->Kind()) {
    case KIND_NUMBER:
    case KIND_BOOL:
        return TruncateToInt32(value->real);
    case KIND_STRING: {
        const char* text = StringValueText(value);
        if (text == nullptr)
            return 0;
        if (!IsSignedDigitStart(text)) {
            ReportError("unable to convert string \"%s\" to integer", text);
            return 0;
        }
        // A 32-bit long: out-of-range texts clamp to its limits.
        long long parsed = strtoll(text, nullptr, 10);
        if (parsed > INT32_MAX)
            return INT32_MAX;
        if (parsed < INT32_MIN)
            return INT32_MIN;
        return static_cast<int32_t>(parsed);
    }
    case KIND_ARRAY:
        ReportError("I32 argument is array");
        return 0;
    case KIND_PTR:
        return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value->ptr)));
    case KIND_INT32:
        return value->i32;
    case KIND_INT64:
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value->i64)));
    case KIND_UNDEFINED:
        ReportError("I32 argument is undefined");
        return 0;
    case KIND_UNSET:
        ReportError("I32 argument is unset");
        return 0;
    default:
        ReportError("I32 argument incorrect type %d", static_cast<int>(value->Kind()));
        return 0;
    }
}
