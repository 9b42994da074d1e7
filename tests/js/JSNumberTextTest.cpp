// Number text: the shortest decimal form and its layout, radix digits,
// parseFloat, parseInt and the white-space test.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "JSTestSupport.h"
#include "js/JSConvert.h"
#include "js/JSNumberText.h"

namespace {

// Checks the conversions between doubles and text in both directions. The plain tests call the
// number-text routines on C buffers, where the size passed, the terminator and the returned end
// pointer matter as much as the digits. The JSParse tests run on the script fixture because they
// make script strings, and they call the native parse functions through one helper that builds the
// argument array. The last test joins both directions by turning numbers into text and back.
std::string Format(double d)
{
    char buffer[256];
    EXPECT_NE(JS_FormatNumber(buffer, &d, sizeof(buffer)), nullptr);
    return buffer;
}

struct TextCase {
    double number;
    const char* text;
};

// The digits are the fewest that read back as the same double: 17 for 0.1 + 0.2, but 16 for a
// third. The layout does not depend on size alone: 1e21 takes an exponent, while 1.5e21 is written
// out as 15 and twenty zeros. On the small side 1e-6 is still written out and 1e-7 is not.
const TextCase kTextCases[] = {
    {0.1 + 0.2, "0.30000000000000004"},
    {1.0 / 3.0, "0.3333333333333333"},
    {5e-324, "5e-324"},
    {DBL_MAX, "1.7976931348623157e+308"},
    {1e21, "1e+21"},
    {1.5e21, "1500000000000000000000"},
    {1e-6, "0.000001"},
    {1.234e-6, "0.000001234"},
    {1e-7, "1e-7"},
    {1.5e-7, "1.5e-7"},
    {-0.5, "-0.5"},
    {123.45, "123.45"},
    {100, "100"},
    {-0.0, "-0"},
    {NAN, "NaN"},
    {-INFINITY, "-Infinity"},
    {1e20, "100000000000000000000"},
    {123456789012345680000.0, "123456789012345680000"},
};

TEST(JSNumberText, FormatsTheShortestRoundTripText)
{
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Format(c.number), c.text);
    }
}

TEST(JSNumberText, FormatRefusesBuffersTooSmall)
{
    // The buffer is larger than the sizes claimed in the refused calls, so the limit under test is
    // the argument and not the real end of the memory.
    char buffer[32];
    const double third = 1.0 / 3.0;
    EXPECT_EQ(JS_FormatNumber(buffer, &third, 9), nullptr);
    EXPECT_EQ(JS_FormatNumber(buffer, &third, 16), nullptr);  // 16 digits need 22
    const double big = 1.5e21;
    EXPECT_EQ(JS_FormatNumber(buffer, &big, 20), nullptr);  // the zeros do not fit
    // The returned pointer stands on the terminator, so its distance from the start is the text's
    // length, 22 digits for 1.5e21.
    char* end = JS_FormatNumber(buffer, &big, sizeof(buffer));
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(*end, '\0');
    EXPECT_EQ(end - buffer, 22);
}

TEST(JSNumberText, RadixDigits)
{
    char buffer[JS_RADIX_SCRATCH + 1];
    JS_RadixIntegerDigits(255, buffer, 16);
    EXPECT_STREQ(buffer, "ff");
    JS_RadixIntegerDigits(0, buffer, 2);
    EXPECT_STREQ(buffer, "0");
    // DBL_MAX lies just below 2^1024, so its integer part takes exactly 1024 binary digits.
    JS_RadixIntegerDigits(DBL_MAX, buffer, 2);
    EXPECT_EQ(strlen(buffer), 1024u);
    // Only the digits after the point are written, without "0.": a half is 1 in radix 2, and 0.75
    // is three quarters, so 3 in radix 4. Zero and negative input give an empty text, so a caller
    // has to pass the magnitude and write the sign itself.
    JS_RadixFractionDigits(0.5, buffer, 2);
    EXPECT_STREQ(buffer, "1");
    JS_RadixFractionDigits(0.75, buffer, 4);
    EXPECT_STREQ(buffer, "3");
    JS_RadixFractionDigits(0, buffer, 2);
    EXPECT_STREQ(buffer, "");
    JS_RadixFractionDigits(-0.5, buffer, 2);
    EXPECT_STREQ(buffer, "");
    // The smallest double's fraction ends in radix 2 (1074 digits).
    JS_RadixFractionDigits(5e-324, buffer, 2);
    // 5e-324 is 2^-1074, a single one bit in the 1074th place after the point.
    EXPECT_EQ(strlen(buffer), 1074u);
}

