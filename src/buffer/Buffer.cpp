// Binary buffers: making, typed and raw access at the position (see
// Buffer.h; the range operations are in BufferRange.cpp).
#include "buffer/Buffer.h"

#include <algorithm>
#include <cstring>

#include "vm/MemoryManager.h"
#include "vm/Results.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

namespace {

// Moves typed little-endian values and raw bytes between callers and a block of bytes, either at a
// position that each transfer advances or, for Peek and Poke, at a given offset. Write and Read
// first align the position, wrap it on wrap buffers and check for room, then pass numbers through
// an eight-byte staging array that the encode and decode functions share. Growth goes through
// Resize, which replaces the block, so a data pointer taken earlier is stale afterwards.
// WriteBytes, WriteData and ReadData skip the alignment, and Buffer_Fast replaces the typed calls
// with one-byte versions.
bool NumericCode(int code)
{
    return code >= BUFFER_U8 && code <= BUFFER_U64 && code != BUFFER_F16 && code != BUFFER_STRING;
}

bool TextCode(int code)
{
    return code == BUFFER_STRING || code == BUFFER_TEXT;
}

uint8_t* AlignUp(uint8_t* block, int32_t alignment)
{
    // Adding the mask and clearing the low bits rounds the address up, which works only for a
    // power of two. With alignment 16, an address ending in 0x05 moves by 11; the move is never
    // more than alignment - 1.
    const auto address = reinterpret_cast<uintptr_t>(block);
    const uintptr_t mask = static_cast<uintptr_t>(alignment) - 1;
    return block + (((address + mask) & ~mask) - address);
}

}  // namespace

int32_t Buffer_SizeOfType(int code)
{
    switch (code) {
    case BUFFER_U8:
    case BUFFER_S8:
    case BUFFER_BOOL:
        return 1;
    case BUFFER_U16:
    case BUFFER_S16:
    case BUFFER_F16:
        return 2;
    case BUFFER_U32:
    case BUFFER_S32:
    case BUFFER_F32:
        return 4;
    case BUFFER_F64:
    case BUFFER_U64:
        return 8;
    default:
        return 0;
    }
}

int32_t Buffer_AlignmentFor(int32_t alignment)
{
    const int32_t wanted = alignment & 511;
    // Starting at 1 keeps the result above 0, so AlignPosition can divide by it and AlignUp can
    // build its mask from it. A request of 5 climbs 1, 2, 4, 8.
    int32_t power = 1;
    while (power < wanted)
        power *= 2;
    return power;
}

// ---- Value encoding shared by Write, Poke and Fill

void Buffer_EncodeNumber(int code, const ScriptValue* value, bool signedGetter, uint8_t out[8])
{
    uint64_t word = 0;
    switch (code) {
    case BUFFER_U8:
    case BUFFER_S8:
    case BUFFER_S16:
    case BUFFER_S32:
        // Going through uint32_t leaves the upper four bytes zero instead of spreading the sign.
        // -2 becomes FE FF FF FF, of which a two-byte write keeps FE FF.
        word = static_cast<uint32_t>(GetArgInt32(value, 0));
        break;
    case BUFFER_U16:
    case BUFFER_U32:
        word = signedGetter ? static_cast<uint32_t>(GetArgInt32(value, 0)) : GetArgUInt32(value, 0);
        break;
    case BUFFER_BOOL:
        word = GetArgBool(value, 0) ? 1 : 0;
        break;
    case BUFFER_F32: {
        const float number = GetArgFloat(value, 0);
        uint32_t bits;
        memcpy(&bits, &number, 4);
        word = bits;
        break;
    }
    case BUFFER_F64: {
        const double number = GetArgReal(value, 0);
        memcpy(&word, &number, 8);
        break;
    }
    case BUFFER_U64:
        word = static_cast<uint64_t>(ValueToInt64(value));
        break;
    default:
        break;
    }
    // Shifting puts the low byte first whatever the host's byte order. All eight bytes are filled,
    // so callers must copy only Buffer_SizeOfType of them.
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<uint8_t>(word >> (8 * i));
}

