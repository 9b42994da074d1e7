// Hashes of the engine's hash maps: MurmurHash3 (x86, 32-bit) for text keys,
// a multiplicative hash for integer ids and a shift hash for pointers.
// Every function returns the full 32-bit value; the maps keep the low 31 bits.
#pragma once

#include <cstddef>
#include <cstdint>

// MurmurHash3 x86 32-bit of `length` bytes; blocks are read as little-endian
// words whatever the alignment of `data`.
uint32_t MurmurHash3(const void* data, size_t length, uint32_t seed);

// MurmurHash3 of a zero-terminated text without its terminator, seed 0.
// A null text hashes like the empty text.
uint32_t StringHash(const char* text);

// True when both texts hold the same bytes. Two null texts are equal; a null
// text equals no other text.
bool StringsEqual(const char* a, const char* b);

// Hash of an integer id: key * 0x9E3779B1 + 1 modulo 2^32 (the same value as
// 1 - key * 0x61C8864F).
inline uint32_t IntKeyHash(int32_t key)
{
    return static_cast<uint32_t>(key) * 0x9E3779B1u + 1u;
}

// Hash of an object pointer: the address without its low 8 bits (objects are
// far larger than that and at least 16-byte aligned) plus one.
inline uint32_t PointerKeyHash(const void* key)
{
    return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(key) >> 8) + 1u);
}
