// The string built-ins: measuring, reading characters and bytes, carving,
// searching, replacing, case mapping and number formatting of UTF-8 texts
// (the character model of Utf8.h).
//
// Positions are 1-based characters unless a built-in says bytes; results
// carved out of a text hold every character in the canonical encoding of its
// 16-bit code point. Text arguments are read with GetArgString (numbers and
// other values give their text form; a string without text reads as empty).
// No built-in reads more arguments than its caller passed: a call with fewer
// leaves the result as the caller preset it. Case mapping uses Unicode's
// simple mappings and never touches the process locale.
#pragma once

// Registers the string built-ins (a row of platform/Builtins.cpp's table, at
// their place among the maths built-ins).
void StringFunctions_Register();

// The widest field and the most decimals string_format prints; larger
// requests are lowered to these, so a script cannot ask for a text of
// gigabytes.
constexpr int STRING_FORMAT_MAX_WIDTH = 4096;
constexpr int STRING_FORMAT_MAX_DECIMALS = 1000;
