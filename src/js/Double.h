// Bit tests on doubles.
#pragma once

#include <cstdint>
#include <cstring>

// True when all eleven exponent bits are set (NaN or an infinity).
inline bool Double_IsNonFinite(const double* d)
{
    uint64_t bits;
    memcpy(&bits, d, sizeof bits);
    return (bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull;
}

// True when the sign bit is clear (also for +0 and a positive NaN).
inline bool Double_IsSignClear(double d)
{
    uint64_t bits;
    memcpy(&bits, &d, sizeof bits);
    return (bits >> 63) == 0;
}
