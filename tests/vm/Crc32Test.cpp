// CRC-32 without the final inversion: published check values, complemented.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "vm/Crc32.h"

namespace {

struct CrcCase {
    std::string bytes;
    uint32_t expected;
};

// Each expected value is ~ the standard CRC-32 of the bytes.
const CrcCase kCases[] = {
    {"123456789", ~0xCBF43926u},
    {"abc", 0xCADBBE3Du},
    {"a", ~0xE8B7BE43u},
    {"The quick brown fox jumps over the lazy dog", ~0x414FA339u},
    {std::string("a\0b", 3), ~0x15E87871u},
};

TEST(Crc32, UpdateBeforeInitUsesABuiltTable)
{
    // No CRC32_InitTable in this process yet.
    EXPECT_EQ(CRC32_Update("123456789", 9), 0x340BC6D9u);
}

TEST(Crc32, ComplementOfPublishedValues)
{
    CRC32_InitTable();
    CRC32_InitTable();
    for (const CrcCase& c : kCases)
        EXPECT_EQ(CRC32_Update(c.bytes.data(), static_cast<int32_t>(c.bytes.size())), c.expected) << c.bytes;
}

TEST(Crc32, AllByteValues)
{
    uint8_t bytes[256];
    for (int i = 0; i < 256; ++i)
        bytes[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(CRC32_Update(bytes, 256), ~0x29058C73u);
}

TEST(Crc32, StringStopsAtTheZero)
{
    EXPECT_EQ(CRC32_String("abc"), 0xCADBBE3Du);
    EXPECT_EQ(CRC32_String("a\0b"), CRC32_Update("a", 1));
    // The byte loop of texts and the eight-byte steps of blocks agree.
    static const char kLong[] = "a text longer than a few eight-byte steps, and then some";
    EXPECT_EQ(CRC32_String(kLong), CRC32_Update(kLong, static_cast<int32_t>(sizeof kLong - 1)));
    EXPECT_EQ(CRC32_String(""), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_String(nullptr), 0xFFFFFFFFu);
}

TEST(Crc32, NoBytesGivesThePreset)
{
    EXPECT_EQ(CRC32_Update("abc", 0), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_Update("abc", -3), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_Update(nullptr, 3), 0xFFFFFFFFu);
}

}  // namespace
