// String built-ins and the UTF-8 routines: positions at both ends and across
// two- and three-byte characters, searching and counting, replacing without
// re-scanning, number formatting, case mapping without the process locale,
// and texts whose last character is cut short or lies outside the 16-bit
// model, which must never be read past their terminator.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "ds/BuiltinCallSupport.h"
#include "ds/MathFunctions.h"
#include "ds/ArrayFunctions.h"
#include "ds/StringFunctions.h"
#include "ds/Utf8.h"
#include "vm/ErrorTestSupport.h"
#include "vm/MemoryManager.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace string_functions_test {

namespace {

// Two-byte é (U+00E9) and three-byte € (U+20AC).
const std::string E_ACUTE = "\xC3\xA9";
const std::string EURO = "\xE2\x82\xAC";
// A four-byte character (U+1F600) and the replacement character.
const std::string GRIN = "\xF0\x9F\x98\x80";
const std::string REPLACEMENT = "\xEF\xBF\xBD";

// Each test starts from a newly filled function table, because SetUp registers the built-ins and
// TearDown frees them again. The two static helpers call a built-in by name and unwrap its result,
// so the tables below need only names, arguments and expected values.
class StringBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        MathFunctions_RegisterKinds();
        ArrayFunctions_Register();
        MathFunctions_RegisterNumbers();
        StringFunctions_Register();
        MathFunctions_RegisterGeometry();
    }
    void TearDown() override { BuiltinFunction_FreeAll(); }

    // The kind is checked with EXPECT and not ASSERT, because a fatal assertion returns without a
    // value and so cannot stand in a function that returns a string. After a wrong kind the
    // function therefore still goes on to read the text.
    static std::string Text(const char* name, const std::vector<Value>& args)
    {
        const Value result = CallBuiltin(name, args);
        EXPECT_EQ(result.Kind(), KIND_STRING) << name;
        return result.Text();
    }
    // Unlike Text, this does not check the kind: the result is read as a double, whichever numeric
    // kind the built-in returned.
    static double Number(const char* name, const std::vector<Value>& args) { return CallBuiltin(name, args).Real(); }
};

// One call and the text it must return. The arguments are built from plain ints, doubles, literals
// and strings, so a row reads like a call in game code.
struct TextCase {
    const char* name;
    std::vector<Value> args;
    std::string expected;
};

