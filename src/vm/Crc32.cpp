// The CRC-32 tables and their loops; see Crc32.h.
#include "vm/Crc32.h"

#include <cstring>
#include <mutex>

namespace {

// g_table[0] is the byte table; g_table[k][n] is the register after byte n
// and k zero bytes, so eight bytes are folded in with eight look-ups at once.
uint32_t g_table[8][256];
// The ready flag: set once the table is complete, and never cleared.
std::once_flag g_tableReady;

void BuildTable()
{
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        g_table[0][n] = c;
    }
    for (int k = 1; k < 8; ++k) {
        for (uint32_t n = 0; n < 256; ++n)
            g_table[k][n] = (g_table[k - 1][n] >> 8) ^ g_table[0][g_table[k - 1][n] & 0xFFu];
    }
}

const uint32_t* Table()
{
    std::call_once(g_tableReady, BuildTable);
    return g_table[0];
}

// Eight bytes at once: the low four go into the register, which with the high
// four is looked up in the eight tables.
inline uint32_t Step8(uint32_t c, const uint8_t* p)
{
    uint32_t low;
    uint32_t high;
    memcpy(&low, p, 4);
    memcpy(&high, p + 4, 4);
    c ^= low;
    return g_table[7][c & 0xFFu] ^ g_table[6][(c >> 8) & 0xFFu] ^ g_table[5][(c >> 16) & 0xFFu] ^ g_table[4][c >> 24] ^
           g_table[3][high & 0xFFu] ^ g_table[2][(high >> 8) & 0xFFu] ^ g_table[1][(high >> 16) & 0xFFu] ^
           g_table[0][high >> 24];
}

inline uint32_t Step(const uint32_t* table, uint32_t c, uint8_t byte)
{
    return (c >> 8) ^ table[(c ^ byte) & 0xFFu];
}

}  // namespace

void CRC32_InitTable()
{
    Table();
}

uint32_t CRC32_Update(const void* bytes, int32_t length)
{
    if (bytes == nullptr || length <= 0)
        return 0xFFFFFFFFu;
    const uint32_t* table = Table();
    const auto* p = static_cast<const uint8_t*>(bytes);
    uint32_t c = 0xFFFFFFFFu;
    int32_t i = 0;
    for (; i + 8 <= length; i += 8)
        c = Step8(c, p + i);
    for (; i < length; ++i)
        c = Step(table, c, p[i]);
    return c;
}

uint32_t CRC32_String(const char* text)
{
    if (text == nullptr)
        return 0xFFFFFFFFu;
    const uint32_t* table = Table();
    uint32_t c = 0xFFFFFFFFu;
    for (const char* p = text; *p != 0; ++p)
        c = Step(table, c, static_cast<uint8_t>(*p));
    return c;
}
