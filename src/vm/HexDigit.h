// The value of one hexadecimal digit, for the readers of hex text (memory
// streams, ds data written as text, script number literals, the data-file
// writer's descriptions), and the test for a decimal digit (in the C
// locale's sense whatever char's sign, where isdigit is undefined for a
// negative char).
#pragma once

// 0..15 for '0'-'9', 'a'-'f' and 'A'-'F'; -1 for anything else.
constexpr int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// True for '0'-'9'.
constexpr bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}