void Buffer_DecodeNumber(int code, const uint8_t* bytes, ScriptValue* out)
{
    // Only as many bytes as the code's size are read, and the rest of the word stays zero until
    // the casts below restore the sign: FE FF gives 0xFFFE, which int16_t turns into -2.
    uint64_t word = 0;
    for (int i = 0; i < Buffer_SizeOfType(code); ++i)
        word |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    switch (code) {
    case BUFFER_U8:
    case BUFFER_BOOL:
        Result_SetInt32(out, static_cast<uint8_t>(word));
        break;
    case BUFFER_S8:
        Result_SetInt32(out, static_cast<int8_t>(word));
        break;
    case BUFFER_U16:
        Result_SetInt32(out, static_cast<uint16_t>(word));
        break;
    case BUFFER_S16:
        Result_SetInt32(out, static_cast<int16_t>(word));
        break;
    case BUFFER_U32:
        Result_SetInt64(out, static_cast<uint32_t>(word));
        break;
    case BUFFER_S32:
        Result_SetInt32(out, static_cast<int32_t>(word));
        break;
    case BUFFER_F32: {
        float number;
        const auto bits = static_cast<uint32_t>(word);
        memcpy(&number, &bits, 4);
        Result_SetReal(out, number);
        break;
    }
    case BUFFER_F64: {
        double number;
        memcpy(&number, &word, 8);
        Result_SetReal(out, number);
        break;
    }
    case BUFFER_U64:
        Result_SetInt64(out, static_cast<int64_t>(word));
        break;
    default:
        Result_SetReal(out, 0.0);
        break;
    }
}

// ---- Making

Buffer_Standard::Buffer_Standard(int32_t size, int32_t kind, int32_t alignment)
    : m_alignment(Buffer_AlignmentFor(alignment)), m_kind(kind)
{
    // The extra bytes let AlignUp move the start forward and still leave size bytes after it. The
    // sum fits int32_t because size is at most BUFFER_MAX_SIZE.
    m_blockSize = size + m_alignment;
    m_memory = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(static_cast<size_t>(m_blockSize)));
    if (m_memory == nullptr)
        FatalOutOfMemory(static_cast<size_t>(m_blockSize));
    m_data = AlignUp(m_memory, m_alignment);
    m_size = size;
    // The zeroed bytes count as used from the start, so a range operation on the used part covers
    // the whole new buffer.
    m_usedSize = size;
}

// Uses the given block as it stands. A later Resize copies the bytes into an aligned block of the
// buffer's own and frees this one only when owns is set.
Buffer_Standard::Buffer_Standard(uint8_t* memory, int32_t size, int32_t kind, int32_t alignment, bool owns)
    : m_memory(memory), m_data(memory), m_size(size), m_alignment(Buffer_AlignmentFor(alignment)), m_kind(kind),
      m_usedSize(size), m_ownsMemory(owns)
{
    m_blockSize = size + m_alignment;
}

Buffer_Standard::Buffer_Standard() = default;

Buffer_Standard::~Buffer_Standard()
{
    // The allocation starts at m_memory; m_data may lie further inside it and must not be passed
    // to MemFree.
    if (m_ownsMemory)
        MemFree(m_memory);
}

void Buffer_Standard::MarkUsed(int64_t end)
{
    if (end > m_usedSize)
        m_usedSize = static_cast<int32_t>(end < m_size ? end : m_size);
}

Buffer_Standard* Buffer_Standard::Clone() const
{
    // 512 is asked for by any request from 257 to 511 (512 itself asks for 1).
    const int32_t request = m_alignment > 256 ? 511 : m_alignment;
    // A fast buffer must be made as Buffer_Fast, or its copy would use the standard typed access.
    // The copy has its own block even when this buffer lies over the caller's memory, and its
    // useCount starts at 0.
    Buffer_Standard* copy =
        m_kind == BUFFER_FAST ? new Buffer_Fast(m_size, request) : new Buffer_Standard(m_size, m_kind, request);
    if (m_size > 0)
        memcpy(copy->m_data, m_data, static_cast<size_t>(m_size));
    copy->m_position = m_position;
    copy->m_usedSize = m_usedSize;
    copy->m_wrapOffset = m_wrapOffset;
    return copy;
}