TEST_F(StringBuiltins, CarvingAtTheEndsAndAcrossCharacters)
{
    // The characters a, é, € and b start at bytes 0, 1, 3 and 6 of 7. A routine that counted bytes
    // would therefore fail on the rows that use this text.
    const std::string mixed = "a" + E_ACUTE + EURO + "b";
    // Positions count characters from 1. Copying from 0 starts at the first character, whereas
    // deleting at 0 changes nothing. A count that runs past the end is cut: copying 10 characters
    // from position 2 of "abc" gives "bc". Byte arguments keep their low eight bits, so 0x141
    // gives 0x41 'A' and 0x158 gives 0x58 'X'. In string_format the width covers the places before
    // the point: 5 and 2 give 5 + 1 + 2 = 8 characters, "    3.14". A number that needs more room
    // is not cut, and a text argument comes back unchanged.
    const TextCase cases[] = {
        {"string_copy", {"abcdef", 0, 2}, "ab"},
        {"string_copy", {"abc", 2, 10}, "bc"},
        {"string_copy", {"abc", 9, 1}, ""},
        {"string_copy", {"abc", 1, -3}, ""},
        {"string_copy", {mixed, 2, 2}, E_ACUTE + EURO},
        {"string_copy", {mixed, 3, 99}, EURO + "b"},
        {"string_delete", {"abcdef", 0, 2}, "abcdef"},
        {"string_delete", {"abcdef", 5, 10}, "abcd"},
        {"string_delete", {"abcdef", 7, 1}, "abcdef"},
        {"string_delete", {"abcdef", 2, 0}, "abcdef"},
        {"string_delete", {mixed, 2, 1}, "a" + EURO + "b"},
        {"string_delete", {mixed, 3, 5}, "a" + E_ACUTE},
        {"string_char_at", {"abc", 0}, "a"},
        {"string_char_at", {"abc", 1}, "a"},
        {"string_char_at", {"abc", 3}, "c"},
        {"string_char_at", {"abc", 4}, ""},
        {"string_char_at", {"", 1}, ""},
        {"string_char_at", {mixed, 3}, EURO},
        {"string_insert", {"X", "abc", 0}, "Xabc"},
        {"string_insert", {"X", "abc", 99}, "abcX"},
        {"string_insert", {"X", mixed, 3}, "a" + E_ACUTE + "X" + EURO + "b"},
        {"string_replace", {"abcabc", "b", "X"}, "aXcabc"},
        {"string_replace_all", {"aaa", "a", "aa"}, "aaaaaa"},
        {"string_replace_all", {"abc", "", "X"}, "abc"},
        {"string_replace_all", {mixed, E_ACUTE, "e"}, "ae" + EURO + "b"},
        {"string_replace_all", {"", "a", "b"}, ""},
        {"string_repeat", {"ab", 3}, "ababab"},
        {"string_repeat", {"ab", 0}, ""},
        {"string_repeat", {"ab", -2}, ""},
        {"string_letters",
         {
             "a1-B2" + E_ACUTE,
         },
         "aB"},
        {"string_digits",
         {
             "a1-B2",
         },
         "12"},
        {"string_lettersdigits",
         {
             "a1-B2 ",
         },
         "a1B2"},
        {"chr", {0x20AC}, EURO},
        {"chr", {0xE9}, E_ACUTE},
        {"chr", {65}, "A"},
        {"chr", {0}, ""},
        {"chr", {-1}, "\x7F"},
        {"ansi_char", {0}, ""},
        {"ansi_char", {0x141}, "A"},
        {"string_hash_to_newline", {"a#b"}, "a\r\nb"},
        {"string_hash_to_newline", {"a\\#b"}, "a\\#b"},
        {"string_hash_to_newline", {"##"}, "\r\n\r\n"},
        {"string_hash_to_newline", {""}, ""},
        {"string_hash_to_newline", {2.5}, "2.50"},
        {"string_set_byte_at", {"abc", 2, 0x158}, "aXc"},
        {"string_format", {3.14159, 5, 2}, "    3.14"},
        {"string_format", {7, 3, 0}, "  7"},
        {"string_format", {-2.5, 1, 1}, "-2.5"},
        {"string_format", {"text", 5, 2}, "text"},
        {"string_format", {1.0, -4, -1}, "1"},
    };
    for (const TextCase& c : cases) {
        // The row number is the distance of c from the start of the array. This works only while c
        // is a reference into cases; with a copy the subtraction would mean nothing.
        SCOPED_TRACE(::testing::Message() << c.name << " #" << (&c - cases));
        EXPECT_EQ(Text(c.name, c.args), c.expected);
    }
}

// The numeric counterpart of TextCase. The expected values are whole numbers that a double holds
// exactly, so the test can compare them with EXPECT_EQ.
struct NumberCase {
    const char* name;
    std::vector<Value> args;
    double expected;
};

