// Variable names and ids. Every user variable has the id 100000 + n, where n
// is its member slot in the object that holds it; ids below 100000 are
// built-in variables (Variables.h). These tables turn names into slots and
// ids back into names.
//
// Two layouts, chosen by the bytecode version of the data file:
// - scoped (version 15 and later): a list of global names (item n names
//   global 100000 + n), a list of instance names (item n names instance
//   variable 100000 + n) with a name-to-slot map, and one list of local names
//   per script;
// - single table (older files): one table of names for every user variable,
//   used as a global or as an instance variable alike.
// The single table also serves VarId_FindOrAddGlobal in both layouts: the
// loader resolves the compiled code's variable-name records through it.
//
// Invariants:
// - A name, once entered, keeps its slot for the whole run (until VarId_Init
//   starts the scoped tables of a newly loaded file).
// - Every text the instance-name map is keyed by lives in this module until
//   the map is replaced, so a key never dangles; the map holds each text at
//   most once.
// - VarId_GetName never returns null.
//
// The tables are made by VarId_CreateTables (called in the start-up order of
// the process's globals, StartupGlobals.h) or on first use, and freed by
// VarId_FreeTables. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

class NBObjectBase;

// Answer of the lookups for a name without a slot or id.
constexpr int32_t VARID_NONE = -1;

// Selects the layout: version 15 and later scoped, older the single table.
// Scoped until the loader says otherwise.
void VarId_SetBytecodeVersion(int32_t bytecodeVersion);

// Starts the scoped tables of a data file: both lists are emptied and sized
// to the counts (their items read null) and the instance-name map is made
// anew with 128 entries. The third count is not used. False, with both lists
// left empty, for a negative count or when the memory manager fails.
bool VarId_Init(int32_t globalCount, int32_t instanceCount, int32_t localCount);

// Enters a name while the variable chunk is read:
// - scope -5: global `index` (the list grows to hold it);
// - scope -1: instance variable `index` when the index lies inside the
//   instance list; in every case the map gives the name that slot, which is
//   how slots beyond the list (such as 10000000) get a name;
// - scope -6: nothing is entered; the answer is the id of an existing name:
//   a global, else an instance variable, else a built-in variable, else -1.
// Returns index + 100000 for every scope but -6; -1 for a null name or a
// negative index, and for a global index of 1 << 20 or more (no file names
// that many globals; a bigger index is a damaged file).
int32_t VarId_Define(const char* name, int32_t scope, int32_t index);

// The single table: a built-in variable's index when the name is one, else
// 100000 + the position of the name, appending it when new. -1 for a null
// name.
int32_t VarId_FindOrAddGlobal(const char* name);

// The member slot (no 100000 offset) of a name on an object, entering the
// name when new. For the global object while collection is off: the global
// list (a new name takes its lowest empty item, else the next one). For any
// other object: the instance-name map, and a new name takes the lowest empty
// item of the instance list. With the single table in use, every object's
// names live in the single table. -1 for a null name.
int32_t VarId_FindOrAdd(NBObjectBase* object, const char* name);
// The same lookups without entering anything: the slot, or -1.
int32_t VarId_Find(NBObjectBase* object, const char* name);
// The slot of an instance variable name, or -1.
int32_t VarId_FindInstanceVar(const char* name);

// The name of an id as seen from the code of scriptName:
// - below 100000: the built-in variable's name (BuiltinVariable_Name);
// - single table: its entry;
// - scoped: scope -5 a global; -7 and -12 a local of scriptName's list (with
//   collection on, also of the list named "vtl_Script_<scriptName>" when such
//   a script exists); -1, -9, -11 and instance ids (100000 and up) an
//   instance variable, from the list or else the map.
// "<unknown variable>" for every other scope and every id the tables lack.
const char* VarId_GetName(const char* scriptName, int32_t scope, int32_t id);

// The debugger's lookup of a name by kind (0 global, 1 instance, 2 local of
// currentScript, 3 any): a built-in variable's index first, then as the kind
// allows an instance variable, a global and a local, each as 100000 + its
// slot. -1 when none has the name. currentScript may be null (no locals).
int32_t VarId_FindByScope(const char* name, int32_t kind, const char* currentScript);

// The debugger's name lists, in slot order: the number of global (scope -5)
// or instance (scope -1) slots, and the name of slot n (null for an
// unnamed slot). With the single table in use both read that table.
int32_t VarId_SlotCount(int32_t scope);
const char* VarId_SlotName(int32_t scope, int32_t n);
// The local-name lists: their number, and list i's script name with its
// names (count through *count).
int32_t VarId_LocalListCount();
const char* VarId_LocalList(int32_t i, int32_t* count, const char* const** names);

// Builds the local-name lists from the data file's records: listCount lists,
// each a pair of 32-bit little-endian words {local count k, file offset of the
// script's name} followed by k pairs {unused, file offset of the local's
// name}. Offsets are from the start of the loaded file (fileBase, fileSize
// bytes); 0 gives a null name. The lists built before are dropped first.
// False when the records run past recordBytes or a name offset lies outside
// the file or is not terminated inside it; the lists read up to that point
// are kept.
bool VarId_LoadLocalNames(int32_t listCount, const uint8_t* records, size_t recordBytes, const uint8_t* fileBase,
                          size_t fileSize);
// Gives the script of that name the local names names[0..count-1] (copies);
// a script already listed gets the new names in place of its old ones.
void VarId_SetLocalNames(const char* scriptName, const char* const* names, int32_t count);

// Start-up and exit: makes the global-name list and the instance-name list
// (each with room for 8 names, growing by 8) when they do not exist yet, and
// frees every table and name.
void VarId_CreateTables();
void VarId_FreeTables();
