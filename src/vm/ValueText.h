// The text form of a whole value: what string concatenation of the compiled
// code, built-in arguments wanting a string, operator error messages and
// debug output show of a value.
//
// Texts are built in a growable text of three fields the caller keeps: the
// write position, the start and the capacity (all from the memory manager;
// the caller frees the start). The text is zero-terminated at the write
// position after every append.
//
// The form is walked depth first. An array record or object that is already
// being printed further up the same walk (a cycle) prints as bare brackets or
// nothing; one that merely appears twice side by side prints in full each
// time. The walk is tracked per thread and across re-entry (an object's
// toString that prints values again), and nesting deeper than the tracked
// path is cut the same way, so no value can make the walk run without end.
#pragma once

#include <cstddef>
#include <cstdint>

struct ScriptValue;

// Appends the text; when the capacity is below what the text needs, the
// block grows to the larger of twice the capacity and that need.
void AppendText(char** position, char** start, int32_t* capacity, const char* text);

// Appends the value's text form:
//   number  "NaN"; a whole number in 64 bits as "%lld"; else "%.2f"
//   string  its text; array "{ { e,e,... },  ... }"; ptr "%p";
//   undefined "undefined"; object "null", or the result of its callable
//   toString member; int32 "%d"; int64 "%lld"; bool "0" or "1";
//   unset   nothing, reporting "STRING argument is unset"; other kinds
//   nothing.
void AppendValueText(char** position, char** start, int32_t* capacity, const ScriptValue* value);

// Bounded formatting into a caller's buffer: the length written, or -1 when
// the text did not fit (the buffer then holds a cut, terminated text) or the
// format failed.
int FormatToBuffer(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
