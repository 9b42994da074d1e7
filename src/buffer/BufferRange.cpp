// Binary buffers: the operations on a range of bytes (see Buffer.h). None
// of them moves the position.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "buffer/Buffer.h"
#include "console/Console.h"
#include "io/LoadSave.h"
#include "services/Base64.h"
#include "vm/Md5.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptValue.h"
#include "vm/Sha1.h"
#include "vm/ValueConvert.h"

namespace {

// n brought into 0..length-1 (length above 0).
int64_t Modulo(int64_t n, int64_t length)
{
    // C++ remainder takes the sign of n, so -3 % 10 gives -3, and adding the length turns it into
    // 7. Offsets before the start thus count back from the end.
    const int64_t r = n % length;
    return r < 0 ? r + length : r;
}

// Where a copy goes: a buffer (whose used size it raises and which it may
// grow) or a raw block.
struct CopyTarget {
    Buffer_Standard* buffer;
    uint8_t* data;
    int32_t size;
};

// Shared by both public copy functions, which check first that the source has at least one byte.
// Returns the position after the last byte written, or -1 when nothing could be placed. A negative
// count means the whole source length. With grow set, target.buffer must not be null, since the
// resize goes through it.
int32_t CopyInto(CopyTarget target, const uint8_t* source, int32_t sourceLength, int32_t sourceOffset, int32_t count,
                 int32_t destinationOffset, bool grow, bool destinationWraps, bool sourceWraps)
{
    int64_t left = count < 0 ? sourceLength : count;
    int64_t s = sourceOffset;
    if (sourceWraps) {
        s = Modulo(s, sourceLength);
        // The wrap flag stays set only if the run really crosses the end. With 10 source bytes and
        // offset -3, s is 7: a count of 5 wraps, while a count of 3 ends exactly at 10 and can use
        // the single memmove below.
        sourceWraps = s + left > sourceLength;
    } else {
        // Without wrapping, an offset outside the source is moved to its first or last byte and
        // the count is cut there: 10 bytes, offset 20 and count 5 copy just byte 9.
        s = std::clamp<int64_t>(s, 0, sourceLength - 1);
        left = std::min<int64_t>(left, sourceLength - s);
    }
    // A negative destination offset becomes 0 here; the wrapping case below goes back to the
    // original argument so that it can count from the end.
    int64_t d = destinationOffset > 0 ? destinationOffset : 0;
    if (!grow) {
        if (target.size < 1)
            return -1;
        if (destinationWraps) {
            d = Modulo(destinationOffset, target.size);
            destinationWraps = d + left > target.size;
        } else {
            if (d >= target.size)
                return -1;
            left = std::min<int64_t>(left, target.size - d);
        }
    } else if (d + left > target.size) {
        // A copy within one buffer reads from the block the resize replaces:
        // the source moves with its bytes.
        const uint8_t* oldData = target.data;
        // This must be worked out before Resize, while the old block's address and size still
        // describe the memory that source points into.
        const bool sourceInside = oldData != nullptr && source >= oldData && source < oldData + target.size;
        // The limit is tested on the 64-bit sum first, so the cast to int32_t receives only a
        // value already known to be within the maximum size.
        if (d + left > BUFFER_MAX_SIZE || !target.buffer->Resize(static_cast<int32_t>(d + left)))
            return -1;
        target.data = target.buffer->Data();
        target.size = target.buffer->Size();
        if (sourceInside)
            source = target.data + (source - oldData);
    }
    if (destinationWraps && left > target.size) {
        // Only the last turn of the destination stays: what comes before it
        // is written over within the same copy.
        const int64_t skip = left - target.size;
        // The source has to skip the same bytes as the destination to stay in step. For a target
        // of 8, d 6 and 20 bytes, skip is 12, d becomes 2 and 8 bytes remain; the copy still ends
        // at 2, as the full one would.
        s = sourceWraps ? (s + skip) % sourceLength : s + skip;
        d = (d + skip) % target.size;
        left = target.size;
    }
    auto markUsed = [&](int64_t end) {
        if (target.buffer != nullptr)
            target.buffer->MarkUsed(end);
    };
    // Neither side crosses its end, so one memmove is enough; it also copes with source and
    // destination overlapping in the same buffer.
    if (!sourceWraps && !destinationWraps) {
        memmove(target.data + d, source + s, static_cast<size_t>(left));
        markUsed(d + left);
        return static_cast<int32_t>(d + left);
    }
    while (left > 0) {
        // Each piece stops at whichever comes first: the end of the request, of the target or of
        // the source. Both offsets then stay inside their blocks without a modulo for every byte.
        const int64_t piece = std::min({left, target.size - d, sourceLength - s});
        memmove(target.data + d, source + s, static_cast<size_t>(piece));
        left -= piece;
        d += piece;
        s += piece;
        // The used size is raised before d goes back to 0; afterwards the fact that the copy
        // reached the end of the buffer would be lost.
        markUsed(d);
        if (s == sourceLength)
            s = 0;
        if (d == target.size)
            d = 0;
    }
    // After this loop a copy that ended exactly at the end of the target gives 0, whereas the
    // straight path above gives the size.
    return static_cast<int32_t>(d);
}

void HexDigits(ScriptValue* out, const uint8_t* bytes, size_t count)
{
    // Room for the longest digest used here, 20 bytes as 40 digits, plus the terminator; count
    // must not exceed 20. Each snprintf also writes a terminator, which the next pair of digits
    // overwrites.
    char text[2 * 20 + 1];
    for (size_t i = 0; i < count; ++i)
        snprintf(text + 2 * i, 3, "%02x", bytes[i]);
    text[2 * count] = '\0';
    SetStringValue(out, text);
}

}  // namespace

