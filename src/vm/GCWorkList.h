// The collector's work lists: plain items kept in chunks of a fixed size, so
// that growing a list inside a tick costs one chunk, never a copy of what it
// already holds (a list doubled in place copies and clears its whole new
// block in the one push that overflows it, which grows with the heap). The
// chunks stay when the list is emptied, so a steady state allocates nothing.
// Lists that follow the object table's size are given their chunks ahead,
// outside the ticks (Reserve).
#pragma once

#include <cstdint>

#include "vm/MemoryManager.h"

// The collector's own blocks grew by `bytes` (GC.cpp): not the game's
// allocation, which the ticks' debt counts.
void GC_NoteOwnGrowth(size_t bytes);

// Adds a chunk of `items` items (cleared when asked) to a chunk directory,
// `chunks` with `count` of its `capacity` entries used. The directory
// doubles when full and starts at 1 KiB, a heap block too: a block of a pool
// the game has not used yet would fill that pool's first page, 128 KiB and
// more, in the tick that asks for it. Out of line: the pushes sit in the
// marking's loops, which would otherwise keep registers for it.
template <typename T>
[[gnu::noinline]] void GCWorkList_AddChunk(T**& chunks, int32_t& count, int32_t& capacity, int32_t items, bool clear)
{
    if (count == capacity) {
        const int32_t grown = capacity > 0 ? capacity * 2 : static_cast<int32_t>(1024 / sizeof(T*));
        const size_t size = sizeof(T*) * static_cast<size_t>(grown);
        if (MEM_REALLOC_PTR(chunks, size) == nullptr)
            FatalOutOfMemory(size);
        GC_NoteOwnGrowth(sizeof(T*) * static_cast<size_t>(grown - capacity));
        capacity = grown;
    }
    const size_t size = sizeof(T) * static_cast<size_t>(items);
    void* chunk = clear ? MEM_ALLOC_CLEAR(size) : MEM_ALLOC(size);
    if (chunk == nullptr)
        FatalOutOfMemory(size);
    GC_NoteOwnGrowth(size);
    chunks[count++] = static_cast<T*>(chunk);
}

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
            GCWorkList_AddChunk(chunks, chunkCount, chunkCapacity, kChunkItems, false);
        (*this)[count++] = item;
    }
    T Pop() { return (*this)[--count]; }

    // Adds chunks until `items` fit, their pages written once: on a table
    // that grew, outside the ticks, so that the tick that fills them takes
    // no page faults (a fault can cost tens of microseconds).
    void Reserve(int32_t items)
    {
        while (chunkCount < (items + kChunkItems - 1) >> kChunkShift)
            GCWorkList_AddChunk(chunks, chunkCount, chunkCapacity, kChunkItems, true);
    }
};