// ---- Position rules

void Buffer_Standard::AlignPosition()
{
    // Rounds up on the logical stream, wrap offset included, then takes the offset off again. With
    // alignment 4, position 5 becomes 8; with wrap offset 2, position 2 stays, since 2 + 2 is
    // already a multiple.
    const int64_t a = m_alignment;
    m_position = ((m_wrapOffset + m_position + a - 1) / a) * a - m_wrapOffset;
}

void Buffer_Standard::WrapPosition()
{
    // An empty buffer has nothing to wrap onto, and the divisions below would be by zero.
    if (m_size <= 0)
        return;
    const int64_t size = m_size;
    const int64_t a = m_alignment;
    // Each whole size the position moves shifts the stream against the
    // alignment grid by size mod alignment.
    if (m_position >= size) {
        // With size 6, alignment 4 and position 8, one turn leaves position 2 and adds 6 mod 4 = 2
        // to the wrap offset, so position plus offset is still a multiple of 4.
        const int64_t turns = m_position / size;
        m_position -= turns * size;
        m_wrapOffset = static_cast<int32_t>((m_wrapOffset + (turns % a) * (size % a)) % a);
    } else if (m_position < 0) {
        // Rounds the turns up so that the position ends at 0 or above: -1 with size 6 takes one
        // turn to 5. The second remainder is needed because % keeps a negative sign; with
        // alignment 4 the offset goes from -2 to 2.
        const int64_t turns = (-m_position + size - 1) / size;
        m_position += turns * size;
        m_wrapOffset = static_cast<int32_t>((((m_wrapOffset - (turns % a) * (size % a)) % a) + a) % a);
    }
}

// Copies in pieces, each ending at the buffer's end or with the count: size 8, position 6 and
// count 4 give two bytes at 6 and two at 0. Callers must ensure a size above 0 and a position
// below it, or the loop could not advance.
void Buffer_Standard::WrapCopyIn(const uint8_t* bytes, int32_t count)
{
    for (int32_t i = 0; i < count;) {
        const int64_t piece = std::min<int64_t>(count - i, m_size - m_position);
        memcpy(m_data + m_position, bytes + i, static_cast<size_t>(piece));
        i += static_cast<int32_t>(piece);
        m_position += piece;
        // Must come before WrapPosition, which takes the position back to 0 and would lose the end
        // just reached.
        MarkUsed(m_position);
        WrapPosition();
    }
}

void Buffer_Standard::WrapCopyOut(uint8_t* bytes, int32_t count)
{
    for (int32_t i = 0; i < count;) {
        const int64_t piece = std::min<int64_t>(count - i, m_size - m_position);
        memcpy(bytes + i, m_data + m_position, static_cast<size_t>(piece));
        i += static_cast<int32_t>(piece);
        m_position += piece;
        WrapPosition();
    }
}

// ---- Typed access