bool Buffer_GrowsOnCopy(const Buffer_Standard* buffer)
{
    // A buffer of size 0 may grow whatever its kind, since a copy would otherwise have nowhere to
    // go.
    return buffer->Kind() == BUFFER_GROW || buffer->Size() == 0;
}

int32_t Buffer_CopyMemoryToBuffer(Buffer_Standard* destination, const uint8_t* source, int32_t sourceLength,
                                  int32_t sourceOffset, int32_t count, int32_t destinationOffset, bool grow,
                                  bool destinationWraps, bool sourceWraps)
{
    if (destination == nullptr || source == nullptr || sourceLength < 1)
        return -1;
    // The data pointer and size are a snapshot; CopyInto refreshes its own copy of them if it
    // resizes the buffer.
    return CopyInto({destination, destination->Data(), destination->Size()}, source, sourceLength, sourceOffset, count,
                    destinationOffset, grow, destinationWraps, sourceWraps);
}

int32_t Buffer_CopyMemoryToMemory(uint8_t* destination, int32_t destinationLength, const uint8_t* source,
                                  int32_t sourceLength, int32_t sourceOffset, int32_t count, int32_t destinationOffset,
                                  bool destinationWraps, bool sourceWraps)
{
    if (destination == nullptr || destinationLength < 1 || source == nullptr || sourceLength < 1)
        return -1;
    return CopyInto({nullptr, destination, destinationLength}, source, sourceLength, sourceOffset, count,
                    destinationOffset, false, destinationWraps, sourceWraps);
}

// Works on the used bytes, not the full size, and does not wrap for any kind. With 10 bytes used,
// offset 8 and size 5 give 2 bytes. An empty range gives null and length 0; otherwise the caller
// owns the block and releases it with MemFree.
uint8_t* Buffer_Standard::CopyRange(int32_t offset, int32_t size, int32_t* length) const
{
    *length = 0;
    if (m_usedSize <= 0)
        return nullptr;
    const int32_t start = std::clamp(offset, 0, m_usedSize - 1);
    const int32_t wanted = size < 0 ? m_usedSize : size;
    const int32_t count = std::min(wanted, m_usedSize - start);
    if (count <= 0)
        return nullptr;
    auto* block = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(count)));
    if (block == nullptr)
        FatalOutOfMemory(static_cast<size_t>(count));
    memcpy(block, m_data + start, static_cast<size_t>(count));
    *length = count;
    return block;
}

// The result says only that there was a source pointer: the position or -1 from the copy is
// dropped, so true does not mean that bytes were placed.
bool Buffer_Standard::CopyFromMemory(const void* bytes, int32_t length, int32_t sourceOffset, int32_t count,
                                     int32_t destinationOffset)
{
    if (bytes == nullptr)
        return false;
    Buffer_CopyMemoryToBuffer(this, static_cast<const uint8_t*>(bytes), length, sourceOffset, count, destinationOffset,
                              Buffer_GrowsOnCopy(this), m_kind == BUFFER_WRAP, false);
    return true;
}

