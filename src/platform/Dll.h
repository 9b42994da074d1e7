// Functions of native libraries that scripts and extensions call: the table
// of defined functions, their definition, their calls with script values and
// the freeing of a library.
//
// A library name is one of the game's own files: it resolves only inside the
// folder of the game's data file (never the save area, never an absolute
// path or ".."), and a Windows name maps to the shared object beside it:
// "foo.dll" is looked for as "foo.so", then "libfoo.so", then as given (see
// DLL_ResolveLibrary). Calls follow the one C calling convention of the
// platform; the declared convention is kept for the built-ins and not used.
//
// A call takes up to 4 arguments, each a number (double) or a string (a
// pointer to its UTF-8 text), or 5 to 16 numbers; the result is a double or
// a text pointer, which is copied and never freed.
//
// Main thread only (the callbacks handed to a "RegisterCallbacks" function
// may run on any thread).
#pragma once

#include <cstddef>
#include <cstdint>

struct ScriptValue;

constexpr int32_t DLL_MAX_ARGUMENTS = 16;

// The id of the new definition, or -1 (reported on the consoles).
int32_t DLL_Define(const char* path, const char* name, int32_t convention, int32_t argCount, const int32_t* stringFlags,
                   int32_t resultIsString);
// Calls the function of the id: the result is the number 0 unless the id is
// defined, argCount matches the definition and its library is loaded (and
// calls are not disabled by "-ext").
void DLL_Call(int32_t id, int32_t argCount, const ScriptValue* args, ScriptValue* result);
// Frees the library the name resolves to, once: the calls of every function
// defined from it return 0 after, and a later definition loads it anew.
void DLL_Free(const char* path);
// The absolute path of a library name inside the game's folder into
// destination; false (with the reason on the debug console) for a name that
// is absolute, climbs with "..", lies in the save area or names no file.
bool DLL_ResolveLibrary(const char* path, char* destination, size_t size);
// Forgets every definition (closing nothing: a library's code may still be
// referenced by what it handed out). At process end and in tests.
void DLL_Reset();
