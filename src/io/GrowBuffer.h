// A little-endian binary buffer that grows as it is written (alignment 1):
// what a saved game is written into and read back from. Typed writes
// append at the position and typed reads take from it; strings are their
// bytes and a terminating zero.
//
// Invariants:
// - Size is the number of bytes written (or given); the position never
//   passes it.
// - A read that cannot take a whole value (the end comes first, or a string
//   has no terminating zero before it) fails without moving the position;
//   the out value is then the number -3.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vm/IBuffer.h"

class GrowBuffer : public IBuffer {
public:
    explicit GrowBuffer(size_t initialCapacity);
    ~GrowBuffer() override;

    // Replaces the contents by a copy of the bytes and rewinds.
    void Assign(const void* bytes, size_t size);

    // Codes 1 to 6 and 8 to 12; -1 for another code or a value that gives
    // no text for a string.
    int Write(int code, const ScriptValue* value) override;
    int Read(int code, ScriptValue* out) override;
    int64_t BytesLeft() const override;

    const uint8_t* Data() const { return m_bytes; }
    size_t Size() const { return m_size; }
    size_t Tell() const { return m_position; }
    // Moves the position to an offset within the bytes written.
    void Seek(size_t position);

private:
    void Append(const void* bytes, size_t count);

    uint8_t* m_bytes = nullptr;
    size_t m_capacity = 0;
    size_t m_size = 0;
    size_t m_position = 0;
};
