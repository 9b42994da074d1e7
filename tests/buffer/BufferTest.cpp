// Binary buffers' typed and raw access at the position: every value code
// written and read back at every alignment, the alignment, grow and wrap
// rules, seeks, peeks and pokes, fast buffers and resizing.
#include "buffer/Buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vm/MemoryManager.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

namespace {

// A value the test owns.
struct Val {
    ScriptValue v;
    // The undefined kind gives the destructor something definite to release, and lets a test see
    // whether a peek touched the value.
    Val() { v.kind = KIND_UNDEFINED; }
    explicit Val(double n)
    {
        v.real = n;
        v.kind = KIND_NUMBER;
    }
    explicit Val(const char* text) { MakeStringValue(&v, text); }
    ~Val() { ReleaseValue(&v); }
    // Copying is barred because each Val releases its value on destruction, so two copies of one
    // string would release it twice.
    Val(const Val&) = delete;
    Val& operator=(const Val&) = delete;
    double Real() const { return GetArgReal(&v, 0); }
    // A value that yields no text gives a marker, since building a std::string from a null pointer
    // is undefined.
    std::string Text() const { return StringValueText(&v) != nullptr ? StringValueText(&v) : "<none>"; }
};

// Returns the buffer's own result: 0 for a value written, a negative number for one refused. The
// base class reference lets fast buffers go through the same helper.
int WriteNumber(Buffer_Standard& buffer, int code, double n)
{
    Val value(n);
    return buffer.Write(code, &value.v);
}

// Copies the whole size, not just the used part, so bytes that were never written show up in a
// comparison too.
std::vector<uint8_t> BufferBytes(const Buffer_Standard& buffer)
{
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.Size());
}

// What is written need not be what comes back, so both are kept, with the width in the buffer and
// the kind of the value read.
struct CodeCase {
    int code;
    double written, read;
    int32_t bytes;
    uint32_t kind;
};
// Integers keep their low bits: 300 - 256 = 44 and 70000 - 65536 = 4464. The fraction of -3.7 is
// dropped towards zero, and 0.7 becomes true, so 1. An unsigned 32-bit value comes back as a
// 64-bit kind because 4294967295 does not fit a signed 32-bit one.
const CodeCase kCodes[] = {
    {BUFFER_U8, 300, 44, 1, KIND_INT32},
    {BUFFER_S8, -3, -3, 1, KIND_INT32},
    {BUFFER_U16, 70000, 4464, 2, KIND_INT32},
    {BUFFER_S16, -2, -2, 2, KIND_INT32},
    {BUFFER_U32, 4294967295.0, 4294967295.0, 4, KIND_INT64},
    {BUFFER_S32, -3.7, -3, 4, KIND_INT32},
    {BUFFER_F32, 0.1, static_cast<float>(0.1), 4, KIND_NUMBER},
    {BUFFER_F64, 0.1, 0.1, 8, KIND_NUMBER},
    {BUFFER_BOOL, 0.7, 1, 1, KIND_INT32},
    {BUFFER_U64, 12345678901.0, 12345678901.0, 8, KIND_INT64},
};

