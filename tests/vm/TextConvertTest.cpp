// The "#" line-break rule, environment values, UTF-16 narrowing and leading
// whole numbers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "console/Console.h"
#include "vm/MemoryManager.h"
#include "vm/TextConvert.h"

namespace {

// Checks four text helpers that games and the runtime's start-up code may feed with untidy input.
// ConvertHashNewlines rewrites a buffer in place and returns its length in characters, not bytes,
// and a global flag decides whether "#" is converted at all. GetEnvUtf8 and WideToNarrowCopy
// return blocks that the caller frees with MemFree, or null for a null argument. ParseLeadingInt
// reads as much of a number as it finds and stays within the int range.
struct HashCase {
    std::string input;
    std::string output;
    int32_t count;
};

TEST(ConvertHashNewlines, RewritesHashesInOlderGames)
{
    g_IsVersion2Runtime = false;
    // A backslash is dropped only right before "#". In the text of two backslashes and a "#", the
    // first stays and the second escapes, leaving two characters.
    const HashCase cases[] = {
        {"a#b\\#c", "a\nb#c", 5},
        {"", "", 0},
        {"plain", "plain", 5},
        {"##", "\n\n", 2},
        {"\\#", "#", 1},
        {"\\##", "#\n", 2},
        {"\\\\#", "\\#", 2},
        {"\\x#", "\\x\n", 3},
        {"#\\", "\n\\", 2},
        // Multi-byte characters count once and are copied whole.
        {"\xC3\xA9#\xE2\x82\xAC", "\xC3\xA9\n\xE2\x82\xAC", 3},
        // A sequence cut short by the end is one character, read no further.
        {"a#\xE2\x82", "a\n\xE2\x82", 3},
    };
    for (const HashCase& c : cases) {
        // A copy, since the conversion writes into its buffer. The text may get shorter while the
        // std::string keeps its old size, hence the comparison of C strings below.
        std::string text = c.input;
        EXPECT_EQ(ConvertHashNewlines(text.data()), c.count) << c.input;
        EXPECT_STREQ(text.c_str(), c.output.c_str()) << c.input;
    }
    EXPECT_EQ(ConvertHashNewlines(nullptr), 0);
}

TEST(ConvertHashNewlines, Version2KeepsTheTextAndCountsCharacters)
{
    g_IsVersion2Runtime = true;
    // The second text has characters of 2, 3 and 4 bytes: nine bytes, but a count of 3.
    const HashCase cases[] = {
        {"a#b\\#c", "a#b\\#c", 6},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x99\x82", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x99\x82", 3},
        {"", "", 0},
    };
    for (const HashCase& c : cases) {
        std::string text = c.input;
        EXPECT_EQ(ConvertHashNewlines(text.data()), c.count) << c.input;
        EXPECT_EQ(text, c.output);
    }
    // The flag is global, so it is put back for whatever runs next.
    g_IsVersion2Runtime = false;
}

TEST(GetEnvUtf8, CopiesTheValue)
{
    ASSERT_EQ(setenv("FARVANE_TEST_VALUE", "caf\xC3\xA9 = 1", 1), 0);
    char* value = GetEnvUtf8("FARVANE_TEST_VALUE");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "caf\xC3\xA9 = 1");
    // The result must be a separate block, as it is freed below and the environment's own storage
    // must not be.
    EXPECT_NE(value, getenv("FARVANE_TEST_VALUE"));
    MemFree(value);

    ASSERT_EQ(unsetenv("FARVANE_TEST_VALUE"), 0);
    EXPECT_EQ(GetEnvUtf8("FARVANE_TEST_VALUE"), nullptr);
    EXPECT_EQ(GetEnvUtf8(nullptr), nullptr);
}

TEST(WideToNarrowCopy, KeepsTheLowByteOfEachUnit)
{
    // U+20AC keeps only 0xAC, and U+0141 keeps 0x41 and so turns into a plain "A": the copy loses
    // information above the low byte.
    char* narrow = WideToNarrowCopy(u"A\u00E9\u20AC\u0141z");
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(std::string(narrow), std::string("A\xE9\xAC\x41z"));
    MemFree(narrow);

    // Empty input still yields a block to free, unlike null input.
    char* empty = WideToNarrowCopy(u"");
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    MemFree(empty);

    EXPECT_EQ(WideToNarrowCopy(nullptr), nullptr);
}

TEST(ParseLeadingInt, ReadsBlanksSignAndDigitsAndHoldsTheIntLimits)
{
    // Values past either limit stop at it, so 2147483648 gives 2147483647. A blank between sign
    // and digits ends the number before it starts, giving 0, and leading zeros do not count
    // towards the limit.
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"42", 42},
        {" \t\n\v\f\r-17x", -17},
        {"+8", 8},
        {"12.9", 12},
        {"x12", 0},
        {"", 0},
        {"- 5", 0},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-99999999999999999999", -2147483647 - 1},
        {"000000000000000000000000000007", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseLeadingInt(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