int Buffer_Standard::Write(int code, const ScriptValue* value)
{
    // Aligning comes before wrapping because the rounding can push the position to the end or past
    // it. The move stays even when the write is then refused.
    AlignPosition();
    if (m_kind == BUFFER_WRAP)
        WrapPosition();
    // Checked before the code, so an unknown code at the end of a fixed buffer answers -2, not -1.
    // An empty wrap buffer also stops here, as WrapCopyIn needs a size above 0.
    if (m_position >= m_size && m_kind != BUFFER_GROW)
        return -2;
    if (code == BUFFER_F16 || code < BUFFER_U8 || code > BUFFER_TEXT)
        return -1;
    uint8_t staged[8];
    const uint8_t* bytes = staged;
    int64_t count = Buffer_SizeOfType(code);
    if (TextCode(code)) {
        const char* text = GetArgString(value, 0);
        if (text == nullptr)
            return -1;
        bytes = reinterpret_cast<const uint8_t*>(text);
        count = static_cast<int64_t>(strlen(text)) + (code == BUFFER_STRING ? 1 : 0);
        if (count > BUFFER_MAX_SIZE)
            return -2;
    } else {
        Buffer_EncodeNumber(code, value, false, staged);
    }
    if (m_position + count > m_size) {
        if (m_kind == BUFFER_GROW) {
            const int64_t need = m_position + count;
            if (need > BUFFER_MAX_SIZE)
                return -2;
            // From nothing the buffer takes what is needed: doubling 0 never
            // reaches it.
            int64_t size = m_size > 0 ? m_size : need;
            // In 64 bits the doubling cannot overflow: size 4 with need 20 goes 8, 16, 32. The cap
            // below still leaves room for need, which was checked against the same limit.
            while (size < need)
                size *= 2;
            Resize(static_cast<int32_t>(size < BUFFER_MAX_SIZE ? size : BUFFER_MAX_SIZE));
        } else if (m_kind != BUFFER_WRAP) {
            return -2;
        }
    }
    if (m_kind == BUFFER_WRAP) {
        WrapCopyIn(bytes, static_cast<int32_t>(count));
    } else {
        memcpy(m_data + m_position, bytes, static_cast<size_t>(count));
        m_position += count;
    }
    MarkUsed(m_position);
    return 0;
}

int Buffer_Standard::Read(int code, ScriptValue* out)
{
    Result_SetReal(out, 0.0);
    AlignPosition();
    if (m_kind == BUFFER_WRAP)
        WrapPosition();
    // The real -3 marks a read outside the buffer; F_BufferRead looks for it to tell this failure
    // from a bad code, which leaves 0.
    if (m_position >= m_size) {
        Result_SetReal(out, -3.0);
        return -1;
    }
    if (TextCode(code)) {
        const int64_t end = m_usedSize;
        int64_t length = 0;
        // The scan stops at the used size, not the size, so a text without a zero ends where the
        // written extent ends.
        while (m_position + length < end && m_data[m_position + length] != 0)
            ++length;
        char* text = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(length) + 1));
        if (text == nullptr)
            FatalOutOfMemory(static_cast<size_t>(length) + 1);
        memcpy(text, m_data + m_position, static_cast<size_t>(length));
        text[length] = '\0';
        SetStringValue(out, text);
        MemFree(text);
        m_position += length + 1;
        return 0;
    }
    const int32_t count = (code >= BUFFER_U8 && code <= BUFFER_TEXT) ? Buffer_SizeOfType(code) : 0;
    if (m_position + count > m_size && m_kind != BUFFER_WRAP) {
        Result_SetReal(out, -3.0);
        return -1;
    }
    uint8_t staged[8] = {};
    if (m_kind == BUFFER_WRAP) {
        WrapCopyOut(staged, count);
    } else {
        memcpy(staged, m_data + m_position, static_cast<size_t>(count));
        m_position += count;
    }
    // Tested after the copy, so code 7 moves the position by its two bytes and still answers -1.
    if (!NumericCode(code))
        return -1;
    Buffer_DecodeNumber(code, staged, out);
    return 0;
}

int64_t Buffer_Standard::BytesLeft() const
{
    // A wrap buffer's reads never end, but it holds one pass of its bytes.
    if (m_kind == BUFFER_WRAP)
        return m_size;
    return m_position < m_size ? m_size - m_position : 0;
}

int64_t Buffer_Standard::Seek(int32_t base, int32_t offset)
{
    switch (base) {
    case BUFFER_SEEK_START:
        m_wrapOffset = 0;
        m_position = offset > 0 ? offset : 0;
        break;
    case BUFFER_SEEK_RELATIVE:
        m_position += offset;
        // A relative move on a wrap buffer may pass either end and carries the wrap offset along;
        // other kinds stop at 0 but may run past the end.
        if (m_kind == BUFFER_WRAP && m_size > 0)
            WrapPosition();
        else if (m_position < 0)
            m_position = 0;
        break;
    case BUFFER_SEEK_END: {
        m_wrapOffset = 0;
        const int32_t back = offset > 0 ? offset : 0;
        // The offset counts back from the end: with size 10, offset 3 gives 7, 20 gives 0 and a
        // negative one gives 10.
        m_position = m_size - (back < m_size ? back : m_size);
        break;
    }
    default:
        break;
    }
    return m_position;
}

