// The runtime's UTF-8 model and the text routines built on it.
//
// A character is one to three bytes, told by its lead byte: below 0x80 one
// byte; otherwise three when bit 5 of the lead is set, else two. It decodes
// to a 16-bit code point. Continuation bytes are not tested for their top
// bits. A lead of 0xF0 or above starts a four-byte sequence, which lies
// outside the 16-bit model: it is walked as one character and decodes to the
// replacement character U+FFFD, so measuring, walking and comparing treat it
// as one unit.
//
// Invariants: every routine stops at the terminating zero byte, also inside a
// character (a character cut short by the end decodes from the bytes it has);
// code points stay 16-bit; positions handed back always lie on a lead byte or
// on the terminator. Texts built here come from the memory manager.
#pragma once

#include <cstdint>

constexpr uint16_t UTF8_REPLACEMENT_CHAR = 0xFFFD;

// Decodes the character at the cursor and moves the cursor past it; a zero
// byte decodes to 0 and is stepped over too.
uint16_t UTF8_DecodeChar(const char** cursor);
// Writes the 1-3 byte encoding of the code point and moves the cursor past
// it; returns the first written byte.
char* UTF8_EncodeChar(char** cursor, uint16_t codePoint);
// The bytes the encoding of the code point takes (1-3).
int UTF8_EncodedLength(uint16_t codePoint);
// The number of characters; 0 for null.
int32_t UTF8_Length(const char* text);
// The byte offset of the 0-based character index (the terminator's offset
// when the text is shorter).
int32_t UTF8_ByteOffset(const char* text, int32_t characterIndex);

// Compares at most n characters by code point: 0 when n is 0 or n
// characters matched; else the difference at the first mismatch or where a
// text ended (an ended text gives 0). A negative n compares the first
// characters only.
int UTF8_CompareN(const char* a, const char* b, int32_t n);
// Walks both texts while their ASCII-lower-cased code points agree; returns
// the difference of the raw code points where they stop agreeing, 0 when
// both ended.
int UTF8_CompareNoCase(const char* a, const char* b);
// The first character position of text where the substring matches (an
// empty substring matches the first position of a non-empty text); null when
// none.
const char* UTF8_FindSubstring(const char* text, const char* substring);
// The 0-based character index of the first match; -1 when none, or when
// either text is null or empty.
int32_t UTF8_IndexOf(const char* substring, const char* text);
// Scans backwards from the terminator (examined first) to the first byte and
// returns the last character whose code point equals c1 or c2 (each taken as
// a signed byte); null when none.
const char* UTF8_FindLastOf(const char* text, char c1, char c2);

// Frees *destination and makes it a new text of min(count, length - start)
// characters from the 0-based character start (empty when start lies at or
// past the end, or count is 0 or less), each character re-encoded.
void UTF8_Substring(char** destination, const char* text, int32_t start, int32_t count);
// Replaces *destination (null reads as empty) by a new text of it followed
// by text, freeing the old one.
void String_Append(char** destination, const char* text);
// Deletes count characters from the 1-based position index, inside the text:
// nothing when count <= 0, index < 1 or index lies past the last character;
// the deletion stops at the end.
void UTF8_DeleteInPlace(char* text, int32_t index, int32_t count);
// *destination (null on entry) becomes text with the first (all false) or
// every (all true) occurrence of substr replaced by newstr, scanning left to
// right and resuming after each replaced occurrence; an empty substr never
// matches.
void String_Replace(char** destination, const char* text, const char* substr, const char* newstr, bool all);
