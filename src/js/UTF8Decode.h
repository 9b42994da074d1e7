// The UTF-8 decoder of the object runtime.
#pragma once

#include <cstdint>

// Decodes the code point at the cursor and moves the cursor past it. A lead
// byte that starts no sequence, and a sequence cut short by a byte that is
// not a continuation byte (the terminating zero included), give U+FFFD; the
// cursor then stops at the offending byte, never past the text's end.
// Code points above 0xFFFF come out whole.
uint32_t UTF8_DecodeCodePoint(const char** cursor);
