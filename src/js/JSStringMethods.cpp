// String.prototype's methods over positions, case and white space.
#include <algorithm>
#include <cstring>
#include <string>

#include <utf8proc.h>

#include "js/JSConvert.h"
#include "js/JSException.h"
#include "js/JSStringObject.h"
#include "js/UTF8Decode.h"
#include "vm/Results.h"
#include "vm/ScriptString.h"

namespace {

// The text of an argument (undefined when absent): 0 done, 1 failed, 2
// threw.
int JSStringMethodsArgumentText(int argCount, ScriptValue* args, int index, std::string* text)
{
    // An absent argument is passed on as a null pointer, so callers need not test argCount
    // themselves.
    return JS_ToText(argCount > index ? &args[index] : nullptr, text);
}

// Each code point of the text through the mapping, re-encoded.
template <typename Map>
std::string MapCodePoints(const std::string& text, Map map)
{
    std::string out;
    // UTF8_DecodeCodePoint moves the cursor past what it read, which is what advances the loop; a
    // decoded 0 ends the text just as the terminator does.
    const char* cursor = text.c_str();
    while (*cursor != '\0') {
        const uint32_t c = UTF8_DecodeCodePoint(&cursor);
        if (c == 0)
            break;
        // Each code point maps to exactly one other, so the number of code points stays the same
        // while the byte length may change.
        JS_AppendUTF8(&out, map(c));
    }
    return out;
}

bool IsTrimmed(uint32_t c)
{
    return c == 9 || c == 10 || c == 12 || c == 13 || c == 32 || c == 0xA0 || c == 0x2028 || c == 0x2029;
}

}  // namespace

void JS_StringConcat(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    std::string text;
    if (JS_StringThisText(self, &text) != 0)
        return;
    // Arguments are converted from left to right into a local text. The result slot is written
    // only after the last one succeeds, so a failing argument leaves it untouched.
    for (int i = 0; i < argCount; ++i) {
        std::string part;
        if (JSStringMethodsArgumentText(argCount, args, i, &part) != 0)
            return;
        text += part;
    }
    SetStringValue(result, text.c_str());
}

void JS_StringIndexOf(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    std::string text;
    std::string search;
    if (JS_StringThisText(self, &text) != 0 || JSStringMethodsArgumentText(argCount, args, 0, &search) != 0)
        return;
    // Both texts are turned into UTF-16 first, because the position taken and the position
    // returned count UTF-16 units and not bytes.
    const C_UTF16String units(text.c_str());
    const C_UTF16String needle(search.c_str());
    int32_t start = argCount >= 2 ? JS_StringIntegerArgument(&args[1]) : 0;
    // Clamping keeps the start inside the text: for a text of 3 units, -5 becomes 0 and 10 becomes
    // 3.
    start = std::clamp(start, 0, units.Length());
    Result_SetReal(result, units.IndexOf(needle, start));
}

void JS_StringLastIndexOf(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    std::string text;
    std::string search;
    if (JS_StringThisText(self, &text) != 0 || JSStringMethodsArgumentText(argCount, args, 0, &search) != 0)
        return;
    const C_UTF16String units(text.c_str());
    const C_UTF16String needle(search.c_str());
    const int64_t length = units.Length();
    const int64_t m = needle.Length();
    const int64_t p = argCount >= 2 ? JS_StringIntegerArgument(&args[1]) : length;
    // The search starts at the last index where the needle still fits: with 5 units and a needle
    // of 2, no later than 3. A needle longer than the text makes this negative, so the loop below
    // does not run and the result is -1.
    const int64_t start = std::min(p, length - m);
    // The empty text is found where the search starts (its units may be no
    // block at all, which no comparison may be handed).
    if (m == 0) {
        Result_SetReal(result, static_cast<double>(start >= 0 ? start : -1));
        return;
    }
    int64_t found = -1;
    for (int64_t i = start; i >= 0; --i) {
        // The comparison covers m units, so the byte count is m times the unit size. Since i never
        // exceeds length - m, it does not read past the end.
        if (memcmp(units.Units() + i, needle.Units(), sizeof(uint16_t) * static_cast<size_t>(m)) == 0) {
            found = i;
            break;
        }
    }
    Result_SetReal(result, static_cast<double>(found));
}

