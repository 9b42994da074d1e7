// The engine's JSON: the one walk that writes a value as JSON wherever it
// sits (JSON.stringify, json_encode and the secure save all write through
// it), the text of each plain value, the bound on nesting, and reading
// numbers.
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
//   An object met again inside itself is refused with a TypeError too.
// - One conversion's depth and open objects are its JsonConversion, which
//   the walk passes down: nothing of one conversion outlives it.
//
// Main thread only.
#pragma once

#include <json-c/json_tokener.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "vm/ScriptValue.h"

constexpr int JSON_DEPTH_MAX = 1000;
// The reader's bound: every value read (each container, and each plain value
// inside one) takes one level of the tokener's stack, member names none; a
// text that goes deeper does not parse.
constexpr int JSON_READ_DEPTH_MAX = 32;

// One conversion into JSON, passed down the walk: how many containers deep
// it is, and the objects being written, outermost first (a cycle leads back
// into one of them).
struct JsonConversion {
    int depth = 0;
    std::vector<NBObjectBase*> converting;
};

// The engine's JSON encoder: the json-c value of a script value (json-c's
// null is a null pointer; the caller owns what is made). A value that names
// a data structure is written by the structures (js/JsonServices.h); an
// engine array as one array of its cells, rows one after another; an object
// through JS_ObjectToJson; any other value as a plain value. False when the
// conversion was refused (a TypeError raised, nothing made).
bool Json_FromValue(JsonConversion* conversion, const ScriptValue* value, json_object** json);
// Enters one more level of a container being written: false, with a
// TypeError raised, when that goes past JSON_DEPTH_MAX. Each true is
// matched by one JSONText_Leave.
bool JSONText_Enter(JsonConversion* conversion);
void JSONText_Leave(JsonConversion* conversion);
// A container being written, held so that a fatal error's unwind through the
// walk releases it with the members added so far.
struct JsonRelease {
    void operator()(json_object* json) const { json_object_put(json); }
};
using JsonHeld = std::unique_ptr<json_object, JsonRelease>;
// Ends a container entered with JSONText_Enter: leaves its level, then hands
// the container made over in *json when ok, or releases it when a member was
// refused (nothing made). Returns ok.
bool JSONText_Finish(JsonConversion* conversion, bool ok, JsonHeld made, json_object** json);
// Raises the TypeError of a structure nested too deep for JSON.
void JSONText_ThrowTooDeep();
// json_tokener_parse_ex of the first `length` bytes of text (a tokener of
// JSON_READ_DEPTH_MAX levels), with big integers read as above. The error and the
// offset reached in the text (as given) are stored where asked.
json_object* JSONText_Parse(const char* text, size_t length, json_tokener_error* error, size_t* end);