TEST_F(StringBuiltins, MeasuringSearchingAndReadingCodes)
{
    const std::string mixed = E_ACUTE + EURO;
    // Matches may overlap: "aa" is found in "aaaa" at 1, 2 and 3, which makes 3, and an empty
    // search text counts once per character. string_pos returns 0 for no match and counts
    // characters, so "b" after é is at 2. A number is measured as its text, 12.5 as the five
    // characters "12.50". string_ord_at gives -1 past the end, while string_byte_at stays on the
    // last byte: index 9 of "abc" reads 'c'. Byte 2 of € is the middle one of E2 82 AC, 0x82.
    const NumberCase cases[] = {
        {"string_length", {mixed}, 2},
        {"string_byte_length", {mixed}, 5},
        {"string_length", {""}, 0},
        {"string_length", {12.5}, 5},
        {"string_pos", {"", "abc"}, 0},
        {"string_pos", {"c", ""}, 0},
        {"string_pos", {"bc", "abcbc"}, 2},
        {"string_pos", {"b", E_ACUTE + "b"}, 2},
        {"string_pos", {"x", "abc"}, 0},
        {"string_count", {"aa", "aaaa"}, 3},
        {"string_count", {"", "abc"}, 3},
        {"string_count", {"a", ""}, 0},
        {"string_count", {EURO, EURO + "x" + EURO}, 2},
        {"string_ord_at", {mixed, 2}, 0x20AC},
        {"string_ord_at", {mixed, 0}, 0xE9},
        {"string_ord_at", {mixed, 3}, -1},
        {"ord", {EURO}, 0x20AC},
        {"ord", {""}, 0},
        {"string_byte_at", {"abc", 1}, 'a'},
        {"string_byte_at", {"abc", 0}, 'a'},
        {"string_byte_at", {"abc", 9}, 'c'},
        {"string_byte_at", {"", 1}, 0},
        {"string_byte_at", {EURO, 2}, 0x82},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << " #" << (&c - cases));
        EXPECT_EQ(Number(c.name, c.args), c.expected);
    }
    // A single byte of 200 is no complete UTF-8 character. The value is handed on as it is and
    // read back as a byte, so the check shows that the byte itself survives.
    const Value lone = CallBuiltin("ansi_char", {200});
    EXPECT_EQ(Number("string_byte_at", {lone, 1}), 200);
}

TEST_F(StringBuiltins, SetByteOutsideTheTextReportsAndKeepsIt)
{
    ErrorGuard errors;
    // The valid indexes for "abc" are 1 to 3, so 0 and 4 are the nearest ones outside on either
    // side, and -3 stands for the negative ones.
    for (int index : {0, 4, -3}) {
        EXPECT_EQ(Text("string_set_byte_at", {"abc", index, 65}), "abc");
        EXPECT_NE(errors.Report().find("string_set_byte_at : index beyond end of string"), std::string::npos);
        // The error is reported without aborting, so game code would carry on with the unchanged
        // text.
        EXPECT_FALSE(ErrorAborted);
        // Without this, the report from the first index would satisfy the search for the ones
        // after it.
        errors.Clear();
    }
}

TEST_F(StringBuiltins, CaseMappingCoversUnicodeAndLeavesTheLocaleAlone)
{
    // Passing a null pointer only asks for the current locale. The answer is copied into a string
    // because a later setlocale call may overwrite the storage it points to.
    const std::string before = setlocale(LC_ALL, nullptr);
    // é changes from C3 A9 to C3 89, while € has no case and stays. The literal with the digit 1
    // is split in two because a hex escape takes in every hex digit that follows, so "\xAD1" would
    // be read as one escape.
    const TextCase cases[] = {
        {"string_upper", {"abc xyz 1"}, "ABC XYZ 1"},
        {"string_lower", {"ABC Xyz"}, "abc xyz"},
        {"string_upper", {E_ACUTE + EURO}, "\xC3\x89" + EURO},
        // Greek capital sigma and small sigma.
        {"string_lower", {"\xCE\xA3"}, "\xCF\x83"},
        {"string_upper", {"\xCF\x83"}, "\xCE\xA3"},
        // A character without case stays.
        {"string_upper",
         {"\xE4\xB8\xAD"
          "1"},
         "\xE4\xB8\xAD"
         "1"},
        {"string_lower", {""}, ""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << " #" << (&c - cases));
        EXPECT_EQ(Text(c.name, c.args), c.expected);
        // The locale is compared after each call and not once at the end, so the trace names the
        // call that changed it.
        EXPECT_EQ(setlocale(LC_ALL, nullptr), before);
    }
}

