// UTF-8 decoding.
#include "js/UTF8Decode.h"

namespace {

// The decoder takes the sequence length from the lead byte, then folds in six bits from each
// continuation byte, and answers malformed input with this code point instead of an error.
constexpr uint32_t kReplacement = 0xFFFD;

}  // namespace

uint32_t UTF8_DecodeCodePoint(const char** cursor)
{
    const auto* p = reinterpret_cast<const unsigned char*>(*cursor);
    const unsigned char lead = *p;
    if (lead < 0x80) {
        *cursor = reinterpret_cast<const char*>(p + 1);
        return lead;
    }
    int continuation;
    uint32_t code;
    if ((lead & 0xE0) == 0xC0) {
        continuation = 1;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        continuation = 2;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        continuation = 3;
        code = lead & 0x07;
    } else {
        *cursor = reinterpret_cast<const char*>(p + 1);
        return kReplacement;
    }
    ++p;
    for (int i = 0; i < continuation; ++i, ++p) {
        if ((*p & 0xC0) != 0x80) {
            *cursor = reinterpret_cast<const char*>(p);
            return kReplacement;
        }
        // For E2 82 AC the code goes from 0x02 to 0x82 to 0x20AC.
        code = (code << 6) | (*p & 0x3F);
    }
    *cursor = reinterpret_cast<const char*>(p);
    // Three continuation bytes can carry values up to 0x1FFFFF, so the range is checked here, with
    // the whole sequence already consumed.
    return code <= 0x10FFFF ? code : kReplacement;
}
