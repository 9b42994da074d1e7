// Memory streams (see CStream.h).
#include "io/CStream.h"

#include <zlib.h>

#include <cstring>

#include "console/Console.h"
#include "io/LoadSave.h"
#include "vm/HexDigit.h"
#include "vm/MemoryManager.h"

namespace {

// Sizes both stack buffers of CStream_Inflate, 32 KB together, and so bounds what one inflate step
// can produce before the limit is checked.
constexpr int kInflateChunk = 16384;

}  // namespace

// A size of 0 or less allocates nothing; the first write then makes the block through Reserve.
CStream::CStream(int64_t size)
{
    if (size > 0) {
        m_data = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(size)));
        if (m_data == nullptr)
            FatalOutOfMemory(static_cast<size_t>(size));
        m_size = size;
    }
}

CStream::CStream(CStream* source, int64_t count, bool view) : m_notOwner(view)
{
    if (count == 0) {
        // The whole source from its start, always a copy.
        m_notOwner = false;
        // Rewinding first makes the bytes left equal to the whole size, so the cut below does not
        // shorten the copy.
        source->m_position = 0;
        count = source->m_size;
        view = false;
    }
    const int64_t left = source->m_size - source->m_position;
    if (count > left)
        count = left > 0 ? left : 0;
    if (view) {
        // The view borrows the source's block, so it must not be used after the source frees or
        // regrows it. It starts at its end: set the position to 0 before reading, as
        // ZDecompressStream does.
        m_data = source->m_data + source->m_position;
        m_size = count;
        m_position = count;
    } else if (count > 0) {
        m_data = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(count)));
        if (m_data == nullptr)
            FatalOutOfMemory(static_cast<size_t>(count));
        memcpy(m_data, source->m_data + source->m_position, static_cast<size_t>(count));
        m_size = count;
    }
    source->m_position += count;
}

CStream::~CStream()
{
    // Memory given to Attach goes to MemFree here too, unless the caller has set
    // SetNotOwner(true).
    if (!m_notOwner)
        MemFree(m_data);
}

void CStream::Delete(CStream* stream)
{
    delete stream;
}

void CStream::Attach(void* memory, int64_t size)
{
    m_data = static_cast<uint8_t*>(memory);
    m_size = size > 0 ? size : 0;
    m_position = 0;
}

void CStream::LoadFile(const char* name, int64_t skip)
{
    if (!m_notOwner)
        MemFree(m_data);
    m_data = nullptr;
    m_size = 0;
    m_notOwner = false;
    size_t length = 0;
    char* bytes =
        LoadSave_SaveFileExists(name) ? LoadSave_ReadSaveFile(name, &length) : LoadSave_ReadBundleFile(name, &length);
    if (bytes == nullptr)
        return;
    if (skip < 0)
        skip = 0;
    if (static_cast<int64_t>(length) > skip) {
        m_size = static_cast<int64_t>(length) - skip;
        // The rest is moved to the start of the block, so that m_data is the pointer that was
        // allocated and can be given to MemFree later. The ranges may overlap, hence memmove. A
        // file of 100 bytes with skip 10 leaves 90.
        memmove(bytes, bytes + skip, static_cast<size_t>(m_size));
        m_data = reinterpret_cast<uint8_t*>(bytes);
    } else {
        MemFree(bytes);
    }
}

void CStream::EndWriting()
{
    // After 10 bytes written into a room of 16 the size becomes 10. A position moved past the size
    // does not enlarge it.
    if (m_position < m_size)
        m_size = m_position;
    m_position = 0;
}

// The position may land beyond the size; the readers then find no bytes left and give nothing.
int64_t CStream::Seek(int64_t offset, int16_t origin)
{
    switch (origin) {
    case 0:
        SetPosition(offset);
        break;
    case 1:
        SetPosition(m_position + offset);
        break;
    case 2:
        SetPosition(m_size + offset);
        break;
    default:
        break;
    }
    return m_position;
}

int64_t CStream::ReadBytes(void* destination, int64_t count)
{
    const int64_t left = m_size - m_position;
    if (destination == nullptr || count <= 0 || left <= 0)
        return 0;
    const int64_t n = count < left ? count : left;
    memcpy(destination, m_data + m_position, static_cast<size_t>(n));
    m_position += n;
    return n;
}

