// The scrambling of the two texts (skeleton JSON and atlas) that a skeleton
// sprite's record in the data file carries. The data-file writer scrambles,
// the sprite loader restores; both take the seed from here, so a file this
// project writes always reads back.
//
// Each byte has an 8-bit key added to it when scrambled (subtracted when
// restored, modulo 256); the key starts at the seed and becomes
// key x (key + 1) modulo 256 after each byte. Each text starts with a fresh
// key.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint8_t kSkeletonTextSeed = 0x6B;

inline void SkeletonText_Scramble(uint8_t* text, size_t length)
{
    uint8_t key = kSkeletonTextSeed;
    for (size_t i = 0; i < length; ++i) {
        text[i] = static_cast<uint8_t>(text[i] + key);
        key = static_cast<uint8_t>(key * (key + 1));
    }
}

inline void SkeletonText_Restore(uint8_t* text, size_t length)
{
    uint8_t key = kSkeletonTextSeed;
    for (size_t i = 0; i < length; ++i) {
        text[i] = static_cast<uint8_t>(text[i] - key);
        key = static_cast<uint8_t>(key * (key + 1));
    }
}
