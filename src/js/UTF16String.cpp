// UTF-16 strings.
#include "js/UTF16String.h"

#include <cstring>

#include "js/UTF8Decode.h"
#include "vm/MemoryManager.h"

// The constructor decodes the UTF-8 text twice, first to count the code units and then to fill one
// block of exactly that size. A null or empty text allocates nothing and leaves length 0, which
// IndexOf handles before it touches the units.
C_UTF16String::C_UTF16String(const char* text)
{
    if (text == nullptr)
        return;
    int64_t count = 0;
    for (const char* p = text;;) {
        const uint32_t c = UTF8_DecodeCodePoint(&p);
        if (c == 0)
            break;
        count += c > 0xFFFF ? 2 : 1;
    }
    if (count == 0)
        return;
    const size_t bytes = sizeof(uint16_t) * static_cast<size_t>(count);
    m_units = static_cast<uint16_t*>(MEM_ALLOC_CLEAR(bytes));
    if (m_units == nullptr)
        FatalOutOfMemory(bytes);
    int32_t at = 0;
    for (const char* p = text;;) {
        const uint32_t c = UTF8_DecodeCodePoint(&p);
        if (c == 0)
            break;
        if (c > 0xFFFF) {
            // U+1F600 gives 0xF600 after the subtraction, so the high unit is 0xD83D and the low
            // one 0xDE00. The low half needs no subtraction, because 0x10000 has no bits in its
            // low ten.
            m_units[at++] = static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10));
            m_units[at++] = static_cast<uint16_t>(0xDC00 + (c & 0x3FF));
        } else {
            m_units[at++] = static_cast<uint16_t>(c);
        }
    }
    m_length = at;
}

C_UTF16String::~C_UTF16String()
{
    MemFree(m_units);
}

int32_t C_UTF16String::IndexOf(const C_UTF16String& needle, int32_t start) const
{
    if (start < 0)
        start = 0;
    if (needle.m_length == 0)
        return start < m_length ? start : m_length;
    if (start >= m_length)
        return -1;
    for (int32_t i = start; i + needle.m_length <= m_length; ++i) {
        if (memcmp(m_units + i, needle.m_units, sizeof(uint16_t) * static_cast<size_t>(needle.m_length)) == 0)
            return i;
    }
    return -1;
}