void Buffer_Standard::Copy(int32_t sourceOffset, int32_t count, Buffer_Standard* destination, int32_t destinationOffset)
{
    if (destination == nullptr)
        return;
    // The source range is measured against the full size, not the used size, and each side wraps
    // according to its own buffer's kind. The destination may be this same buffer; CopyInto
    // handles the overlap and the moved block.
    Buffer_CopyMemoryToBuffer(destination, m_data, m_size, sourceOffset, count, destinationOffset,
                              Buffer_GrowsOnCopy(destination), destination->Kind() == BUFFER_WRAP,
                              m_kind == BUFFER_WRAP);
}

// Treats the range as a stream of positions from start to end, reduced modulo the size only when
// bytes are written. Values are placed at regular steps, and whatever lies between, before or
// after them is a gap, zeroed or left as it is.
void Buffer_Standard::Fill(int32_t offset, int32_t count, int code, const ScriptValue* value, int32_t stride,
                           bool zeroGaps)
{
    if (m_size == 0 || code == BUFFER_F16 || code < BUFFER_U8 || code > BUFFER_TEXT)
        return;
    uint8_t staged[8];
    const uint8_t* bytes = staged;
    // n is the number of bytes in one value. Strings replace it with their text length, counting
    // the terminator for BUFFER_STRING but not for BUFFER_TEXT, so an empty BUFFER_TEXT leaves n
    // at 0.
    int64_t n = Buffer_SizeOfType(code);
    if (code == BUFFER_STRING || code == BUFFER_TEXT) {
        const char* text = GetArgString(value, 0);
        if (text == nullptr)
            return;
        bytes = reinterpret_cast<const uint8_t*>(text);
        n = static_cast<int64_t>(strlen(text)) + (code == BUFFER_STRING ? 1 : 0);
    } else {
        Buffer_EncodeNumber(code, value, true, staged);
    }
    int64_t start = offset;
    int64_t length = count < 0 ? m_size : count;
    if (m_kind == BUFFER_WRAP) {
        start = Modulo(start, m_size);
    } else {
        if (start < 0 || start >= m_size)
            return;
        length = std::min<int64_t>(length, m_size - start);
    }
    // A value longer than the stride is cut to it, so that neighbouring values never overlap.
    if (stride > 0)
        n = std::min<int64_t>(n, stride);
    int64_t end = start + length;
    const int64_t a = m_alignment;
    // Bytes [from, from + count) of the stream, each at its address modulo
    // the size: the value's bytes, or zeros for bytes null.
    auto put = [&](int64_t from, const uint8_t* source, int64_t total) {
        // Of a run longer than the buffer only its last turn stays.
        if (total > m_size) {
            // Moving from and source forward together keeps each remaining byte at the address it
            // would have had in the full run.
            from += total - m_size;
            if (source != nullptr)
                source += total - m_size;
            total = m_size;
        }
        for (int64_t done = 0; done < total;) {
            const int64_t at = (from + done) % m_size;
            // Splits the run at the end of the buffer: with size 8, from 6 and total 4, two bytes
            // go to 6 and two to 0.
            const int64_t piece = std::min(total - done, m_size - at);
            if (source != nullptr)
                memcpy(m_data + at, source + done, static_cast<size_t>(piece));
            else
                memset(m_data + at, 0, static_cast<size_t>(piece));
            done += piece;
        }
        MarkUsed(from + total);
    };
    auto gap = [&](int64_t from, int64_t to) {
        if (to <= from)
            return;
        // Without zeroing, the gap's old bytes stay, but they still count as used.
        if (zeroGaps)
            put(from, nullptr, to - from);
        else
            MarkUsed(to);
    };
    int64_t at = start;
    // Only without a stride does alignment matter: with alignment 4, start 5 moves the first value
    // to 8, and a 3-byte value then takes a step of 4. An explicit stride places values from start
    // exactly.
    int64_t place = stride > 0 ? start : (start + a - 1) / a * a;
    // Values are placed every step bytes from place on (a value is never
    // longer than its step).
    const int64_t step = stride > 0 ? stride : (n + a - 1) / a * a;
    // The test for n above 0 also guards the divisions below, because a value of no bytes without
    // a stride has a step of 0.
    if (m_kind == BUFFER_WRAP && n > 0 && end - place > 2 * static_cast<int64_t>(m_size)) {
        // A wrap buffer's fill longer than a turn writes the same bytes again
        // and again; only what one turn can change is walked.
        if (zeroGaps) {
            // Every byte from place on is written, so the run from the last
            // value placed a turn or more before the end holds every byte
            // that stays.
            place += (end - m_size - place) / step * step;
            at = place;
        } else {
            // The placed bytes repeat, address for address, every period; a
            // run of the same writes once more changes nothing.
            const int64_t period = step / std::gcd(step, static_cast<int64_t>(m_size)) * m_size;
            const int64_t periods = (end - place) / period;
            if (periods >= 2)
                end -= (periods - 1) * period;
        }
    }
    // A value of no bytes places nothing: the range is one gap.
    while (n > 0 && at < end) {
        gap(at, std::min(place, end));
        at = std::min(place, end);
        // A value that would pass the end is not written in part. Filling 10 bytes with 4-byte
        // values places them at 0 and 4, and bytes 8 and 9 become the closing gap.
        if (at >= end || place + n > end)
            break;
        put(place, bytes, n);
        at = place + n;
        place += step;
    }
    gap(at, end);
}

