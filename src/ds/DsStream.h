// The text form of the containers: a little-endian byte stream (a tag naming
// kind and layout, the container's fields, its values) packed in a memory
// stream (io/CStream.h) and written as its upper-case hexadecimal text, two
// digits per byte; a text is read back through a memory stream too.
//
// Invariants:
// - Nested-structure marks are never written, and pointer values are written
//   without their address (an int64 0): no text carries a raw address, and
//   reading a pointer value gives undefined.
// - Reading never trusts the text: counts and sizes are checked against the
//   bytes that remain, string lengths against the data, array nesting is
//   bounded. A text that fails those checks is refused whole: the container
//   is unchanged (a map is left empty, since reading a map clears it first).
// - Reads past the end of the decoded bytes give 0, so a text that stops in
//   the middle of a number reads the missing bytes as 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/CStream.h"
#include "vm/ScriptValue.h"

enum DsStreamTag : int32_t {
    DS_TAG_STACK = 102,
    DS_TAG_QUEUE = 202,
    DS_TAG_LIST = 302,
    DS_TAG_MAP = 402,
    DS_TAG_PRIORITY = 502,
    DS_TAG_GRID = 602,
};

// Value layouts a reader may be asked for.
enum DsLayout : int { DS_LAYOUT_CURRENT = 0, DS_LAYOUT_LEGACY = 1, DS_LAYOUT_PREVIOUS = 2 };

// The checks of a container text's reader over the stream its hexadecimal
// digits spell.
class DsStreamReader {
public:
    // Decodes the leading run of hexadecimal digit pairs of the text.
    explicit DsStreamReader(const char* text);
    DsStreamReader(const DsStreamReader&) = delete;
    DsStreamReader& operator=(const DsStreamReader&) = delete;

    int32_t ReadInt32();
    int64_t ReadInt64();
    double ReadDouble();
    // Fills the slot (which holds nothing) with a string value; false when
    // the length runs past the data.
    bool ReadString(ScriptValue* slot);
    // False (and the reader marked bad) when count items of at least
    // `itemBytes` bytes each cannot remain in the data.
    bool CheckCount(int64_t count, size_t itemBytes);
    size_t Size() const { return static_cast<size_t>(m_stream.GetSize()); }
    size_t Remaining() const
    {
        return m_stream.GetPosition() < m_stream.GetSize()
                   ? static_cast<size_t>(m_stream.GetSize() - m_stream.GetPosition())
                   : 0;
    }
    bool Bad() const { return m_bad; }
    void SetBad() { m_bad = true; }

private:
    // The n bytes at the position, the missing ones 0; the position moves
    // past what there was. False when fewer than n were there.
    bool Read(void* out, size_t n);
    CStream m_stream;
    bool m_bad = false;
};

// A string as the text form keeps it: its byte length, then the bytes.
void DsStream_WriteString(CStream* stream, const char* text, size_t length);
void DsStream_WriteValue(CStream* stream, const ScriptValue* value);
// Reads one value into a slot that holds nothing (it is overwritten without
// release). False when the text is inconsistent.
bool DsStream_ReadValue(ScriptValue* slot, DsStreamReader* stream, int layout);

// The old textual map form's fields: two hexadecimal digits per byte, up to
// the next ':' or ',' or the end. The cursor moves past the digits. False for
// an odd number of digits, a character that is not 0-9 or A-F, or a real of
// more than 16 digits.
bool HexText_ReadDouble(const char** cursor, double* out);
// Fills the slot (which holds nothing) with a string value.
bool HexText_ReadString(const char** cursor, ScriptValue* slot);
