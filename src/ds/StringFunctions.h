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

#define STRING_BUILTIN(name) \
    void name(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args)

STRING_BUILTIN(F_StringFormat);
STRING_BUILTIN(F_Chr);
STRING_BUILTIN(F_AnsiChar);
STRING_BUILTIN(F_Ord);
STRING_BUILTIN(F_StringLength);
STRING_BUILTIN(F_StringPos);
STRING_BUILTIN(F_StringCopy);
STRING_BUILTIN(F_StringCharAt);
STRING_BUILTIN(F_StringOrdAt);
STRING_BUILTIN(F_StringByteLength);
STRING_BUILTIN(F_StringByteAt);
STRING_BUILTIN(F_StringSetByteAt);
STRING_BUILTIN(F_StringDelete);
STRING_BUILTIN(F_StringInsert);
STRING_BUILTIN(F_StringLower);
STRING_BUILTIN(F_StringUpper);
STRING_BUILTIN(F_StringRepeat);
STRING_BUILTIN(F_StringLetters);
STRING_BUILTIN(F_StringDigits);
STRING_BUILTIN(F_StringLettersDigits);
STRING_BUILTIN(F_StringReplace);
STRING_BUILTIN(F_StringReplaceAll);
STRING_BUILTIN(F_StringCount);
STRING_BUILTIN(F_StringHashToNewline);

#undef STRING_BUILTIN

// The widest field and the most decimals string_format prints; larger
// requests are lowered to these, so a script cannot ask for a text of
// gigabytes.
constexpr int STRING_FORMAT_MAX_WIDTH = 4096;
constexpr int STRING_FORMAT_MAX_DECIMALS = 1000;
