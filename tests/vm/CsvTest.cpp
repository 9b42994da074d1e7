// CSV reading: line ends, quoting, the table's size and the cells handed to
// the receiver, and malformed input.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "vm/Csv.h"

namespace {

using CellText = std::optional<std::string>;
using Rows = std::vector<std::vector<CellText>>;

// Collects cells into a table of the announced size; an unset cell is one
// the reader never handed over.
class TableReceiver : public ICsvReceiver {
public:
    // Counts the call and builds the table even when it then refuses. Rows are the outer vector,
    // and every cell starts unset.
    bool Begin(int32_t columns, int32_t rows) override
    {
        ++begins;
        table.assign(static_cast<size_t>(rows), std::vector<CellText>(static_cast<size_t>(columns)));
        return accept;
    }
    void Cell(int32_t column, int32_t row, const char* text) override
    {
        // A failed ASSERT returns from Cell, so a position outside the table is reported but never
        // used as an index. The sign is checked first because the cast to size_t would turn -1
        // into a huge number.
        ASSERT_GE(column, 0);
        ASSERT_GE(row, 0);
        ASSERT_LT(static_cast<size_t>(row), table.size());
        ASSERT_LT(static_cast<size_t>(column), table[static_cast<size_t>(row)].size());
        CellText& cell = table[static_cast<size_t>(row)][static_cast<size_t>(column)];
        EXPECT_FALSE(cell.has_value()) << "cell " << column << "," << row << " given twice";
        cell = text;
        ++cells;
    }

