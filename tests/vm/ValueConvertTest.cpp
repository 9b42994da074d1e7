// Value conversions: ValueToInt32 over every kind.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ErrorTestSupport.h"
#include "ValueTestHelpers.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

namespace {

TEST(ValueConvert, ValueToInt32)
{
    ErrorGuard errors;
    const struct {
        const char* name;
        ScriptValue value;
        const char* text;  // a string value with this text, when not null
        int32_t expected;
        const char* message;  // null: no report
    } cases[] = {
        {"2.9", NumberValue(2.9), nullptr, 2, nullptr},
        {"-2.9", NumberValue(-2.9), nullptr, -2, nullptr},
        {"2^32+1", NumberValue(4294967297.0), nullptr, INT32_MIN, nullptr},
        {"-2^31", NumberValue(-2147483648.0), nullptr, INT32_MIN, nullptr},
        {"2^31-0.5", NumberValue(2147483647.5), nullptr, INT32_MAX, nullptr},
        {"NaN", NumberValue(std::nan("")), nullptr, INT32_MIN, nullptr},
        {"bool true", KindValue(KIND_BOOL, 0x3FF0000000000000ull), nullptr, 1, nullptr},
        {"text 42", {}, "42", 42, nullptr},
        {"text -7x", {}, "-7x", -7, nullptr},
        {"text +5", {}, "+5", 5, nullptr},
        {"text too large", {}, "99999999999", INT32_MAX, nullptr},
        {"text 1.9", {}, "1.9", 1, nullptr},
        {"text abc", {}, "abc", 0, "unable to convert string \"abc\" to integer"},
        {"text .5", {}, ".5", 0, "unable to convert string \".5\" to integer"},
        {"string without record", KindValue(KIND_STRING, 0), nullptr, 0, nullptr},
        {"int32", KindValue(KIND_INT32, static_cast<uint32_t>(-12)), nullptr, -12, nullptr},
        {"int64", KindValue(KIND_INT64, 0x100000005ull), nullptr, 5, nullptr},
        {"ptr", KindValue(KIND_PTR, 0x1234567890ull), nullptr, 0x34567890, nullptr},
        {"array", KindValue(KIND_ARRAY, 0), nullptr, 0, "I32 argument is array"},
        {"undefined", KindValue(KIND_UNDEFINED, 0), nullptr, 0, "I32 argument is undefined"},
        {"unset", KindValue(KIND_UNSET, 0), nullptr, 0, "I32 argument is unset"},
        {"object", KindValue(KIND_OBJECT, 0), nullptr, 0, "I32 argument incorrect type 6"},
        {"null", KindValue(KIND_NULL, 0), nullptr, 0, "I32 argument incorrect type 12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptValue value = c.value;
        if (c.text != nullptr)
            MakeStringValue(&value, c.text);
        EXPECT_EQ(ValueToInt32(&value), c.expected);
        EXPECT_EQ(errors.Take(), c.message != nullptr ? c.message : "");
        ReleaseValue(&value);
    }
}

}  // namespace
