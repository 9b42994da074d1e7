// The pace's parameters, its work model's costs and the values derived from
// them against docs/collector.md's tables of them: each row names a value of
// the record with the record's value, and each value of the lists that
// declare the record has a row in its own table, so a value changed or added
// fails here instead of leaving the document stale.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "vm/GCPace.h"

namespace {

using PaceValues = std::map<std::string, double>;

// The record's values by the names the document gives them, from the lists
// that declare the record: a value added there needs its row.
const PaceValues& Parameters()
{
#define GC_PACE_ROW(type, name, value) {#name, static_cast<double>(kGCPace.name)},
    static const PaceValues values = {GC_PACE_FIELDS(GC_PACE_ROW)};
    return values;
}

const PaceValues& Costs()
{
    static const PaceValues values = {GC_PACE_COSTS(GC_PACE_ROW)};
#undef GC_PACE_ROW
    return values;
}

const PaceValues& Derived()
{
#define GC_PACE_DERIVED_ROW(type, name, expression) {#name, static_cast<double>(kGCPace.name())},
    static const PaceValues values = {GC_PACE_DERIVED(GC_PACE_DERIVED_ROW)};
#undef GC_PACE_DERIVED_ROW
    return values;
}

// A value as the table writes it: a number with thousands commas or a
// fraction ("1/16"), then a unit: MiB, µs or objects, or none. False when
// the text is none of these.
bool ParseValue(std::string text, double* value)
{
    std::erase(text, ',');
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    if (end == text.c_str())
        return false;
    if (*end == '/') {
        const char* over = end + 1;
        const double divisor = std::strtod(over, &end);
        if (end == over || divisor == 0.0)
            return false;
        *value /= divisor;
    }
    const std::string unit = end;
    if (unit == " MiB")
        *value *= 1024.0 * 1024.0;
    else if (!unit.empty() && unit != " µs" && unit != " objects")
        return false;
    return true;
}

// The cells of a table row ("| a | b |" -> a, b), trimmed.
std::vector<std::string> Cells(const std::string& row)
{
    std::vector<std::string> cells;
    std::stringstream in(row.substr(1));
    std::string cell;
    while (std::getline(in, cell, '|')) {
        const size_t first = cell.find_first_not_of(' ');
        const size_t last = cell.find_last_not_of(' ');
        cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    }
    return cells;
}

// The rows of the document's section of that title: a value cell for each
// name in backquotes. Fails the test for a section missing or a row unread.
PaceValues TableRows(const std::string& title)
{
    const std::string source = __FILE__;
    std::ifstream doc(source.substr(0, source.rfind("/tests/")) + "/docs/collector.md");
    EXPECT_TRUE(doc.is_open());
    std::string line;
    while (std::getline(doc, line) && line != "## " + title) {
    }
    EXPECT_TRUE(doc) << "no section \"" << title << "\"";
    PaceValues rows;
    while (std::getline(doc, line) && line.rfind("## ", 0) != 0) {
        if (line.rfind("| `", 0) != 0)
            continue;
        const std::vector<std::string> cells = Cells(line);
        if (cells.size() < 2) {
            ADD_FAILURE() << line;
            continue;
        }
        const std::string name = cells[0].substr(1, cells[0].size() - 2);
        double value = 0.0;
        EXPECT_TRUE(ParseValue(cells[1], &value)) << name << ": " << cells[1];
        EXPECT_TRUE(rows.emplace(name, value).second) << name << " has two rows";
    }
    return rows;
}

TEST(GCPaceTest, TheDocumentsTablesHoldTheRecord)
{
    const std::pair<const char*, const PaceValues*> tables[] = {
        {"The parameters of the pace", &Parameters()},
        {"The work model's costs", &Costs()},
        {"The values derived from them", &Derived()},
    };
    for (const auto& [title, values] : tables) {
        SCOPED_TRACE(title);
        PaceValues rows = TableRows(title);
        for (const auto& [name, value] : *values) {
            const auto row = rows.find(name);
            if (row == rows.end()) {
                ADD_FAILURE() << name << " has no row";
                continue;
            }
            EXPECT_DOUBLE_EQ(row->second, value) << name;
            rows.erase(row);
        }
        for (const auto& [name, value] : rows)
            ADD_FAILURE() << name << " is no value of the table's list";
    }
}

// The forms of a value the table may write, and texts that are none.
TEST(GCPaceTest, TheTablesValuesAreRead)
{
    struct Case {
        const char* text;
        bool read;
        double value;
    };
    const Case cases[] = {
        {"2", true, 2.0},
        {"16,384", true, 16384.0},
        {"1/16", true, 1.0 / 16.0},
        {"4 MiB", true, 4.0 * 1024 * 1024},
        {"65,536 objects", true, 65536.0},
        {"500 µs", true, 500.0},
        {"—", false, 0.0},
        {"4 MB", false, 0.0},
        {"1/0", false, 0.0},
        {"1/", false, 0.0},
    };
    for (const Case& c : cases) {
        double value = 0.0;
        EXPECT_EQ(ParseValue(c.text, &value), c.read) << c.text;
        if (c.read) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
}

}  // namespace