    bool accept = true;
    int begins = 0;
    int cells = 0;
    Rows table;
};

struct ReadCase {
    const char* name;
    std::string input;
    Rows expected;
};

// Not the same as an empty text: the line d under three columns gives d and two unset cells, while
// two bare commas give three empty texts.
const std::nullopt_t kUnset = std::nullopt;

// The first line sets the width, and commas inside its quotes do not count: in the unterminated
// quote case it has one field, so the y of the second line is dropped. The number of rows can be
// lower than CSV_CountLines gives: a, a blank line and b count as three lines there but make two
// rows here.
TEST(Csv, ReadsRowsOfCells)
{
    const ReadCase cases[] = {
        {"quoted comma, CR-LF, no final line end", "a,b\r\n\"c,d\",e", {{"a", "b"}, {"c,d", "e"}}},
        {"doubled quote inside quotes", "\"say \"\"hi\"\"\",x", {{"say \"hi\"", "x"}}},
        {"doubled quote outside quotes", "a\"\"b,c", {{"a\"b", "c"}}},
        {"a held-back quote waits for the next one", "a\",b\"", {{"a", "b\""}}},
        {"quote inside quotes closes only before a comma", "\"a\"b\",c", {{"ab", "c"}}},
        {"a quote after the start of a field opens nothing", "a\"b,c", {{"ab", "c"}}},
        {"empty quoted field", "\"\",x", {{"", "x"}}},
        {"empty fields", ",,", {{"", "", ""}}},
        {"unterminated quote keeps the rest of the line", "\"abc,def\nx,y", {{"abc,def"}, {"x"}}},
        {"fields past the first line's width are dropped", "a,b\nc,d,e", {{"a", "b"}, {"c", "d"}}},
        {"shorter lines leave cells unset", "a,b,c\nd", {{"a", "b", "c"}, {"d", kUnset, kUnset}}},
        {"numbers stay text", "1,2.5\n-3,1e4", {{"1", "2.5"}, {"-3", "1e4"}}},
        {"a final LF adds an empty line", "a\nb\n", {{"a"}, {"b"}, {""}}},
        {"a final CR-LF adds none", "a\r\nb\r\n", {{"a"}, {"b"}}},
        {"a final CR adds none", "a\rb\r", {{"a"}, {"b"}}},
        {"a CR after a CR ends no line", "a\r\rb", {{"a"}, {"b"}}},
        {"blank lines give no row", "a\n\nb", {{"a"}, {"b"}}},
        {"blank lines between CR-LF lines give no row", "a\r\n\r\n\r\nb\r\n", {{"a"}, {"b"}}},
        {"a lone CR", "\r", {{""}}},
        {"a lone LF", "\n", {{""}}},
        {"the text ends at a zero byte", std::string("a,b\0c,d\ne", 9), {{"a", "b"}}},
    };
    for (const ReadCase& c : cases) {
        TableReceiver receiver;
        ASSERT_TRUE(CSV_Read(c.input.data(), c.input.size(), &receiver)) << c.name;
        EXPECT_EQ(receiver.begins, 1) << c.name;
        EXPECT_EQ(receiver.table, c.expected) << c.name;
    }
}

// A CR or CR-LF at the end of the text only closes the last line, while an LF there adds an empty
// one: a with a final CR counts 1, with a final LF 2.
TEST(Csv, CountsLines)
{
    const struct {
        const char* text;
        size_t lines;
    } cases[] = {
        {"", 0},      {"a", 1},        {"a\n", 2},    {"a\r\n", 1},    {"a\r", 1},    {"a\r\r", 1},
        {"a\n\r", 2}, {"\r\n\r\n", 2}, {"a\n\nb", 3}, {"a\r\n\nb", 3}, {"a\r\rb", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSV_CountLines(c.text), c.lines) << '"' << c.text << '"';
    EXPECT_EQ(CSV_CountLines(nullptr), 0u);
}

// A quote opens only at the start of a field and closes only before a comma. In the sixth case the
// quote before b closes nothing, so the comma after b is still inside and the count is 2. An empty
// line has one field, a null line none.
TEST(Csv, CountsFieldsOutsideQuotes)
{
    const struct {
        const char* line;
        size_t fields;
    } cases[] = {
        {"", 1}, {"a", 1}, {"a,b,c", 3}, {"\"a,b\",c", 2}, {"a\",b\",c", 3}, {"\"a\"b,c\",d", 2}, {"\"a,b", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSV_CountFields(c.line), c.fields) << c.line;
    EXPECT_EQ(CSV_CountFields(nullptr), 0u);
}

// The array has room for two of the three lines, so the third must be neither stored nor counted,
// and the second must still end before it.
TEST(Csv, SplitFillsAtMostCountEntries)
{
    char text[] = "a\nb\nc";
    char* lines[2];
    EXPECT_EQ(CSV_SplitLines(text, lines, 2), 2u);
    EXPECT_STREQ(lines[0], "a");
    EXPECT_STREQ(lines[1], "b");
}

TEST(Csv, NothingToReadFails)
{
    TableReceiver receiver;
    EXPECT_FALSE(CSV_Read("", 0, &receiver));
    EXPECT_FALSE(CSV_Read(nullptr, 0, &receiver));
    EXPECT_FALSE(CSV_Read(nullptr, 4, &receiver));
    // The explicit length keeps the bytes after the leading zero: the size is 4, yet the text ends
    // before its first character.
    const std::string zeroFirst("\0a,b", 4);
    EXPECT_FALSE(CSV_Read(zeroFirst.data(), zeroFirst.size(), &receiver));
    EXPECT_FALSE(CSV_Read("a,b", 3, nullptr));
    EXPECT_EQ(receiver.begins, 0);
}

TEST(Csv, RefusedBeginHandsOverNoCells)
{
    TableReceiver receiver;
    receiver.accept = false;
    EXPECT_FALSE(CSV_Read("a,b\nc,d", 7, &receiver));
    EXPECT_EQ(receiver.begins, 1);
    EXPECT_EQ(receiver.cells, 0);
}

// Texts of quotes, commas, line ends and zero bytes in every order: each read
// stays inside the text and hands over only cells inside the table
// (the receiver and the sanitizers check).
TEST(Csv, MalformedTextsStayInBounds)
{
    const char alphabet[] = {'a', ',', '"', '\r', '\n', '\0', 'b'};
    // The fixed seed repeats the same texts on each run, so a failing round can be reproduced.
    std::mt19937 generator(1234);
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 1);
    std::uniform_int_distribution<size_t> length(0, 40);
    for (int round = 0; round < 3000; ++round) {
        std::string text(length(generator), ' ');
        for (char& ch : text)
            ch = alphabet[pick(generator)];
        TableReceiver receiver;
        const bool read = CSV_Read(text.data(), text.size(), &receiver);
        // Malformed input is no reason to fail: only an empty text or a leading zero byte is, and
        // even a lone CR gives one row.
        EXPECT_EQ(read, !text.empty() && text[0] != '\0') << "round " << round;
    }
}

}  // namespace
