// A growable block of memory with a read/write position, for packing and
// unpacking typed little-endian values: integers of 4 bytes, long integers
// of 8, reals as 8-byte doubles, strings as a 4-byte length and the bytes.
//
// Invariants:
// - 0 <= position; size is the bytes there are to read, and for a stream
//   being written the room allocated (the meaningful bytes are then those
//   before the position).
// - Nothing is read from beyond the size: a value, a string or a view that
//   runs past it reads as nothing (0, no text, no bytes), whatever length
//   the data claims.
// - A stream that is not the owner (a view, attached memory) never frees or
//   grows its data.
// One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

class CStream {
public:
    // Empty, or with a block of size bytes (not cleared).
    explicit CStream(int64_t size = 0);
    // Over part of source from its position: count 0 copies the whole source
    // from its start (its position goes to its end). With view, the stream
    // points into source with size = position = count (count cut to the
    // bytes left); else it holds a copy of those bytes. Either way the
    // source advances past them.
    CStream(CStream* source, int64_t count, bool view);
    ~CStream();
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;
    static void Delete(CStream* stream);

    // Reads that memory from its start; the owner flag is the caller's.
    void Attach(void* memory, int64_t size);
    // The whole file (the save area, else the game's folder) after its first
    // skip bytes; empty when it is in neither. The position is kept.
    void LoadFile(const char* name, int64_t skip);

    uint8_t* GetBuffer() const { return m_data; }
    int32_t GetPosition() const { return static_cast<int32_t>(m_position); }
    int32_t GetSize() const { return static_cast<int32_t>(m_size); }
    void SetPosition(int64_t position) { m_position = position > 0 ? position : 0; }
    // Ends writing: what was written (the bytes before the position) becomes
    // all there is to read, from position 0.
    void EndWriting();
    // Origin 0 sets, 1 adds to the position, 2 adds to the size; other
    // origins leave it. The new position (never below 0).
    int64_t Seek(int64_t offset, int16_t origin);
    bool NotOwner() const { return m_notOwner; }
    void SetNotOwner(bool notOwner) { m_notOwner = notOwner; }

    // Bytes copied: at most what is left; 0 for a null destination.
    int64_t ReadBytes(void* destination, int64_t count);
    int64_t Read(void* destination, int64_t count) { return ReadBytes(destination, count); }
    // The value at the position, or 0 (the position kept) when it does not
    // lie wholly before the size.
    int32_t ReadInt();
    int64_t ReadInt64();
    double ReadDouble();
    // A new zero-terminated text (MemFree it), or null for a length of 0 or
    // a length or text that runs past the size (the position then kept).
    char* ReadString();

    // Bytes written; 0 for a count below 1, a null source or a stream that
    // cannot grow.
    int64_t WriteBytes(const void* source, int64_t count);
    void WriteInt(int32_t value);
    void WriteInt64(int64_t value);
    void WriteDouble(double value);
    // The byte length (0 for null) and the bytes.
    void WriteString(const char* text);

    // Two upper-case hexadecimal digits per byte before the position: a new
    // text (MemFree it), or null when the position is 0.
    char* ToHex() const;
    // Replaces the contents by the bytes the text spells, pairs of hex
    // digits of either case from its start up to the first pair that is not
    // one; the position goes to 0. An empty text changes nothing.
    void FromHex(const char* text);

private:
    bool Reserve(int64_t needed);

    bool m_notOwner = false;
    int64_t m_size = 0;
    int64_t m_position = 0;
    uint8_t* m_data = nullptr;
};

// A compressed block (a 4-byte length L and L bytes of zlib data at the
// position; L = 0 takes the whole stream) inflated into a new stream at
// position 0 whose size is the inflated length, or null when it does not
// inflate or holds more than limit bytes (the most the caller can use: the
// inflating stops there). Prints "ZDecompressStream L" before and "Done
// ZDecompressStream" after a block that inflates, on the debug console.
CStream* ZDecompressStream(CStream* stream, int64_t limit);
// Inflates source from its position into destination, at most limit bytes:
// 0, or a zlib error code (-3 for data that ends before the zlib stream
// does, -5 for data that holds more than the limit, found within 16 KB past
// it).
int CStream_Inflate(CStream* source, CStream* destination, int64_t limit);
// zlib's allocation callbacks, through the memory manager.
void* CStream_ZAlloc(void* opaque, unsigned items, unsigned size);
void CStream_ZFree(void* opaque, void* block);