namespace {

// The value is copied out bytewise because the position need not be aligned for T.
template <typename T>
T ReadValue(CStream* stream)
{
    T value{};
    if (stream->GetSize() - static_cast<int64_t>(stream->GetPosition()) < static_cast<int64_t>(sizeof(T)))
        return T{};
    stream->ReadBytes(&value, sizeof(T));
    return value;
}

}  // namespace

int32_t CStream::ReadInt()
{
    return m_size - m_position >= 4 ? ReadValue<int32_t>(this) : 0;
}

int64_t CStream::ReadInt64()
{
    return m_size - m_position >= 8 ? ReadValue<int64_t>(this) : 0;
}

double CStream::ReadDouble()
{
    return m_size - m_position >= 8 ? ReadValue<double>(this) : 0.0;
}

char* CStream::ReadString()
{
    if (m_size - m_position < 4)
        return nullptr;
    uint32_t length = 0;
    // The length is only peeked at, so the refusals below leave the position in front of it. An
    // empty text does consume its 4 bytes, though it gives null as a failure does.
    memcpy(&length, m_data + m_position, 4);
    if (length == 0) {
        m_position += 4;
        return nullptr;
    }
    // Compared in 64 bits, so a length above 2147483647 does not turn negative and pass.
    if (static_cast<int64_t>(length) > m_size - m_position - 4)
        return nullptr;
    m_position += 4;
    auto* text = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(length) + 1));
    if (text == nullptr)
        FatalOutOfMemory(static_cast<size_t>(length) + 1);
    ReadBytes(text, length);
    text[length] = '\0';
    return text;
}

bool CStream::Reserve(int64_t needed)
{
    if (m_size - m_position >= needed)
        return true;
    if (m_notOwner)
        return false;
    // Doubling keeps many small writes cheap. With size 16, position 14 and 4 bytes needed the
    // room becomes 32; an empty stream gets exactly what is needed. The size then counts unwritten
    // room, which EndWriting cuts off.
    int64_t room = 2 * m_size;
    if (room < m_position + needed)
        room = m_position + needed;
    auto* grown = static_cast<uint8_t*>(MEM_REALLOC(m_data, static_cast<size_t>(room)));
    // The old block and its size stay in place when growing fails, and WriteBytes reports 0.
    if (grown == nullptr)
        return false;
    m_data = grown;
    m_size = room;
    return true;
}

int64_t CStream::WriteBytes(const void* source, int64_t count)
{
    if (source == nullptr || count <= 0 || !Reserve(count))
        return 0;
    memcpy(m_data + m_position, source, static_cast<size_t>(count));
    m_position += count;
    return count;
}

void CStream::WriteInt(int32_t value)
{
    WriteBytes(&value, sizeof value);
}

void CStream::WriteInt64(int64_t value)
{
    WriteBytes(&value, sizeof value);
}

void CStream::WriteDouble(double value)
{
    WriteBytes(&value, sizeof value);
}

void CStream::WriteString(const char* text)
{
    // A null text and an empty one are both stored as the length 0 alone, and ReadString gives
    // null for either.
    const uint32_t length = text != nullptr ? static_cast<uint32_t>(strlen(text)) : 0;
    WriteBytes(&length, 4);
    WriteBytes(text, length);
}

char* CStream::ToHex() const
{
    if (m_position == 0)
        return nullptr;
    static const char kDigits[] = "0123456789ABCDEF";
    // A seek can put the position past the size, so the count is held to the bytes that exist.
    const int64_t count = m_position < m_size ? m_position : m_size;
    auto* text = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(count) * 2 + 1));
    if (text == nullptr)
        FatalOutOfMemory(static_cast<size_t>(count) * 2 + 1);
    for (int64_t i = 0; i < count; ++i) {
        text[2 * i] = kDigits[m_data[i] >> 4];
        text[2 * i + 1] = kDigits[m_data[i] & 15];
    }
    text[count * 2] = '\0';
    return text;
}

