// 64-bit integer arithmetic that wraps and never traps, for the operators of
// the interpreter and of the compiled code: sums, differences and products
// are taken modulo 2^64.
#pragma once

#include <cstdint>

inline int64_t Add64(int64_t a, int64_t b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

inline int64_t Sub64(int64_t a, int64_t b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

inline int64_t Mul64(int64_t a, int64_t b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

// Quotient and remainder truncating toward zero for a divisor that is not 0:
// the most negative value divided by -1 is itself, its remainder 0.
inline int64_t Div64(int64_t a, int64_t b)
{
    return b == -1 ? Sub64(0, a) : a / b;
}

inline int64_t Rem64(int64_t a, int64_t b)
{
    return b == -1 ? 0 : a % b;
}
