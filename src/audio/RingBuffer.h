// A byte ring buffer shared by one writer thread and one reader thread,
// under its lock "NBRingBufferMutex". It holds at most size - 1 bytes:
// what does not fit is dropped.
#pragma once

#include <cstdint>

#include "vm/Mutex.h"

class RingBuffer {
public:
    explicit RingBuffer(uint32_t size);
    ~RingBuffer();
    RingBuffer(const RingBuffer&) = delete;
    RingBuffer& operator=(const RingBuffer&) = delete;

    // Each returns the number of bytes moved.
    uint32_t Write(const void* data, uint32_t bytes);
    uint32_t Read(void* destination, uint32_t bytes);
    uint32_t Readable();

private:
    uint8_t* m_data;
    uint32_t m_size;
    uint32_t m_read = 0;
    uint32_t m_write = 0;
    Mutex m_lock{"NBRingBufferMutex"};
};
