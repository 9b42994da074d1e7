// Line counting and splitting, field counting and the field parser; see
// Csv.h. The parser unquotes a line in place: it never writes ahead of the
// character it reads, so each field ends up as a zero-terminated text inside
// the line.
#include "vm/Csv.h"

#include <climits>
#include <cstring>

#include "vm/MemoryManager.h"

namespace {

inline bool EndsQuotedField(const char* quote)
{
    return quote[1] == ',' || quote[1] == 0;
}

void ReadLine(char* line, int32_t row, int32_t columns, ICsvReceiver* receiver)
{
    const char* read = line;
    char* write = line;
    char* field = line;
    int32_t column = 0;
    bool inQuotes = false;
    bool atFieldStart = true;
    bool quotePending = false;
    while (*read != 0) {
        const char ch = *read;
        if (ch == ',' && !inQuotes) {
            *write = 0;
            if (column < columns)
                receiver->Cell(column, row, field);
            ++column;
            field = ++write;
            atFieldStart = true;
            ++read;
            continue;
        }
        if (ch == '"') {
            if (atFieldStart) {
                inQuotes = true;
            } else if (inQuotes && EndsQuotedField(read)) {
                inQuotes = false;
            } else if (quotePending) {
                *write++ = '"';
                quotePending = false;
            } else {
                quotePending = true;
            }
        } else {
            *write++ = ch;
        }
        atFieldStart = false;
        ++read;
    }
    *write = 0;
    if (column < columns)
        receiver->Cell(column, row, field);
}

}  // namespace

size_t CSV_CountLines(const char* text)
{
    if (text == nullptr || *text == 0)
        return 0;
    size_t lineEnds = 0;
    char previous = 0;
    // The last CR has not yet been followed by another character, so an LF
    // now completes a CR-LF.
    bool crOpen = false;
    const char* p = text;
    for (; *p != 0; ++p) {
        if (*p == '\r') {
            if (previous != '\r')
                ++lineEnds;
            crOpen = true;
        } else if (*p == '\n') {
            if (!crOpen)
                ++lineEnds;
            crOpen = false;
        } else {
            crOpen = false;
        }
        previous = *p;
    }
    const size_t length = static_cast<size_t>(p - text);
    const bool endsWithCr = p[-1] == '\r';
    const bool endsWithCrLf = length >= 2 && p[-2] == '\r' && p[-1] == '\n';
    return lineEnds + (endsWithCr || endsWithCrLf ? 0 : 1);
}

size_t CSV_SplitLines(char* text, char** lines, size_t count)
{
    if (lines == nullptr || count == 0)
        return 0;
    memset(lines, 0, count * sizeof(char*));
    if (text == nullptr)
        return 0;
    size_t entry = 0;
    bool atLineStart = true;
    // The last two characters seen, before they were zeroed: a text that ends
    // with CR or CR-LF has no empty last line, unless it has no line at all.
    char last = 0;
    char beforeLast = 0;
    char* p = text;
    for (; *p != 0 && entry < count; ++p) {
        beforeLast = last;
        last = *p;
        if (*p == '\r' || *p == '\n') {
            *p = 0;
            if (!atLineStart) {
                ++entry;
                atLineStart = true;
            }
        } else if (atLineStart) {
            lines[entry] = p;
            atLineStart = false;
        }
    }
    const bool endsWithCr = last == '\r' || (beforeLast == '\r' && last == '\n');
    if (*p == 0 && atLineStart && entry < count && (!endsWithCr || entry == 0))
        lines[entry++] = p;
    else if (!atLineStart)
        ++entry;
    return entry;
}

size_t CSV_CountFields(const char* line)
{
    if (line == nullptr)
        return 0;
    size_t fields = 1;
    bool inQuotes = false;
    bool atFieldStart = true;
    for (const char* p = line; *p != 0; ++p) {
        if (inQuotes) {
            if (*p == '"' && EndsQuotedField(p))
                inQuotes = false;
        } else if (*p == ',') {
            ++fields;
            atFieldStart = true;
            continue;
        } else if (*p == '"' && atFieldStart) {
            inQuotes = true;
        }
        atFieldStart = false;
    }
    return fields;
}

bool CSV_Read(const char* bytes, size_t length, ICsvReceiver* receiver)
{
    if (receiver == nullptr || (bytes == nullptr && length != 0))
        return false;
    // Lines and fields are counted in 32 bits: each is at most one per byte.
    if (length >= static_cast<size_t>(INT32_MAX))
        return false;
    auto* text = static_cast<char*>(MEM_ALLOC(length + 1));
    if (text == nullptr)
        return false;
    if (length != 0)
        memcpy(text, bytes, length);
    text[length] = 0;

    bool read = false;
    // Blank lines are counted as line ends but found as no line: the grid
    // has as many rows as the splitter finds lines.
    const size_t lineEnds = CSV_CountLines(text);
    auto** lines = lineEnds != 0 ? static_cast<char**>(MEM_ALLOC(lineEnds * sizeof(char*))) : nullptr;
    if (lines != nullptr) {
        const size_t rows = CSV_SplitLines(text, lines, lineEnds);
        const size_t columns = CSV_CountFields(lines[0]);
        if (columns != 0 && receiver->Begin(static_cast<int32_t>(columns), static_cast<int32_t>(rows))) {
            for (size_t row = 0; row < rows; ++row) {
                if (lines[row] != nullptr)
                    ReadLine(lines[row], static_cast<int32_t>(row), static_cast<int32_t>(columns), receiver);
            }
            read = true;
        }
        MemFree(lines);
    }
    MemFree(text);
    return read;
}