int64_t Buffer_Standard::PeekStart(int32_t offset, int32_t count) const
{
    if (offset < 0)
        return -1;
    if (m_kind == BUFFER_WRAP)
        return m_size > 0 ? offset % m_size : -1;
    // The limit may go negative, so a value larger than the buffer fits nowhere. Size 10 and count
    // 4 allow offsets 0 to 6.
    return static_cast<int64_t>(offset) > static_cast<int64_t>(m_size) - count ? -1 : offset;
}

void Buffer_Standard::Peek(int32_t offset, int code, ScriptValue* out)
{
    const int32_t count = (code >= BUFFER_U8 && code <= BUFFER_TEXT) ? Buffer_SizeOfType(code) : 0;
    const int64_t start = PeekStart(offset, count);
    if (start < 0)
        return;
    uint8_t staged[8] = {};
    // The modulo matters only for wrap buffers, where a value may start on the last byte and go on
    // from byte 0.
    for (int32_t i = 0; i < count; ++i)
        staged[i] = m_data[(start + i) % m_size];
    if (NumericCode(code))
        Buffer_DecodeNumber(code, staged, out);
    else
        Result_SetReal(out, 0.0);
}

void Buffer_Standard::Poke(int32_t offset, int code, const ScriptValue* value)
{
    if (code == BUFFER_F16 || code < BUFFER_U8 || code > BUFFER_TEXT)
        return;
    uint8_t staged[8];
    const uint8_t* bytes = staged;
    int64_t count = Buffer_SizeOfType(code);
    if (TextCode(code)) {
        const char* text = GetArgString(value, 0);
        if (text == nullptr)
            return;
        bytes = reinterpret_cast<const uint8_t*>(text);
        count = static_cast<int64_t>(strlen(text)) + (code == BUFFER_STRING ? 1 : 0);
        if (count > BUFFER_MAX_SIZE)
            return;
    } else {
        Buffer_EncodeNumber(code, value, false, staged);
    }
    const int64_t start = PeekStart(offset, static_cast<int32_t>(count));
    if (start < 0)
        return;
    for (int64_t i = 0; i < count; ++i)
        m_data[(start + i) % m_size] = bytes[i];
    // On a wrap buffer this end can lie past the size; MarkUsed then marks the whole buffer.
    MarkUsed(start + count);
}

bool Buffer_Standard::Resize(int32_t n)
{
    if (n < 0 || n > BUFFER_MAX_SIZE)
        return false;
    // Even an unchanged size gets a new block, so an address from Data() does not outlive a
    // successful call.
    const int32_t blockSize = n + m_alignment;
    auto* memory = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(static_cast<size_t>(blockSize)));
    if (memory == nullptr)
        FatalOutOfMemory(static_cast<size_t>(blockSize));
    uint8_t* data = AlignUp(memory, m_alignment);
    const int32_t keep = m_size < n ? m_size : n;
    // Must run before the old block is freed, as m_data points into it. Bytes past keep are
    // already zero from the cleared allocation.
    if (keep > 0)
        memcpy(data, m_data, static_cast<size_t>(keep));
    if (m_ownsMemory)
        MemFree(m_memory);
    m_memory = memory;
    m_data = data;
    m_blockSize = blockSize;
    m_ownsMemory = true;
    m_size = n;
    if (m_position >= n) {
        m_position = 0;
        m_wrapOffset = 0;
    }
    if (m_usedSize > n)
        m_usedSize = n;
    MarkUsed(m_position);
    return true;
}

// ---- Raw access

int Buffer_Standard::WriteBytes(int code, const void* bytes, int32_t count)
{
    if (code != BUFFER_U8)
        return -4;
    if (count <= 0 || bytes == nullptr)
        return 0;
    const int64_t end = m_position + count;
    if (end > m_size) {
        if (m_kind != BUFFER_GROW || end > BUFFER_MAX_SIZE)
            return -2;
        // Doubles when that is more than enough, else takes the exact end: from size 4, an end of
        // 5 gives 8 and an end of 14 gives 14.
        const int64_t doubled = 2 * static_cast<int64_t>(m_size);
        Resize(static_cast<int32_t>(doubled > end && doubled <= BUFFER_MAX_SIZE ? doubled : end));
    }
    memcpy(m_data + m_position, bytes, static_cast<size_t>(count));
    m_position = end;
    MarkUsed(end);
    return 0;
}

