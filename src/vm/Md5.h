// MD5 (RFC 1321) behind the hash built-ins, with the reference code's
// context: bit count, state, input block and the finished digest.
//
// Invariant: between calls the input block holds (bitCount / 8) mod 64
// pending bytes; MD5_Final fills digest and leaves the context spent (a new
// message starts with MD5_Init).
#pragma once

#include <cstddef>
#include <cstdint>

struct MD5Context {
    // Message length in bits, low word first.
    uint32_t bitCount[2];
    uint32_t state[4];
    uint8_t input[64];
    uint8_t digest[16];
};

void MD5_Init(MD5Context* context);
// Appends bytes; null bytes or a length of 0 add nothing.
void MD5_Update(MD5Context* context, const void* bytes, size_t length);
// Pads, appends the bit count and writes the 16-byte digest (the state words
// little-endian) into context->digest.
void MD5_Final(MD5Context* context);