TEST_F(StringBuiltins, FormatOfAnyWidthIsBounded)
{
    // Far past the old 256-byte buffer.
    const std::string wide = Text("string_format", {1.5, 300, 2});
    // The 300 places before the point, the point and 2 decimals make 303 characters.
    EXPECT_EQ(wide.size(), 303u);
    EXPECT_EQ(wide.substr(wide.size() - 4), "1.50");
    // Requests of gigabytes are held to the field limits.
    const std::string huge = Text("string_format", {1.0, 2000000000, 2000000000});
    // Width and decimals are limited separately, and the 1 is for the point between them.
    EXPECT_EQ(huge.size(), static_cast<size_t>(STRING_FORMAT_MAX_WIDTH + STRING_FORMAT_MAX_DECIMALS + 1));
    // 1e300 has 301 digits before the point. The width of 3 is a minimum, so none of them is lost,
    // and with 0 decimals there is no point.
    EXPECT_EQ(Text("string_format", {1e300, 3, 0}).size(), 301u);
}

// Texts ending inside a character, or holding four-byte sequences, are read
// up to their terminator and no further. Each text sits in a block of
// exactly its size, so a read past it is caught by the address checker.
TEST(Utf8, CutAndFourByteTextsStopAtTheTerminator)
{
    // What UTF8_Length must count for the text, and the code that decoding its first character
    // must give.
    struct Case {
        std::string text;
        int32_t length;
        uint16_t first;
    };
    // A sequence that is cut short still counts as one character. With a four-byte lead it decodes
    // to the replacement character. With a shorter lead the missing byte counts as zero bits: E2
    // 82 gives 0x2000 + 0x80 = 0x2080, and a lone C3 gives 3 << 6 = 0xC0.
    const Case cases[] = {
        {"\xF0", 1, UTF8_REPLACEMENT_CHAR},
        {"\xF0\x9F", 1, UTF8_REPLACEMENT_CHAR},
        {"a\xF0\x9F\x98", 2, 'a'},
        {GRIN, 1, UTF8_REPLACEMENT_CHAR},
        {GRIN + "x" + GRIN, 3, UTF8_REPLACEMENT_CHAR},
        {"\xE2\x82", 1, 0x2080},
        {"\xC3", 1, 0xC0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "#" << (&c - cases));
        auto* block = static_cast<char*>(MEM_ALLOC(c.text.size() + 1));
        memcpy(block, c.text.c_str(), c.text.size() + 1);
        EXPECT_EQ(UTF8_Length(block), c.length);
        const char* cursor = block;
        EXPECT_EQ(UTF8_DecodeChar(&cursor), c.first);
        // The cursor may come to rest on the terminator but not beyond it, even where the lead
        // byte promises more bytes than the text has.
        EXPECT_LE(cursor, block + c.text.size());
        EXPECT_EQ(UTF8_CompareN(block, block, 10), 0);
        // Both wanted characters are 'x', so the routine must find one exactly where std::string
        // does. Only the text with an x between two four-byte characters has one.
        EXPECT_EQ(UTF8_FindLastOf(block, 'x', 'x') != nullptr, c.text.find('x') != std::string::npos);
        char* part = nullptr;
        // The count of 100 is more than any of the texts holds. The routine allocates the result
        // through the pointer, and the caller releases it with MemFree.
        UTF8_Substring(&part, block, 0, 100);
        EXPECT_EQ(UTF8_Length(part), c.length);
        MemFree(part);
        // Position 1 is the first character here: a text of one character ends up with length 0.
        // Removing a cut character must also stop at the terminator.
        UTF8_DeleteInPlace(block, 1, 1);
        EXPECT_EQ(UTF8_Length(block), c.length - 1);
        MemFree(block);
    }
}

