// Element stores: the object in slot 1 of an "Array" or "Arguments" object
// whose slots are the elements (slot count = element count, capacity =
// allocated slots). An array's store has a slot array; an arguments object's
// keeps its elements as member-map entries keyed by index. Slots never stored
// are unset, elements made undefined by growth or deletion are undefined with
// flags 0, stored elements carry flags 7.
#pragma once

#include <cstdint>

#include "vm/ObjectBase.h"

// The element store of an array or arguments object (numbered slot 1
// holding an object), or null.
NBObjectBase* JS_ElementStoreOf(NBObjectBase* object);
// True when the name is only decimal digits (at least one; with emptyIsZero
// the empty name counts and means 0); index = its value, saturating at
// 0xFFFFFFFF.
bool JS_IsElementName(const char* name, bool emptyIsZero, uint32_t* index);
// Stores a copy of the value (flags 7) at the index, growing the slot array
// by half its capacity (or to the index) and the count to index + 1; elements
// between the old count and the index that were never stored become
// undefined. Always true.
bool JS_ElementStoreSet(NBObjectBase* store, uint32_t index, const ScriptValue* value);
