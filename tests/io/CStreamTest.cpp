#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "ConsoleTestSupport.h"
#include "ZlibBomb.h"
#include "io/CStream.h"
#include "io/FileAreas.h"
#include "vm/MemoryManager.h"

namespace {

std::string Hex(const CStream& stream)
{
    char* text = stream.ToHex();
    std::string result = text != nullptr ? text : "<null>";
    MemFree(text);
    return result;
}

TEST(CStreamTest, ValuesRoundTripThroughHexText)
{
    CStream stream;
    stream.WriteInt(1);
    stream.WriteString("ab");
    EXPECT_EQ(Hex(stream), "01000000020000006162");
    CStream back;
    back.FromHex("01000000020000006162");
    EXPECT_EQ(back.GetSize(), 10);
    EXPECT_EQ(back.GetPosition(), 0);
    EXPECT_EQ(back.ReadInt(), 1);
    char* text = back.ReadString();
    EXPECT_STREQ(text, "ab");
    MemFree(text);
    // At the end a value reads as 0 and the position stays.
    EXPECT_EQ(back.ReadInt(), 0);
    EXPECT_EQ(back.GetPosition(), 10);

    CStream mixed;
    mixed.FromHex("0A1bZZ");
    EXPECT_EQ(mixed.GetSize(), 2);
    EXPECT_EQ(mixed.GetBuffer()[0], 0x0A);
    EXPECT_EQ(mixed.GetBuffer()[1], 0x1B);
    mixed.FromHex("");
    EXPECT_EQ(mixed.GetSize(), 2);
    EXPECT_EQ(Hex(CStream()), "<null>");

    CStream growing;
    for (int i = 0; i < 3; ++i)
        growing.WriteInt(i);
    EXPECT_EQ(growing.GetSize(), 16);
    growing.WriteInt64(-2);
    growing.WriteDouble(0.25);
    growing.SetPosition(12);
    EXPECT_EQ(growing.ReadInt64(), -2);
    EXPECT_EQ(growing.ReadDouble(), 0.25);
}

TEST(CStreamTest, LengthsFromTheDataNeverReadPastTheEnd)
{
    // A string whose length claims more than there is, and a length cut
    // short, read as no text and leave the position.
    const struct {
        const char* hex;
    } cases[] = {{"FFFFFF7F6162"}, {"0500000061"}, {"0300"}};
    for (const auto& c : cases) {
        CStream stream;
        stream.FromHex(c.hex);
        EXPECT_EQ(stream.ReadString(), nullptr) << c.hex;
        EXPECT_EQ(stream.GetPosition(), 0) << c.hex;
    }
    CStream shortValue;
    shortValue.FromHex("010203");
    EXPECT_EQ(shortValue.ReadInt(), 0);
    EXPECT_EQ(shortValue.ReadDouble(), 0.0);

    CStream ten;
    ten.FromHex("00010203040506070809");
    EXPECT_EQ(ten.Seek(-4, 2), 6);
    EXPECT_EQ(ten.Seek(-100, 1), 0);
    EXPECT_EQ(ten.Seek(3, 9), 0);
    // A view longer than what is left takes only what is left.
    ten.SetPosition(8);
    CStream view(&ten, 100, true);
    EXPECT_EQ(view.GetSize(), 2);
    EXPECT_EQ(ten.GetPosition(), 10);
}

TEST(CStreamTest, CompressedBlocksInflate)
{
    std::string original;
    for (int i = 0; i < 50000; ++i)
        original += static_cast<char>('a' + i % 7);
    uLongf packedSize = compressBound(original.size());
    std::vector<uint8_t> packed(packedSize);
    ASSERT_EQ(compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(original.data()), original.size()),
              Z_OK);

    CaptureConsole console;
    struct Restore {
        tagIConsole* previous = DebugConsole;
        ~Restore() { DebugConsole = previous; }
    } restore;
    DebugConsole = &console;
    CStream block;
    block.WriteInt(static_cast<int32_t>(packedSize));
    block.WriteBytes(packed.data(), static_cast<int64_t>(packedSize));
    block.WriteInt(77);
    block.SetPosition(0);
    // A limit of exactly the inflated size takes the block.
    CStream* inflated = ZDecompressStream(&block, static_cast<int64_t>(original.size()));
    ASSERT_NE(inflated, nullptr);
    EXPECT_EQ(inflated->GetPosition(), 0);
    // Exactly the inflated bytes, not the room grown ahead of them.
    ASSERT_EQ(inflated->GetSize(), static_cast<int32_t>(original.size()));
    EXPECT_EQ(memcmp(inflated->GetBuffer(), original.data(), original.size()), 0);
    CStream::Delete(inflated);
    EXPECT_EQ(block.ReadInt(), 77);
    EXPECT_EQ(console.text, "ZDecompressStream " + std::to_string(packedSize) + "\nDone ZDecompressStream\n");

