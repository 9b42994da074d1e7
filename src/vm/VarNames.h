// Variable names and member ids: the names of instance variables and object
// members, and the slot number each name has. A member id is that slot
// number; the variable id the bytecode carries is 100000 + the slot.
//
// The tables also name globals (their own list, item n = global 100000 + n)
// and the locals of each script (one list per script name), so that messages
// can turn an id back into its name.
//
// Invariants: a name, once entered, keeps its slot for the whole run; the
// instance-name list holds each name at its slot, and the name map gives the
// slot of each name in the list (it points at the list's copies).
#pragma once

#include <cstdint>

class NBObjectBase;

// The slot of the name for members of the object, entering the name when it
// is new (the lowest empty slot of the list, else the next one). A null name
// has no slot (-1).
int32_t VarId_FindOrAdd(NBObjectBase* object, const char* name);
// The slot of the name, or -1 when it has none.
int32_t VarId_Find(NBObjectBase* object, const char* name);

// Enters a name while the variable tables are read: scope -5 makes it global
// `index`, scope -1 instance variable `index`. Returns index + 100000; other
// scopes enter nothing.
int32_t VarId_Define(const char* name, int32_t scope, int32_t index);
// Gives the script of that name the local names names[0..count-1] (copies);
// a script already listed gets the new names in place of its old ones.
void VarId_SetLocalNames(const char* scriptName, const char* const* names, int32_t count);
// The name of a variable id as seen from the code of scriptName: a built-in
// variable's name below 100000; a global (-5), a local (-7, -12) or an
// instance variable (-1, -9, -11, above 100000); "<unknown variable>" when the
// scope names nothing or the tables lack the id.
const char* VarId_GetName(const char* scriptName, int32_t scope, int32_t id);