void CStream::FromHex(const char* text)
{
    if (text == nullptr || text[0] == '\0')
        return;
    // The pairs are counted before the old block is freed, and the second character is looked at
    // only when the first is a digit. "4fA" holds one pair, 4 * 16 + 15 = 79, and the odd digit is
    // dropped; a text with no leading pair empties the stream.
    int64_t pairs = 0;
    while (HexDigit(text[2 * pairs]) >= 0 && HexDigit(text[2 * pairs + 1]) >= 0)
        ++pairs;
    if (!m_notOwner)
        MemFree(m_data);
    m_notOwner = false;
    m_data = pairs > 0 ? static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(pairs))) : nullptr;
    if (pairs > 0 && m_data == nullptr)
        FatalOutOfMemory(static_cast<size_t>(pairs));
    for (int64_t i = 0; i < pairs; ++i)
        m_data[i] = static_cast<uint8_t>(HexDigit(text[2 * i]) * 16 + HexDigit(text[2 * i + 1]));
    m_size = pairs;
    m_position = 0;
}

void* CStream_ZAlloc(void*, unsigned items, unsigned size)
{
    // Widened before the multiplication, so the product is not computed in 32 bits on a 64-bit
    // system.
    return MEM_ALLOC_CLEAR(static_cast<size_t>(items) * size);
}

void CStream_ZFree(void*, void* block)
{
    MemFree(block);
}

int CStream_Inflate(CStream* source, CStream* destination, int64_t limit)
{
    z_stream zs;
    // zlib reads the input and opaque fields during inflateInit, so they must be zero by then.
    memset(&zs, 0, sizeof zs);
    zs.zalloc = CStream_ZAlloc;
    zs.zfree = CStream_ZFree;
    int status = inflateInit(&zs);
    if (status != Z_OK)
        return status;
    uint8_t input[kInflateChunk];
    uint8_t output[kInflateChunk];
    int64_t produced = 0;
    do {
        const int64_t got = source->ReadBytes(input, kInflateChunk);
        // Input that runs out here leaves the status short of Z_STREAM_END, which the last line
        // turns into Z_DATA_ERROR.
        if (got == 0)
            break;
        zs.next_in = input;
        zs.avail_in = static_cast<uInt>(got);
        // A full output buffer can mean that more output is pending for the same input, so inflate
        // is called again until it leaves room. A call that then makes no progress returns
        // Z_BUF_ERROR, which is let through as harmless.
        do {
            zs.next_out = output;
            zs.avail_out = kInflateChunk;
            status = inflate(&zs, Z_NO_FLUSH);
            // No preset dictionary is ever supplied, so a stream asking for one cannot be
            // inflated.
            if (status == Z_NEED_DICT)
                status = Z_DATA_ERROR;
            if (status == Z_DATA_ERROR || status == Z_MEM_ERROR || status == Z_STREAM_ERROR) {
                inflateEnd(&zs);
                return status;
            }
            const int64_t have = kInflateChunk - zs.avail_out;
            // Past the limit the data is refused at once, before a bomb's
            // gigabytes are made.
            if (have > limit - produced) {
                inflateEnd(&zs);
                return Z_BUF_ERROR;
            }
            produced += have;
            if (destination->WriteBytes(output, have) != have && have > 0) {
                inflateEnd(&zs);
                return -1;
            }
        } while (zs.avail_out == 0);
    } while (status != Z_STREAM_END);
    inflateEnd(&zs);
    // Bytes after the zlib end are ignored, but the source was read in whole chunks, so its
    // position may lie past that end.
    return status == Z_STREAM_END ? Z_OK : Z_DATA_ERROR;
}

CStream* ZDecompressStream(CStream* stream, int64_t limit)
{
    uint32_t length = 0;
    if (stream->GetPosition() < stream->GetSize())
        length = static_cast<uint32_t>(stream->ReadInt());
    // A block longer than what is left is cut to it: the inflate then fails
    // on the missing end, never reading past the data.
    CStream* part = length != 0 ? new CStream(stream, length, true) : new CStream(stream, 0, false);
    // A view starts at its end, so without this the inflate would find nothing to read.
    part->SetPosition(0);
    DebugConsole->Output("ZDecompressStream %d\n", static_cast<int>(length));
    auto* inflated = new CStream();
    const int status = CStream_Inflate(part, inflated, limit);
    // Deleting a view leaves the stream's own data alone, while the whole-stream copy is freed
    // with its block.
    delete part;
    if (status != Z_OK) {
        delete inflated;
        return nullptr;
    }
    DebugConsole->Output("Done ZDecompressStream\n");
    // The room grown ahead of the output holds nothing inflated: a reader
    // sees the inflated bytes only.
    inflated->EndWriting();
    return inflated;
}
