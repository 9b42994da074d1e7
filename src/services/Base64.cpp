// Base64 encoding and decoding.
#include "services/Base64.h"

#include <cstring>

namespace {

// Converts between bytes and Base64 text, three bytes to four characters, and keeps no state
// between calls. The encoder looks up six bits at a time in this table; IndexOf is the inverse
// that the decoder and the length count rely on, so a change to one must be matched in the other.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The alphabet index of a character, or -1 for "=", NUL and everything else.
int IndexOf(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

}  // namespace

size_t Base64_EncodedSize(size_t count)
{
    // The division comes first so that a started group counts as a whole one: 4 bytes give 6 / 3 *
    // 4 + 1 = 9.
    return (count + 2) / 3 * 4 + 1;
}

void Base64_Encode(const uint8_t* bytes, size_t count, char* out)
{
    size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        // Three bytes fill 24 bits, so the shift by 18 leaves 0..63 without a mask.
        const uint32_t group =
            static_cast<uint32_t>(bytes[i]) << 16 | static_cast<uint32_t>(bytes[i + 1]) << 8 | bytes[i + 2];
        *out++ = kAlphabet[group >> 18];
        *out++ = kAlphabet[group >> 12 & 63];
        *out++ = kAlphabet[group >> 6 & 63];
        *out++ = kAlphabet[group & 63];
    }
    const size_t rest = count - i;
    if (rest > 0) {
        // The missing bytes count as zeros; "=" stands for each of them.
        const uint32_t group =
            static_cast<uint32_t>(bytes[i]) << 16 | (rest == 2 ? static_cast<uint32_t>(bytes[i + 1]) << 8 : 0);
        *out++ = kAlphabet[group >> 18];
        *out++ = kAlphabet[group >> 12 & 63];
        *out++ = rest == 2 ? kAlphabet[group >> 6 & 63] : '=';
        *out++ = '=';
    }
    *out = '\0';
}

size_t Base64_Decode(const char* text, size_t outSize, uint8_t* out, bool textMode)
{
    if (textMode) {
        // Returns before the decrement, which would wrap a size of 0 to the largest size_t.
        if (outSize == 0)
            return 0;
        --outSize;  // room for the NUL
    }
    size_t written = 0;
    // Once out is full, further bytes are dropped, so written never exceeds outSize.
    auto put = [&](uint32_t byte) {
        if (written < outSize)
            out[written++] = static_cast<uint8_t>(byte);
    };
    int indices[4];
    int collected = 0;
    for (const char* c = text; text != nullptr; ++c) {
        const int index = IndexOf(*c);
        if (index < 0)
            break;
        indices[collected++] = index;
        if (collected == 4) {
            put(static_cast<uint32_t>(indices[0] << 2 | indices[1] >> 4));
            put(static_cast<uint32_t>((indices[1] & 15) << 4 | indices[2] >> 2));
            put(static_cast<uint32_t>((indices[2] & 3) << 6 | indices[3]));
            collected = 0;
        }
    }
    // A partial group of k characters gives its first k - 1 bytes.
    if (collected >= 2)
        put(static_cast<uint32_t>(indices[0] << 2 | indices[1] >> 4));
    // "TWE" has the indices 19, 22 and 4: 77 above, then 96 | 1 = 97 here.
    if (collected == 3)
        put(static_cast<uint32_t>((indices[1] & 15) << 4 | indices[2] >> 2));
    if (textMode)
        out[written] = 0;
    return written;
}

size_t Base64_DecodedLength(const char* text)
{
    if (text == nullptr)
        return 0;
    const size_t length = strlen(text);
    const size_t groups = (length + 3) / 4;
    if (groups == 0)
        return 0;
    // The last group has at least one character, so last[1] is the terminator at the furthest.
    // "TWE=" is one group in which W and E count, giving 2.
    const char* last = text + 4 * (groups - 1);
    size_t extra = 0;
    // The terminator is outside the alphabet, so the count stops at it.
    for (size_t i = 1; i < 4 && IndexOf(last[i]) >= 0; ++i)
        ++extra;
    return 3 * (groups - 1) + extra;
}
