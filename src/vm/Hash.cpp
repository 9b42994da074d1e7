// MurmurHash3 x86 32-bit and the text helpers built on it.
#include "vm/Hash.h"

#include <cstring>

#include "vm/BitOps.h"

namespace {

inline uint32_t Rotl32(uint32_t x, int r)
{
    // r must lie between 1 and 31, since r = 0 would shift a 32-bit value by 32, which is
    // undefined; the calls here pass 13 and 15.
    return (x << r) | (x >> (32 - r));
}

}  // namespace

uint32_t MurmurHash3(const void* data, size_t length, uint32_t seed)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const size_t blockCount = length / 4;
    const uint32_t c1 = 0xCC9E2D51u;
    const uint32_t c2 = 0x1B873593u;
    uint32_t h = seed;

    for (size_t i = 0; i < blockCount; ++i) {
        uint32_t k = ReadLittleEndian32(bytes + i * 4);
        k *= c1;
        k = Rotl32(k, 15);
        k *= c2;
        h ^= k;
        h = Rotl32(h, 13);
        h = h * 5 + 0xE6546B64u;
    }

    const uint8_t* tail = bytes + blockCount * 4;
    uint32_t k = 0;
    // Gathers the 1 to 3 bytes left after the whole blocks, lowest byte first: length 11 gives two
    // blocks, and tail bytes 0x11, 0x22, 0x33 make k = 0x332211.
    switch (length & 3) {
    case 3:
        k ^= static_cast<uint32_t>(tail[2]) << 16;
        [[fallthrough]];
    case 2:
        k ^= static_cast<uint32_t>(tail[1]) << 8;
        [[fallthrough]];
    case 1:
        k ^= tail[0];
        k *= c1;
        k = Rotl32(k, 15);
        k *= c2;
        h ^= k;
        break;
    default:
        break;
    }

    // The length enters modulo 2^32, as the 32-bit algorithm defines it.
    h ^= static_cast<uint32_t>(length);
    // Multiplication carries bits only upwards, so these shifts bring the high bits down into the
    // low ones.
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

uint32_t StringHash(const char* text)
{
    if (text == nullptr)
        return MurmurHash3("", 0, 0);
    return MurmurHash3(text, std::strlen(text), 0);
}

bool StringsEqual(const char* a, const char* b)
{
    if (a == b)
        return true;
    // Two nulls have already compared equal above, so a null here means unequal, and strcmp never
    // receives one.
    if (a == nullptr || b == nullptr)
        return false;
    return std::strcmp(a, b) == 0;
}
