// String built-ins over the UTF-8 model of Utf8.h.
#include "ds/StringFunctions.h"

#include <utf8proc.h>

#include <cstring>

#include "ds/Utf8.h"
#include "vm/BuiltinApi.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptString.h"
#include "vm/ScriptValue.h"
#include "vm/TextBuffer.h"
#include "vm/ValueText.h"

namespace {

// Callers write into the block without testing it, so a failed allocation has to end in
// FatalOutOfMemory here. The size must already include the terminator.
char* NewBlock(size_t size)
{
    auto* block = static_cast<char*>(MEM_ALLOC(size));
    if (block == nullptr)
        FatalOutOfMemory(size);
    return block;
}

// The character at the 1-based position (positions below 1 read the first),
// or null past the last character.
const char* CharacterAt(const char* text, int32_t position)
{
    // Converts to a 0-based index. In "abc", position 3 gives index 2 and the "c"; position 4
    // lands on the terminator and gives null; 0 and -3 both read the "a".
    const int32_t index = position < 1 ? 0 : position - 1;
    const char* at = text + UTF8_ByteOffset(text, index);
    return *at != '\0' ? at : nullptr;
}

// The one-character text of the character at the cursor, re-encoded.
void SetCharacterResult(ScriptValue* result, const char* at)
{
    // A 16-bit code point takes at most three bytes, so the fourth stays zero and ends the text. A
    // null cursor leaves all four at zero, which makes the result empty.
    char bytes[4] = {0, 0, 0, 0};
    char* cursor = bytes;
    const uint16_t codePoint = at != nullptr ? UTF8_DecodeChar(&at) : 0;
    if (codePoint != 0)
        UTF8_EncodeChar(&cursor, codePoint);
    SetStringValue(result, bytes);
}

// Keeps the bytes the test accepts.
template <typename Keep>
void FilterBytes(ScriptValue* result, const char* text, Keep keep)
{
    // Filtering can only shorten the text, so a block of the input's size is enough.
    char* out = NewBlock(strlen(text) + 1);
    char* end = out;
    for (const char* p = text; *p != '\0'; ++p) {
        // The test sees raw bytes, not characters. The bytes of a multi-byte character are all
        // 0x80 or above and fail both IsLetter and IsDigit, so such a character disappears whole:
        // "a1é" filtered for letters gives "a".
        if (keep(static_cast<unsigned char>(*p)))
            *end++ = *p;
    }
    *end = '\0';
    // The block is handed over to the result, which is why neither this function nor the others
    // that end this way free it.
    Result_TakeText(result, out);
}

// Only the 26 ASCII letters in both cases count, whatever the locale; accented letters do not.
bool IsLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// Maps each character through the case mapping; a mapping that leaves the
// 16-bit range keeps the character.
void MapCase(ScriptValue* result, const char* text, bool upper)
{
    // Sized by characters, three bytes each, because a mapping can lengthen the text: U+023A takes
    // two bytes, but its lower case U+2C65 takes three. A block sized by the input's bytes could
    // overflow.
    const size_t bytes = 3 * static_cast<size_t>(UTF8_Length(text));
    char* out = NewBlock(bytes + 1);
    char* cursor = out;
    for (const char* p = text; *p != '\0';) {
        const uint16_t codePoint = UTF8_DecodeChar(&p);
        const utf8proc_int32_t mapped = upper ? utf8proc_toupper(codePoint) : utf8proc_tolower(codePoint);
        // The encoder takes 16 bits, so a mapping outside that range would be cut to a different
        // character; the original is written instead.
        UTF8_EncodeChar(&cursor, mapped >= 0 && mapped <= 0xFFFF ? static_cast<uint16_t>(mapped) : codePoint);
    }
    *cursor = '\0';
    Result_TakeText(result, out);
}

void F_StringLength(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Result_SetReal(result, UTF8_Length(GetArgString(args, 0)));
}

void F_StringByteLength(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // Counts bytes without the terminator, so "é" gives 2 here where string_length gives 1.
    Result_SetReal(result, static_cast<double>(strlen(GetArgText(args, 0))));
}

void F_StringByteAt(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const char* text = GetArgText(args, 0);
    const int64_t length = static_cast<int64_t>(strlen(text));
    // Worked out in 64 bits, as subtracting 1 from the lowest 32-bit position would overflow.
    int64_t index = static_cast<int64_t>(GetArgInt32(args, 1)) - 1;
    // The upper bound is applied first on purpose. For an empty text it gives -1, which the lower
    // bound then lifts to 0; in the reverse order the index would end at -1. For "abc", position 9
    // reads the "c" (99) and position 0 the "a" (97).
    if (index >= length)
        index = length - 1;
    if (index < 0)
        index = 0;
    // An empty text has only its terminator, which reads as 0.
    Result_SetReal(result, static_cast<unsigned char>(text[index]));
}

void F_StringSetByteAt(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    const char* text = GetArgText(args, 0);
    const size_t length = strlen(text);
    // The argument's text is left as it is; the change goes into a copy.
    char* copy = NewBlock(length + 1);
    memcpy(copy, text, length + 1);
    const int64_t index = static_cast<int64_t>(GetArgInt32(args, 1)) - 1;
    const int32_t byte = GetArgInt32(args, 2);
    // Unlike string_byte_at, a position outside the text is not clamped but reported, and the copy
    // is then left unchanged. An empty text has no valid position.
    if (index < 0 || index >= static_cast<int64_t>(length))
        ReportRuntimeError("string_set_byte_at : index beyond end of string", false);
    else
        copy[index] = static_cast<char>(byte & 0xFF);
    Result_TakeText(result, copy);
}

void F_StringCharAt(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const char* text = GetArgText(args, 0);
    // A position past the end gives an empty text, one below 1 the first character.
    SetCharacterResult(result, CharacterAt(text, GetArgInt32(args, 1)));
}

void F_StringOrdAt(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const char* at = CharacterAt(GetArgText(args, 0), GetArgInt32(args, 1));
    // Past the last character the answer is -1, so it can be told from a real code; ord answers 0
    // for an empty text.
    Result_SetReal(result, at != nullptr ? UTF8_DecodeChar(&at) : -1.0);
}

void F_Ord(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const char* text = GetArgText(args, 0);
    Result_SetReal(result, *text != '\0' ? UTF8_DecodeChar(&text) : 0.0);
}

void F_Chr(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int32_t n = GetArgInt32(args, 0);
    uint8_t bytes[4] = {0, 0, 0, 0};
    // Negative numbers take this branch too and keep their low seven bits, so -1 gives byte 127. A
    // result of 0 makes the text empty.
    if (n <= 127) {
        bytes[0] = static_cast<uint8_t>(n & 0x7F);
    } else if (n <= 0x7FF) {
        // Two bytes hold 5 + 6 bits: 233 splits into 3 and 41, which become 0xC3 0xA9.
        bytes[0] = static_cast<uint8_t>(0xC0 | ((n >> 6) & 0x1F));
        bytes[1] = static_cast<uint8_t>(0x80 | (n & 0x3F));
    } else {
        // Always three bytes, from the low 16 bits (chr(0x10000) too).
        bytes[0] = static_cast<uint8_t>(0xE0 | ((n >> 12) & 0x0F));
        bytes[1] = static_cast<uint8_t>(0x80 | ((n >> 6) & 0x3F));
        bytes[2] = static_cast<uint8_t>(0x80 | (n & 0x3F));
    }
    SetStringValue(result, reinterpret_cast<const char*>(bytes));
}

void F_AnsiChar(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // Writes one raw byte, not UTF-8: 233 gives the single byte 0xE9, where chr gives two. A
    // multiple of 256 leaves byte 0 and so an empty text.
    const char bytes[2] = {static_cast<char>(GetArgInt32(args, 0) & 0xFF), 0};
    SetStringValue(result, bytes);
}

void F_StringCopy(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    const char* text = GetArgText(args, 0);
    const int32_t index = GetArgInt32(args, 1);
    const int32_t count = GetArgInt32(args, 2);
    char* out = nullptr;
    // Moving the start up to the first character does not shorten the count: index -1 with count 3
    // still asks for the first three characters. A negative count asks for none.
    UTF8_Substring(&out, text, index < 1 ? 0 : index - 1, count < 0 ? 0 : count);
    Result_TakeText(result, out);
}

void F_StringDelete(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    const char* text = GetArgText(args, 0);
    const size_t length = strlen(text);
    char* copy = NewBlock(length + 1);
    memcpy(copy, text, length + 1);
    // Position and count are passed on as the script gave them, still 1-based, so unlike
    // string_copy the range handling rests with UTF8_DeleteInPlace.
    UTF8_DeleteInPlace(copy, GetArgInt32(args, 1), GetArgInt32(args, 2));
    Result_TakeText(result, copy);
}

void F_StringInsert(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    // The first text lives in the scratch area, which the second read keeps.
    const char* substr = GetArgText(args, 0);
    const char* text = GetArgText(args, 1);
    const int32_t length = UTF8_Length(text);
    // Clamped to 1 through length + 1, the latter meaning behind the last character. 64 bits keep
    // length + 1 from overflowing.
    int64_t position = GetArgInt32(args, 2);
    if (position < 1)
        position = 1;
    if (position > static_cast<int64_t>(length) + 1)
        position = static_cast<int64_t>(length) + 1;
    // The position counts characters but the copies below count bytes; in "éa", position 2 splits
    // at byte 2.
    const int32_t split = UTF8_ByteOffset(text, static_cast<int32_t>(position - 1));
    const size_t substrLength = strlen(substr);
    const size_t textLength = strlen(text);
    char* out = NewBlock(substrLength + textLength + 1);
    memcpy(out, text, static_cast<size_t>(split));
    memcpy(out + split, substr, substrLength);
    // The extra 1 brings the terminator along. Inserting "X" into "abc" at 2 joins "a", "X" and
    // "bc" with its zero byte.
    memcpy(out + split + substrLength, text + split, textLength - static_cast<size_t>(split) + 1);
    Result_TakeText(result, out);
}

void F_StringPos(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const char* substr = GetArgText(args, 0);
    const char* text = GetArgText(args, 1);
    // Adding 1 turns the 0-based index into a script position: a match at index 0 gives 1, and an
    // index of -1 gives 0.
    Result_SetReal(result, UTF8_IndexOf(substr, text) + 1);
}

void F_StringCount(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const char* substr = GetArgText(args, 0);
    const char* text = GetArgText(args, 1);
    // The comparison length is in characters, not bytes, as UTF8_CompareN is given it below.
    const int32_t n = UTF8_Length(substr);
    int32_t count = 0;
    // Each match resumes one character after its start, so overlapping
    // occurrences count, and an empty substring counts every character.
    for (const char* p = text; *p != '\0'; UTF8_DecodeChar(&p)) {
        // For "aa" in "aaaa" the starts 0, 1 and 2 match and start 3 has one character left, so
        // the count is 3.
        if (UTF8_CompareN(p, substr, n) == 0)
            ++count;
    }
    Result_SetReal(result, count);
}

// string_replace (the first occurrence) and string_replace_all.
void ReplaceText(ScriptValue* result, int argCount, ScriptValue* args, bool all)
{
    if (argCount < 3)
        return;
    // Starts out null and receives the replaced text, which the result then takes over.
    char* out = nullptr;
    String_Replace(&out, GetArgText(args, 0), GetArgText(args, 1), GetArgText(args, 2), all);
    Result_TakeText(result, out);
}

void F_StringReplace(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    ReplaceText(result, argCount, args, false);
}

void F_StringReplaceAll(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    ReplaceText(result, argCount, args, true);
}

void F_StringRepeat(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const char* text = GetArgText(args, 0);
    const int32_t count = GetArgInt32(args, 1);
    const size_t length = strlen(text);
    // Tested before the multiplication, because a negative count cast to size_t would become a
    // huge size.
    if (count <= 0 || length == 0) {
        SetStringValue(result, "");
        return;
    }
    // The memory manager refuses (and reports) a size beyond its 32-bit
    // limit, so an overlong repeat fails like an exhausted heap.
    const size_t total = length * static_cast<size_t>(count);
    auto* out = static_cast<char*>(MEM_ALLOC(total + 1));
    // Allocated without NewBlock so that a refused size gives an empty text here instead of
    // FatalOutOfMemory.
    if (out == nullptr) {
        SetStringValue(result, "");
        return;
    }
    // Each copy starts length bytes after the one before: "ab" repeated 3 times is written at
    // offsets 0, 2 and 4, and the terminator goes to 6.
    for (int32_t i = 0; i < count; ++i)
        memcpy(out + length * static_cast<size_t>(i), text, length);
    out[total] = '\0';
    Result_TakeText(result, out);
}

void F_StringLetters(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    FilterBytes(result, GetArgText(args, 0), IsLetter);
}

void F_StringDigits(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    FilterBytes(result, GetArgText(args, 0), IsDigit);
}

void F_StringLettersDigits(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // Joins the two byte tests, so spaces, signs and characters beyond ASCII are dropped.
    FilterBytes(result, GetArgText(args, 0), [](unsigned char c) { return IsLetter(c) || IsDigit(c); });
}

void F_StringLower(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    MapCase(result, GetArgText(args, 0), false);
}

void F_StringUpper(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    MapCase(result, GetArgText(args, 0), true);
}

void F_StringHashToNewline(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    char* formStart = nullptr;
    const char* text;
    if (args[0].Kind() == KIND_STRING) {
        text = StringValueText(&args[0]);
    } else {
        int32_t capacity = 1024;
        formStart = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(capacity)));
        if (formStart == nullptr)
            FatalOutOfMemory(static_cast<size_t>(capacity));
        formStart[0] = '\0';
        char* position = formStart;
        // The append receives the addresses of the block and its capacity and may replace the
        // block, so text is taken from formStart only afterwards.
        AppendValueText(&position, &formStart, &capacity, &args[0]);
        text = formStart;
    }
    if (text == nullptr)
        text = "";
    // At most two bytes out for each byte in.
    char* out = NewBlock(2 * strlen(text) + 1);
    char* end = out;
    bool escaped = false;
    for (const char* p = text; *p != '\0'; ++p) {
        // A plain "#" becomes a carriage return and a line feed, so "a#b" grows from three bytes
        // to four. escaped records whether the byte just copied was a backslash, and any other
        // byte clears it.
        if (*p != '#') {
            escaped = *p == '\\';
            *end++ = *p;
        } else if (escaped) {
            // Cleared so that one backslash covers one "#" only; a second "#" right behind it
            // becomes a line break.
            escaped = false;
            *end++ = '#';
        } else {
            *end++ = '\r';
            *end++ = '\n';
        }
    }
    *end = '\0';
    // Freed only now, because the loop above reads text from this block.
    MemFree(formStart);
    Result_TakeText(result, out);
}

