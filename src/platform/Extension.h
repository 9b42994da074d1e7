// The extension packages the data file declares (its "EXTN" chunk): read
// into packages, files and functions, prepared once every chunk is read
// (each function defined through the native library layer, platform/Dll.h,
// and entered in tables by its id), each file's initialisation function run
// at game start and its finalisation function at game end, and the
// functions found by name and called by id for scripts.
//
// The maker's own package, "NimboGames", is read like any other and dropped
// at preparation: nothing of it is defined or run.
//
// Main thread only.
#pragma once

#include <cstdint>

struct ScriptValue;
class CExtensionPackage;

// Reads the chunk's payload; false (with the load's failure recorded) for a
// reference outside the file.
bool Extension_Load(uint32_t payload, uint32_t length);
// Drops the maker's package, adds every file's constants, defines every
// function and fills the tables by id. Always true.
bool Extension_Prepare();
// Run every file's initialisation (or finalisation) function, a script of
// that name first, else a function of the same package; false after an
// aborting error message when one is neither or its script fails.
bool Extension_RunInitFunctions();
bool Extension_RunFinalFunctions();
// The id of the first function of that name, in package, file and function
// order, or -1.
int Extension_FindFunction(const char* name);
// Calls the function of the id into result; false when no function has
// that id (the result is left as it was).
bool Extension_CallFunction(int32_t index, int32_t argCount, ScriptValue* args, ScriptValue* result);
// The package table, for inspection: its slot count and a slot (null when
// empty).
int32_t Extension_PackageCount();
const CExtensionPackage* Extension_Package(int32_t slot);
// Frees every package and table (before a data file is read again, and at
// the end).
void Extension_Free();
