// The growing buffer: each value code written and read back with its byte
// width and range, the buffer growing past its first size, and reads that
// run past the end failing without moving the position.
#include "io/GrowBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "vm/IBuffer.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

namespace {

ScriptValue Number(double n)
{
    ScriptValue value;
    value.real = n;
    value.kind = KIND_NUMBER;
    return value;
}

TEST(GrowBuffer, EveryCodeReadsBackWhatItHoldsInItsWidth)
{
    // The two values differ where the width cannot hold what is written: 300 in one unsigned byte
    // leaves 300 - 256 = 44, and 0.1 in four bytes comes back as the nearest float.
    struct Case {
        int code;
        double written, read;
        size_t bytes;
    } cases[] = {
        {BUFFER_U8, 300, 44, 1},           {BUFFER_S8, -3, -3, 1},
        {BUFFER_BOOL, 1, 1, 1},            {BUFFER_U16, 65535, 65535, 2},
        {BUFFER_S16, -2, -2, 2},           {BUFFER_U32, 4294967295.0, 4294967295.0, 4},
        {BUFFER_S32, -100000, -100000, 4}, {BUFFER_F32, 0.1, static_cast<float>(0.1), 4},
        {BUFFER_F64, 0.1, 0.1, 8},         {BUFFER_U64, 12345678901.0, 12345678901.0, 8},
    };
    // The cases write 35 bytes in all, so a first size of 2 forces the buffer to grow along the
    // way.
    GrowBuffer buffer(2);
    for (const Case& c : cases) {
        const size_t before = buffer.Size();
        ScriptValue value = Number(c.written);
        ASSERT_EQ(buffer.Write(c.code, &value), 0) << c.code;
        EXPECT_EQ(buffer.Size() - before, c.bytes) << c.code;
    }
    buffer.WriteString("caption");
    // Values carry no type in the buffer, so they must be read with the same codes in the order
    // they were written.
    buffer.Seek(0);
    for (const Case& c : cases) {
        ScriptValue out;
        ASSERT_EQ(buffer.Read(c.code, &out), 0) << c.code;
        EXPECT_EQ(GetArgReal(&out, 0), c.read) << c.code;
        ReleaseValue(&out);
    }
    char* text = buffer.ReadString();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "caption");
    // The text returned is the caller's to free.
    MemFree(text);
    EXPECT_EQ(buffer.BytesLeft(), 0);
}

TEST(GrowBuffer, ReadsPastTheEndFailAndLeaveThePosition)
{
    const uint8_t bytes[] = {1, 2, 3, 'a', 'b'};
    GrowBuffer buffer(0);
    buffer.Assign(bytes, sizeof bytes);
    ScriptValue out;
    ASSERT_EQ(buffer.Read(BUFFER_U8, &out), 0);
    // One byte is consumed and four are left, too few for either eight-byte code. Each failed read
    // puts -3 in the value and leaves the position at 1.
    for (int code : {BUFFER_F64, BUFFER_U64}) {
        EXPECT_NE(buffer.Read(code, &out), 0) << code;
        EXPECT_EQ(out.real, -3.0);
        EXPECT_EQ(buffer.Tell(), 1u) << code;
    }
    // The low byte comes first: 2 and 3 read as 0x0302. That leaves only 'a' and 'b', short of
    // four bytes and with no zero to end a text.
    ASSERT_EQ(buffer.Read(BUFFER_U16, &out), 0);
    EXPECT_EQ(GetArgReal(&out, 0), 0x0302);
    EXPECT_NE(buffer.Read(BUFFER_S32, &out), 0) << "two bytes left";
    EXPECT_EQ(buffer.ReadString(), nullptr) << "a text without its terminating zero";
    EXPECT_EQ(buffer.Tell(), 3u);
    EXPECT_NE(buffer.Read(BUFFER_TEXT, &out), 0) << "a code the buffer does not serve";
    ReleaseValue(&out);
}

}  // namespace
