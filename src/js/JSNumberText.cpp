// Number text: shortest decimal digits and their layout, radix digits, the
// white-space test, parseFloat and parseInt.
#include "js/JSNumberText.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <utf8proc.h>

#include "js/Double.h"
#include "js/JSConvert.h"
#include "js/JSException.h"
#include "vm/BuiltinApi.h"

namespace {

// The lower and upper digit tables, back to back.
constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Copies the terminator too but returns the address of it, so the caller can go on writing or take
// the length by subtraction. The caller must have made sure of the room.
char* Copy(char* out, const char* text)
{
    const size_t length = strlen(text);
    memcpy(out, text, length + 1);
    return out + length;
}

bool IsLeadingSpace(char c)
{
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// The first argument as text, with the leading tab, line feed, form feed,
// carriage return and space skipped: false when the routine returns at once
// (no argument: the result is NaN; a failed conversion has raised the
// TypeError of the text; a thrown exception unwinds).
bool ArgumentText(ScriptValue* result, int argCount, ScriptValue* args, const char* failure, ScriptValue* text,
                  const char** start)
{
    if (argCount < 1) {
        Result_SetReal(result, NAN);
        return false;
    }
    const int status = JS_ToString(text, &args[0]);
    if (status != 0) {
        if (status == 1)
            JS_ThrowTypeError(failure);
        // On every false return the text is already released or was not filled. On true the caller
        // owns it and must keep it until done with *start, which points into it.
        ReleaseValue(text);
        return false;
    }
    const char* p = StringValueText(text);
    if (p == nullptr)
        p = "";
    while (IsLeadingSpace(*p))
        ++p;
    *start = p;
    return true;
}

}  // namespace

char* JS_FormatNumber(char* buffer, const double* number, size_t size)
{
    // Ten bytes hold the longest fixed text, -Infinity with its terminator, so the Copy calls
    // below need no check of their own.
    if (size < 10)
        return nullptr;
    const double d = *number;
    if (Double_IsNonFinite(number)) {
        if (std::isnan(d))
            return Copy(buffer, "NaN");
        return Copy(buffer, d < 0 ? "-Infinity" : "Infinity");
    }
    // Both zeros compare equal to 0.0, so the sign is asked for separately.
    if (d == 0.0)
        return Copy(buffer, Double_IsSignClear(d) ? "0" : "-0");

    // The shortest digits that read back as the same double, nearest the
    // exact value: d.ddde+x.
    char scientific[40];
    // The sign is taken off here and written later, which leaves digits free of it. to_chars
    // writes no terminator, and atoi below needs one.
    const auto converted =
        std::to_chars(scientific, scientific + sizeof(scientific), std::fabs(d), std::chars_format::scientific);
    *converted.ptr = '\0';
    char digits[24];
    int count = 0;
    const char* p = scientific;
    // Collects the digits without the point: 1234.5 arrives as 1.2345e+03 and gives digits 12345
    // with count 5.
    for (; *p != 'e'; ++p) {
        if (*p != '.')
            digits[count++] = *p;
    }
    while (count > 1 && digits[count - 1] == '0')
        --count;
    // The number of digits before the decimal point, zero or negative when the value starts with
    // zeros after it: 1234.5 gives 4, and 0.05, from 5e-02, gives -1.
    const int decpt = atoi(p + 1) + 1;

    // The exponent form writes sign, digits and point, at most count + 2 characters, before it
    // checks for room, and relies on this test.
    if (size < static_cast<size_t>(count) + 6)
        return nullptr;
    char* out = buffer;
    char* const end = buffer + size - 1;  // room for the terminator
    if (d < 0)
        *out++ = '-';
    // Small values change to the exponent form at 1e-7, where decpt is -6; 1e-6 has decpt -5 and
    // is written as 0.000001.
    if (decpt <= -6 || decpt > count + 20) {
        *out++ = digits[0];
        if (count > 1) {
            *out++ = '.';
            memcpy(out, digits + 1, static_cast<size_t>(count - 1));
            out += count - 1;
        }
        // One less than decpt, because one digit stands before the point.
        const int exponent = decpt - 1;
        char text[8];
        const int length = snprintf(text, sizeof(text), "e%c%d", exponent < 0 ? '-' : '+', std::abs(exponent));
        if (out + length > end)
            return nullptr;
        memcpy(out, text, static_cast<size_t>(length));
        out += length;
    } else if (decpt <= 0) {
        // Counts the leading 0 and point, the zeros after it and the digits: 0.05 needs 2 + 1 + 1
        // = 4.
        if (out + 2 + (-decpt) + count > end)
            return nullptr;
        *out++ = '0';
        *out++ = '.';
        for (int i = 0; i < -decpt; ++i)
            *out++ = '0';
        memcpy(out, digits, static_cast<size_t>(count));
        out += count;
    } else {
        // A value with a fraction needs one place more, for the point: 1234.5 takes 6. For 1200
        // the digits are 12 and decpt is 4, so it takes 4, the last two being zeros from the
        // second loop.
        const int needed = (decpt >= count ? decpt : count + 1);
        if (out + needed > end)
            return nullptr;
        for (int i = 0; i < count; ++i) {
            if (i == decpt)
                *out++ = '.';
            *out++ = digits[i];
        }
        for (int i = count; i < decpt; ++i)
            *out++ = '0';
    }
    *out = '\0';
    return out;
}

void JS_RadixIntegerDigits(double number, char* buffer, int radix)
{
    char scratch[JS_RADIX_SCRATCH];
    int count = 0;
    // Digits come out lowest first and are turned round afterwards: 10 in radix 2 yields 0, 1, 0,
    // 1 and becomes 1010. The test at the end lets 0 produce one digit. number must be whole and
    // not negative, or the table index would be wrong.
    do {
        const int digit = static_cast<int>(std::fmod(number, radix));
        scratch[count++] = kDigits[digit];
        number = std::floor(number / radix);
    } while (number > 0 && count < JS_RADIX_SCRATCH);
    for (int i = 0; i < count; ++i)
        buffer[i] = scratch[count - 1 - i];
    buffer[count] = '\0';
}

void JS_RadixFractionDigits(double fraction, char* buffer, int radix)
{
    int count = 0;
    // fraction must lie below 1 so that each whole part is below radix. 0.625 in radix 2 gives 1,
    // 0, 1 and ends with nothing left; the cap bounds fractions that run on longer. A fraction of
    // 0 gives an empty text.
    while (fraction > 0 && count < JS_RADIX_FRACTION_MAX) {
        const double product = fraction * radix;
        const double whole = std::floor(product);
        buffer[count++] = kDigits[static_cast<int>(whole)];
        fraction = product - whole;
    }
    buffer[count] = '\0';
}

int JS_RadixDigitValue(int character, int radix)
{
    // The upper-case table starts 36 places on, so f and F both give 15. The terminator is never
    // compared, so a zero byte is no digit and the loops over text stop there.
    for (int i = 0; i < radix && i < 36; ++i) {
        if (kDigits[i] == character || kDigits[36 + i] == character)
            return i;
    }
    return -1;
}

bool JS_IsRadixDigit(int character, int radix)
{
    return JS_RadixDigitValue(character, radix) >= 0;
}

bool JS_IsWhiteSpace(uint32_t c)
{
    switch (c) {
    case 0x20:
    case 0x09:
    case 0x0A:
    case 0x0D:
    case 0x0B:
    case 0xA0:
    case 0x0C:
    case 0x2028:
    case 0xFEFF:  // the byte order mark is white space to ECMAScript
        return true;
    default:
        break;
    }
    // Everything up to 0xA0 was settled by the switch, and values from 0x110000 are not Unicode
    // code points. Only the rest needs the category lookup, which finds 0x2029, for one.
    if (c <= 0xA0 || c >= 0x110000)
        return false;
    const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
    return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL || category == UTF8PROC_CATEGORY_ZP;
}

void F_JS_ParseFloat(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    ScriptValue text;
    const char* p = nullptr;
    if (!ArgumentText(result, argCount, args, "parseFloat expects a string as the first argument", &text, &p))
        return;
    char* stop = nullptr;
    // strtod sets errno on a range error but does not clear it, so an ERANGE left by an earlier
    // call would be mistaken for one of this text.
    errno = 0;
    double value = strtod(p, &stop);
    // Nothing was read, so there is no number. Text after a number is ignored: 3.5px gives 3.5.
    if (stop == p)
        value = NAN;
    else if (errno == ERANGE && std::isinf(value))
        value = NAN;
    ReleaseValue(&text);
    Result_SetReal(result, value);
}

void F_JS_ParseInt(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    ScriptValue text;
    const char* p = nullptr;
    if (!ArgumentText(result, argCount, args, "parseInt expects a string as the first argument", &text, &p))
        return;
    int radix = 0;
    if (argCount >= 2) {
        ScriptValue radixValue;
        const int status = JS_ToInt32(&radixValue, &args[1]);
        radix = radixValue.Kind() == KIND_NUMBER ? static_cast<int>(radixValue.real) : 0;
        ReleaseValue(&radixValue);
        // Only an unwinding exception ends the routine here, and the text filled by ArgumentText
        // has to be released on this path too.
        if (status == 2) {
            ReleaseValue(&text);
            return;
        }
    }
    int32_t sign = 1;
    if (*p == '-')
        sign = -1;
    if (*p == '+' || *p == '-')
        ++p;
    double value = NAN;
    bool valid = true;
    if (radix == 0) {
        radix = 10;
        // p[1] is read only when p[0] is 0, so an empty text is not read past its terminator. With
        // no radix given, 0x1F is read as hexadecimal, 31, and 010 as decimal, 10.
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
            radix = 16;
            p += 2;
        }
    } else if (radix < 2 || radix > 36) {
        valid = false;
    } else if (radix == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
    }
    // At least one digit is required, so a bare sign or 0x leaves value at NaN.
    if (valid && JS_IsRadixDigit(*p, radix)) {
        uint32_t accumulated = 0;
        while (JS_IsRadixDigit(*p, radix))
            accumulated =
                accumulated * static_cast<uint32_t>(radix) + static_cast<uint32_t>(JS_RadixDigitValue(*p++, radix));
        // The sign is applied in unsigned arithmetic, where wrapping is defined: -1 becomes
        // 4294967295, and 42 times that wraps to the bit pattern of -42.
        const int32_t signedValue = static_cast<int32_t>(accumulated * static_cast<uint32_t>(sign));
        value = static_cast<double>(signedValue);
        if (value == 0.0)
            value = 0.0;  // never minus zero
    }
    // p points into text, so the release has to wait until the digits are read.
    ReleaseValue(&text);
    Result_SetReal(result, value);
}
