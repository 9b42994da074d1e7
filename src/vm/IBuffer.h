// The binary buffer interface through which values are serialised: typed
// little-endian writes and reads of script values at the buffer's position.
// The buffer kinds (fixed, grow, wrap, fast) derive from it and give the
// typed operations their byte layout, alignment and end rules.
//
// Invariants:
// - Write converts the value to the code's type and appends it at the
//   position; Read reads one value of the code's type at the position into
//   the out value. Both advance the position by what they moved.
// - A Read that cannot take a whole value (the end is reached) returns a
//   non-zero result; the out value is then not a value of the code's type.
// - BytesLeft never understates how many bytes typed reads can still take
//   (a buffer whose reads wrap round counts one pass over its bytes): a
//   reader of counts from outside data bounds them with it before
//   allocating.
#pragma once

#include <cstdint>

#include "vm/ScriptValue.h"

// Value codes of the typed operations.
enum BufferValueCode : int {
    BUFFER_U8 = 1,
    BUFFER_S8 = 2,
    BUFFER_U16 = 3,
    BUFFER_S16 = 4,
    BUFFER_U32 = 5,
    BUFFER_S32 = 6,
    BUFFER_F16 = 7,
    BUFFER_F32 = 8,
    BUFFER_F64 = 9,
    BUFFER_BOOL = 10,
    BUFFER_STRING = 11,
    BUFFER_U64 = 12,
    BUFFER_TEXT = 13,
};

class IBuffer {
public:
    IBuffer();
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // 0 when written; -1 for a code that cannot be written (or a value that
    // gives no text for a text code); -2 when there is no room.
    virtual int Write(int code, const ScriptValue* value) = 0;
    // 0 when read; -1 when nothing of the code could be read. out's old
    // content is released.
    virtual int Read(int code, ScriptValue* out) = 0;
    // The bytes that typed reads can still take from the position on.
    virtual int64_t BytesLeft() const = 0;

    // Writes the text as a string value (code 11). A null text is written as
    // the one-character text of the byte 4.
    int WriteString(const char* text);
    // Reads a string value (code 11): a new copy of its text, which the
    // caller frees with MemFree, or null when what was read is not a string.
    char* ReadString();

protected:
    // The value WriteString and ReadString pass through (a real 0 when made,
    // undefined between uses).
    ScriptValue m_scratch;
};
