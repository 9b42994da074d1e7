// UTF-8 model of the runtime's texts: decoding and encoding of 16-bit code
// points, and the measuring, searching, carving and replacing built on them.
#include "ds/Utf8.h"

#include <cstring>

#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"
#include "vm/TextBuffer.h"

namespace {

// The byte length a lead byte announces (four for the sequences outside the
// 16-bit model).
int SequenceLength(uint8_t lead)
{
    // The tests run in this order because 0xF0 and above also have bit 5 set, so without the check
    // for 0xF0 first they would pass for three-byte leads. 0xC3 has bit 5 clear and gives 2, 0xE2
    // has it set and gives 3.
    if (lead < 0x80)
        return 1;
    if (lead >= 0xF0)
        return 4;
    return (lead & 0x20) != 0 ? 3 : 2;
}

// Steps over n characters (fewer when the text ends first).
const char* SkipCharacters(const char* text, int32_t n)
{
    // The terminator is tested before each decode because UTF8_DecodeChar would step over a zero
    // byte and leave the text. A zero or negative n returns text unchanged.
    while (n > 0 && *text != '\0') {
        UTF8_DecodeChar(&text);
        --n;
    }
    return text;
}

// Copies exactly length bytes and adds the terminator itself, so bytes may be a slice of a longer
// text. The caller owns the result, and running out of memory ends in FatalOutOfMemory rather than
// a null return.
char* NewText(const char* bytes, size_t length)
{
    auto* text = static_cast<char*>(MEM_ALLOC(length + 1));
    if (text == nullptr)
        FatalOutOfMemory(length + 1);
    memcpy(text, bytes, length);
    text[length] = '\0';
    return text;
}

}  // namespace

uint16_t UTF8_DecodeChar(const char** cursor)
{
    const auto* p = reinterpret_cast<const uint8_t*>(*cursor);
    const uint8_t lead = p[0];
    const int length = SequenceLength(lead);
    // Continuation bytes up to the terminator; a cut character decodes from
    // the bytes it has, the missing ones reading as zero bits.
    uint8_t next[3] = {0, 0, 0};
    // The lead byte counts as taken whatever its value, so decoding at the terminator moves the
    // cursor beyond the text. Loops must test for the zero byte before they decode again.
    int taken = 1;
    while (taken < length && p[taken] != 0) {
        next[taken - 1] = p[taken];
        ++taken;
    }
    *cursor += taken;
    switch (length) {
    case 1:
        return lead;
    case 2:
        return static_cast<uint16_t>(((lead & 0x1F) << 6) | (next[0] & 0x3F));
    case 3:
        // The lead's marker bits are shifted above bit 15 and the cast drops them, so no mask is
        // needed. For E2 82 AC the parts are 0xE2000, 0x80 and 0x2C, together 0xE20AC, which is
        // cut to 0x20AC.
        return static_cast<uint16_t>((lead << 12) | ((next[0] & 0x3F) << 6) | (next[1] & 0x3F));
    default:
        return UTF8_REPLACEMENT_CHAR;
    }
}

int UTF8_EncodedLength(uint16_t codePoint)
{
    // Must agree with the branches of UTF8_EncodeChar, since UTF8_Substring sizes its buffer from
    // this and then writes without bounds checks.
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : 3;
}

// Writes no terminator and checks no space: the caller provides UTF8_EncodedLength bytes and ends
// the text itself. Code point 0xE9, for example, becomes 0xC0 | 3 = C3 and 0x80 | 0x29 = A9.
char* UTF8_EncodeChar(char** cursor, uint16_t codePoint)
{
    char* first = *cursor;
    auto* out = reinterpret_cast<uint8_t*>(first);
    if (codePoint < 0x80) {
        out[0] = static_cast<uint8_t>(codePoint);
        *cursor += 1;
    } else if (codePoint < 0x800) {
        out[0] = static_cast<uint8_t>(0xC0 | ((codePoint >> 6) & 0x1F));
        out[1] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
        *cursor += 2;
    } else {
        out[0] = static_cast<uint8_t>(0xE0 | ((codePoint >> 12) & 0x0F));
        out[1] = static_cast<uint8_t>(0x80 | ((codePoint >> 6) & 0x3F));
        out[2] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
        *cursor += 3;
    }
    return first;
}

int32_t UTF8_Length(const char* text)
{
    if (text == nullptr)
        return 0;
    int32_t count = 0;
    while (*text != '\0') {
        UTF8_DecodeChar(&text);
        ++count;
    }
    return count;
}

int32_t UTF8_ByteOffset(const char* text, int32_t characterIndex)
{
    return static_cast<int32_t>(SkipCharacters(text, characterIndex) - text);
}

int UTF8_CompareN(const char* a, const char* b, int32_t n)
{
    if (n == 0)
        return 0;
    if (n < 0)
        n = 1;
    for (int32_t i = 0; i < n; ++i) {
        const bool endA = *a == '\0';
        const bool endB = *b == '\0';
        if (endA && endB)
            return 0;
        // An ended text is not decoded, which keeps its cursor on the terminator. Comparing "ab"
        // with "abc" for three characters reaches 0 - 'c' = -99 in the third round.
        const int ca = endA ? 0 : UTF8_DecodeChar(&a);
        const int cb = endB ? 0 : UTF8_DecodeChar(&b);
        if (endA || endB || ca != cb)
            return ca - cb;
    }
    return 0;
}

