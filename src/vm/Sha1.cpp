// SHA-1 block processing and padding; see Sha1.h.
#include "vm/Sha1.h"

#include <bit>
#include <cstring>

namespace {

// Folds the full 64-byte block into the five running hash words and empties the block for the next
// bytes. SHA1_Input calls it when 64 bytes are pending, PadMessage for the closing block or two.
void ProcessBlock(SHA1Context* context)
{
    static const uint32_t kRoundConstants[4] = {0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu, 0xCA62C1D6u};
    uint32_t w[80];
    for (int t = 0; t < 16; ++t) {
        const uint8_t* p = context->messageBlock + t * 4;
        // Built by shifts, high byte first, so the host's byte order does not matter: 61 62 63 80
        // gives 0x61626380.
        w[t] = (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
               (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
    }
    for (int t = 16; t < 80; ++t)
        w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

    uint32_t a = context->intermediateHash[0];
    uint32_t b = context->intermediateHash[1];
    uint32_t c = context->intermediateHash[2];
    uint32_t d = context->intermediateHash[3];
    uint32_t e = context->intermediateHash[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f;
        if (t < 20)
            f = (b & c) | (~b & d);
        else if (t < 40 || t >= 60)
            f = b ^ c ^ d;
        else
            f = (b & c) | (b & d) | (c & d);
        // t / 20 selects the constant, 0 for rounds 0 to 19 up to 3 for rounds 60 to 79. The
        // unsigned sum wraps modulo 2^32, as SHA-1 requires.
        const uint32_t temp = std::rotl(a, 5) + f + e + w[t] + kRoundConstants[t / 20];
        // Moved from e back to a, so each word receives its neighbour's value from before this
        // round.
        e = d;
        d = c;
        c = std::rotl(b, 30);
        b = a;
        a = temp;
    }
    // Added to the earlier hash rather than replacing it, which chains each block to those before
    // it.
    context->intermediateHash[0] += a;
    context->intermediateHash[1] += b;
    context->intermediateHash[2] += c;
    context->intermediateHash[3] += d;
    context->intermediateHash[4] += e;
    context->messageBlockIndex = 0;
}

// Appends 0x80, zeros up to byte 56 (through an extra block when the tail
// has no room left) and the bit length high word first.
void PadMessage(SHA1Context* context)
{
    // At most 63 bytes are pending here, since SHA1_Input processes a block as soon as it reaches
    // 64, so the marker always fits.
    context->messageBlock[context->messageBlockIndex++] = 0x80;
    // With the marker counted, 55 pending bytes become 56 and leave room for the length; 56 become
    // 57 and need another block. ProcessBlock then sets the index to 0, so the fill below clears
    // bytes 0 to 55.
    if (context->messageBlockIndex > 56) {
        memset(context->messageBlock + context->messageBlockIndex, 0, 64 - context->messageBlockIndex);
        ProcessBlock(context);
    }
    memset(context->messageBlock + context->messageBlockIndex, 0, 56 - context->messageBlockIndex);
    const uint32_t words[2] = {context->lengthHigh, context->lengthLow};
    // For the 24 bits of "abc", bytes 56 to 62 are 0 and byte 63 is 0x18.
    for (int k = 0; k < 8; ++k)
        context->messageBlock[56 + k] = static_cast<uint8_t>(words[k / 4] >> (24 - 8 * (k % 4)));
    ProcessBlock(context);
}

}  // namespace

void SHA1_Reset(SHA1Context* context)
{
    if (context == nullptr)
        return;
    context->intermediateHash[0] = 0x67452301u;
    context->intermediateHash[1] = 0xEFCDAB89u;
    context->intermediateHash[2] = 0x98BADCFEu;
    context->intermediateHash[3] = 0x10325476u;
    context->intermediateHash[4] = 0xC3D2E1F0u;
    context->lengthLow = 0;
    context->lengthHigh = 0;
    memset(context->messageBlock, 0, sizeof context->messageBlock);
    context->messageBlockIndex = 0;
    context->computed = false;
    context->corrupted = false;
}

void SHA1_Input(SHA1Context* context, const void* bytes, size_t length)
{
    if (length == 0 || context == nullptr || bytes == nullptr)
        return;
    if (context->computed || context->corrupted) {
        context->corrupted = true;
        return;
    }
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < length; ++i) {
        context->messageBlock[context->messageBlockIndex++] = p[i];
        context->lengthLow += 8;
        // The count grows in steps of 8 from 0, so it wraps to exactly 0 after 0xFFFFFFF8, and
        // that is the carry into the high word.
        if (context->lengthLow == 0) {
            ++context->lengthHigh;
            if (context->lengthHigh == 0) {
                context->corrupted = true;
                return;
            }
        }
        if (context->messageBlockIndex == 64)
            ProcessBlock(context);
    }
}

bool SHA1_Result(SHA1Context* context)
{
    if (context == nullptr || context->corrupted)
        return false;
    // Padding changes the hash words, so it runs once; a repeated call returns true with the same
    // digest.
    if (!context->computed) {
        PadMessage(context);
        context->computed = true;
    }
    return true;
}
