// The collector's work lists: plain items kept in chunks of a fixed size, so
// that growing a list inside a tick costs one chunk, never a copy of what it
// already holds (a list doubled in place copies and clears its whole new
// block in the one push that overflows it, which grows with the heap). The
// chunks stay when the list is emptied, so a steady state allocates nothing.
#pragma once

#include <cstdint>

#include "vm/MemoryManager.h"

template <typename T>
struct GCWorkList {
    // 8192 items: 32 KiB and more a chunk, above every block pool, so a new
    // chunk comes from the heap and its pages are touched as it fills, never
    // a pool page cleared whole in the push that needs it.
    static constexpr int32_t kChunkShift = 13;
    static constexpr int32_t kChunkItems = 1 << kChunkShift;

    T** chunks = nullptr;
    int32_t chunkCount = 0;     // chunks allocated
    int32_t chunkCapacity = 0;  // room in the chunk directory
    int32_t count = 0;

    T& operator[](int32_t i) { return chunks[i >> kChunkShift][i & (kChunkItems - 1)]; }
    const T& operator[](int32_t i) const { return chunks[i >> kChunkShift][i & (kChunkItems - 1)]; }

    void Push(T item)
    {
        if (count == chunkCount << kChunkShift)
            AddChunk();
        (*this)[count++] = item;
    }
    T Pop() { return (*this)[--count]; }

private:
    void AddChunk()
    {
        if (chunkCount == chunkCapacity) {
            const int32_t grown = chunkCapacity > 0 ? chunkCapacity * 2 : 4;
            const size_t size = sizeof(T*) * static_cast<size_t>(grown);
            if (MEM_REALLOC_PTR(chunks, size) == nullptr)
                FatalOutOfMemory(size);
            chunkCapacity = grown;
        }
        const size_t size = sizeof(T) * static_cast<size_t>(kChunkItems);
        void* chunk = MEM_ALLOC(size);
        if (chunk == nullptr)
            FatalOutOfMemory(size);
        chunks[chunkCount++] = static_cast<T*>(chunk);
    }
};