TEST(BufferTyped, EveryCodeRoundTripsAtEveryAlignment)
{
    for (int32_t alignment = 1; alignment <= 512; alignment *= 2) {
        // 512 asks for 1: only the low nine bits of a request count.
        for (int32_t kind : {BUFFER_FIXED, BUFFER_GROW, BUFFER_WRAP}) {
            SCOPED_TRACE("alignment " + std::to_string(alignment) + " kind " + std::to_string(kind));
            // The grow buffer starts at one byte, so it has to move its contents several times on
            // the way. The other two never reach their end: at the widest grid, 256, the
            // thirteenth value starts at 12 * 256 = 3072, well inside 8192.
            Buffer_Standard buffer(kind == BUFFER_GROW ? 1 : 8192, kind, alignment);
            // A one-byte value first, so every later value starts off the grid.
            ASSERT_EQ(WriteNumber(buffer, BUFFER_U8, 9), 0);
            std::vector<int64_t> starts;
            for (const CodeCase& c : kCodes) {
                ASSERT_EQ(WriteNumber(buffer, c.code, c.written), 0) << c.code;
                // A write pads first and then advances by the value's width, so the start is found
                // by counting back from the new position.
                starts.push_back(buffer.Tell() - c.bytes);
                EXPECT_EQ(starts.back() % buffer.Alignment(), 0) << "each value starts on the grid, code " << c.code;
            }
            Val text("caption");
            ASSERT_EQ(buffer.Write(BUFFER_STRING, &text.v), 0);
            ASSERT_EQ(buffer.Write(BUFFER_TEXT, &text.v), 0);
            // The reads repeat the order of the writes, because padding is not stored: each read
            // has to skip to the same grid place by itself, which the position check below
            // confirms.
            buffer.Seek(BUFFER_SEEK_START, 0);
            Val out;
            ASSERT_EQ(buffer.Read(BUFFER_U8, &out.v), 0);
            for (size_t i = 0; i < std::size(kCodes); ++i) {
                const CodeCase& c = kCodes[i];
                ASSERT_EQ(buffer.Read(c.code, &out.v), 0) << c.code;
                EXPECT_EQ(out.Real(), c.read) << c.code;
                EXPECT_EQ(out.v.Kind(), c.kind) << c.code;
                EXPECT_EQ(buffer.Tell(), starts[i] + c.bytes) << c.code;
            }
            ASSERT_EQ(buffer.Read(BUFFER_STRING, &out.v), 0);
            EXPECT_EQ(out.Text(), "caption");
            // Text has no terminator: it reads on into what follows (zeros).
            ASSERT_EQ(buffer.Read(BUFFER_TEXT, &out.v), 0);
            EXPECT_EQ(out.Text(), "caption");
        }
    }
}

TEST(BufferTyped, AlignmentRequestsRoundToPowersOfTwo)
{
    // A request rounds up, so 3 gives 4. 300 still fits in nine bits and rounds up to 512, an
    // alignment that asking for 512 itself does not give.
    const struct {
        int32_t asked, alignment;
    } cases[] = {{1, 1}, {3, 4}, {300, 512}, {512, 1}, {1024, 1}, {0, 1}};
    for (const auto& c : cases) {
        Buffer_Standard buffer(4, BUFFER_FIXED, c.asked);
        EXPECT_EQ(buffer.Alignment(), c.alignment) << c.asked;
        // The memory itself must start on the grid, or an aligned offset would not be an aligned
        // address.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.Data()) % c.alignment, 0u) << c.asked;
    }
}

TEST(BufferTyped, GrowBuffersDoubleUntilTheValueFits)
{
    Buffer_Standard buffer(1, BUFFER_GROW, 1);
    // Four bytes do not fit in one, so the size goes 1, 2, 4.
    ASSERT_EQ(WriteNumber(buffer, BUFFER_S32, 5), 0);
    EXPECT_EQ(buffer.Size(), 4);
    // The value ends at 4 + 8 = 12, so the size goes 4, 8, 16, while the used size stays at the
    // last byte written.
    ASSERT_EQ(WriteNumber(buffer, BUFFER_F64, 5), 0);
    EXPECT_EQ(buffer.Size(), 16);
    EXPECT_EQ(buffer.UsedSize(), 12);

    Buffer_Standard empty;
    // 513 is 2 * 256 + 1, so both of its bytes are nonzero and losing either one would change the
    // value read back.
    ASSERT_EQ(WriteNumber(empty, BUFFER_U16, 513), 0) << "a buffer of size 0 grows too";
    EXPECT_GE(empty.Size(), 2);
    empty.Seek(BUFFER_SEEK_START, 0);
    Val out;
    ASSERT_EQ(empty.Read(BUFFER_U16, &out.v), 0);
    EXPECT_EQ(out.Real(), 513);

    // Nothing written past the end of an empty buffer: the buffer grows to
    // the position (doubling from 0 never got there).
    Buffer_Standard none(0, BUFFER_GROW, 1);
    none.Seek(BUFFER_SEEK_START, 3);
    Val nothing("");
    ASSERT_EQ(none.Write(BUFFER_TEXT, &nothing.v), 0);
    EXPECT_GE(none.Size(), 3);
}

