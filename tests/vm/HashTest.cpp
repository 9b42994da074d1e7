// MurmurHash3 against the published test vectors, and the key hashes of the
// engine's maps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vm/Hash.h"

namespace {

// Checks the hash functions against fixed results, so that a change in any bit of their output
// shows up. The byte hash is run over a table of data, seed and result, then over one text at
// shifted addresses, and the string hash must agree with it for seed zero. The integer and pointer
// key hashes are checked against their arithmetic written out by hand.
struct MurmurCase {
    std::string data;
    uint32_t seed;
    uint32_t expected;
};

// Data with zero bytes is given an explicit length, because a std::string built from a bare
// literal would stop at the first zero. Lengths 1 to 3 reach the tail left over after the 4-byte
// blocks.
const MurmurCase kMurmurCases[] = {
    {"", 0, 0x00000000u},
    {"", 1, 0x514E28B7u},
    {"", 0xFFFFFFFFu, 0x81F16F39u},
    {std::string("\xFF\xFF\xFF\xFF", 4), 0, 0x76293B50u},
    {std::string("\x21\x43\x65\x87", 4), 0, 0xF55B516Bu},
    {std::string("\x21\x43\x65", 3), 0, 0x7E4A8634u},
    {std::string("\x21\x43", 2), 0, 0xA0F7B07Au},
    {std::string("\x21", 1), 0, 0x72661CF4u},
    {std::string("\0\0\0\0", 4), 0, 0x2362F9DEu},
    {std::string("\0\0\0", 3), 0, 0x85F0B427u},
    {std::string("\0", 1), 0, 0x514E28B7u},
    {"test", 0, 0xBA6BD213u},
    {"aaaa", 0x9747B28Cu, 0x5A97808Au},
    {"Hello, world!", 0, 0xC0363E43u},
    {"Hello, world!", 1234, 0xFAF6CDB3u},
    {"The quick brown fox jumps over the lazy dog", 0, 0x2E4FF723u},
};

TEST(MurmurHash3, PublishedVectors)
{
    for (const MurmurCase& c : kMurmurCases) {
        EXPECT_EQ(MurmurHash3(c.data.data(), c.data.size(), c.seed), c.expected)
            << "length " << c.data.size() << " seed " << c.seed;
    }
}

TEST(MurmurHash3, ReadsBlocksAtAnyAlignment)
{
    const char* text = "The quick brown fox jumps over the lazy dog";
    const size_t length = std::strlen(text);
    char buffer[64];
    // Four successive offsets cover every remainder modulo 4 wherever buffer itself starts. The
    // text has 43 bytes, so the furthest copy ends at 46 of 64.
    for (size_t offset = 0; offset < 4; ++offset) {
        std::memcpy(buffer + offset, text, length);
        EXPECT_EQ(MurmurHash3(buffer + offset, length, 0), 0x2E4FF723u) << "offset " << offset;
    }
}

TEST(StringHash, IsMurmurOfTheTextWithSeedZero)
{
    EXPECT_EQ(StringHash(""), 0u);
    EXPECT_EQ(StringHash("test"), 0xBA6BD213u);
    EXPECT_EQ(StringHash("The quick brown fox jumps over the lazy dog"), 0x2E4FF723u);
    EXPECT_EQ(StringHash(nullptr), 0u);
}

TEST(StringsEqual, ComparesBytes)
{
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"abc", "abc", true}, {"abc", "abd", false},    {"abc", "ab", false}, {"", "", true},        {"", "a", false},
        {"A", "a", false},    {nullptr, nullptr, true}, {nullptr, "", false}, {"x", nullptr, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringsEqual(c.a, c.b), c.equal) << (c.a ? c.a : "(null)") << " vs " << (c.b ? c.b : "(null)");
    }
}

TEST(IntKeyHash, IsGoldenRatioMultiplyPlusOne)
{
    const int32_t keys[] = {0, 1, 2, 100000, -1, -244002641, 1903481007, 0x7FFFFFFF};
    for (int32_t key : keys) {
        // Unsigned arithmetic wraps modulo 2^32, so negative keys are well defined: -1 becomes
        // 0xFFFFFFFF and hashes to 0x61C88650.
        const uint32_t k = static_cast<uint32_t>(key);
        EXPECT_EQ(IntKeyHash(key), 1u - k * 0x61C8864Fu) << key;
        // 0x1E3779B1 is 0x9E3779B1 without its top bit, which can only affect bit 31 of the
        // product, and the mask drops that bit.
        EXPECT_EQ(IntKeyHash(key) & 0x7FFFFFFFu, (k * 0x1E3779B1u + 1u) & 0x7FFFFFFFu) << key;
    }
    EXPECT_EQ(IntKeyHash(0), 1u);
    EXPECT_EQ(IntKeyHash(1), 0x9E3779B2u);
    // The one id below 2^31 whose 31-bit hash is 0, the empty-entry marker.
    EXPECT_EQ(IntKeyHash(1903481007) & 0x7FFFFFFFu, 0u);
}

TEST(PointerKeyHash, DropsTheLowEightBits)
{
    // 0x12345600 >> 8 is 0x123456, and adding one gives 0x123457.
    EXPECT_EQ(PointerKeyHash(reinterpret_cast<void*>(0x12345600)), 0x123457u);
    EXPECT_EQ(PointerKeyHash(reinterpret_cast<void*>(0x123456FF)), 0x123457u);
    EXPECT_EQ(PointerKeyHash(reinterpret_cast<void*>(0x12345700)), 0x123458u);
}

}  // namespace
