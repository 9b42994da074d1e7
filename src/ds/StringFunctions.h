// The string built-ins: measuring, reading characters and bytes, carving,
// searching, replacing, case mapping and number formatting of UTF-8 texts
// (the character model of Utf8.h). Function_Math_Init registers them.
//
// Positions are 1-based characters unless a built-in says bytes; results
// carved out of a text hold every character in the canonical encoding of its
// 16-bit code point. Text arguments are read with GetArgString (numbers and
// other values give their text form; a string without text reads as empty).
// No built-in reads more arguments than its caller passed: a call with fewer
// leaves the result as the caller preset it. Case mapping uses Unicode's
// simple mappings and never touches the process locale.
#pragma once

class CInstance;
struct ScriptValue;

void F_StringFormat(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_Chr(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_AnsiChar(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_Ord(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_StringLength(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_StringPos(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_StringCopy(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_StringCharAt(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_StringOrdAt(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_StringByteLength(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_StringByteAt(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_StringSetByteAt(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_StringDelete(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_StringInsert(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_StringLower(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_StringUpper(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_StringRepeat(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_StringLetters(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_StringDigits(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_StringLettersDigits(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_StringReplace(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_StringReplaceAll(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_StringCount(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_StringHashToNewline(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);


// The widest field and the most decimals string_format prints; larger
// requests are lowered to these, so a script cannot ask for a text of
// gigabytes.
constexpr int STRING_FORMAT_MAX_WIDTH = 4096;
constexpr int STRING_FORMAT_MAX_DECIMALS = 1000;
