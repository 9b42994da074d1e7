// Text conversions at the edges of the runtime: the legacy "#" line-break
// rule of message and drawing texts, environment variables as UTF-8 text,
// UTF-16 text cut to 8 bits, and the whole numbers of command lines and INI
// files.
//
// Every new text comes from the memory manager; the caller frees it with
// MemFree.
#pragma once

#include <cstdint>

// Older games write a line break as "#" and a literal "#" as "\#". Unless the
// game's runtime is version 2, rewrites the UTF-8 text in place (it never
// grows): each "#" becomes a line feed, and a "#" right after a backslash
// replaces that backslash. Returns the number of UTF-8 characters of the
// result; 0 for null. Version-2 runtimes keep the text and get its count.
int32_t ConvertHashNewlines(char* text);

// The value of an environment variable as a new UTF-8 text (the process
// environment is already UTF-8 here), or null when the name is null or the
// variable is not set.
char* GetEnvUtf8(const char* name);

// A new text of the low byte of each unit of a zero-terminated UTF-16 text,
// one byte per unit, with a terminating zero; null for null.
char* WideToNarrowCopy(const char16_t* text);

// Leading blanks, an optional sign, then the leading digits; 0 when the text
// does not begin with a number. Values beyond int are held at its limits.
int ParseLeadingInt(const char* text);