void F_StringFormat(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    // A string is returned as it stands, without padding or conversion to a number.
    if (args[0].kind == KIND_STRING) {
        *result = args[0];
        return;
    }
    const double x = GetArgReal(args, 0);
    int32_t total = GetArgInt32(args, 1);
    int32_t decimals = GetArgInt32(args, 2);
    // Both values are limited before they are added up, which keeps negative or huge arguments out
    // of the width.
    total = total < 0 ? 0 : total > STRING_FORMAT_MAX_WIDTH ? STRING_FORMAT_MAX_WIDTH : total;
    decimals = decimals < 0 ? 0 : decimals > STRING_FORMAT_MAX_DECIMALS ? STRING_FORMAT_MAX_DECIMALS : decimals;
    // The script's total counts the places before the point, while printf's width covers the whole
    // text. Total 5 with 2 decimals gives 5 + 2 + 1 = 8, so 3.14159 becomes "3.14" behind four
    // spaces. A number too long for the width is printed in full, not cut.
    const int width = total + decimals + (decimals > 0 ? 1 : 0);
    TextBuffer text;
    text.AppendFormat("%*.*f", width, decimals, x);
    SetStringValue(result, text.Text());
}

}  // namespace

// Ties each script name to its function. The number after the function matches the smallest
// argCount that function accepts, and below it the function returns without setting a result, so
// the two have to change together.
void StringFunctions_Register()
{
    // clang-format off
    static const BuiltinRow kRows[] = {
        {"string_format", F_StringFormat, 3, 0},
        {"chr", F_Chr, 1, 0},
        {"ansi_char", F_AnsiChar, 1, 0},
        {"ord", F_Ord, 1, 0},
        {"string_length", F_StringLength, 1, 0},
        {"string_pos", F_StringPos, 2, 0},
        {"string_copy", F_StringCopy, 3, 0},
        {"string_char_at", F_StringCharAt, 2, 0},
        {"string_ord_at", F_StringOrdAt, 2, 0},
        {"string_byte_length", F_StringByteLength, 1, 0},
        {"string_byte_at", F_StringByteAt, 2, 0},
        {"string_set_byte_at", F_StringSetByteAt, 3, 0},
        {"string_delete", F_StringDelete, 3, 0},
        {"string_insert", F_StringInsert, 3, 0},
        {"string_lower", F_StringLower, 1, 0},
        {"string_upper", F_StringUpper, 1, 0},
        {"string_repeat", F_StringRepeat, 2, 0},
        {"string_letters", F_StringLetters, 1, 0},
        {"string_digits", F_StringDigits, 1, 0},
        {"string_lettersdigits", F_StringLettersDigits, 1, 0},
        {"string_replace", F_StringReplace, 3, 0},
        {"string_replace_all", F_StringReplaceAll, 3, 0},
        {"string_count", F_StringCount, 2, 0},
        {"string_hash_to_newline", F_StringHashToNewline, 1, 0},
    };
    // clang-format on
    BuiltinFunction_RegisterRows(kRows);
}