bool Buffer_Standard::Save(const char* name, int32_t offset, int32_t size) const
{
    int32_t length = 0;
    uint8_t* block = CopyRange(offset, size, &length);
    // An empty range gives a null block, so the writer gets this byte's address with length 0 and
    // an empty file is still requested.
    static const uint8_t kNothing = 0;
    const bool written =
        LoadSave_WriteSaveFile(name, block != nullptr ? block : &kNothing, static_cast<size_t>(length));
    MemFree(block);
    return written;
}

bool Buffer_Standard::Load(const char* name, int32_t sourceOffset, int32_t count, int32_t destinationOffset)
{
    // Web addresses are turned away before any file lookup.
    if (name == nullptr || strncmp(name, "http://", 7) == 0 || strncmp(name, "https://", 8) == 0)
        return false;
    size_t length = 0;
    char* bytes = LoadSave_ReadSaveFile(name, &length);
    // The save area comes first, so a saved file hides a bundled one of the same name.
    if (bytes == nullptr)
        bytes = LoadSave_ReadBundleFile(name, &length);
    if (bytes == nullptr)
        return false;
    // The length is capped before it is narrowed to int32_t. The copy's outcome is not looked at:
    // once the file has been read the result is true, even if the offsets place nothing.
    CopyFromMemory(bytes, static_cast<int32_t>(std::min<size_t>(length, BUFFER_MAX_SIZE)), sourceOffset, count,
                   destinationOffset);
    MemFree(bytes);
    return true;
}

void Buffer_Standard::Base64Encode(ScriptValue* out, int32_t offset, int32_t size) const
{
    if (out == nullptr)
        return;
    int32_t length = 0;
    // CopyRange limits the text to used bytes; an empty range goes on with length 0 and out is
    // still set.
    uint8_t* block = CopyRange(offset, size, &length);
    const size_t textSize = Base64_EncodedSize(static_cast<size_t>(length));
    char* text = static_cast<char*>(MEM_ALLOC(textSize));
    if (text == nullptr)
        FatalOutOfMemory(textSize);
    Base64_Encode(block, static_cast<size_t>(length), text);
    SetStringValue(out, text);
    MemFree(text);
    MemFree(block);
}

bool Buffer_Standard::Base64Decode(const char* text, int32_t destinationOffset, int32_t count)
{
    if (text == nullptr)
        return false;
    const size_t length = Base64_DecodedLength(text);
    // The extra byte keeps the request above zero when the text decodes to nothing.
    auto* bytes = static_cast<uint8_t*>(MEM_ALLOC(length + 1));
    if (bytes == nullptr)
        FatalOutOfMemory(length + 1);
    const size_t decoded = Base64_Decode(text, length, bytes, false);
    CopyFromMemory(bytes, static_cast<int32_t>(std::min<size_t>(decoded, BUFFER_MAX_SIZE)), 0, count,
                   destinationOffset);
    MemFree(bytes);
    return true;
}

namespace {

// The digest's range: a wrap buffer's runs on from byte 0; others are cut
// at the end. Calls feed(bytes, count) for each piece.
template <typename Feed>
void DigestRange(const Buffer_Standard& buffer, int32_t offset, int32_t size, Feed feed)
{
    const int64_t total = buffer.Size();
    if (total == 0)
        return;
    int64_t length = size < 0 ? total : size;
    int64_t start;
    if (buffer.Kind() == BUFFER_WRAP) {
        start = Modulo(offset, total);
    } else {
        start = std::clamp<int64_t>(offset, 0, total - 1);
        length = std::min(length, total - start);
    }
    while (length > 0) {
        const int64_t piece = std::min(length, total - start);
        feed(buffer.Data() + start, static_cast<size_t>(piece));
        length -= piece;
        start = 0;
    }
}

}  // namespace

