// The growing buffer (see GrowBuffer.h).
#include "io/GrowBuffer.h"

#include <cstring>

#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

namespace {

// The bytes of a fixed-size value code; 0 for the others.
size_t FixedSize(int code)
{
    switch (code) {
    case BUFFER_U8:
    case BUFFER_S8:
    case BUFFER_BOOL: return 1;
    case BUFFER_U16:
    case BUFFER_S16: return 2;
    case BUFFER_U32:
    case BUFFER_S32:
    case BUFFER_F32: return 4;
    case BUFFER_F64:
    case BUFFER_U64: return 8;
    // Strings and unknown codes give 0, which Read refuses after it has handled strings itself. A
    // new fixed-size code needs a case here as well as in Write and Read.
    default: return 0;
    }
}

// Leaves the flags alone; Read clears them once before its first call.
void SetNumber(ScriptValue* out, double number)
{
    out->real = number;
    out->kind = KIND_NUMBER;
}

}  // namespace

// A zero capacity allocates nothing and leaves m_bytes null; the first Append with bytes then
// starts from 64.
GrowBuffer::GrowBuffer(size_t initialCapacity)
{
    if (initialCapacity > 0) {
        m_bytes = static_cast<uint8_t*>(MEM_ALLOC(initialCapacity));
        if (m_bytes == nullptr)
            FatalOutOfMemory(initialCapacity);
        m_capacity = initialCapacity;
    }
}

GrowBuffer::~GrowBuffer()
{
    MemFree(m_bytes);
}

void GrowBuffer::Assign(const void* bytes, size_t size)
{
    // The size must be zeroed too, since Append only ever raises it: shorter contents would
    // otherwise keep the old tail. The capacity is kept for reuse.
    m_size = 0;
    m_position = 0;
    Append(bytes, size);
    m_position = 0;
}

void GrowBuffer::Seek(size_t position)
{
    // An offset past the end lands on the end, which keeps the position within the size, as
    // BytesLeft and Read need for their subtraction.
    m_position = position < m_size ? position : m_size;
}

// Writes at the position, not at the end: with 10 bytes held and the position at 4, four more
// bytes overwrite 4 to 7, the position becomes 8 and the size stays 10.
void GrowBuffer::Append(const void* bytes, size_t count)
{
    if (m_position + count > m_capacity) {
        size_t capacity = m_capacity > 0 ? m_capacity : 64;
        // Doubles until the bytes fit: capacity 64, position 60 and 80 new bytes need 140, so it
        // goes to 128 and then 256.
        while (capacity < m_position + count)
            capacity *= 2;
        if (MEM_REALLOC_PTR(m_bytes, capacity) == nullptr)
            FatalOutOfMemory(capacity);
        m_capacity = capacity;
    }
    // With no bytes the source or m_bytes may be null, which memcpy does not allow even for a zero
    // count.
    if (count > 0)
        memcpy(m_bytes + m_position, bytes, count);
    m_position += count;
    if (m_position > m_size)
        m_size = m_position;
}

int GrowBuffer::Write(int code, const ScriptValue* value)
{
    uint8_t bytes[8];
    const size_t size = FixedSize(code);
    switch (code) {
    case BUFFER_U8:
    case BUFFER_S8:
    case BUFFER_BOOL:
    case BUFFER_U16:
    case BUFFER_S16:
    case BUFFER_U32:
    case BUFFER_S32: {
        // Whole values keep their low bytes, as the narrower types hold them.
        const auto word = static_cast<uint32_t>(code == BUFFER_U32 ? GetArgUInt32(value, 0)
                                                                   : static_cast<uint32_t>(GetArgInt32(value, 0)));
        // Lowest byte first, cut to the code's size: a word of 300 (0x012C) is stored as 2C 01 for
        // a 16-bit code and as 2C, which reads back as 44, for BUFFER_U8.
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(word >> (8 * i));
        break;
    }
    case BUFFER_F32: {
        const float number = GetArgFloat(value, 0);
        memcpy(bytes, &number, 4);
        break;
    }
    case BUFFER_F64: {
        const double number = GetArgReal(value, 0);
        memcpy(bytes, &number, 8);
        break;
    }
    case BUFFER_U64: {
        const auto word = static_cast<uint64_t>(ValueToInt64(value));
        for (size_t i = 0; i < 8; ++i)
            bytes[i] = static_cast<uint8_t>(word >> (8 * i));
        break;
    }
    case BUFFER_STRING: {
        const char* text = value->Kind() == KIND_STRING ? StringValueText(value) : nullptr;
        if (text == nullptr)
            return -1;
        // The terminating zero is stored as well, because Read finds the end of the string by it.
        // The length varies, so this case returns before the shared Append below.
        Append(text, strlen(text) + 1);
        return 0;
    }
    default:
        return -1;
    }
    Append(bytes, size);
    return 0;
}

int GrowBuffer::Read(int code, ScriptValue* out)
{
    // The old value is released first, so out must already hold a valid value. The -3 is set
    // before any check, so every failing return below leaves it in place.
    ReleaseValue(out);
    out->flags = 0;
    SetNumber(out, -3.0);
    const size_t left = m_size - m_position;
    const uint8_t* at = m_bytes + m_position;
    if (code == BUFFER_STRING) {
        const void* end = left > 0 ? memchr(at, 0, left) : nullptr;
        if (end == nullptr)
            return -1;
        MakeStringValue(out, reinterpret_cast<const char*>(at));
        // Moves past the text and its zero: for "ab" the zero is at offset 2, so the position
        // advances by 3.
        m_position += static_cast<size_t>(static_cast<const uint8_t*>(end) - at) + 1;
        return 0;
    }
    const size_t size = FixedSize(code);
    if (size == 0 || size > left)
        return -1;
    uint64_t word = 0;
    for (size_t i = 0; i < size; ++i)
        word |= static_cast<uint64_t>(at[i]) << (8 * i);
    m_position += size;
    switch (code) {
    case BUFFER_U8:
    case BUFFER_BOOL: SetNumber(out, static_cast<double>(static_cast<uint8_t>(word))); break;
    // The cast to the signed type restores the sign: a byte of FF becomes -1 here but 255 for
    // BUFFER_U8.
    case BUFFER_S8: SetNumber(out, static_cast<double>(static_cast<int8_t>(word))); break;
    case BUFFER_U16: SetNumber(out, static_cast<double>(static_cast<uint16_t>(word))); break;
    case BUFFER_S16: SetNumber(out, static_cast<double>(static_cast<int16_t>(word))); break;
    case BUFFER_U32: SetNumber(out, static_cast<double>(static_cast<uint32_t>(word))); break;
    case BUFFER_S32: SetNumber(out, static_cast<double>(static_cast<int32_t>(word))); break;
    case BUFFER_F32: {
        float number;
        const auto bits = static_cast<uint32_t>(word);
        memcpy(&number, &bits, 4);
        SetNumber(out, number);
        break;
    }
    case BUFFER_F64: {
        double number;
        memcpy(&number, &word, 8);
        SetNumber(out, number);
        break;
    }
    // Only BUFFER_U64 gets here. It stays a 64-bit integer because a double holds whole numbers
    // exactly only up to 2^53; a word with the top bit set comes out negative.
    default:
        out->i64 = static_cast<int64_t>(word);
        out->kind = KIND_INT64;
        break;
    }
    return 0;
}

int64_t GrowBuffer::BytesLeft() const
{
    return static_cast<int64_t>(m_size - m_position);
}
