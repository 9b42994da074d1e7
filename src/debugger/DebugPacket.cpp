// Debugger packet values (see DebugPacket.h).
#include "debugger/DebugPacket.h"

#include <cstring>

void DebugPacketWriter::Put(const void* bytes, size_t count)
{
    const auto* from = static_cast<const uint8_t*>(bytes);
    m_bytes.insert(m_bytes.end(), from, from + count);
}

void DebugPacketWriter::String(const char* text)
{
    Put(text, strlen(text) + 1);
}

void DebugPacketWriter::CountedString(const char* text)
{
    if (text == nullptr)
        text = "<null>";
    // The count takes in the terminator: "abc" goes as 4 and then four bytes, an empty text as 1
    // and a lone zero byte.
    U32(static_cast<uint32_t>(strlen(text) + 1));
    String(text);
}

void DebugPacketWriter::PatchU32(size_t at, uint32_t value)
{
    // A position without four bytes already written behind it is ignored; patching never lengthens
    // the packet.
    if (at + 4 <= m_bytes.size())
        memcpy(m_bytes.data() + at, &value, 4);
}

uint32_t DebugPacketReader::U32()
{
    // m_at never passes m_size, so the subtraction cannot wrap, as adding a huge count to m_at
    // could in Skip.
    if (m_failed || m_size - m_at < 4) {
        m_failed = true;
        return 0;
    }
    uint32_t value;
    memcpy(&value, m_bytes + m_at, 4);
    m_at += 4;
    return value;
}

uint8_t DebugPacketReader::U8()
{
    if (m_failed || m_size - m_at < 1) {
        m_failed = true;
        return 0;
    }
    return m_bytes[m_at++];
}

void DebugPacketReader::Skip(size_t count)
{
    if (m_failed || m_size - m_at < count) {
        m_failed = true;
        return;
    }
    m_at += count;
}
