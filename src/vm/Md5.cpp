// MD5 block transform, buffering and padding; see Md5.h.
#include "vm/Md5.h"

#include <bit>
#include <cstring>

#include "vm/BitOps.h"

namespace {

// Per-step left rotations, four per round.
const int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// The sine table: floor(2^32 × |sin(i + 1)|) for i in 0..63.
const uint32_t kSines[64] = {
    0xD76AA478u, 0xE8C7B756u, 0x242070DBu, 0xC1BDCEEEu, 0xF57C0FAFu, 0x4787C62Au, 0xA8304613u, 0xFD469501u,
    0x698098D8u, 0x8B44F7AFu, 0xFFFF5BB1u, 0x895CD7BEu, 0x6B901122u, 0xFD987193u, 0xA679438Eu, 0x49B40821u,
    0xF61E2562u, 0xC040B340u, 0x265E5A51u, 0xE9B6C7AAu, 0xD62F105Du, 0x02441453u, 0xD8A1E681u, 0xE7D3FBC8u,
    0x21E1CDE6u, 0xC33707D6u, 0xF4D50D87u, 0x455A14EDu, 0xA9E3E905u, 0xFCEFA3F8u, 0x676F02D9u, 0x8D2A4C8Au,
    0xFFFA3942u, 0x8771F681u, 0x6D9D6122u, 0xFDE5380Cu, 0xA4BEEA44u, 0x4BDECFA9u, 0xF6BB4B60u, 0xBEBFBC70u,
    0x289B7EC6u, 0xEAA127FAu, 0xD4EF3085u, 0x04881D05u, 0xD9D4D039u, 0xE6DB99E5u, 0x1FA27CF8u, 0xC4AC5665u,
    0xF4292244u, 0x432AFF97u, 0xAB9423A7u, 0xFC93A039u, 0x655B59C3u, 0x8F0CCC92u, 0xFFEFF47Du, 0x85845DD1u,
    0x6FA87E4Fu, 0xFE2CE6E0u, 0xA3014314u, 0x4E0811A1u, 0xF7537E82u, 0xBD3AF235u, 0x2AD7D2BBu, 0xEB86D391u,
};

// Mixes one 64-byte block into the four state words in four rounds of 16 steps; MD5_Update calls
// it each time the input block fills.
void Transform(uint32_t state[4], const uint8_t block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        x[i] = ReadLittleEndian32(block + i * 4);
    }
    // The steps work on copies because the old state is added back at the end.
    uint32_t a = state[0];
    uint32_t b = state[1];
    uint32_t c = state[2];
    uint32_t d = state[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        uint32_t f;
        int k;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            k = i;
            break;
        case 1:
            f = (b & d) | (c & ~d);
            // Each round reads all 16 words once in its own order: i = 16, 17, 18 give words 1, 6,
            // 11 here, while round 2 starts with 5, 8, 11 and round 3 with 0, 7, 14.
            k = (5 * i + 1) & 15;
            break;
        case 2:
            f = b ^ c ^ d;
            k = (3 * i + 5) & 15;
            break;
        default:
            f = c ^ (b | ~d);
            k = (7 * i) & 15;
            break;
        }
        const uint32_t rotated = std::rotl(a + f + x[k] + kSines[i], kShifts[round][i & 3]);
        // The order matters: each assignment reads a word that the next one overwrites, and b
        // still holds its old value when the rotated sum is added.
        a = d;
        d = c;
        c = b;
        b += rotated;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

// Must run before the first update: the zero bit count marks the input block as empty, and the
// state words get MD5's fixed starting values.
void MD5_Init(MD5Context* context)
{
    if (context == nullptr)
        return;
    context->bitCount[0] = 0;
    context->bitCount[1] = 0;
    context->state[0] = 0x67452301u;
    context->state[1] = 0xEFCDAB89u;
    context->state[2] = 0x98BADCFEu;
    context->state[3] = 0x10325476u;
    memset(context->input, 0, sizeof context->input);
    memset(context->digest, 0, sizeof context->digest);
}

void MD5_Update(MD5Context* context, const void* bytes, size_t length)
{
    if (context == nullptr || bytes == nullptr || length == 0)
        return;
    // Taken before the count advances. The low word is enough, since a block is 512 bits and 2^32
    // is a multiple of that.
    size_t used = (context->bitCount[0] >> 3) & 0x3F;

    // The 64-bit bit count wraps like the 64-bit length field it becomes.
    const uint64_t count = (static_cast<uint64_t>(context->bitCount[1]) << 32 | context->bitCount[0]) +
                           (static_cast<uint64_t>(length) << 3);
    context->bitCount[0] = static_cast<uint32_t>(count);
    context->bitCount[1] = static_cast<uint32_t>(count >> 32);

    const auto* p = static_cast<const uint8_t*>(bytes);
    // With 60 bytes pending and 10 given, the first pass takes 4 and transforms the full block,
    // and the second leaves 6 pending.
    while (length > 0) {
        const size_t take = length < 64 - used ? length : 64 - used;
        memcpy(context->input + used, p, take);
        used += take;
        p += take;
        length -= take;
        if (used == 64) {
            Transform(context->state, context->input);
            used = 0;
        }
    }
}

void MD5_Final(MD5Context* context)
{
    if (context == nullptr)
        return;
    // Saved before padding, because the padding goes through MD5_Update and would be counted as
    // message bits.
    uint8_t lengthBytes[8];
    for (int k = 0; k < 8; ++k)
        lengthBytes[k] = static_cast<uint8_t>(context->bitCount[k / 4] >> (8 * (k % 4)));

    // 0x80 then zeros up to 56 bytes modulo 64.
    static const uint8_t kPadding[64] = {0x80};
    const size_t used = (context->bitCount[0] >> 3) & 0x3F;
    // Between 1 and 64 bytes, so the 0x80 byte always has room: 55 pending bytes take 1, while 56
    // take 64 and run into a further block.
    const size_t padLength = used < 56 ? 56 - used : 120 - used;
    MD5_Update(context, kPadding, padLength);
    // These 8 bytes complete the block, so this call runs the last Transform and the state is
    // final only after it.
    MD5_Update(context, lengthBytes, 8);

    for (int k = 0; k < 16; ++k)
        context->digest[k] = static_cast<uint8_t>(context->state[k / 4] >> (8 * (k % 4)));
}
