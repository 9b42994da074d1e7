// Binary buffers: a block of bytes with a read/write position through which
// scripts and the engine read and write typed little-endian values (value
// codes in vm/IBuffer.h), plus the range operations on its bytes (copies,
// fill, files, base64, digests, compression).
//
// Kinds: fixed 0, grow 1 (typed writes double the size until the value
// fits), wrap 2 (the position runs on from byte 0 past the end), fast 3
// (Buffer_Fast: code 1 only, one byte at a time, no alignment) and vbuffer 4
// (behaves as fixed).
//
// Invariants:
// - 0 <= size <= BUFFER_MAX_SIZE; the data holds size bytes, aligned to the
//   alignment (a power of two from 1 to 512) unless the buffer was made over
//   the caller's memory.
// - 0 <= used size <= size: the extent written so far (the whole size when
//   made), raised by each write and never lowered but by Resize.
// - The position is never negative; it may lie past the end (a seek does
//   not clamp), and the next typed access decides what happens there.
// - The wrap offset is 0 except for wrap buffers, where it is in
//   0..alignment-1: how far the logical stream moved against the alignment
//   grid each time the position wrapped.
// - Every size, offset and count is checked against the buffer before a
//   byte is touched; operations report by result, never by message.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vm/IBuffer.h"

enum BufferKind : int32_t {
    BUFFER_FIXED = 0,
    BUFFER_GROW = 1,
    BUFFER_WRAP = 2,
    BUFFER_FAST = 3,
    BUFFER_VBUFFER = 4,
};

enum BufferSeekBase : int32_t {
    BUFFER_SEEK_START = 0,
    BUFFER_SEEK_RELATIVE = 1,
    BUFFER_SEEK_END = 2,
};

// The largest size a buffer may have: size plus alignment fits a signed
// 32-bit integer.
constexpr int32_t BUFFER_MAX_SIZE = 0x7FFFFFFF - 1024;

// The bytes of a numeric code's value, little-endian, as typed writes store
// it (signedGetter: the unsigned codes read through the signed getter, as
// Fill does); and those bytes as the value a typed read gives (int32 for
// codes 1 to 4, 6 and 10, int64 for 5 and 12, real for 8 and 9).
void Buffer_EncodeNumber(int code, const ScriptValue* value, bool signedGetter, uint8_t out[8]);
void Buffer_DecodeNumber(int code, const uint8_t* bytes, ScriptValue* out);
// The byte count of a value code: 0 outside 1 to 13 and for the text codes
// 11 and 13, whose size is their text's.
int32_t Buffer_SizeOfType(int code);
// The alignment a request stands for: the smallest power of two not below
// (alignment AND 511), at least 1 (so 300 gives 512, 512 gives 1).
int32_t Buffer_AlignmentFor(int32_t alignment);

class Buffer_Standard : public IBuffer {
public:
    // size zeroed bytes of its own. The caller has checked size against
    // BUFFER_MAX_SIZE.
    Buffer_Standard(int32_t size, int32_t kind, int32_t alignment);
    // Over the caller's memory (not moved to the alignment), freed with
    // MemFree when owned.
    Buffer_Standard(uint8_t* memory, int32_t size, int32_t kind, int32_t alignment, bool owns);
    // Empty: no bytes, grow kind, alignment 1.
    Buffer_Standard();
    ~Buffer_Standard() override;

    // 0 written, -1 code 7 or outside 1 to 13 (or no text for 11 and 13),
    // -2 no room (or a grow past BUFFER_MAX_SIZE).
    int Write(int code, const ScriptValue* value) override;
    // 0 read; -1 with out the real -3 past the end, -1 with out the real 0
    // for code 7 or a code outside 1 to 13.
    int Read(int code, ScriptValue* out) override;
    int64_t BytesLeft() const override;
    // Out left untouched out of range.
    virtual void Peek(int32_t offset, int code, ScriptValue* out);
    // Nothing out of range; never grows.
    virtual void Poke(int32_t offset, int code, const ScriptValue* value);

    // Raw bytes at the position, no alignment: 0, -2 no room, -4 a code
    // other than 1.
    int WriteBytes(int code, const void* bytes, int32_t count);
    // The new position.
    int64_t Seek(int32_t base, int32_t offset);
    // The size becomes n (bytes kept up to it, new ones zero); false and
    // nothing changed for n outside 0..BUFFER_MAX_SIZE.
    bool Resize(int32_t n);
    // Raw copies of elementSize x count bytes at the position (wrap buffers
    // run on from byte 0): the bytes moved.
    int32_t WriteData(const void* bytes, int32_t elementSize, int32_t count);
    int32_t ReadData(void* destination, int32_t elementSize, int32_t count);

    // ---- Range operations (none moves the position)

