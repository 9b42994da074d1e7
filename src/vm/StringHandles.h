// String handles: the 32-bit numbers that string entries of the value stack
// hold in place of ScriptString pointers, so that a string entry stays 4
// bytes wide on a 64-bit build and the bytecode's stack arithmetic (entry
// sizes, the 4-byte units of pop's swap form) is kept exactly.
//
// Invariants:
// - Handle 0 is the null string reference; it is always valid and never
//   allocated.
// - A live handle holds exactly one reference on its ScriptString (or holds a
//   null record); that reference is released by StringHandle_Release or
//   handed back by StringHandle_Take, after which the handle is dead.
// - A handle carries its slot in the low 24 bits and the slot's generation in
//   the high 8 bits: a dead or forged handle is refused (an error report and a
//   null result), never read as whatever string reuses its slot, until the
//   generation wraps after 255 reuses of the same slot.
// - Freed slots go on a free list and are reused first; a table that has
//   grown to its working size allocates nothing more.
// - Main thread only: only the interpreter's value stack holds handles.
#pragma once

#include <cstdint>

class ScriptString;

// A handle holding the caller's reference on the record (the caller gives
// that reference up). A null record gives handle 0.
uint32_t StringHandle_Make(ScriptString* takesReference);
// The record of a live handle, borrowed (no count change); null for handle 0.
// A dead or forged handle is reported as an error and gives null.
ScriptString* StringHandle_Get(uint32_t handle);
// Frees the handle and hands its reference to the caller; null for handle 0.
// A dead or forged handle is reported and gives null.
ScriptString* StringHandle_Take(uint32_t handle);
// Frees the handle and releases its reference (handle 0: nothing). A dead or
// forged handle is reported.
void StringHandle_Release(uint32_t handle);
// True for handle 0 and for live handles; no report.
bool StringHandle_IsValid(uint32_t handle);
// The number of live handles (for leak checks).
int32_t StringHandle_LiveCount();
