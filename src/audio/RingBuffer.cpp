// The capture ring buffer (see RingBuffer.h). One byte always stays free,
// so equal indices mean empty.
#include "audio/RingBuffer.h"

#include <algorithm>
#include <cstring>

#include "vm/MemoryManager.h"

// Moves bytes through a fixed block with two wrapping indices, each call copying in at most two
// pieces under the lock. The size must not be 0, since every index is taken modulo it.
RingBuffer::RingBuffer(uint32_t size) : m_data(static_cast<uint8_t*>(MEM_ALLOC_CLEAR(size))), m_size(size) {}

RingBuffer::~RingBuffer()
{
    MemFree(m_data);
}

uint32_t RingBuffer::Readable()
{
    MutexGuard guard(m_lock);
    return (m_write + m_size - m_read) % m_size;
}

uint32_t RingBuffer::Write(const void* data, uint32_t bytes)
{
    MutexGuard guard(m_lock);
    // With size 8, read 2 and write 6, 3 bytes are free: 2 go to the end, 1 to the start, and
    // write becomes 1.
    const uint32_t free = (m_read + m_size - m_write - 1) % m_size;
    bytes = std::min(bytes, free);
    const uint32_t first = std::min(bytes, m_size - m_write);
    memcpy(m_data + m_write, data, first);
    memcpy(m_data, static_cast<const uint8_t*>(data) + first, bytes - first);
    m_write = (m_write + bytes) % m_size;
    return bytes;
}

uint32_t RingBuffer::Read(void* destination, uint32_t bytes)
{
    MutexGuard guard(m_lock);
    // Adding the size first keeps the unsigned difference from wrapping below zero.
    const uint32_t readable = (m_write + m_size - m_read) % m_size;
    bytes = std::min(bytes, readable);
    const uint32_t first = std::min(bytes, m_size - m_read);
    memcpy(destination, m_data + m_read, first);
    memcpy(static_cast<uint8_t*>(destination) + first, m_data, bytes - first);
    m_read = (m_read + bytes) % m_size;
    return bytes;
}