TEST_F(StringBuiltins, FourByteCharactersCountAsOneAndCarveAsReplacement)
{
    // The characters sit at positions 1, 2 and 3, but b is at byte offset 5, so position 3 is
    // right only if the four bytes are passed over as one character.
    const std::string text = "a" + GRIN + "b";
    EXPECT_EQ(Number("string_length", {text}), 3);
    EXPECT_EQ(Number("string_ord_at", {text, 3}), 'b');
    EXPECT_EQ(Text("string_char_at", {text, 2}), REPLACEMENT);
    EXPECT_EQ(Text("string_copy", {text, 3, 1}), "b");
    // Deleting takes out all four bytes and leaves no replacement character behind.
    EXPECT_EQ(Text("string_delete", {text, 2, 1}), "ab");
}

TEST(Utf8, SearchAndCompareRoutines)
{
    // The index counts from 0, unlike string_pos, and so -1 stands for no match. An empty search
    // text and a null text both give -1 as well.
    EXPECT_EQ(UTF8_IndexOf("c", "abc"), 2);
    EXPECT_EQ(UTF8_IndexOf("", "abc"), -1);
    EXPECT_EQ(UTF8_IndexOf("a", nullptr), -1);
    // The search has to pass over a three-byte character and must return the second slash, not the
    // one after "dir".
    const std::string path = "dir/sub" + EURO + "/name.ext";
    const char* last = UTF8_FindLastOf(path.c_str(), '/', '\\');
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last, "/name.ext");
    EXPECT_EQ(UTF8_FindLastOf("abc", '/', '\\'), nullptr);
    // A wanted character of zero matches the terminator itself, so the result points to the end of
    // the text and is not null.
    const char* end = UTF8_FindLastOf("abc", '\0', '/');
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(*end, '\0');

    struct Case {
        const char* a;
        const char* b;
        int32_t n;
        int expected;
    };
    // The result is the difference of the first two characters that differ, with the terminator
    // taken as 0: "ab" against "abc" gives 0 - 'c'. With n = 2 the comparison stops before c and
    // d, and an n of zero or less compares nothing and gives 0.
    const Case cases[] = {
        {"abc", "abd", 2, 0}, {"abc", "abd", 3, 'c' - 'd'}, {"ab", "abc", 3, -'c'},
        {"x", "y", 0, 0},     {"xa", "xb", -1, 0},          {"", "", 5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UTF8_CompareN(c.a, c.b, c.n), c.expected) << c.a << " " << c.b << " " << c.n;
    EXPECT_EQ(UTF8_CompareNoCase("Hello", "hELLO"), 0);
    // Case is ignored when looking for a difference, but the result is taken from the characters
    // as written: 98 - 67 = 31.
    EXPECT_EQ(UTF8_CompareNoCase("Ab", "aC"), 'b' - 'C');
    EXPECT_EQ(UTF8_CompareNoCase("a", "ab"), -'b');

    // Appending to a null pointer starts a new text. The address of the pointer is passed because
    // the call sets it, and the caller frees the text at the end.
    char* joined = nullptr;
    String_Append(&joined, "ab");
    String_Append(&joined, EURO.c_str());
    EXPECT_EQ(std::string(joined), "ab" + EURO);
    MemFree(joined);

    // Every code point survives encoding and decoding in 1-3 bytes.
    for (uint32_t cp = 1; cp <= 0xFFFF; cp += 7) {
        // Four zeroed bytes hold the longest encoding of three and leave a terminator behind it.
        // The step of 7 from 1 lands exactly on 0xFFFF, and the 32-bit counter can go past that
        // value, where a 16-bit one would wrap and never end the loop.
        char bytes[4] = {};
        char* cursor = bytes;
        UTF8_EncodeChar(&cursor, static_cast<uint16_t>(cp));
        // This assertion is fatal so that a broken encoder stops at the first bad value and does
        // not report thousands of them.
        ASSERT_EQ(cursor - bytes, UTF8_EncodedLength(static_cast<uint16_t>(cp)));
        const char* read = bytes;
        ASSERT_EQ(UTF8_DecodeChar(&read), cp);
    }
}

}  // namespace

}  // namespace string_functions_test