TEST(BufferTyped, FixedBuffersRefuseWhatDoesNotFit)
{
    Buffer_Standard buffer(4, BUFFER_FIXED, 1);
    EXPECT_EQ(WriteNumber(buffer, BUFFER_U32, 7), 0);
    EXPECT_EQ(buffer.Tell(), 4);
    EXPECT_EQ(WriteNumber(buffer, BUFFER_U8, 1), -2);
    buffer.Seek(BUFFER_SEEK_START, 2);
    EXPECT_EQ(WriteNumber(buffer, BUFFER_U32, 1), -2) << "a value that would pass the end";
    EXPECT_EQ(buffer.Tell(), 2);
    // Two bytes are left at position 2, enough for an f16, so -1 reports the code and not a lack
    // of room.
    EXPECT_EQ(WriteNumber(buffer, BUFFER_F16, 1), -1);
    EXPECT_EQ(WriteNumber(buffer, 14, 1), -1);
    // The refused writes left no partial bytes: only the 7 is there, low byte first.
    EXPECT_EQ(BufferBytes(buffer), (std::vector<uint8_t>{7, 0, 0, 0}));
    Buffer_Standard seeked(8, BUFFER_VBUFFER, 1);
    // One byte more than this position no longer fits in a signed 32-bit number, so the end check
    // must not wrap round to a negative sum.
    seeked.Seek(BUFFER_SEEK_START, 0x7FFFFFFF);
    EXPECT_EQ(WriteNumber(seeked, BUFFER_U8, 1), -2) << "a position far past the end";
}

TEST(BufferTyped, ReadsPastTheEndGiveMinusThree)
{
    Buffer_Standard buffer(3, BUFFER_FIXED, 1);
    Val out;
    // Four bytes are wanted and three are there. The call returns -1, while the -3 arrives in the
    // out value and the position stays.
    EXPECT_EQ(buffer.Read(BUFFER_U32, &out.v), -1);
    EXPECT_EQ(out.Real(), -3);
    EXPECT_EQ(buffer.Tell(), 0);
    buffer.Seek(BUFFER_SEEK_START, 3);
    EXPECT_EQ(buffer.Read(BUFFER_U8, &out.v), -1);
    EXPECT_EQ(out.Real(), -3);
    buffer.Seek(BUFFER_SEEK_START, 0);
    EXPECT_EQ(buffer.Read(BUFFER_F16, &out.v), -1);
    EXPECT_EQ(out.Real(), 0) << "f16 is never read";
    EXPECT_EQ(buffer.Tell(), 2) << "but its bytes are passed";
    EXPECT_EQ(buffer.Read(0, &out.v), -1);
    EXPECT_EQ(out.Real(), 0);
}

TEST(BufferTyped, StringsStopAtTheUsedSize)
{
    Buffer_Standard buffer(16, BUFFER_GROW, 1);
    const char bytes[] = {'a', 'b', 'c', 'd'};
    // Emptying the buffer first makes the four bytes written next its whole used content, with no
    // terminator among them.
    buffer.Resize(0);
    ASSERT_EQ(buffer.WriteBytes(BUFFER_U8, bytes, 4), 0);
    buffer.Seek(BUFFER_SEEK_START, 1);
    Val out;
    ASSERT_EQ(buffer.Read(BUFFER_STRING, &out.v), 0);
    EXPECT_EQ(out.Text(), "bcd");
    EXPECT_EQ(buffer.Tell(), 5) << "one past the text";
}

TEST(BufferTyped, WrapBuffersRunOnFromByteZeroAndKeepTheGrid)
{
    Buffer_Standard buffer(10, BUFFER_WRAP, 4);
    buffer.Seek(BUFFER_SEEK_START, 8);
    // Bytes 1 and 2 land at 8 and 9, then 3 and 4 at 0 and 1. The logical end is 12, which is
    // place 2 of the second lap, and 2 plus the wrap offset 2 is on the grid of 4 again.
    ASSERT_EQ(WriteNumber(buffer, BUFFER_U32, 0x04030201), 0);
    EXPECT_EQ(buffer.Tell(), 2);
    EXPECT_EQ(buffer.WrapOffset(), 2);
    EXPECT_EQ(BufferBytes(buffer), (std::vector<uint8_t>{3, 4, 0, 0, 0, 0, 0, 0, 1, 2}));
    // The next aligned place on the logical stream is 2, not 4.
    ASSERT_EQ(WriteNumber(buffer, BUFFER_U8, 9), 0);
    EXPECT_EQ(buffer.Tell(), 3);
    buffer.Seek(BUFFER_SEEK_START, 8);
    Val out;
    ASSERT_EQ(buffer.Read(BUFFER_U32, &out.v), 0);
    EXPECT_EQ(out.Real(), 0x04030201);

    Buffer_Standard empty(0, BUFFER_WRAP, 1);
    // With no size there is nothing to take a position modulo, so the write has to be refused
    // beforehand.
    EXPECT_EQ(WriteNumber(empty, BUFFER_U8, 1), -2) << "a wrap buffer of no bytes holds nothing";
}

