// SHA-1: the standard's test suite, block boundaries, input in pieces, and
// the context's computed and corrupted states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "vm/Sha1.h"

namespace {

// Checks the SHA-1 routines against known digests and through their error states. A context goes
// through SHA1_Reset, any number of SHA1_Input calls and then SHA1_Result, and only after that do
// its five hash words hold the digest, which DigestText turns into hex. Sha1Of runs that whole
// path with the message cut into pieces, since the digest must not depend on the cuts. Input after
// the result, or a bit count past 64 bits, marks the context corrupted until the next reset.
std::string DigestText(const SHA1Context& context)
{
    // Five words of eight digits and a terminator. Each snprintf ends its word with a zero byte
    // that the next word overwrites.
    char text[41];
    for (int i = 0; i < 5; ++i)
        snprintf(text + i * 8, 9, "%08x", context.intermediateHash[i]);
    return text;
}

// Hashes the message in pieces, the last one shortened to what is left: 64 bytes in sevens are
// nine pieces and a single byte. The piece size must not be 0, or the loop would not advance. An
// empty message makes no input call at all.
std::string Sha1Of(const std::string& message, size_t pieceSize)
{
    SHA1Context context;
    SHA1_Reset(&context);
    for (size_t at = 0; at < message.size(); at += pieceSize)
        SHA1_Input(&context, message.data() + at, std::min(pieceSize, message.size() - at));
    EXPECT_TRUE(SHA1_Result(&context));
    return DigestText(context);
}

struct Sha1Case {
    std::string message;
    const char* digest;
};

std::string Repeat(const std::string& part, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

TEST(Sha1, PublishedVectors)
{
    // Padding adds one marker byte and eight length bytes: 55 + 9 fills a 64-byte block exactly,
    // 56 spills into a second, and 119 fills two.
    const Sha1Case cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {Repeat("01234567", 80), "dea356a2cddd90c7a7ecedc5ebb563934f460452"},
        // Lengths around the padding's switch to a second block.
        {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
        {std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
        {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
        {std::string(119, 'a'), "ee971065aaa017e0632a8ca6c77bb3bf8b1dfc56"},
    };
    for (const Sha1Case& c : cases) {
        // Sevens straddle the block ends, 64 matches a block, and 1000 passes each message in one
        // call.
        for (size_t pieceSize : {size_t{1}, size_t{7}, size_t{64}, size_t{1000}})
            EXPECT_EQ(Sha1Of(c.message, pieceSize), c.digest)
                << "length " << c.message.size() << " pieces of " << pieceSize;
    }
}

TEST(Sha1, OneMillionA)
{
    EXPECT_EQ(Sha1Of(std::string(1000000, 'a'), 4096), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Sha1, ResultPadsOnce)
{
    SHA1Context context;
    SHA1_Reset(&context);
    SHA1_Input(&context, "abc", 3);
    ASSERT_TRUE(SHA1_Result(&context));
    // Padding again would hash extra bytes and change the digest.
    ASSERT_TRUE(SHA1_Result(&context));
    EXPECT_EQ(DigestText(context), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(Sha1, InputAfterResultCorrupts)
{
    SHA1Context context;
    SHA1_Reset(&context);
    SHA1_Input(&context, "abc", 3);
    ASSERT_TRUE(SHA1_Result(&context));
    SHA1_Input(&context, "abc", 0);  // an empty input is no input
    EXPECT_TRUE(SHA1_Result(&context));
    SHA1_Input(&context, "d", 1);
    EXPECT_FALSE(SHA1_Result(&context));
    // Reset makes it usable again.
    SHA1_Reset(&context);
    EXPECT_TRUE(SHA1_Result(&context));
    EXPECT_EQ(DigestText(context), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(Sha1, BitCountOverflowCorrupts)
{
    SHA1Context context;
    SHA1_Reset(&context);
    // The bit count is kept in two 32-bit halves, set here to 2^64 - 16; one more byte adds 8.
    context.lengthLow = 0xFFFFFFF0u;
    context.lengthHigh = 0xFFFFFFFFu;
    SHA1_Input(&context, "a", 1);
    EXPECT_TRUE(SHA1_Result(&context)) << "2^64 - 8 bits still fit";
    SHA1_Reset(&context);
    // Now at 2^64 - 8, where eight more bits wrap the count to 0.
    context.lengthLow = 0xFFFFFFF8u;
    context.lengthHigh = 0xFFFFFFFFu;
    SHA1_Input(&context, "a", 1);
    EXPECT_TRUE(context.corrupted);
    EXPECT_FALSE(SHA1_Result(&context));
}

TEST(Sha1, NullBytesLeaveTheContext)
{
    SHA1Context context;
    SHA1_Reset(&context);
    SHA1_Input(&context, nullptr, 5);
    EXPECT_FALSE(context.corrupted);
    ASSERT_TRUE(SHA1_Result(&context));
    // The digest of the empty message: the five claimed bytes were neither read nor counted.
    EXPECT_EQ(DigestText(context), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

}  // namespace
