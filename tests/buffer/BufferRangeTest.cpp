// Binary buffers' range operations: copies with the wrap and grow rules of
// both sides, fill, files through the save area, base64, digests and
// compression.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "buffer/Buffer.h"
#include "io/SaveArea.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

namespace {

namespace fs = std::filesystem;

// Copies the whole buffer by its size, not just the used part, so a comparison also covers bytes
// that an operation should have left alone.
std::vector<uint8_t> Bytes(const Buffer_Standard& buffer)
{
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.Size());
}

// A buffer holding 0, 1, 2, ... of the kind.
Buffer_Standard* Counting(int32_t size, int32_t kind)
{
    // The caller owns the result; the tests put it in a unique_ptr. Each byte equals its own
    // offset, so a wrong byte in a copy tells where it came from.
    auto* buffer = new Buffer_Standard(size, kind, 1);
    for (int32_t i = 0; i < size; ++i)
        buffer->Data()[i] = static_cast<uint8_t>(i);
    return buffer;
}

std::string Text(const ScriptValue& value)
{
    // A value without text becomes a visible marker, since building a std::string from a null
    // pointer isn't allowed.
    const char* text = StringValueText(&value);
    return text != nullptr ? text : "<none>";
}

TEST(BufferCopy, EachSideWrapsOrIsCut)
{
    // From a wrap source of 8 at 6: 6, 7, 0 .. 7.
    std::unique_ptr<Buffer_Standard> wrap(Counting(8, BUFFER_WRAP));
    Buffer_Standard fresh(16, BUFFER_FIXED, 1);
    // After the two buffers come source size, source offset, count and destination offset. Of the
    // flags, the last lets the source wrap and the one before it the destination. The result is
    // the position after the last byte written, here 10.
    EXPECT_EQ(Buffer_CopyMemoryToBuffer(&fresh, wrap->Data(), 8, 6, 10, 0, false, false, true), 10);
    EXPECT_EQ(std::vector<uint8_t>(fresh.Data(), fresh.Data() + 10),
              (std::vector<uint8_t>{6, 7, 0, 1, 2, 3, 4, 5, 6, 7}));

    std::unique_ptr<Buffer_Standard> source(Counting(16, BUFFER_FIXED));
    Buffer_Standard small(4, BUFFER_FIXED, 1);
    // The destination has room for two bytes from offset 2 on, so the source bytes 0 and 1 arrive
    // and the other eight are dropped. The direct call below then returns 4, the end of the
    // buffer.
    source->Copy(0, 10, &small, 2);
    EXPECT_EQ(Bytes(small), (std::vector<uint8_t>{0, 0, 0, 1})) << "cut at the destination's end";
    EXPECT_EQ(Buffer_CopyMemoryToBuffer(&small, source->Data(), 16, 0, 10, 2, false, false, false), 4);

    Buffer_Standard grow(4, BUFFER_GROW, 1);
    source->Copy(0, 10, &grow, 2);
    // Offset 2 plus 10 bytes makes 12, so the last copied byte, 9, sits at offset 11.
    EXPECT_EQ(grow.Size(), 12) << "grown to the copy's end";
    EXPECT_EQ(grow.Data()[11], 9);

    Buffer_Standard ring(4, BUFFER_WRAP, 1);
    // Offset 6 in a ring of 4 is address 2. Six bytes go to 2, 3, 0, 1, 2, 3, so the last two
    // overwrite the first two, and the end position 12 folds back to 0.
    EXPECT_EQ(Buffer_CopyMemoryToBuffer(&ring, source->Data(), 16, 0, 6, 6, false, true, false), 0);
    EXPECT_EQ(Bytes(ring), (std::vector<uint8_t>{2, 3, 4, 5})) << "the destination offset wraps too";

    // The whole source for a negative count; a source offset past its end is
    // clamped to the last byte.
    Buffer_Standard all(0, BUFFER_GROW, 1);
    source->Copy(0, -1, &all, 0);
    EXPECT_EQ(all.Size(), 16);
    Buffer_Standard last(4, BUFFER_FIXED, 1);
    // Offset 99 becomes 15, the last byte. One byte is left from there, so the copy ends at 1
    // although 4 were asked for.
    EXPECT_EQ(Buffer_CopyMemoryToBuffer(&last, source->Data(), 16, 99, 4, 0, false, false, false), 1);
    EXPECT_EQ(last.Data()[0], 15);

    // Nothing to copy into or from.
    Buffer_Standard none(0, BUFFER_FIXED, 1);
    EXPECT_EQ(Buffer_CopyMemoryToBuffer(&none, source->Data(), 16, 0, 4, 0, false, false, false), -1);
    EXPECT_EQ(Buffer_CopyMemoryToBuffer(&small, source->Data(), 0, 0, 4, 0, false, false, false), -1);
    // An offset equal to the size leaves no room in a destination that doesn't wrap. That counts
    // as a failure, not as a copy of zero bytes.
    EXPECT_EQ(Buffer_CopyMemoryToBuffer(&small, source->Data(), 16, 0, 4, 4, false, false, false), -1);
    uint8_t raw[3] = {};
    // The source is the limit here: from 14 it has two bytes left, fewer than the 3 the
    // destination could hold.
    EXPECT_EQ(Buffer_CopyMemoryToMemory(raw, 3, source->Data(), 16, 14, 5, 0, false, false), 2);
    EXPECT_EQ(raw[1], 15);
    EXPECT_EQ(Buffer_CopyMemoryToMemory(nullptr, 3, source->Data(), 16, 0, 5, 0, false, false), -1);
}

