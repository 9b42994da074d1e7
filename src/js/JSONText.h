// What the object runtime's JSON object and the data structures' JSON share,
// so that a value is written and read by one rule wherever it sits: the
// text of each plain value, the bound on nesting, and reading numbers.
//
// Invariants:
// - Plain values: a real in fixed notation with six decimals ("2.000000")
//   when that reads back as the same number, else in the shortest form that
//   does ("1e-07"); NaN and the infinities as NaN, Infinity and -Infinity,
//   which the tokener reads back; int32 and int64 values whole; a bool true
//   or false; a pointer, whose address is never shown to a script or
//   written to a file, null, as are undefined and the other kinds.
// - A real is never written as a bare integer, so every integer text that
//   the tokener reads as an integer came from an int32 or int64 value.
// - Parsing reads an integer too large for 64 bits as the nearest double,
//   where the tokener alone would clamp it to the 64-bit range.
// - Nesting: every container written (object, engine array, ds_map,
//   ds_list) counts one level; a structure deeper than JSON_DEPTH_MAX
//   levels is refused with a TypeError, before the native stack runs out.
//
// Main thread only.
#pragma once

#include <json-c/json_tokener.h>

#include <cstddef>

#include "vm/ScriptValue.h"

constexpr int JSON_DEPTH_MAX = 1000;
// The reader's bound: every value read (each container, and each plain value
// inside one) takes one level of the tokener's stack, member names none; a
// text that goes deeper does not parse.
constexpr int JSON_READ_DEPTH_MAX = 32;

// The JSON value of a plain value (null for the kinds written as null).
json_object* JSONText_FromScalar(const ScriptValue* value);
// Enters one more level of a container being written: false, with a
// TypeError raised, when that goes past JSON_DEPTH_MAX. Each true is
// matched by one JSONText_Leave.
bool JSONText_Enter();
void JSONText_Leave();
// Raises the TypeError of a structure nested too deep for JSON.
void JSONText_ThrowTooDeep();
// json_tokener_parse_ex of the first `length` bytes of text (a tokener of
// JSON_READ_DEPTH_MAX levels), with big integers read as above. The error and the
// offset reached in the text (as given) are stored where asked.
json_object* JSONText_Parse(const char* text, size_t length, json_tokener_error* error, size_t* end);
