// Variables of instances, of the global object and along the global scope
// chain, the registry of built-in variables, and the per-variable flag bytes.
//
// Variable ids: 0..9999 index the built-in variable registry; 100000 + n is
// user variable n, member slot n of the object that holds it (an instance
// for instance variables, the global object for globals).
//
// Invariants:
// - The registry holds at most BUILTIN_VARIABLE_MAX records; a record's index
//   never changes.
// - GlobalScopeChain is the global object unless the object runtime put other
//   objects in front; each object leads to the next through m_prototype.
// - VariableMissingTarget is cleared by every target read on entry and set
//   when it finds no instance.
#pragma once

#include <cstdint>

class CInstance;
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
extern BuiltinVariable BuiltinVariables[BUILTIN_VARIABLE_MAX];
extern int32_t BuiltinVariableCount;

// Adds a record with a copy of the name; a full registry reports and drops
// the registration.
void RegisterBuiltinVariable(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter);
// The index of the name, or -1.
int32_t FindBuiltinVariable(const char* name);
// The name, or "<unknown built-in variable>" outside 0..count-1.
const char* BuiltinVariable_Name(int32_t index);
// Frees the names and empties the registry.
void BuiltinVariables_Clear();

// The missing-target flag of the target reads.
extern bool VariableMissingTarget;

// One object (any object may stand as an instance: its member slots hold its
// variables). A built-in id calls the registry's getter or setter; a user id
// reads or writes member slot id - 100000 with the array index. Get fails for
// an object without slots, an unknown id or an index outside an array; Set
// fails for a read-only or unknown built-in.
bool Variable_Get(CInstance* instance, int32_t id, int32_t arrayIndex, ScriptValue* out);
bool Variable_Set(CInstance* instance, int32_t id, int32_t arrayIndex, const ScriptValue* value);

// Targets: -3 all, 0..99999 an object index, 100000 and up an instance id.
// Get reads the first instance of the target (missing flag and false when
// there is none); Set writes every instance and reports a target without any.
bool Variable_GetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, ScriptValue* out);
bool Variable_SetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, const ScriptValue* value);
// The name of the target's object for messages, or "<unknown_object>".
const char* Variable_TargetObjectName(int32_t target);

// The global object and the head of the global scope chain.
extern NBObjectBase* GlobalObject;
extern NBObjectBase* GlobalScopeChain;
// Makes the global object with slotCount unset slots (the larger of the
// global and instance variable counts) and makes it the scope chain.
void Variables_CreateGlobal(int32_t slotCount);
// Frees the global object; the chain becomes empty.
void Variables_FreeGlobal();

bool Variable_GetGlobal(int32_t id, int32_t arrayIndex, ScriptValue* out);
// Stores with the global as collector root; the slot keeps its flags, or
// gets 7 when it was unset.
void Variable_SetGlobal(int32_t id, int32_t arrayIndex, const ScriptValue* value);
bool Variable_GetFromScopeChain(int32_t id, int32_t arrayIndex, ScriptValue* out);
void Variable_SetInScopeChain(int32_t id, int32_t arrayIndex, const ScriptValue* value);
// False when the holder's flags lack bit 1 (not deletable); true otherwise,
// the slot then unset.
bool Variable_DeleteInScopeChain(int32_t id, int32_t arrayIndex);

// The flag byte of user variable id (1 marks a global); 0 outside the table.
void VariableFlags_Init();
uint8_t VariableFlags_Get(int32_t id);
void VariableFlags_Set(int32_t id, uint8_t flag);