// A grow buffer copied into itself past its end reads its bytes from the
// block the growth replaced (found by fuzzing: a use after free).
TEST(BufferCopy, ACopyIntoItselfThatGrowsReadsItsOwnBytes)
{
    std::unique_ptr<Buffer_Standard> grow(Counting(4, BUFFER_GROW));
    grow->Copy(0, 4, grow.get(), 2);
    // The growth from 4 to 6 bytes makes the copy overlap its source. Copying byte by byte inside
    // one block would read bytes already overwritten and end in 0, 1, 0, 1, 0, 1.
    EXPECT_EQ(Bytes(*grow), (std::vector<uint8_t>{0, 1, 0, 1, 2, 3}));
}

TEST(BufferCopy, UsedSizeRisesToTheCopysEnd)
{
    Buffer_Standard destination(16, BUFFER_FIXED, 1);
    // Shrinking to 0 resets the used size, and growing again doesn't raise it. That gives a
    // 16-byte buffer with nothing used, so any rise comes from the copy.
    destination.Resize(0);
    destination.Resize(16);
    EXPECT_EQ(destination.UsedSize(), 0);
    std::unique_ptr<Buffer_Standard> source(Counting(8, BUFFER_WRAP));
    source->Copy(6, 10, &destination, 0);
    // What counts is the end of the copied range, 10, not the 8 bytes the source has before it
    // wraps.
    EXPECT_EQ(destination.UsedSize(), 10);
}

