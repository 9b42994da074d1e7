// Power-of-two rounding and the byte order of the platform, for the code that
// sizes vertex storage and swaps bytes of buffers and vertices, and the
// little-endian words of the file formats.
#pragma once

#include <bit>
#include <cstdint>

// The smallest power of two at or above v, in 32-bit arithmetic: 0 gives 0,
// and a value above 2^31 wraps to 0.
constexpr uint32_t NextPowerOfTwo(uint32_t v)
{
    --v;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}

// The buffer and vertex code swaps bytes only where this is true.
constexpr bool IsBigEndianPlatform()
{
    return std::endian::native == std::endian::big;
}

// The little-endian 32-bit word at p, whatever the platform's byte order.
constexpr uint32_t ReadLittleEndian32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
