// The collector's bitmaps over the object table: one bit per slot, kept in
// chunks of a fixed size, so that following a grown table costs the new
// chunks alone, never a copy of the bits already held; and cleared in
// slices, only as far as bits were set, so that no tick clears a bitmap the
// size of the table in one go. A new chunk comes cleared. The collector grows
// its bitmaps with the object table, outside the ticks.
#pragma once

#include <algorithm>
#include <cstdint>

#include "vm/GCWorkList.h"

struct GCBitmap {
    static constexpr int32_t kChunkShift = 10;  // words per chunk: 4 KiB
    static constexpr int32_t kChunkWords = 1 << kChunkShift;
    // The directory's first 1 KiB (GCWorkList_AddChunk) covers four million slots.
    static constexpr int32_t kChunkBits = kChunkWords * 32;

    uint32_t** chunks = nullptr;
    int32_t chunkCount = 0;
    int32_t chunkCapacity = 0;  // room in the chunk directory
    // Words at or past dirtyEnd read zero, and so do the words below
    // clearNext while a clearing is under way.
    int32_t dirtyEnd = 0;
    int32_t clearNext = 0;

    // Slots covered.
    int32_t Bits() const { return chunkCount * kChunkBits; }

    uint32_t& Word(int32_t word) { return chunks[word >> kChunkShift][word & (kChunkWords - 1)]; }

    // Sets a covered slot's bit (never while a clearing is under way).
    void Set(int32_t index)
    {
        const int32_t word = index >> 5;
        Word(word) |= 1u << (index & 31);
        if (word >= dirtyEnd)
            dirtyEnd = word + 1;
    }

    // Clears a covered slot's bit.
    void Clear(int32_t index) { Word(index >> 5) &= ~(1u << (index & 31)); }

    bool Test(int32_t index) { return (Word(index >> 5) & (1u << (index & 31))) != 0; }

    // Sets a covered slot's bit; false when it was already set.
    bool TestAndSet(int32_t index)
    {
        if (Test(index))
            return false;
        Set(index);
        return true;
    }

    // Adds one chunk while fewer than `slots` are covered; true once they
    // are (false: more to add).
    bool GrowStep(int32_t slots)
    {
        if (Bits() >= slots)
            return true;
        GCWorkList_AddChunk(chunks, chunkCount, chunkCapacity, kChunkWords, true);
        return Bits() >= slots;
    }

    // Clears up to a chunk's worth of the words set since the last clearing,
    // from where the last call stopped; true once every bit reads zero.
    bool ClearStep()
    {
        if (clearNext < dirtyEnd) {
            const int32_t end = std::min(dirtyEnd, (clearNext | (kChunkWords - 1)) + 1);
            uint32_t* chunk = chunks[clearNext >> kChunkShift];
            std::fill(chunk + (clearNext & (kChunkWords - 1)), chunk + ((end - 1) & (kChunkWords - 1)) + 1, 0u);
            clearNext = end;
        }
        if (clearNext < dirtyEnd)
            return false;
        dirtyEnd = 0;
        clearNext = 0;
        return true;
    }
};