TEST(BufferFill, ValuesGoOnTheGridAndGapsBecomeZero)
{
    ScriptValue seven;
    seven.real = 7;
    seven.kind = KIND_NUMBER;
    // The buffer is 12 bytes of 9 with alignment 4. Stride -1 puts values on multiples of 4, so
    // offset 2 starts at 4 and bytes 2 and 3 are a gap. A stride of 3 counts from the offset: 1,
    // then 4. The wrap row covers 22 to 25, which are addresses 10, 11, 0 and 1. The last two rows
    // start outside a fixed buffer and change nothing.
    const struct {
        int32_t kind, offset, count, stride;
        bool zero;
        std::vector<uint8_t> expected;
    } cases[] = {
        {BUFFER_FIXED, 0, -1, -1, true, {7, 0, 0, 0, 7, 0, 0, 0, 7, 0, 0, 0}},
        {BUFFER_FIXED, 2, 10, -1, true, {9, 9, 0, 0, 7, 0, 0, 0, 7, 0, 0, 0}},
        {BUFFER_FIXED, 2, 10, -1, false, {9, 9, 9, 9, 7, 9, 9, 9, 7, 9, 9, 9}},
        {BUFFER_FIXED, 1, 5, 3, true, {9, 7, 0, 0, 7, 0, 9, 9, 9, 9, 9, 9}},
        {BUFFER_WRAP, 22, 4, -1, true, {7, 0, 9, 9, 9, 9, 9, 9, 9, 9, 0, 0}},
        {BUFFER_FIXED, 12, 4, -1, true, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}},
        {BUFFER_FIXED, -1, 4, -1, true, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}},
    };
    for (const auto& c : cases) {
        Buffer_Standard buffer(12, c.kind, 4);
        memset(buffer.Data(), 9, 12);
        buffer.Fill(c.offset, c.count, BUFFER_U8, &seven, c.stride, c.zero);
        EXPECT_EQ(Bytes(buffer), c.expected) << c.kind << " " << c.offset << " " << c.count << " " << c.stride;
        // Fill works from its own offset and leaves the buffer's read and write position alone.
        EXPECT_EQ(buffer.Tell(), 0);
    }
    // A value that does not fit what is left, and one of no bytes: the walk
    // ends and the rest is a gap.
    Buffer_Standard buffer(6, BUFFER_FIXED, 4);
    memset(buffer.Data(), 9, 6);
    // The first u32 takes bytes 0 to 3. The next would start at 4 and need four bytes where two
    // are left, so those two become zero.
    buffer.Fill(0, -1, BUFFER_U32, &seven, -1, true);
    EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{7, 0, 0, 0, 0, 0}));
    ScriptValue empty;
    MakeStringValue(&empty, "");
    memset(buffer.Data(), 9, 6);
    // An empty text writes no bytes, so the walk can't advance by writing. The whole range then
    // counts as a gap and is cleared.
    buffer.Fill(0, -1, BUFFER_TEXT, &empty, -1, true);
    EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>(6, 0)));
    ReleaseValue(&empty);
}

// A wrap buffer's fill far longer than the buffer leaves every byte as the
// last write to its address would: the same fill into a long fixed buffer,
// folded onto the wrap buffer's size, says what that is. Long fills of a
// whole int's count end with the same bytes (they once walked the count).
TEST(BufferFill, LongWrapFillsKeepWhatTheLastWritesLeave)
{
    ScriptValue seven, wide, text;
    seven.real = 7;
    seven.kind = KIND_NUMBER;
    // Its four bytes are all different, so a value cut or shifted at the ring's end can't pass for
    // a correct one.
    wide.real = 0x01020304;
    wide.kind = KIND_NUMBER;
    MakeStringValue(&text, "abcde");
    const struct {
        int code;
        const ScriptValue* value;
    } values[] = {{BUFFER_U8, &seven}, {BUFFER_U32, &wide}, {BUFFER_TEXT, &text}};
    // The marker must be a byte that no fill here produces. The values give 0 to 4, 7 and the
    // letters a to e, so 0xEE is free.
    constexpr uint8_t kUnwritten = 0xEE;
    // The size 7 isn't a multiple of alignment 4, so values land on new addresses in each turn,
    // while with 12 the aligned grid repeats. Both cases are needed, as a shortcut based on
    // repetition could work for just one.
    for (int32_t size : {7, 12})
        for (int32_t alignment : {1, 4})
            for (int32_t stride : {-1, 3, 5, 16})
                for (bool zero : {false, true})
                    for (const auto& v : values)
                        for (int32_t offset : {0, 5})
                            for (int32_t count : {1000, 2999}) {
                                // The longest fill ends at 5 + 2999 = 3004, so 4000 bytes hold
                                // every case without a cut.
                                Buffer_Standard line(4000, BUFFER_FIXED, alignment);
                                memset(line.Data(), kUnwritten, 4000);
                                line.Fill(offset, count, v.code, v.value, stride, zero);
                                std::vector<uint8_t> expected(size, kUnwritten);
                                // Going upwards makes later writes win, as they do in a ring: with
                                // size 7, positions 5 and 12 share address 5 and the second one
                                // stays. Unwritten positions are skipped so that a gap doesn't
                                // wipe out an earlier value.
                                for (int32_t at = offset; at < offset + count; ++at) {
                                    if (line.Data()[at] != kUnwritten)
                                        expected[at % size] = line.Data()[at];
                                }
                                Buffer_Standard ring(size, BUFFER_WRAP, alignment);
                                memset(ring.Data(), kUnwritten, size);
                                ring.Fill(offset, count, v.code, v.value, stride, zero);
                                EXPECT_EQ(Bytes(ring), expected)
                                    << "size " << size << " alignment " << alignment << " stride " << stride << " zero "
                                    << zero << " code " << v.code << " offset " << offset << " count " << count;
                                // The range runs past the end many times over, yet the used size
                                // stops at the buffer's size.
                                EXPECT_EQ(ring.UsedSize(), size);
                            }
    Buffer_Standard ring(12, BUFFER_WRAP, 4);
    // Two thousand million bytes can't be walked in a unit test, so this also guards the shortcut.
    // The grid step 4 divides 12, and each turn therefore hits 0, 4 and 8 again.
    ring.Fill(0, INT32_MAX, BUFFER_U8, &seven, -1, true);
    EXPECT_EQ(Bytes(ring), (std::vector<uint8_t>{7, 0, 0, 0, 7, 0, 0, 0, 7, 0, 0, 0}));
    memset(ring.Data(), kUnwritten, 12);
    // Offset 3 plus this count is more than an int32 holds, so the end of the range has to be
    // worked out in a wider type.
    ring.Fill(3, INT32_MAX, BUFFER_U8, &seven, 5, false);
    // Positions 3 + 5k fall on every address of 12 in turn.
    EXPECT_EQ(Bytes(ring), std::vector<uint8_t>(12, 7));
    ReleaseValue(&text);
}

