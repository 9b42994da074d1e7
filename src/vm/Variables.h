// Variables of instances, of every instance of a target, of the global object
// and along the global scope chain; the registry of built-in variables; the
// per-variable flag bytes; and the globals' part of a saved game.
//
// Variable ids: 0..9999 index the built-in variable registry; 100000 + n is
// user variable n, member slot n of the object that holds it (an instance
// for instance variables, the global object for globals).
//
// Invariants:
// - The registry holds at most BUILTIN_VARIABLE_MAX records; a record's index
//   is its variable id and never changes until BuiltinVariables_Clear. The
//   name map's keys are the records' own name copies and every key names its
//   record's index; a lookup compares the whole name, never the hash alone.
// - GlobalScopeChain is the global object unless the object runtime put other
//   objects in front or behind; each object leads to the next through m_scope
//   (an object's prototype is not part of the chain).
// - VariableMissingTarget is cleared by every target read on entry and set
//   when it finds no instance.
// Main thread only; the global object is held as a collector root while its
// slots are written.
#pragma once

#include <cstdint>
#include <span>

#include "vm/cArray.h"

class CInstance;
class IBuffer;
class NBObjectBase;
struct ScriptValue;

using BuiltinVariableGetter = bool (*)(CInstance* instance, int32_t arrayIndex, ScriptValue* out);
using BuiltinVariableSetter = bool (*)(CInstance* instance, int32_t arrayIndex, const ScriptValue* value);

struct BuiltinVariable {
    char* name;
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter;  // null: read-only
    bool canSet;
};

constexpr int32_t BUILTIN_VARIABLE_MAX = 500;
constexpr int32_t VARIABLE_ID_USER_BASE = 100000;
// Flag bytes exist for user variables 100000 .. 100000 + this - 1.
constexpr int32_t VARIABLE_FLAG_COUNT = 10000;
extern BuiltinVariable BuiltinVariables[BUILTIN_VARIABLE_MAX];
extern int32_t BuiltinVariableCount;

// Adds a record with a copy of the name and enters the name in the name map
// (made with 128 entries on the first registration). A full registry prints
// "INTERNAL ERROR: Adding too many variables" and drops the registration; a
// null name is dropped too.
void RegisterBuiltinVariable(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter);
// One built-in variable of a table: its name, getter and setter (null:
// read-only).
struct BuiltinVariableRow {
    const char* name;
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter;
};
// Registers a table's rows in order. Every group of built-in variables is one
// such table (or a few, where another file's group takes its ids in between),
// defined beside the getters and setters it names.
void BuiltinVariable_RegisterRows(std::span<const BuiltinVariableRow> rows);
// The index of the name, or -1.
int32_t FindBuiltinVariable(const char* name);
// The name, or "<unknown built-in variable>" outside 0..count-1.
const char* BuiltinVariable_Name(int32_t index);
// Shutdown: frees the names and the name map, empties the registry and frees
// the flag bytes.
void BuiltinVariables_Clear();

// The missing-target flag of the target reads.
extern bool VariableMissingTarget;

// True for a slot holding an accessor pair (a property with a getter or a
// setter) rather than a value.
bool Variable_IsAccessorPair(const ScriptValue* value);

// One object (any object may stand as an instance: its member slots hold its
// variables). A built-in id below the registry's count calls its getter or
// setter, whatever the instance. A user id reads or writes member slot
// id - 100000 with the array index:
// - Get fails for a null object, an object without slots, an index outside
//   an array and any id that is neither built-in nor user;
// - Set stores nothing and succeeds on an object without slots; it fails for
//   a read-only built-in, a null object and an id that is neither.
bool Variable_Get(CInstance* instance, int32_t id, int32_t arrayIndex, ScriptValue* out);
bool Variable_Set(CInstance* instance, int32_t id, int32_t arrayIndex, const ScriptValue* value);

// Targets: -3 all, 0..99999 an object index, 100000 and up an instance id.
// Get reads the first instance of the target (missing flag and false when
// there is none); Set writes every instance and reports a target without any
// ("Unable to find any instance for object index ..."), returning the result
// of the last write. Other negative targets fail.
bool Variable_GetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, ScriptValue* out);
bool Variable_SetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, const ScriptValue* value);
// Reads a variable of a target for compiled code, reporting failures.
bool Variable_GetChecked(int32_t target, int32_t id, int32_t arrayIndex, ScriptValue* out);
// The same on a raw member slot number, for the compiled game code, without
// messages. Of the step's pending lists only instances whose own object is
// the target count, and the slot write looks only at the list of instances
// whose object changed. SetSlot succeeds for every target but the other
// negative ones, found or not.
bool Variable_GetSlotOnTarget(int32_t target, int32_t slot, int32_t arrayIndex, ScriptValue* out);
bool Variable_SetSlotOnTarget(int32_t target, int32_t slot, int32_t arrayIndex, const ScriptValue* value);
// The name of the target's object for messages, or "<unknown_object>".
const char* Variable_TargetObjectName(int32_t target);

// The global object and the head of the global scope chain.
extern NBObjectBase* GlobalObject;
extern NBObjectBase* GlobalScopeChain;
// Makes the global object with slotCount unset slots (the larger of the
// global and instance variable counts) in the oldest collector generation,
// filed in that generation's set while collection is on, and makes it the
// scope chain. A global object made before is freed first.
void Variables_CreateGlobal(int32_t slotCount);
// Frees the global object; the chain becomes empty.
void Variables_FreeGlobal();

// Globals: slot id - 100000 of the global object. Reading an unset global
// whose name is a built-in function's gives a method value that calls it.
bool Variable_GetGlobal(int32_t id, int32_t arrayIndex, ScriptValue* out);
// The slot keeps its flags, or gets 7 when it was unset.
void Variable_SetGlobal(int32_t id, int32_t arrayIndex, const ScriptValue* value);
// Along the scope chain: the first object holding a set value answers; an
// accessor pair found there is read or written through its getter or setter.
bool Variable_GetFromScopeChain(int32_t id, int32_t arrayIndex, ScriptValue* out);
void Variable_SetInScopeChain(int32_t id, int32_t arrayIndex, const ScriptValue* value);
// False when the holder's flags lack bit 1 (not deletable); true otherwise,
// the slot then unset.
bool Variable_DeleteInScopeChain(int32_t id, int32_t arrayIndex);

// The flag byte of user variable id (1 marks a global); 0 outside the table.
// Init makes the table of VARIABLE_FLAG_COUNT bytes, all 0; Free empties it.
void VariableFlags_Init();
void VariableFlags_Free();
uint8_t VariableFlags_Get(int32_t id);
// The table itself, which a saved game writes and reads whole.
cARRAY_STRUCTURE<uint8_t>& VariableFlags_Table();

// The globals' part of a saved game: the number of global slots, each
// slot's value, the number of flag bytes and each flag byte.
void GlobalVariables_Save(IBuffer* buffer);
// Reads what Save wrote. A different number of globals reports "Save game
// format has changed" and returns false without reading further; so does a
// flag count outside 0..VARIABLE_FLAG_COUNT or a buffer that runs out.
bool GlobalVariables_Load(IBuffer* buffer);
// Reads what Save wrote and changes nothing: true when Load would take it
// (a saved game checks every section before it applies any).
bool GlobalVariables_Check(IBuffer* buffer);
