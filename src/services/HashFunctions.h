// The hash and Base64 built-ins: MD5 and SHA-1 digests of a text's UTF-8
// bytes or of its UTF-16 form, as lower-case hexadecimal text, and Base64
// encoding and decoding of texts.
//
// Each takes one argument, read as text (numbers and other values as their
// text form); a call without an argument leaves the result as it is. The
// file digests are not registered here: they need the save area's file
// rules.
#pragma once

#include <cstddef>
#include <cstdint>

class CInstance;
struct ScriptValue;

// Registers base64_encode, base64_decode, md5_string_unicode,
// md5_string_utf8, sha1_string_unicode and sha1_string_utf8, in this order,
// each with one argument and flag 0.
void HashFunctions_Register();

// The UTF-16 form of a UTF-8 text: one little-endian 16-bit unit per
// character of one to three bytes (a lead byte from 0xF0 up counts as a
// three-byte lead), no terminator, written into out, which holds at least
// 2 * strlen(text) bytes. Stops at the terminator, also inside a character.
// Returns the number of bytes written.
size_t Hash_Utf16Form(const char* text, uint8_t* out);

void F_Base64Encode(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_Base64Decode(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_Md5StringUnicode(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_Md5StringUtf8(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
// The file digests read the named file through the save-area rules (the save
// area, then the game's folder); "" when it is found in neither.
void F_Md5File(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_Sha1StringUnicode(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_Sha1StringUtf8(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_Sha1File(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
