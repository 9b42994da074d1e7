// Base64 with the standard alphabet and "=" padding, no line breaks: the
// routines behind the Base64 built-ins, also used by the buffers, the secure
// map files and the leaderboard results.
//
// Decoding stops silently at the first "=" or the first character outside
// the alphabet: a line break ends the data, and what came before is the
// result. Nothing here reads past a text's terminator or writes past the
// buffer size it is given.
#pragma once

#include <cstddef>
#include <cstdint>

// The size of the buffer Base64_Encode needs for count bytes, terminator
// included: four characters for every three bytes or part of three, plus 1.
size_t Base64_EncodedSize(size_t count);
// Writes the Base64 text of the bytes and a terminating NUL into out, which
// holds at least Base64_EncodedSize(count) bytes.
void Base64_Encode(const uint8_t* bytes, size_t count, char* out);
// Decodes the text into out. Binary mode writes at most outSize bytes; text
// mode at most outSize - 1 followed by a NUL (nothing for outSize 0).
// Returns the number of decoded bytes written (the NUL not counted).
size_t Base64_Decode(const char* text, size_t outSize, uint8_t* out, bool textMode);
// The number of bytes a text decodes to as counted by its groups of four: 3
// for every group but the last, which adds one less than its characters up
// to its first "=" or character outside the alphabet (nothing for one).
size_t Base64_DecodedLength(const char* text);