TEST(BufferTyped, SeeksFromEachBase)
{
    // A wrap buffer takes the position modulo its size: 3 - 25 = -22 gives 8, and 2000000012 gives
    // 2. Elsewhere a negative result becomes 0, but a relative seek may pass the end, as 23 does.
    // Seeks from the end count backwards and stay within 0 to 10, so -5 gives 10 and not 15. An
    // unknown base, 7, leaves the position at 3.
    const struct {
        int32_t kind, from, base, offset;
        int64_t expected;
    } cases[] = {
        {BUFFER_WRAP, 3, BUFFER_SEEK_RELATIVE, -25, 8},
        {BUFFER_WRAP, 3, BUFFER_SEEK_RELATIVE, 2000000009, 2},
        {BUFFER_FIXED, 3, BUFFER_SEEK_RELATIVE, -25, 0},
        {BUFFER_FIXED, 3, BUFFER_SEEK_RELATIVE, 20, 23},
        {BUFFER_FIXED, 3, BUFFER_SEEK_END, 3, 7},
        {BUFFER_FIXED, 3, BUFFER_SEEK_END, 20, 0},
        {BUFFER_FIXED, 3, BUFFER_SEEK_END, -5, 10},
        {BUFFER_FIXED, 3, BUFFER_SEEK_START, -5, 0},
        {BUFFER_FIXED, 3, 7, 5, 3},
    };
    for (const auto& c : cases) {
        Buffer_Standard buffer(10, c.kind, 1);
        buffer.Seek(BUFFER_SEEK_START, c.from);
        EXPECT_EQ(buffer.Seek(c.base, c.offset), c.expected) << c.kind << " " << c.base << " " << c.offset;
    }
}

TEST(BufferTyped, PeekAndPokeLeaveThePosition)
{
    Buffer_Standard buffer(8, BUFFER_FIXED, 4);
    Val value(-2);
    // Offset 1 is used as given, although the alignment is 4: pokes and peeks do not round. -2 is
    // 0xFFFE, stored as FE at 1 and FF at 2.
    buffer.Poke(1, BUFFER_S16, &value.v);
    EXPECT_EQ(buffer.Tell(), 0);
    Val out;
    buffer.Peek(1, BUFFER_S16, &out.v);
    EXPECT_EQ(out.Real(), -2);
    // Out of range: the out value stays as it was, nothing is written.
    Val untouched;
    // The first byte is inside the buffer but the second is not, so the whole peek is refused.
    buffer.Peek(7, BUFFER_S16, &untouched.v);
    EXPECT_EQ(untouched.v.Kind(), KIND_UNDEFINED);
    buffer.Peek(-1, BUFFER_U8, &untouched.v);
    EXPECT_EQ(untouched.v.Kind(), KIND_UNDEFINED);
    buffer.Poke(7, BUFFER_U32, &value.v);
    buffer.Poke(-1, BUFFER_U8, &value.v);
    buffer.Poke(0, BUFFER_F16, &value.v);
    EXPECT_EQ(BufferBytes(buffer), (std::vector<uint8_t>{0, 0xFE, 0xFF, 0, 0, 0, 0, 0}));

    Buffer_Standard wrap(4, BUFFER_WRAP, 1);
    Val word(0x04030201);
    // Offset 6 modulo 4 is 2, so 1 and 2 go to the last two bytes and 3 and 4 to the first two.
    // Offset 10 below comes to the same place.
    wrap.Poke(6, BUFFER_U32, &word.v);
    EXPECT_EQ(BufferBytes(wrap), (std::vector<uint8_t>{3, 4, 1, 2}));
    wrap.Peek(10, BUFFER_U32, &out.v);
    EXPECT_EQ(out.Real(), 0x04030201);
}

TEST(BufferTyped, NullTextsAreWrittenAsTheByteFour)
{
    Buffer_Standard buffer(0, BUFFER_GROW, 1);
    ASSERT_EQ(buffer.WriteString(nullptr), 0);
    buffer.Seek(BUFFER_SEEK_START, 0);
    // The text returned belongs to the caller, who gives it back with MemFree.
    char* text = buffer.ReadString();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "\x04");
    MemFree(text);
}

