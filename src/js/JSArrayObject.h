// Array objects: made with their "length" accessor and an element store, and
// the property routines that send element names to the store.
#pragma once

#include <cstdint>

#include "vm/ObjectBase.h"

// result becomes a new array object with an empty element store of the given
// capacity (count 0); the caller fills the elements.
NBObjectBase* JS_NewArrayObject(ScriptValue* result, int32_t capacity);

// The "length" accessor of arrays (native-function shape, self the array).
void JS_ArrayLengthGetter(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount,
                          ScriptValue* args);
void JS_ArrayLengthSetter(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount,
                          ScriptValue* args);

// Element names read the element (a hole is absent; past the length
// undefined), other names the member map. The copy is borrowed, as the
// default routine's is.
void JS_ArrayGetOwnProperty(NBObjectBase* array, ScriptValue* result, const char* name);
// Element names store into the element store; other names go to the default
// routine.
int JS_ArrayDefineOwnProperty(NBObjectBase* array, const char* name, ScriptValue* descriptor, bool throwError);
// [[Put]] of arrays: element names store into the element store; other names
// go to the chain's define-own-property routine.
void JS_ArrayPut(NBObjectBase* array, ScriptValue* value, const char* name);
