// SHA-1 (RFC 3174) behind the hash built-ins and signatures, with the
// reference code's context and its three calls.
//
// Invariants: the message block holds messageBlockIndex (0..63) pending bytes;
// once computed, the five intermediate words are the digest and the context
// takes no more input until SHA1_Reset; once corrupted, it gives no digest.
#pragma once

#include <cstddef>
#include <cstdint>

struct SHA1Context {
    uint32_t intermediateHash[5];
    // Message length in bits, 64 bits in two words.
    uint32_t lengthLow;
    uint32_t lengthHigh;
    uint8_t messageBlock[64];
    int32_t messageBlockIndex;
    bool computed;
    bool corrupted;
};

void SHA1_Reset(SHA1Context* context);
// Appends bytes. A length of 0 is ignored; null bytes with a length leave the
// context as it is. Input after the digest was taken, or past 2^64 bits,
// marks the context corrupted.
void SHA1_Input(SHA1Context* context, const void* bytes, size_t length);
// Pads the message once and leaves the digest in intermediateHash (word 0
// first, each word's high byte first in the usual written form); false when
// the context is corrupted.
bool SHA1_Result(SHA1Context* context);