int UTF8_CompareNoCase(const char* a, const char* b)
{
    for (;;) {
        const int ca = *a == '\0' ? 0 : UTF8_DecodeChar(&a);
        const int cb = *b == '\0' ? 0 : UTF8_DecodeChar(&b);
        // Only A to Z are folded, and the folded values only decide whether to go on. The result
        // uses the raw code points, so 'a' against 'B' gives 97 - 66 = 31.
        const int la = ca >= 'A' && ca <= 'Z' ? ca + 32 : ca;
        const int lb = cb >= 'A' && cb <= 'Z' ? cb + 32 : cb;
        if (la != lb || ca == 0 || cb == 0)
            return ca - cb;
    }
}

const char* UTF8_FindSubstring(const char* text, const char* substring)
{
    if (text == nullptr || substring == nullptr)
        return nullptr;
    // The length is in characters because UTF8_CompareN counts characters. An empty text never
    // enters the loop, so it gives null even for an empty substring.
    const int32_t n = UTF8_Length(substring);
    while (*text != '\0') {
        if (UTF8_CompareN(text, substring, n) == 0 && (n > 0 || *substring == '\0'))
            return text;
        UTF8_DecodeChar(&text);
    }
    return nullptr;
}

int32_t UTF8_IndexOf(const char* substring, const char* text)
{
    if (substring == nullptr || text == nullptr || *substring == '\0' || *text == '\0')
        return -1;
    const char* match = UTF8_FindSubstring(text, substring);
    if (match == nullptr)
        return -1;
    int32_t index = 0;
    // The match was reached by the same decoding steps from the same start, so this walk lands
    // exactly on it. Finding "a" in "éa" gives index 1, although its byte offset is 2.
    while (text < match) {
        UTF8_DecodeChar(&text);
        ++index;
    }
    return index;
}

const char* UTF8_FindLastOf(const char* text, char c1, char c2)
{
    if (text == nullptr)
        return nullptr;
    // A char of 0x80 or above becomes negative here and can equal no decoded code point, so only
    // ASCII characters can be found.
    const int w1 = static_cast<signed char>(c1);
    const int w2 = static_cast<signed char>(c2);
    // Walked forwards so that every position found is one the decoder stops
    // at; the last match is the one a backward scan meets first.
    const char* found = nullptr;
    for (const char* p = text; *p != '\0';) {
        const char* at = p;
        const int cp = UTF8_DecodeChar(&p);
        if (cp == w1 || cp == w2)
            found = at;
    }
    // The terminator is the last position of the text, so a search for 0 overrides a match found
    // earlier.
    if (w1 == 0 || w2 == 0)
        found = text + strlen(text);
    return found;
}

void UTF8_Substring(char** destination, const char* text, int32_t start, int32_t count)
{
    // The old text is freed before text is read, so text must not point into *destination.
    MemFree(*destination);
    *destination = nullptr;
    if (text == nullptr)
        text = "";
    const char* from = SkipCharacters(text, start < 0 ? 0 : start);
    const char* end = from;
    int32_t taken = 0;
    int32_t bytes = 0;
    // The first pass measures the re-encoded size, which can differ from the source: a four-byte
    // sequence shrinks to the three bytes of U+FFFD. The second pass decodes the same number of
    // characters from the same start and so fills the buffer exactly.
    while (taken < count && *end != '\0') {
        bytes += UTF8_EncodedLength(UTF8_DecodeChar(&end));
        ++taken;
    }
    auto* out = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(bytes) + 1));
    if (out == nullptr)
        FatalOutOfMemory(static_cast<size_t>(bytes) + 1);
    char* cursor = out;
    for (int32_t i = 0; i < taken; ++i)
        UTF8_EncodeChar(&cursor, UTF8_DecodeChar(&from));
    *cursor = '\0';
    *destination = out;
}

void String_Append(char** destination, const char* text)
{
    // Joining comes before freeing, so text may be the old *destination itself.
    char* joined = ConcatStrings(*destination != nullptr ? *destination : "", text != nullptr ? text : "");
    MemFree(*destination);
    *destination = joined;
}

void UTF8_DeleteInPlace(char* text, int32_t index, int32_t count)
{
    if (text == nullptr || count <= 0 || index < 1)
        return;
    char* from = const_cast<char*>(SkipCharacters(text, index - 1));
    if (*from == '\0')
        return;
    // The tail moves down over the deleted characters, and the + 1 carries the terminator along.
    // The ranges can overlap, hence memmove. Deleting 2 characters at index 2 of "abcd" moves "d"
    // onto "b" and leaves "ad".
    const char* to = SkipCharacters(from, count);
    memmove(from, to, strlen(to) + 1);
}

void String_Replace(char** destination, const char* text, const char* substr, const char* newstr, bool all)
{
    if (text == nullptr)
        text = "";
    if (newstr == nullptr)
        newstr = "";
    // A null substr measures 0 and is handled like an empty one: the result is a plain copy.
    // *destination is overwritten without being freed, so an old text left there would leak.
    const int32_t n = UTF8_Length(substr);
    if (n == 0) {
        *destination = NewText(text, strlen(text));
        return;
    }
    TextBuffer out;
    out.Reserve(static_cast<int>(strlen(text)) + 1);
    const char* rest = text;
    while (*rest != '\0') {
        const char* match = UTF8_FindSubstring(rest, substr);
        if (match == nullptr)
            break;
        // The precision limits the copy to the bytes before the match, as rest runs on to the end
        // of the whole text.
        out.AppendFormat("%.*s%s", static_cast<int>(match - rest), rest, newstr);
        // Skips n characters rather than the byte length of substr, because matching is by code
        // point and the matched bytes may be encoded differently. The scan never re-reads newstr,
        // so replacing "a" by "aa" in "aba" ends with "aabaa".
        rest = SkipCharacters(match, n);
        if (!all)
            break;
    }
    out.AppendFormat("%s", rest);
    *destination = NewText(out.Text(), static_cast<size_t>(out.Length()));
}
