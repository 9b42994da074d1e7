// The table of named constants: the built-in constants of the scripting
// language, and the constants that the options chunk and the extensions
// define. Lookups by name serve the asset lookup by name, the key names of
// the virtual buttons and the debugger; code carries constant values already.
//
// Invariants: names and values are parallel arrays in registration order; a
// name may occur more than once and the newest registration wins every
// lookup. The constants that depend on the game (the version-2 group, os_psp
// and the two calling-convention constants) are registered once the header
// says which runtime and whether Steam mode is on, once per kind of runtime.
#pragma once

#include <cstdint>

struct ScriptValue;

// Appends a constant: a copy of the name and a copy of the value.
void Constant_Add(const char* name, const ScriptValue* value);
void Constant_AddReal(const char* name, double value);
// Defines a constant given as texts by the options chunk or an extension.
// The name is trimmed of characters of code 32 and below and must be a
// letter or '_' followed by letters, digits or '_'; otherwise the message
// "Constant name %s  is not valid." is shown and the answer is false. The
// value is read from its text: a number (decimal, or hexadecimal after "0x"
// or "$"), true or false, a text in double quotes, or the name of a constant
// already defined; any other text is kept as a string value.
bool Constant_AddFromText(const char* nameText, const char* valueText);
// The value of the newest constant whose name equals name ignoring case, or
// null.
const ScriptValue* Constant_Find(const char* name);
// An asset index by name, looked for in the order sprite, legacy sound,
// object, audio-engine sound, background, path, font, time line, script,
// room, else the newest constant
// of exactly that name. False, with out -1, when neither has it.
bool Constant_Resolve(const char* name, ScriptValue* out);
int32_t Constant_Count();

// Registers the built-in constants that do not depend on the game.
void Constants_RegisterBuiltins();
// Registers the constants that depend on the game's runtime kind and on
// Steam mode: the version-2 group, or os_psp; dll_cdecl and dll_stdcall
// unless Steam mode is on. Called by the header pre-pass; a second call for
// the same kind of runtime adds nothing.
void Constants_RegisterRuntimeGroup(bool version2, bool steam);
// Defines the options chunk's constants, in order; false at the first that
// fails.
bool Code_Constant_Prepare();
// Frees every name and value; the table becomes empty.
void Constants_FreeAll();
