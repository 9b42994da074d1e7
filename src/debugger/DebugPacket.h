// The byte layout of the debugger link's packets: little-endian, packed
// values written one after another (u8, u16, u32, s32, 32- and 64-bit
// floats, u64, zero-terminated strings and counted strings: a u32 byte
// count with the terminator, then the string; a missing text goes as
// "<null>"), and a reader over a received packet that never reads past its
// end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The id a packet gives local variable slot n: this base plus n (an
// instance variable's is its user-variable id, VARIABLE_ID_USER_BASE plus
// its slot).
constexpr int32_t DEBUG_LOCAL_ID_BASE = 200000;

class DebugPacketWriter {
public:
    void U8(uint8_t value) { Put(&value, 1); }
    void U16(uint16_t value) { Put(&value, 2); }
    void U32(uint32_t value) { Put(&value, 4); }
    void S32(int32_t value) { Put(&value, 4); }
    void F32(float value) { Put(&value, 4); }
    void F64(double value) { Put(&value, 8); }
    void U64(uint64_t value) { Put(&value, 8); }
    // The bytes and a zero byte.
    void String(const char* text);
    void CountedString(const char* text);
    void Bytes(const void* bytes, size_t count) { Put(bytes, count); }
    // Writes value as a u32 at an earlier position.
    void PatchU32(size_t at, uint32_t value);
    size_t Size() const { return m_bytes.size(); }
    const uint8_t* Data() const { return m_bytes.data(); }
    void Clear() { m_bytes.clear(); }

private:
    void Put(const void* bytes, size_t count);
    std::vector<uint8_t> m_bytes;
};

// Reads values from a packet; a read past its end gives 0 and marks the
// reader failed for good.
class DebugPacketReader {
public:
    DebugPacketReader(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}
    uint32_t U32();
    uint8_t U8();
    int32_t S32() { return static_cast<int32_t>(U32()); }
    uint64_t U64()
    {
        const uint64_t low = U32();
        return static_cast<uint64_t>(U32()) << 32 | low;
    }
    bool Failed() const { return m_failed; }
    size_t Remaining() const { return m_failed ? 0 : m_size - m_at; }
    void Skip(size_t count);

private:
    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_at = 0;
    bool m_failed = false;
};
