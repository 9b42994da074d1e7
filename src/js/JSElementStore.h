// Element stores: the object in slot 1 of an "Array" or "Arguments" object
// whose slots are the elements (slot count = element count, capacity =
// allocated slots). An array's store has a slot array; an arguments object's
// keeps its elements as member-map entries keyed by index (SlotRef reaches
// either, so every routine below serves both kinds). Slots never stored
// are unset, elements made undefined by growth or deletion are undefined with
// flags 0, stored elements carry PROP_ATTRIBUTES until seal clears their
// configurable bit, or freeze that and their writable bit (both also clear
// the owner's extensible flag, so an extensible owner's elements all carry
// PROP_ATTRIBUTES). A stored element's flags are never 0.
#pragma once

#include <cstdint>

#include "vm/ObjectBase.h"

// The element store of an array or arguments object (numbered slot 1
// holding an object), or null.
NBObjectBase* JS_ElementStoreOf(NBObjectBase* object);
// The element store of an object of class "Array" or "Arguments", else null.
NBObjectBase* JS_ElementsOfOwner(NBObjectBase* object);
// The slot of element index when it is below the element count, else null.
ScriptValue* JS_ElementAt(NBObjectBase* store, uint32_t index);
// True when the name is only decimal digits (at least one; with emptyIsZero
// the empty name counts and means 0); index = its value, saturating at
// 0xFFFFFFFF.
bool JS_IsElementName(const char* name, bool emptyIsZero, uint32_t* index);
// Stores a copy of the value at the index. Past the count (arrays only: an
// arguments object's store never grows), the slot array grows by half its
// capacity (or to the index) and the count to index + 1; elements between
// the old count and the index that were never stored become undefined. The
// element keeps the flags of the element it replaces (those a lock left),
// else gets PROP_ATTRIBUTES.
void JS_ElementStoreSet(NBObjectBase* store, uint32_t index, const ScriptValue* value);
// [[DefineOwnProperty]] of element index of the owner (an array, or an
// arguments object below its count): an extensible owner's element takes
// the value; a locked one's answers to the attribute rules over the element
// it has. 1 done, 0 refused, 2 refused under the throw flag.
int JS_ElementStoreDefine(NBObjectBase* owner, NBObjectBase* store, uint32_t index, ScriptValue* descriptor,
                          bool throwError);
// Clears the attribute bits of every stored element (seal and freeze).
void JS_ElementStoreLock(NBObjectBase* store, uint32_t cleared);
// True for a stored element that seal or freeze made permanent (not
// configurable): it may not be deleted.
bool JS_ElementIsPermanent(const ScriptValue* element);
// True when slots 0 to count - 1 of an array's store may all be written
// again in place: always for an extensible array; for one that is not, when
// they are all writable elements (no hole, nothing frozen).
bool JS_ElementStoreRewritable(NBObjectBase* array, NBObjectBase* store, int64_t count);