TEST(BufferTyped, FastBuffersTakeBytesOnly)
{
    Buffer_Fast buffer(2, 4);
    EXPECT_EQ(WriteNumber(buffer, BUFFER_U16, 1), -4);
    EXPECT_EQ(WriteNumber(buffer, BUFFER_U8, 257), 0);
    // On a grid of 4 this byte would start at 4, past the two bytes there are. It succeeds because
    // the requested alignment is ignored.
    EXPECT_EQ(WriteNumber(buffer, BUFFER_U8, 2), 0) << "no alignment";
    EXPECT_EQ(WriteNumber(buffer, BUFFER_U8, 3), -2);
    buffer.Seek(BUFFER_SEEK_START, 0);
    Val out;
    ASSERT_EQ(buffer.Read(BUFFER_U8, &out.v), 0);
    // A standard buffer gives KIND_INT32 for the same code.
    EXPECT_EQ(out.v.Kind(), KIND_NUMBER);
    EXPECT_EQ(out.Real(), 1);
    // Out of range, a fast buffer sets the out value to 0, replacing the 1 from the read above,
    // where a standard buffer leaves it alone.
    buffer.Peek(5, BUFFER_U8, &out.v);
    EXPECT_EQ(out.Real(), 0);
}

TEST(BufferRaw, WriteBytesAndDataFollowTheKind)
{
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
    Buffer_Standard fixed(4, BUFFER_FIXED, 1);
    EXPECT_EQ(fixed.WriteBytes(BUFFER_U16, bytes, 2), -4);
    // WriteBytes is all or nothing: the position is still 0 afterwards, which is why WriteData
    // next finds room for four bytes.
    EXPECT_EQ(fixed.WriteBytes(BUFFER_U8, bytes, 6), -2);
    EXPECT_EQ(fixed.WriteData(bytes, 1, 6), 4) << "clipped to the end";
    EXPECT_EQ(fixed.WriteData(bytes, 1, 6), 0);
    EXPECT_EQ(fixed.WriteData(bytes, -1, 6), 0);

    Buffer_Standard grow(4, BUFFER_GROW, 1);
    EXPECT_EQ(grow.WriteBytes(BUFFER_U8, bytes, 6), 0);
    EXPECT_EQ(grow.Size(), 8) << "at least doubled";
    // The six bytes start at 6 and end at 12. Doubling would have given 16.
    EXPECT_EQ(grow.WriteData(bytes, 2, 3), 6);
    EXPECT_EQ(grow.Size(), 12) << "to the exact end";

    Buffer_Standard wrap(4, BUFFER_WRAP, 1);
    wrap.Seek(BUFFER_SEEK_START, 2);
    // 1 and 2 go to places 2 and 3, 3 and 4 to 0 and 1, then 5 and 6 overwrite the first two. The
    // position ends at (2 + 6) modulo 4 = 0.
    EXPECT_EQ(wrap.WriteData(bytes, 1, 6), 6);
    EXPECT_EQ(BufferBytes(wrap), (std::vector<uint8_t>{3, 4, 5, 6})) << "the last bytes written stay";
    EXPECT_EQ(wrap.Tell(), 0);
    uint8_t back[6] = {};
    wrap.Seek(BUFFER_SEEK_START, 2);
    // The read laps the buffer as well, so 5 and 6 come out twice.
    EXPECT_EQ(wrap.ReadData(back, 1, 6), 6);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 6), (std::vector<uint8_t>{5, 6, 3, 4, 5, 6}));
    EXPECT_EQ(wrap.ReadData(nullptr, 1, 6), 0);
}

TEST(BufferRaw, ResizeKeepsTheBytesAndRefusesBadSizes)
{
    Buffer_Standard buffer(4, BUFFER_FIXED, 8);
    Val value(0x11223344);
    buffer.Poke(0, BUFFER_U32, &value.v);
    // Position 3 lies inside the new size 6 but outside the later size 2, so it shows both
    // outcomes.
    buffer.Seek(BUFFER_SEEK_START, 3);
    ASSERT_TRUE(buffer.Resize(6));
    EXPECT_EQ(BufferBytes(buffer), (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11, 0, 0}));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.Data()) % 8, 0u);
    EXPECT_EQ(buffer.Tell(), 3);
    ASSERT_TRUE(buffer.Resize(2));
    EXPECT_EQ(buffer.Tell(), 0) << "a position past the new end goes back to 0";
    EXPECT_EQ(buffer.UsedSize(), 2);
    // A refused size changes nothing, so the size is still 2 after both calls.
    EXPECT_FALSE(buffer.Resize(-1));
    EXPECT_FALSE(buffer.Resize(0x7FFFFFFF));
    EXPECT_EQ(buffer.Size(), 2);
}

}  // namespace
