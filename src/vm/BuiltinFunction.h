// The registry of built-in functions: one table of records in registration
// order, whose index is the built-in's function id. Scripts and bytecode call
// a built-in by that index; names are resolved only when the data file is
// bound, when the debugger asks, and when a global name is read as a
// function.
//
// Invariants:
// - A record's index never changes once registered, so ids stored in
//   bytecode and method values stay valid; the table only grows (by 500
//   records) until BuiltinFunction_FreeAll.
// - Every record's name is an owned copy from the memory manager, of any
//   length.
// - Records at and beyond BuiltinFunctionCount read zero.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

class CInstance;
struct ScriptValue;

// Writes its result into `result`, may use either instance (both may be
// null) and reads argCount values from args.
using BuiltinRoutine = void (*)(ScriptValue* result, CInstance* self, CInstance* other, int argCount,
                                ScriptValue* args);

struct BuiltinFunction {
    char* name;
    BuiltinRoutine routine;
    // -1: any number of arguments.
    int32_t argCount;
    // Stored and reported; nothing acts on it.
    uint8_t flag;
};

// Function ids besides a registry index.
constexpr int32_t FUNCTION_ID_SCRIPT_BASE = 100000;
constexpr int32_t FUNCTION_ID_SCRIPT_EXECUTE = 499999;
constexpr int32_t FUNCTION_ID_EXTENSION_BASE = 500000;

extern BuiltinFunction* BuiltinFunctions;
extern int32_t BuiltinFunctionCount;
extern int32_t BuiltinFunctionCapacity;

// True (the start value) while the data-structure and vertex built-ins check
// their arguments.
extern bool BuiltinChecks;

// Appends a record (a copy of name) and returns the table. When the table
// cannot grow, nothing is added (the memory manager has reported it).
BuiltinFunction* BuiltinFunction_Register(const char* name, BuiltinRoutine routine, int32_t argCount, uint8_t flag);

// One row of a module's table of built-ins: what BuiltinFunction_Register
// takes.
struct BuiltinRow {
    const char* name;
    BuiltinRoutine routine;
    int32_t argCount;
    uint8_t flag;
};

// Registers a table's rows in order. Every group of built-ins is one such
// table (or a few, where another file's group takes its ids in between),
// defined beside the routines it names.
void BuiltinFunction_RegisterRows(std::span<const BuiltinRow> rows);
// Replaces the routine of the first record with that name; an unknown name
// changes nothing.
void BuiltinFunction_Replace(const char* name, BuiltinRoutine routine);
// Resolves a name to a function id: a script of that name first (100000 +
// its index), then an extension function (500000 + its index), then
// "script_execute" as 499999 when no compiled game code exists, then the
// first registry record of that name. False with id -1 for an unknown, empty
// or null name.
bool BuiltinFunction_FindByName(const char* name, int32_t* id);
// For an index of a record: its name, routine, argument count and flag. Any
// other index leaves the outputs as they are.
void BuiltinFunction_GetInfo(int32_t index, const char** name, BuiltinRoutine* routine, int32_t* argCount,
                             int32_t* flag);
// Frees the names and the table (and the list of checked pairs); table,
// count and capacity become null and 0.
void BuiltinFunction_FreeAll();

// A built-in with a checked and an unchecked routine; SetReleaseMode switches
// between them by name. The registrar registers the checked routine and
// announces the pair here (name must stay valid: registrars pass literals).
// False when the list of pairs cannot grow.
bool BuiltinFunction_AddCheckedPair(const char* name, BuiltinRoutine checked, BuiltinRoutine unchecked);
// Stores the checks flag and gives every announced built-in its checked
// (checks true) or unchecked routine.
void SetReleaseMode(bool checks);