// A copy into a wrap buffer far longer than the buffer leaves the last turn
// of the copied bytes, also for a whole int's count.
TEST(BufferCopy, LongCopiesIntoAWrapBufferKeepTheLastTurn)
{
    std::unique_ptr<Buffer_Standard> source(Counting(5, BUFFER_WRAP));
    for (int32_t count : {23, 1000, INT32_MAX}) {
        Buffer_Standard ring(8, BUFFER_WRAP, 1);
        // The source wraps at 5 from offset 2, and the ring wraps at 8 from offset 3. The two
        // lengths share no factor, so a skipped turn must keep both positions in step.
        const int32_t end = Buffer_CopyMemoryToBuffer(&ring, source->Data(), 5, 2, count, 3, false, true, true);
        std::vector<uint8_t> expected(8);
        // Only the last 8 copied bytes survive in a ring of 8. For count 23 those are 15 to 22;
        // number 15 goes to address 18 % 8 = 2 and carries 17 % 5 = 2. The 64-bit index keeps 3 +
        // i from overflowing at the largest count.
        for (int64_t i = count - 8; i < count; ++i)
            expected[(3 + i) % 8] = static_cast<uint8_t>((2 + i) % 5);
        EXPECT_EQ(Bytes(ring), expected) << count;
        // The returned position is folded too: 3 + 23 = 26 gives 2.
        EXPECT_EQ(end, (3 + static_cast<int64_t>(count)) % 8) << count;
        EXPECT_EQ(ring.UsedSize(), 8);
    }
    // From a source that does not wrap: its bytes from the offset on.
    std::unique_ptr<Buffer_Standard> line(Counting(20, BUFFER_FIXED));
    Buffer_Standard ring(8, BUFFER_WRAP, 1);
    // From offset 1 the source has 19 bytes, 1 to 19, whatever the count says. They end at 19 % 8
    // = 3, and the last eight, 12 to 19, start at address 3 and run round to 2.
    EXPECT_EQ(Buffer_CopyMemoryToBuffer(&ring, line->Data(), 20, 1, INT32_MAX, 0, false, true, false), 3);
    EXPECT_EQ(Bytes(ring), (std::vector<uint8_t>{17, 18, 19, 12, 13, 14, 15, 16}));
}

