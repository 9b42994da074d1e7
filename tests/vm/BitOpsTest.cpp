// Power-of-two rounding and the platform's byte order.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "vm/BitOps.h"

namespace {

TEST(NextPowerOfTwo, RoundsUpIn32Bits)
{
    const struct {
        uint32_t v;
        uint32_t expected;
    } cases[] = {
        {0, 0},
        {1, 1},
        {2, 2},
        {3, 4},
        {5, 8},
        {4096, 4096},
        {4097, 8192},
        {0x7FFFFFFFu, 0x80000000u},
        {0x80000000u, 0x80000000u},
        // Past the largest power of two the sum wraps.
        {0x80000001u, 0},
        {0xFFFFFFFFu, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextPowerOfTwo(c.v), c.expected) << c.v;
}

TEST(IsBigEndianPlatform, MatchesTheByteLayout)
{
    const uint32_t one = 1;
    uint8_t first;
    std::memcpy(&first, &one, 1);
    EXPECT_EQ(IsBigEndianPlatform(), first == 0);
}

}  // namespace