    // Four zero bytes: the whole stream as zlib data, which fails; only the
    // first line is printed.
    console.text.clear();
    CStream zeros;
    zeros.FromHex("00000000");
    EXPECT_EQ(ZDecompressStream(&zeros, 100), nullptr);
    EXPECT_EQ(console.text, "ZDecompressStream 0\n");
    // A length beyond the data: the block is cut and does not inflate.
    CStream cut;
    cut.WriteInt(1000);
    cut.WriteBytes(packed.data(), 10);
    cut.SetPosition(0);
    EXPECT_EQ(ZDecompressStream(&cut, 100000), nullptr);
    // A byte more than the limit: refused, with the first line only.
    console.text.clear();
    block.SetPosition(0);
    EXPECT_EQ(ZDecompressStream(&block, static_cast<int64_t>(original.size()) - 1), nullptr);
    EXPECT_EQ(console.text, "ZDecompressStream " + std::to_string(packedSize) + "\n");
    EXPECT_EQ(block.ReadInt(), 77) << "the block is passed over all the same";
}

TEST(CStreamTest, ABombStopsInflatingPastTheLimit)
{
    // A gigabyte of zeros in about a megabyte. With a limit of 4096 bytes
    // the first piece of input makes more than that: the rest is not read.
    const std::vector<uint8_t> bomb = ZlibBomb(1024);
    ASSERT_LT(bomb.size(), 2u << 20);
    CStream source;
    source.SetNotOwner(true);
    source.Attach(const_cast<uint8_t*>(bomb.data()), static_cast<int64_t>(bomb.size()));
    CStream destination;
    EXPECT_EQ(CStream_Inflate(&source, &destination, 4096), Z_BUF_ERROR);
    EXPECT_LE(destination.GetSize(), 4096);
    EXPECT_LE(source.GetPosition(), 16384) << "one piece of input read of " << bomb.size();

    // The same kind of stream, small enough to take whole, is sound: its
    // zeros come out with the checksum agreeing, at a limit of its size.
    const std::vector<uint8_t> small = ZlibBomb(3);
    CStream block;
    block.WriteInt(static_cast<int32_t>(small.size()));
    block.WriteBytes(small.data(), static_cast<int64_t>(small.size()));
    block.SetPosition(0);
    CStream* inflated = ZDecompressStream(&block, 3 << 20);
    ASSERT_NE(inflated, nullptr);
    ASSERT_EQ(inflated->GetSize(), 3 << 20);
    const std::vector<uint8_t> zeros(3 << 20);
    EXPECT_EQ(memcmp(inflated->GetBuffer(), zeros.data(), zeros.size()), 0);
    CStream::Delete(inflated);
}

TEST(CStreamTest, FilesLoadWholeLessTheirSkippedBytes)
{
    FileAreas areas;
    FileAreas::Write(areas.Game() + "/blob.bin", "HEADbody");
    CStream file;
    file.LoadFile("blob.bin", 4);
    ASSERT_EQ(file.GetSize(), 4);
    EXPECT_EQ(memcmp(file.GetBuffer(), "body", 4), 0);
    // The save area's file of the name wins over the game's; a skip of the
    // whole file or more leaves nothing.
    FileAreas::Write(areas.Save() + "/blob.bin", "SAVEDsave");
    file.LoadFile("blob.bin", 5);
    ASSERT_EQ(file.GetSize(), 4);
    EXPECT_EQ(memcmp(file.GetBuffer(), "save", 4), 0);
    file.LoadFile("blob.bin", 9);
    EXPECT_EQ(file.GetSize(), 0);
    EXPECT_EQ(file.GetBuffer(), nullptr);
    file.LoadFile("missing.bin", 0);
    EXPECT_EQ(file.GetSize(), 0);
}

}  // namespace
