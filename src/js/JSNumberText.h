// Number text of the object runtime: the shortest round-trip decimal text of
// a double, the digits of other radixes, the radix digit tables, the white
// space test of the text-to-number paths, and the global functions
// parseFloat and parseInt.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vm/ObjectBase.h"

// The most fraction digits JS_RadixFractionDigits writes: every fraction in
// a power-of-two radix ends before it (radix 2 needs at most 1074), and with
// a sign, the integer digits a fractional double can have (53 in radix 2), a
// point and the terminator the whole text stays inside 1280 bytes.
constexpr int JS_RADIX_FRACTION_MAX = 1100;
// The scratch the integer digits are built in: the largest double has 1024
// binary digits.
constexpr int JS_RADIX_SCRATCH = 1280;

// Writes the number's text into the buffer and returns the address of its
// terminating zero, or null when the buffer is too small (under 10 bytes, or
// under the digit count + 6, or too small for the zeros or the exponent).
// The shortest digits that read back as the same double, laid out as
// ECMAScript asks: exponential from 1e21 for one digit (from 10^(k+20) for k
// digits) and below 1e-6.
char* JS_FormatNumber(char* buffer, const double* number, size_t size);
// The digits of a non-negative whole number in the radix (2-36), most
// significant first; zero gives "0". The buffer holds JS_RADIX_SCRATCH bytes.
void JS_RadixIntegerDigits(double number, char* buffer, int radix);
// The digits of a fraction in [0, 1) in the radix, at most
// JS_RADIX_FRACTION_MAX of them; nothing for 0 or a negative input.
void JS_RadixFractionDigits(double fraction, char* buffer, int radix);
// The digit value of the character in the radix (either letter case), or -1.
int JS_RadixDigitValue(int character, int radix);
bool JS_IsRadixDigit(int character, int radix);
// White space of ECMAScript texts: tab, line feed, vertical tab, form feed,
// carriage return, space, U+00A0, U+2028, U+2029, U+FEFF and every space
// separator.
bool JS_IsWhiteSpace(uint32_t codePoint);

// parseFloat and parseInt (native-function shape).
void F_JS_ParseFloat(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void F_JS_ParseInt(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