int32_t Buffer_Standard::WriteData(const void* bytes, int32_t elementSize, int32_t count)
{
    const int64_t n = static_cast<int64_t>(elementSize) * count;
    if (n <= 0 || n > BUFFER_MAX_SIZE || bytes == nullptr)
        return 0;
    const auto* from = static_cast<const uint8_t*>(bytes);
    if (m_position < 0)
        m_position = 0;
    if (m_kind == BUFFER_GROW) {
        // Grows to exactly what is needed, without the doubling of Write and WriteBytes.
        if (m_position + n > m_size &&
            !Resize(static_cast<int32_t>(std::min<int64_t>(m_position + n, BUFFER_MAX_SIZE))))
            return 0;
    } else if (m_size < 1) {
        return 0;
    }
    if (m_kind == BUFFER_WRAP) {
        WrapPosition();
        WrapCopyIn(from, static_cast<int32_t>(n));
        return static_cast<int32_t>(n);
    }
    if (m_position >= m_size)
        return 0;
    // Copies what fits and returns that count, so a fixed buffer can take part of the data where
    // WriteBytes refuses it all.
    const int64_t moved = std::min<int64_t>(n, m_size - m_position);
    memcpy(m_data + m_position, from, static_cast<size_t>(moved));
    m_position += moved;
    MarkUsed(m_position);
    return static_cast<int32_t>(moved);
}

int32_t Buffer_Standard::ReadData(void* destination, int32_t elementSize, int32_t count)
{
    const int64_t n = static_cast<int64_t>(elementSize) * count;
    if (n <= 0 || n > BUFFER_MAX_SIZE || destination == nullptr)
        return 0;
    auto* to = static_cast<uint8_t*>(destination);
    if (m_kind == BUFFER_WRAP) {
        if (m_size < 1)
            return 0;
        // A seek can leave the position past the end, and WrapCopyOut needs it below the size.
        WrapPosition();
        WrapCopyOut(to, static_cast<int32_t>(n));
        return static_cast<int32_t>(n);
    }
    if (m_position < 0)
        m_position = 0;
    if (m_position >= m_size)
        return 0;
    const int64_t moved = std::min<int64_t>(n, m_size - m_position);
    memcpy(to, m_data + m_position, static_cast<size_t>(moved));
    m_position += moved;
    return static_cast<int32_t>(moved);
}

// ---- Fast buffers

int Buffer_Fast::Write(int code, const ScriptValue* value)
{
    if (code != BUFFER_U8)
        return -4;
    if (m_position >= m_size)
        return -2;
    m_data[m_position++] = static_cast<uint8_t>(GetArgInt32(value, 0));
    return 0;
}

int Buffer_Fast::Read(int code, ScriptValue* out)
{
    Result_SetReal(out, 0.0);
    if (code != BUFFER_U8)
        return -4;
    // Leaves out at 0 instead of the real -3 of the standard Read, so buffer_read returns 0 here
    // without a report.
    if (m_position >= m_size)
        return -2;
    Result_SetReal(out, m_data[m_position++]);
    return 0;
}

void Buffer_Fast::Peek(int32_t offset, int code, ScriptValue* out)
{
    // Unlike the standard Peek, this sets out to 0 even when the offset is out of range.
    Result_SetReal(out, 0.0);
    if (code == BUFFER_U8 && offset >= 0 && offset < m_size)
        Result_SetReal(out, m_data[offset]);
}

void Buffer_Fast::Poke(int32_t offset, int code, const ScriptValue* value)
{
    if (code == BUFFER_U8 && offset >= 0 && offset < m_size)
        m_data[offset] = static_cast<uint8_t>(GetArgInt32(value, 0));
}
