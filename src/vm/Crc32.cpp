// The CRC-32 table and its byte loop; see Crc32.h.
#include "vm/Crc32.h"

#include <mutex>

namespace {

uint32_t g_table[256];
// The ready flag: set once the table is complete, and never cleared.
std::once_flag g_tableReady;

void BuildTable()
{
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        g_table[n] = c;
    }
}

const uint32_t* Table()
{
    std::call_once(g_tableReady, BuildTable);
    return g_table;
}

inline uint32_t Step(const uint32_t* table, uint32_t c, uint8_t byte)
{
    return (c >> 8) ^ table[(c ^ byte) & 0xFFu];
}

} // namespace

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
    for (int32_t i = 0; i < length; ++i)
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
