// The pools behind layers and layer elements: free records of one type,
// handed out from the front and taken back to the front. An empty pool first
// makes as many records as its batch size, then doubles the batch. Records
// are never given back to the memory manager; the blocks stay listed, so
// they remain reachable until the program ends.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <new>

#include "vm/MemoryManager.h"

template <typename T>
class LayerPool {
public:
    explicit LayerPool(int32_t firstBatch) : m_batch(firstBatch) {}
    LayerPool(const LayerPool&) = delete;
    LayerPool& operator=(const LayerPool&) = delete;

    // Makes the first batch (nothing once records exist).
    void Setup()
    {
        if (m_made == 0)
            Refill(m_batch);
    }
    // A record in its free state.
    T* Take()
    {
        if (m_freeCount == 0) {
            Refill(m_batch);
            m_batch *= 2;
        }
        return m_free[--m_freeCount];
    }
    // The record must come from this pool; it is reset to its free state.
    void Release(T* record)
    {
        *record = T{};
        m_free[m_freeCount++] = record;
    }
    int32_t FreeCount() const { return m_freeCount; }
    int32_t BatchSize() const { return m_batch; }

private:
    void Refill(int32_t count)
    {
        const size_t bytes = sizeof(T) * static_cast<size_t>(count);
        T* block = static_cast<T*>(MEM_ALLOC(bytes));
        if (block == nullptr)
            FatalOutOfMemory(bytes);
        // The free list holds every record ever made, so it never overflows.
        const size_t listBytes = sizeof(T*) * static_cast<size_t>(m_made + count);
        if (MEM_REALLOC_PTR(m_free, listBytes) == nullptr)
            FatalOutOfMemory(listBytes);
        const size_t blockListBytes = sizeof(T*) * static_cast<size_t>(m_blockCount + 1);
        if (MEM_REALLOC_PTR(m_blocks, blockListBytes) == nullptr)
            FatalOutOfMemory(blockListBytes);
        m_blocks[m_blockCount++] = block;
        // The block's first record is handed out first.
        for (int32_t i = count - 1; i >= 0; --i)
            m_free[m_freeCount++] = new (&block[i]) T{};
        m_made += count;
    }

    T** m_free = nullptr;
    int32_t m_freeCount = 0;
    int32_t m_made = 0;
    int32_t m_batch;
    T** m_blocks = nullptr;
    int32_t m_blockCount = 0;
};