// Gives each test an empty folder as the save area and removes it afterwards. The root is global,
// so it is reset before the folder it points to disappears.
class BufferFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = fs::temp_directory_path() / ("buffer_files_" + std::to_string(getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        SaveArea_SetRoot(m_root.c_str());
    }
    void TearDown() override
    {
        SaveArea_SetRoot(nullptr);
        fs::remove_all(m_root);
    }
    std::string Read(const char* name)
    {
        // Reads straight from disk and not through the save area, so a fault there can't hide
        // itself. A missing file also reads as "", which is why the empty save is checked for
        // existence separately.
        std::ifstream in(m_root / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path m_root;
};

TEST_F(BufferFiles, SaveWritesTheUsedPartIntoTheSaveArea)
{
    Buffer_Standard buffer(64, BUFFER_GROW, 1);
    // The buffer starts with nothing used, so the five bytes written make it grow to 5 and the
    // save holds just those.
    buffer.Resize(0);
    ASSERT_EQ(buffer.WriteBytes(BUFFER_U8, "hello", 5), 0);
    EXPECT_EQ(buffer.Size(), 5);
    ASSERT_TRUE(buffer.Save("saves/one.bin", 0, -1));
    EXPECT_EQ(Read("saves/one.bin"), "hello") << "missing folders are made";
    ASSERT_TRUE(buffer.Save("part.bin", 1, 3));
    EXPECT_EQ(Read("part.bin"), "ell");
    // A count beyond the data is cut to what is left from the offset: two bytes, "lo".
    ASSERT_TRUE(buffer.Save("tail.bin", 3, 99));
    EXPECT_EQ(Read("tail.bin"), "lo");

    Buffer_Standard unused(8, BUFFER_FIXED, 1);
    unused.Resize(0);
    // Saving nothing still succeeds and creates a file of length 0.
    ASSERT_TRUE(unused.Save("empty.bin", 0, -1));
    EXPECT_TRUE(fs::exists(m_root / "empty.bin"));
    EXPECT_EQ(Read("empty.bin"), "");

    // A relative climb and an absolute path are both refused, and the save returns false.
    EXPECT_FALSE(buffer.Save("../outside.bin", 0, -1)) << "a name may not leave the save area";
    EXPECT_FALSE(buffer.Save("/tmp/outside.bin", 0, -1));
}

TEST_F(BufferFiles, LoadCopiesTheFileIntoTheBuffer)
{
    {
        // The inner block closes the stream, which flushes the ten bytes to disk before the first
        // load.
        std::ofstream out(m_root / "data.bin", std::ios::binary);
        out << "0123456789";
    }
    Buffer_Standard empty;
    // A default-constructed buffer has no size of its own and takes the length of the file.
    ASSERT_TRUE(empty.Load("data.bin", 0, -1, 0));
    EXPECT_EQ(empty.Size(), 10);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(empty.Data()), 10), "0123456789");

    Buffer_Standard fixed(4, BUFFER_FIXED, 1);
    // The numbers are file offset, count and buffer offset: "234" goes to bytes 1 to 3, and byte 0
    // keeps its zero.
    ASSERT_TRUE(fixed.Load("data.bin", 2, 3, 1));
    EXPECT_EQ(Bytes(fixed), (std::vector<uint8_t>{0, '2', '3', '4'}));
    // Two of the ten bytes fit from offset 2 on. The load still returns true, so success doesn't
    // mean the whole file arrived.
    ASSERT_TRUE(fixed.Load("data.bin", 0, -1, 2));
    EXPECT_EQ(Bytes(fixed), (std::vector<uint8_t>{0, '2', '0', '1'})) << "cut at the fixed buffer's end";

    EXPECT_FALSE(fixed.Load("missing.bin", 0, -1, 0));
    // A web address is no file in the save area, so it fails like a missing name.
    EXPECT_FALSE(fixed.Load("https://example.invalid/data.bin", 0, -1, 0));
    EXPECT_FALSE(fixed.Load("../data.bin", 0, -1, 0));
}

