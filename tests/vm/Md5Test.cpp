// MD5: the standard's test suite, block boundaries and input in pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "vm/Md5.h"

namespace {

// Hashes messages through the init, update and final calls and compares the result with known
// digests. Md5Of feeds a message in pieces of a chosen size, which must not be 0 or its loop would
// never advance, and returns the digest as lowercase hex. An empty message makes no update call at
// all, so the null and zero-length cases have a test of their own.
std::string Md5Of(const std::string& message, size_t pieceSize)
{
    MD5Context context;
    MD5_Init(&context);
    for (size_t at = 0; at < message.size(); at += pieceSize)
        MD5_Update(&context, message.data() + at, std::min(pieceSize, message.size() - at));
    MD5_Final(&context);
    // 32 hex digits and the terminator; each snprintf overwrites the terminator left by the one
    // before.
    char text[33];
    for (int i = 0; i < 16; ++i)
        snprintf(text + i * 2, 3, "%02x", context.digest[i]);
    return text;
}

struct Md5Case {
    std::string message;
    const char* digest;
};

TEST(Md5, PublishedVectors)
{
    // Padding needs one byte and an 8-byte length: 55 + 9 fills a 64-byte block exactly, 56 spills
    // into a second, and 119 + 9 fills two.
    const Md5Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a"},
        // Lengths around the padding's switch to a second block.
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {std::string(119, 'a'), "8a7bd0732ed6a28ce75f6dabc90e1613"},
    };
    for (const Md5Case& c : cases) {
        // 7 never lines up with the 64-byte block, 64 always does, and 1000 passes any of these
        // messages in one call.
        for (size_t pieceSize : {size_t{1}, size_t{7}, size_t{64}, size_t{1000}})
            EXPECT_EQ(Md5Of(c.message, pieceSize), c.digest)
                << "length " << c.message.size() << " pieces of " << pieceSize;
    }
}

TEST(Md5, OneMillionA)
{
    EXPECT_EQ(Md5Of(std::string(1000000, 'a'), 4096), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(Md5, EmptyOrNullInputAddsNothing)
{
    MD5Context context;
    MD5_Init(&context);
    // Were these ten bytes counted, the digest would no longer be that of "abc".
    MD5_Update(&context, nullptr, 10);
    MD5_Update(&context, "abc", 0);
    MD5_Update(&context, "abc", 3);
    MD5_Final(&context);
    const uint8_t expected[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                  0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(context.digest[i], expected[i]) << "byte " << i;
}

}  // namespace