void Buffer_Standard::MD5(ScriptValue* out, int32_t offset, int32_t size) const
{
    // A buffer of size 0 leaves out untouched here, while SHA1 below goes on and gives the digest
    // of no bytes.
    if (out == nullptr || m_size == 0)
        return;
    MD5Context context;
    MD5_Init(&context);
    DigestRange(*this, offset, size, [&](const uint8_t* bytes, size_t count) { MD5_Update(&context, bytes, count); });
    MD5_Final(&context);
    HexDigits(out, context.digest, 16);
}

void Buffer_Standard::SHA1(ScriptValue* out, int32_t offset, int32_t size) const
{
    if (out == nullptr)
        return;
    SHA1Context context;
    SHA1_Reset(&context);
    DigestRange(*this, offset, size, [&](const uint8_t* bytes, size_t count) { SHA1_Input(&context, bytes, count); });
    SHA1_Result(&context);
    uint8_t digest[20];
    for (int word = 0; word < 5; ++word)
        for (int i = 0; i < 4; ++i)
            digest[4 * word + i] = static_cast<uint8_t>(context.intermediateHash[word] >> (24 - 8 * i));
    HexDigits(out, digest, 20);
}

uint8_t* Buffer_Standard::Compress(int32_t offset, int32_t size, int32_t* outSize) const
{
    *outSize = 0;
    int32_t length = 0;
    uint8_t* range = CopyRange(offset, size, &length);
    if (range == nullptr)
        return nullptr;
    // Leaves room for data that does not shrink: 1000 bytes get 1000 + 10 + 12 = 1022. compress
    // takes packed as the capacity and replaces it with the length it produced.
    uLongf packed = static_cast<uLongf>(length) + static_cast<uLongf>(length) / 100 + 12;
    auto* block = static_cast<uint8_t*>(MEM_ALLOC(packed));
    if (block == nullptr)
        FatalOutOfMemory(packed);
    const int status = compress(block, &packed, range, static_cast<uLong>(length));
    MemFree(range);
    // On success the caller owns the block, which keeps its full allocated capacity; only outSize
    // tells how much of it is data.
    if (status != Z_OK || packed > static_cast<uLongf>(BUFFER_MAX_SIZE)) {
        MemFree(block);
        return nullptr;
    }
    *outSize = static_cast<int32_t>(packed);
    return block;
}

uint8_t* Buffer_Standard::Decompress(int32_t* outSize) const
{
    *outSize = 0;
    if (m_data == nullptr || m_usedSize <= 0)
        return nullptr;
    // Zeroing the stream leaves its allocator fields null, which makes zlib use its own defaults.
    z_stream stream = {};
    stream.next_in = m_data;
    stream.avail_in = static_cast<uInt>(m_usedSize);
    const int started = inflateInit(&stream);
    if (started != Z_OK) {
        DebugConsole->Output("inflateInit failed with error:%d\n", started);
        return nullptr;
    }
    // The unpacked size is not known beforehand, so the block starts at this size and grows by it:
    // 5000 used bytes give steps of 10000.
    const size_t step = std::max<size_t>(8192, 2 * static_cast<size_t>(m_usedSize));
    size_t capacity = step;
    auto* block = static_cast<uint8_t*>(MEM_ALLOC(capacity));
    if (block == nullptr)
        FatalOutOfMemory(capacity);
    int status = Z_OK;
    while (status == Z_OK) {
        // The block grows only when it is completely full. Stopping at the size limit leaves
        // status at Z_OK, which the check after the loop treats as failure.
        if (stream.total_out == capacity) {
            if (capacity + step > static_cast<size_t>(BUFFER_MAX_SIZE))
                break;
            capacity += step;
            if (MEM_REALLOC_PTR(block, capacity) == nullptr)
                FatalOutOfMemory(capacity);
        }
        // Recomputed on every turn because the reallocation may have moved the block.
        stream.next_out = block + stream.total_out;
        stream.avail_out = static_cast<uInt>(capacity - stream.total_out);
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) {
            DebugConsole->Output("inflate failed with error:%d %s\n", status, stream.msg != nullptr ? stream.msg : "");
            break;
        }
    }
    inflateEnd(&stream);
    // Only a stream that reached its end counts. Cut-off input, where inflate can make no more
    // progress, ends here too, and its partial output is dropped.
    if (status != Z_STREAM_END) {
        MemFree(block);
        return nullptr;
    }
    *outSize = static_cast<int32_t>(stream.total_out);
    return block;
}