    // A new memory-manager block with the range [offset, offset + size) of
    // the used part, the offset clamped into it and a negative size meaning
    // all of it; *length its size (0 for an empty range, block null then).
    uint8_t* CopyRange(int32_t offset, int32_t size, int32_t* length) const;
    // Buffer_CopyMemoryToBuffer into this buffer from a source that does not
    // wrap; false for no bytes.
    bool CopyFromMemory(const void* bytes, int32_t length, int32_t sourceOffset, int32_t count,
                        int32_t destinationOffset);
    // count bytes from sourceOffset of this buffer into the destination.
    void Copy(int32_t sourceOffset, int32_t count, Buffer_Standard* destination, int32_t destinationOffset);
    // Repeats the value over count bytes from offset: at multiples of the
    // stride (above 0), else at multiples of the alignment; what lies
    // between values becomes 0 when zeroGaps is set.
    void Fill(int32_t offset, int32_t count, int code, const ScriptValue* value, int32_t stride, bool zeroGaps);
    // Writes CopyRange(offset, size) to the named file in the save area.
    bool Save(const char* name, int32_t offset, int32_t size) const;
    // Reads the named file (the save area, else the game's folder) and
    // copies count bytes of it from sourceOffset to destinationOffset.
    bool Load(const char* name, int32_t sourceOffset, int32_t count, int32_t destinationOffset);
    // The base64 text of CopyRange(offset, size) into out.
    void Base64Encode(ScriptValue* out, int32_t offset, int32_t size) const;
    // Decodes the text and copies count bytes of it to destinationOffset;
    // false for no text.
    bool Base64Decode(const char* text, int32_t destinationOffset, int32_t count);
    // Lower-case hexadecimal digests of a range bounded by the size (a wrap
    // buffer's range runs on from byte 0).
    void MD5(ScriptValue* out, int32_t offset, int32_t size) const;
    void SHA1(ScriptValue* out, int32_t offset, int32_t size) const;
    // A new block with the zlib stream of CopyRange(offset, size), or null.
    uint8_t* Compress(int32_t offset, int32_t size, int32_t* outSize) const;
    // A new block with the inflated used part, or null (the failure on the
    // debug console).
    uint8_t* Decompress(int32_t* outSize) const;

    // ---- State
    uint8_t* Data() const { return m_data; }
    int32_t Size() const { return m_size; }
    int32_t UsedSize() const { return m_usedSize; }
    int32_t Alignment() const { return m_alignment; }
    int32_t Kind() const { return m_kind; }
    int64_t Tell() const { return m_position; }
    int32_t WrapOffset() const { return m_wrapOffset; }
    // The engine objects that hold the buffer; the script cannot delete it
    // while above 0.
    int32_t useCount = 0;

    // Raises the used size to end (never above the size).
    void MarkUsed(int64_t end);
    // A new buffer of the same kind and alignment holding the same bytes,
    // position, wrap offset and used size.
    Buffer_Standard* Clone() const;

protected:
    uint8_t* m_memory = nullptr;
    int32_t m_blockSize = 0;
    uint8_t* m_data = nullptr;
    int32_t m_size = 0;
    int32_t m_alignment = 1;
    int32_t m_kind = BUFFER_GROW;
    int64_t m_position = 0;
    int32_t m_usedSize = 0;
    int32_t m_wrapOffset = 0;
    bool m_ownsMemory = true;

private:
    void AlignPosition();
    // The start of a Peek or Poke of count bytes at offset, or -1 out of
    // range: a wrap buffer brings the offset below its size.
    int64_t PeekStart(int32_t offset, int32_t count) const;
    // Brings a position at or past the end of a wrap buffer back below it.
    void WrapPosition();
    // Copies bytes in at the position, byte by byte with the wrap rule.
    void WrapCopyIn(const uint8_t* bytes, int32_t count);
    void WrapCopyOut(uint8_t* bytes, int32_t count);
};

// A fast buffer: code 1 only, no alignment, numbers read back as reals.
class Buffer_Fast : public Buffer_Standard {
public:
    Buffer_Fast(int32_t size, int32_t alignment) : Buffer_Standard(size, BUFFER_FAST, alignment) {}

    // -4 a code other than 1, -2 at or past the end.
    int Write(int code, const ScriptValue* value) override;
    int Read(int code, ScriptValue* out) override;
    void Peek(int32_t offset, int code, ScriptValue* out) override;
    void Poke(int32_t offset, int code, const ScriptValue* value) override;
};

// Copies count bytes (negative: the whole source) from sourceOffset of the
// source into the destination buffer at destinationOffset. grow lets the
// destination be resized to the copy's end; either side may wrap. The
// destination offset where the copy ended, or -1 when nothing can be
// copied.
int32_t Buffer_CopyMemoryToBuffer(Buffer_Standard* destination, const uint8_t* source, int32_t sourceLength,
                                  int32_t sourceOffset, int32_t count, int32_t destinationOffset, bool grow,
                                  bool destinationWraps, bool sourceWraps);
// The same between raw blocks, without growth.
int32_t Buffer_CopyMemoryToMemory(uint8_t* destination, int32_t destinationLength, const uint8_t* source,
                                  int32_t sourceLength, int32_t sourceOffset, int32_t count, int32_t destinationOffset,
                                  bool destinationWraps, bool sourceWraps);
// The grow flag callers pass for a destination buffer: grow kind or size 0.
bool Buffer_GrowsOnCopy(const Buffer_Standard* buffer);