void JS_StringLocaleCompare(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    std::string text;
    std::string that;
    if (JS_StringThisText(self, &text) != 0 || JSStringMethodsArgumentText(argCount, args, 0, &that) != 0)
        return;
    // The order is that of the UTF-8 bytes, which is also code point order; no locale plays a
    // part. strcmp fixes only the sign of its result, so the value is reduced to -1, 0 or 1.
    const int order = strcmp(text.c_str(), that.c_str());
    Result_SetReal(result, order < 0 ? -1 : (order > 0 ? 1 : 0));
}

void JS_StringSlice(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    std::string text;
    if (JS_StringThisText(self, &text) != 0)
        return;
    const C_UTF16String units(text.c_str());
    const int64_t length = units.Length();
    const int64_t start = argCount >= 1 ? JS_StringIntegerArgument(&args[0]) : 0;
    // A negative position counts from the end: with 5 units, -2 becomes 3, and -9 stops at 0. A
    // positive one is cut to the length.
    const int64_t from = start < 0 ? std::max<int64_t>(start + length, 0) : std::min(start, length);
    int64_t to = length;
    // An end given as undefined counts as absent, so the slice runs to the end of the text.
    if (argCount >= 2 && args[1].Kind() != KIND_UNDEFINED) {
        const int64_t end = JS_StringIntegerArgument(&args[1]);
        to = end < 0 ? std::max<int64_t>(end + length, 0) : std::min(end, length);
    }
    // The bounds are not swapped here: slice(3, 1) gives a count of 0 and therefore the empty
    // text.
    JS_UTF16RangeToString(&units, result, static_cast<int32_t>(from),
                          static_cast<int32_t>(std::max<int64_t>(to - from, 0)));
}

void JS_StringSubstring(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    std::string text;
    if (JS_StringThisText(self, &text) != 0)
        return;
    const C_UTF16String units(text.c_str());
    const int32_t length = units.Length();
    // Unlike in JS_StringSlice, a negative position becomes 0 and does not count from the end.
    const int32_t start = std::clamp(argCount >= 1 ? JS_StringIntegerArgument(&args[0]) : 0, 0, length);
    int32_t end = length;
    if (argCount >= 2 && args[1].Kind() != KIND_UNDEFINED)
        end = std::clamp(JS_StringIntegerArgument(&args[1]), 0, length);
    // The smaller bound is the start whichever argument it came from: substring(4, 1) takes 3
    // units from position 1. Both bounds lie in 0 to length, so the subtraction cannot overflow.
    JS_UTF16RangeToString(&units, result, std::min(start, end), std::max(start, end) - std::min(start, end));
}

void JS_StringToLowerCase(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int, ScriptValue*)
{
    std::string text;
    if (JS_StringThisText(self, &text) != 0)
        return;
    const std::string mapped = MapCodePoints(text, [](uint32_t c) {
        // Values beyond the last Unicode code point skip the library and are kept, since the cast
        // to its signed type could make them negative.
        return c > 0x10FFFF ? c : static_cast<uint32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
    });
    SetStringValue(result, mapped.c_str());
}

void JS_StringToUpperCase(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int, ScriptValue*)
{
    std::string text;
    if (JS_StringThisText(self, &text) != 0)
        return;
    const std::string mapped = MapCodePoints(text, [](uint32_t c) {
        // Sharp s has no simple uppercase mapping in the Unicode data; the
        // library's table gives it the capital sharp s.
        if (c > 0x10FFFF || c == 0xDF)
            return c;
        return static_cast<uint32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c)));
    });
    SetStringValue(result, mapped.c_str());
}

void JS_StringTrim(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int, ScriptValue*)
{
    std::string text;
    if (JS_StringThisText(self, &text) != 0)
        return;
    // The text is decoded first because some of the trimmed characters, such as 0xA0, take several
    // bytes in UTF-8; trimming from the back needs whole code points.
    std::u32string points;
    const char* cursor = text.c_str();
    while (*cursor != '\0') {
        const uint32_t c = UTF8_DecodeCodePoint(&cursor);
        if (c == 0)
            break;
        points.push_back(c);
    }
    size_t first = 0;
    // The kept part is the half-open range from first to last. In a text of nothing but white
    // space the first loop brings first up to last, the second loop stops at once and the result
    // is empty.
    size_t last = points.size();
    while (first < last && IsTrimmed(points[first]))
        ++first;
    while (last > first && IsTrimmed(points[last - 1]))
        --last;
    std::string out;
    for (size_t i = first; i < last; ++i)
        JS_AppendUTF8(&out, points[i]);
    SetStringValue(result, out.c_str());
}
