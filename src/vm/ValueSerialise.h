// The serialised form of a value inside a buffer, which the data
// structures' write and read functions, saved states and the network store.
//
// Layout (through the buffer's typed operations, little-endian): the kind
// word as an s32, then by kind: number and bool an f64; string a string
// value (a missing text as the one-character text of the byte 4); array the
// s32 row count, then per row its s32 length and each element in this same
// form; ptr a u64; int32 an s32; int64 a u64; every other kind nothing.
//
// Invariants:
// - No address leaves or enters through this form: a ptr value is written
//   with the u64 0 and read back as a null ptr value.
// - An array that holds itself (at any depth) writes the inner occurrence
//   as an undefined value, so writing ends.
// - Reading trusts nothing it reads: row counts and lengths are checked
//   against the bytes the buffer still holds (every element takes at least
//   its 4-byte kind), arrays nest at most kMaxSerialisedDepth deep, and a
//   read that runs out of data or meets a bad count fails as a whole.
#pragma once

#include <cstdint>

class IBuffer;
struct ScriptValue;

constexpr int32_t kMaxSerialisedDepth = 512;

void WriteValueToBuffer(const ScriptValue* value, IBuffer* buffer);
// Writes one s32.
void WriteBufferInt32(IBuffer* buffer, int32_t value);
// Reads one value into a slot that holds nothing (its flags word is left as
// it is). True when the whole value was read; otherwise the slot is
// undefined and what was read of it is released.
bool ReadValueFromBuffer(ScriptValue* slot, IBuffer* buffer);