TEST(JSNumberText, RepeatingFractionsStopInsideTheBuffer)
{
    // 0.1 in radix 3 never ends: the digits stop at the bound, and sign,
    // integer digits, point and fraction all fit the 1280-byte text.
    char buffer[1280];
    // Filled with a non-zero byte so that the terminator strlen finds must have been written by
    // the call.
    memset(buffer, 'x', sizeof(buffer));
    JS_RadixFractionDigits(0.1, buffer, 3);
    const size_t digits = strlen(buffer);
    EXPECT_LE(digits, static_cast<size_t>(JS_RADIX_FRACTION_MAX));
    EXPECT_GT(digits, 30u);
    // The sum is sign, integer digits, point, fraction digits and terminator. A double that still
    // has a fraction lies below 2^53, so 53 binary digits cover its integer part.
    EXPECT_LT(1 + 53 + 1 + digits + 1, sizeof(buffer));
    // Multiplying 0.1 by 3 again and again gives the digits 0, 0, 2, 2 and then 0.1 once more, so
    // 0022 repeats.
    EXPECT_EQ(strncmp(buffer, "00220022", 8), 0);
}

TEST(JSNumberText, RadixDigitTables)
{
    // Letters count on from 10 in either case, so z is 35. A digit the radix does not have gives
    // -1, as a does in radix 10.
    EXPECT_EQ(JS_RadixDigitValue('z', 36), 35);
    EXPECT_EQ(JS_RadixDigitValue('Z', 36), 35);
    EXPECT_EQ(JS_RadixDigitValue('a', 10), -1);
    EXPECT_TRUE(JS_IsRadixDigit('1', 2));
    EXPECT_FALSE(JS_IsRadixDigit('2', 2));
}

TEST(JSNumberText, WhiteSpace)
{
    for (uint32_t c : {0x09u, 0x0Bu, 0xA0u, 0x2028u, 0x2029u, 0x3000u, 0x1680u, 0x2000u, 0x202Fu, 0xFEFFu})
        EXPECT_TRUE(JS_IsWhiteSpace(c)) << std::hex << c;
    // 0x110000 is one past the last Unicode code point, so the test must also answer for values
    // that are no character.
    for (uint32_t c : {0x85u, 0x41u, 0x200Bu, 0x110000u})
        EXPECT_FALSE(JS_IsWhiteSpace(c)) << std::hex << c;
}

using JSParse = JSTest;

double ParseWith(void (*routine)(ScriptValue*, NBObjectBase*, NBObjectBase*, int, ScriptValue*),
                 std::initializer_list<ScriptValue> arguments)
{
    // The routine takes a pointer to mutable values, while an initializer list's elements are
    // const, so they are copied into a vector. An empty list gives an argument count of 0.
    std::vector<ScriptValue> args(arguments);
    ScriptValue result;
    routine(&result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    for (ScriptValue& arg : args)
        ReleaseValue(&arg);
    EXPECT_EQ(result.Kind(), KIND_NUMBER);
    return result.real;
}

struct ParseCase {
    const char* text;
    double value;  // NaN for NaN
};

TEST_F(JSParse, ParseFloat)
{
    // Parsing stops at the first character that does not fit, so "  3.25abc" gives 3.25.
    // Hexadecimal is read too, with a binary exponent: 0x1p4 is 1 times 2^4. Overflow gives NaN,
    // not infinity, while underflow gives 0.
    const ParseCase cases[] = {
        {"  3.25abc", 3.25}, {"abc", NAN},           {"", NAN},       {"\v7", 7},
        {"0x10", 16},        {"1e400", NAN},         {"-1e400", NAN}, {"1e-400", 0},
        {"inf", INFINITY},   {"Infinity", INFINITY}, {"0x1p4", 16},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptValue text;
        MakeStringValue(&text, c.text);
        const double value = ParseWith(F_JS_ParseFloat, {text});
        ReleaseValue(&text);
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(value));
        else
            EXPECT_EQ(value, c.value);
    }
    EXPECT_TRUE(std::isnan(ParseWith(F_JS_ParseFloat, {})));
}

