// UTF-8 decoding, UTF-16 strings and the text buffer's append.
#include <gtest/gtest.h>

#include "js/UTF16String.h"
#include "js/UTF8Decode.h"
#include "vm/TextBuffer.h"

namespace {

// Checks the path from UTF-8 bytes to code points and on to UTF-16 units, including malformed
// input, then searches in such strings and the growth of a text buffer. The decoder moves the
// caller's cursor, so the tests check where it stops as well as what it returns.
TEST(UTF8Decode, DecodesEachSequenceLength)
{
    // Sequences of 1, 2, 2, 3 and 4 bytes, 12 in all. For C3 A9 the payload bits give 3 * 64 +
    // 0x29 = 0xE9.
    const char text[] = "A\xC3\xA9\xD1\x80\xE2\x82\xAC\xF0\x9F\x98\x80";
    const char* p = text;
    EXPECT_EQ(UTF8_DecodeCodePoint(&p), 0x41u);
    EXPECT_EQ(UTF8_DecodeCodePoint(&p), 0xE9u);
    EXPECT_EQ(UTF8_DecodeCodePoint(&p), 0x440u);
    EXPECT_EQ(UTF8_DecodeCodePoint(&p), 0x20ACu);
    EXPECT_EQ(UTF8_DecodeCodePoint(&p), 0x1F600u);
    EXPECT_EQ(p, text + sizeof(text) - 1);
}

TEST(UTF8Decode, CutAndBadSequencesGiveTheReplacementWithoutPassingTheEnd)
{
    struct Case {
        const char* text;
        size_t stop;  // where the cursor stops
    };
    // The "\xC3" "A" literal is split because A is a hex digit and would otherwise join the
    // escape.
    const Case cases[] = {
        {"\xE2\x82", 2},  // cut by the terminator: stops on it
        {"\xF0", 1},
        {"\xC3"
         "A",
         1},          // a lead byte followed by no continuation
        {"\x80", 1},  // a continuation byte alone
        {"\xFF", 1},
    };
    for (const Case& c : cases) {
        const char* p = c.text;
        EXPECT_EQ(UTF8_DecodeCodePoint(&p), 0xFFFDu);
        EXPECT_EQ(static_cast<size_t>(p - c.text), c.stop);
    }
}

TEST(UTF16String, CountsCodeUnits)
{
    C_UTF16String accented("\xC3\xA9\xD1\x80");
    EXPECT_EQ(accented.Length(), 2);
    EXPECT_EQ(accented.Units()[0], 0xE9);
    EXPECT_EQ(accented.Units()[1], 0x440);
    C_UTF16String astral("\xF0\x9F\x98\x80");
    // 0x1F600 - 0x10000 = 0xF600; its upper ten bits, 0x3D, give D83D and its lower ten, 0x200,
    // give DE00.
    ASSERT_EQ(astral.Length(), 2);
    EXPECT_EQ(astral.Units()[0], 0xD83D);
    EXPECT_EQ(astral.Units()[1], 0xDE00);
    C_UTF16String empty("");
    EXPECT_EQ(empty.Length(), 0);
    // A cut sequence at the end stays inside the text.
    C_UTF16String cut("ab\xE2\x82");
    EXPECT_EQ(cut.Length(), 3);
    EXPECT_EQ(cut.Units()[2], 0xFFFD);
}

TEST(UTF16String, IndexOf)
{
    C_UTF16String text("abcabc");
    C_UTF16String needle("ca");
    C_UTF16String empty("");
    C_UTF16String longer("abcabcd");
    EXPECT_EQ(text.IndexOf(needle, 0), 2);
    EXPECT_EQ(text.IndexOf(needle, 3), -1);
    EXPECT_EQ(text.IndexOf(empty, 4), 4);
    // A start past the end is clamped to the length, 6, where an empty needle still matches.
    EXPECT_EQ(text.IndexOf(empty, 10), 6);
    EXPECT_EQ(text.IndexOf(longer, 0), -1);
    EXPECT_EQ(text.IndexOf(needle, 6), -1);
}

TEST(TextBuffer, AppendStringGrows)
{
    TextBuffer buffer;
    buffer.AppendString(nullptr);
    EXPECT_EQ(buffer.Length(), 0);
    for (int i = 0; i < 100; ++i)
        buffer.AppendString("abc");
    EXPECT_EQ(buffer.Length(), 300);
    EXPECT_EQ(buffer.Text()[300], '\0');
    EXPECT_EQ(std::string(buffer.Text()).substr(0, 6), "abcabc");
}

}  // namespace
