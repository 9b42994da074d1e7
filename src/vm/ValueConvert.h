// Conversions of a script value to a native number for the value operators,
// the setters of built-in variables and the data structures. A value that
// cannot be converted is reported through ReportError, naming the target type,
// and gives 0. No conversion changes the value it reads.
#pragma once

#include <cstdint>

struct ScriptValue;

// Numbers and bools truncate toward zero (0x80000000 when out of range or
// NaN); strings starting with a signed integer parse in base 10, clamped to
// 32 bits; int64 and pointers keep their low 32 bits.
int32_t ValueToInt32(const ScriptValue* value);
