// Reading comma-separated text into rows of cells, the parsing behind the
// grid loader of `load_csv`.
//
// Line rules: CR, LF and CR-LF end lines. A line that holds no characters
// is skipped: the rows are the lines found, so a blank line in the middle
// moves the later lines up a row.
// Field rules: a comma ends a field; a quote as the first character of a
// field opens a quoted field, in which commas are text, and a quote followed
// by a comma or the line's end closes it; any other quote is held back, and
// the next quote after it is kept as one quote (so "" inside a field gives ").
// Every cell is text, numbers included. The text ends at its first zero byte.
#pragma once

#include <cstddef>
#include <cstdint>

// What a read hands its cells to.
class ICsvReceiver {
public:
    virtual ~ICsvReceiver() = default;
    // Called once, before any cell, with the number of fields of the first
    // line and the number of lines, both at least 1. False ends the read.
    virtual bool Begin(int32_t columns, int32_t rows) = 0;
    // One field: column < columns, row < rows. The text is valid only during
    // the call. Fields past the first line's count are not passed on.
    virtual void Cell(int32_t column, int32_t row, const char* text) = 0;
};

// Reads `length` bytes of CSV text and hands every cell to the receiver, row
// after row. False when the text has no lines, the receiver refused, or the
// text is too large to index with 32-bit counts (or memory ran out); no cell
// is passed on then.
bool CSV_Read(const char* bytes, size_t length, ICsvReceiver* receiver);

// The number of lines of a text: its line ends (CR, LF, CR-LF; a CR right
// after a CR adds none), plus one unless it ends with CR or CR-LF. 0 for a
// null or empty text.
size_t CSV_CountLines(const char* text);
// Splits the text in place: every CR and LF becomes a zero, and lines[k]
// the start of the k-th line that holds characters; a text that ends with a
// LF not after a CR adds one empty line, and so does a text with no other. At most `count` entries are filled;
// the rest stay null. Returns the number of entries filled.
size_t CSV_SplitLines(char* text, char** lines, size_t count);
// 1 plus the number of commas outside quoted fields; 0 for null.
size_t CSV_CountFields(const char* line);
