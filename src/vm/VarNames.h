// Variable names and member ids: the names of instance variables and object
// members, and the slot number each name has. A member id is that slot
// number; the variable id the bytecode carries is 100000 + the slot.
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