TEST(BufferText, Base64PadsAndDecodesBack)
{
    // One, two and three bytes cover the possible paddings: two signs, one and none.
    const struct {
        const char* bytes;
        const char* text;
    } cases[] = {{"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}};
    for (const auto& c : cases) {
        const auto length = static_cast<int32_t>(strlen(c.bytes));
        Buffer_Standard buffer(length, BUFFER_FIXED, 1);
        memcpy(buffer.Data(), c.bytes, static_cast<size_t>(length));
        ScriptValue out;
        out.kind = KIND_UNDEFINED;
        buffer.Base64Encode(&out, 0, -1);
        EXPECT_EQ(Text(out), c.text);
        ReleaseValue(&out);
        Buffer_Standard back;
        ASSERT_TRUE(back.Base64Decode(c.text, 0, -1));
        // The length comes from the buffer, so padding decoded into extra bytes would make the
        // strings differ.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(back.Data()), static_cast<size_t>(back.Size())), c.bytes);
    }
    Buffer_Standard buffer;
    EXPECT_FALSE(buffer.Base64Decode(nullptr, 0, -1));
}

TEST(BufferText, DigestsCoverTheRangeAndWrap)
{
    std::unique_ptr<Buffer_Standard> buffer(Counting(8, BUFFER_FIXED));
    ScriptValue out;
    out.kind = KIND_UNDEFINED;
    buffer->MD5(&out, 0, 0);
    EXPECT_EQ(Text(out), "d41d8cd98f00b204e9800998ecf8427e") << "no bytes";
    buffer->SHA1(&out, 0, 0);
    EXPECT_EQ(Text(out), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // A wrap buffer's range runs on from byte 0: the same digest as the
    // bytes laid out in that order.
    std::unique_ptr<Buffer_Standard> wrap(Counting(8, BUFFER_WRAP));
    const uint8_t order[] = {6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5};
    // Sixteen bytes from offset 6 are two full turns of the 8-byte ring, laid out flat here as the
    // reference for both digests.
    Buffer_Standard laid(16, BUFFER_FIXED, 1);
    memcpy(laid.Data(), order, 16);
    wrap->MD5(&out, 6, 16);
    // The text is copied out at once because the next digest is written into the same value.
    const std::string wrapped = Text(out);
    laid.MD5(&out, 0, -1);
    EXPECT_EQ(wrapped, Text(out));
    // Offset -2 in a ring of 8 means 6, so this covers the same bytes as the MD5 range above.
    wrap->SHA1(&out, -2, 16);
    const std::string wrappedSha = Text(out);
    laid.SHA1(&out, 0, -1);
    EXPECT_EQ(wrappedSha, Text(out));
    ReleaseValue(&out);
}

TEST(BufferText, CompressionRoundTripsAndRefusesGarbage)
{
    Buffer_Standard buffer(1000, BUFFER_FIXED, 1);
    // The short repeating pattern makes sure the packed form is smaller than the input, which the
    // check below relies on.
    for (int i = 0; i < 1000; ++i)
        buffer.Data()[i] = static_cast<uint8_t>(i % 7);
    int32_t packedSize = 0;
    uint8_t* packed = buffer.Compress(0, -1, &packedSize);
    ASSERT_NE(packed, nullptr);
    EXPECT_LT(packedSize, 1000);
    // The last argument makes the holder own the packed block and free it. The cut buffer further
    // down passes false and borrows the same block, which is valid because the holder lives until
    // the test ends.
    Buffer_Standard holder(packed, packedSize, BUFFER_FIXED, 1, true);
    int32_t size = 0;
    uint8_t* back = holder.Decompress(&size);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(size, 1000);
    EXPECT_EQ(memcmp(back, buffer.Data(), 1000), 0);
    // Decompress hands its result to the caller, who has to release it with the library's own free
    // function.
    MemFree(back);

    Buffer_Standard garbage(16, BUFFER_FIXED, 1);
    memset(garbage.Data(), 0x55, 16);
    EXPECT_EQ(garbage.Decompress(&size), nullptr);
    // The size held 1000 from the round trip, so the 0 shows that a failure resets it.
    EXPECT_EQ(size, 0);
    // A stream cut short ends without its end: refused.
    Buffer_Standard cut(packed, packedSize / 2, BUFFER_FIXED, 1, false);
    EXPECT_EQ(cut.Decompress(&size), nullptr);
    Buffer_Standard empty;
    // With no bytes to pack the result is null, not a packed form of empty input.
    EXPECT_EQ(empty.Compress(0, -1, &size), nullptr);
}

}  // namespace