TEST_F(JSParse, ParseInt)
{
    struct IntCase {
        const char* text;
        double radix;  // -1: no radix argument
        double value;
    };
    // Results wrap to signed 32 bits: 4294967297 is 2^32 + 1 and gives 1, and 2147483648 gives its
    // negative. Radix 0 counts as not given, while 1 and 37 give NaN. A leading vertical tab gives
    // NaN here, though parseFloat skips it.
    const IntCase cases[] = {
        {"  -42px", -1, -42},
        {"0x1f", -1, 31},
        {"1f", 16, 31},
        {"12", 37, NAN},
        {"12", 1, NAN},
        {"12", 0, 12},
        {"z", 36, 35},
        {"Z", 36, 35},
        {"\v12", -1, NAN},
        {"4294967297", -1, 1},
        {"2147483648", -1, -2147483648.0},
        {"0x", -1, NAN},
        {"-", -1, NAN},
        {"0x10", 16, 16},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptValue text;
        MakeStringValue(&text, c.text);
        const double value =
            c.radix < 0 ? ParseWith(F_JS_ParseInt, {text}) : ParseWith(F_JS_ParseInt, {text, Number(c.radix)});
        ReleaseValue(&text);
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(value));
        else
            EXPECT_EQ(value, c.value);
    }
    ScriptValue minusZero;
    MakeStringValue(&minusZero, "-0");
    const double zero = ParseWith(F_JS_ParseInt, {minusZero});
    ReleaseValue(&minusZero);
    EXPECT_EQ(zero, 0.0);
    // Comparing with 0.0 also succeeds for -0, so the sign bit needs its own check.
    EXPECT_FALSE(std::signbit(zero));
    EXPECT_TRUE(std::isnan(ParseWith(F_JS_ParseInt, {})));
}

TEST_F(JSParse, ToStringAndToNumberUseTheNumberText)
{
    // The two arrays run in parallel, and the loop's bound of 6 must change with them. -0.0
    // becomes "0" here, although JS_FormatNumber itself writes "-0"; reading back still matches
    // because 0 equals -0.
    const double numbers[] = {0.1 + 0.2, 1e21, 1.5e21, 5e-324, -0.0, 42};
    const char* texts[] = {"0.30000000000000004", "1e+21", "1500000000000000000000", "5e-324", "0", "42"};
    for (size_t i = 0; i < 6; ++i) {
        ScriptValue number = Number(numbers[i]);
        ScriptValue text;
        ASSERT_EQ(JS_ToString(&text, &number), 0);
        EXPECT_STREQ(StringValueText(&text), texts[i]);
        ScriptValue back;
        ASSERT_EQ(JS_ToNumber(&back, &text), 0);
        EXPECT_EQ(back.real, numbers[i]);
        ReleaseValue(&text);
    }
    // Hexadecimal text is taken as a signed 32-bit value, so all bits set gives -1.
    EXPECT_EQ(JS_TextToNumber(" 0xFFFFFFFF "), -1);
    EXPECT_EQ(JS_TextToNumber("\xE3\x80\x80 12 \xE2\x80\xA8"), 12);
    // The whole text must be a number, unlike parseInt, which stops at the px. Likewise empty text
    // gives 0 here but NaN from parseFloat.
    EXPECT_TRUE(std::isnan(JS_TextToNumber("12px")));
    EXPECT_EQ(JS_TextToNumber("-Infinity"), -INFINITY);
    EXPECT_EQ(JS_TextToNumber(""), 0);
    EXPECT_TRUE(std::isnan(JS_TextToNumber("+0x10")));
}

}  // namespace
