// What the value and object layers ask of the script object runtime: whether
// a value can be called, a property lookup along the prototype chain, and a
// call of a function value.
//
// These are the runtime's entry points in the form the object base needs: a
// property is an object's own set member, found on the object or the first
// prototype up the chain that has it; a function is a function reference
// (CScriptRef) and calling it runs its native routine. Scripted functions,
// property routines and exceptions join these with the object runtime.
//
// Conversions return 0 when they produced their result and 1 when the value
// cannot be converted.
#pragma once

#include <cstdint>

struct ScriptValue;
class NBObjectBase;

// True for a function reference (object kind 3).
bool JS_IsScriptFunction(const NBObjectBase* object);
// True for an object value holding a function reference.
bool JS_IsCallable(const ScriptValue* value);
// result becomes a copy of the named property of the object or its
// prototypes, or unset when none has it.
void JS_GetProperty(NBObjectBase* object, ScriptValue* result, const char* name);
// Calls a function value with self as self and other and the arguments; the
// result goes to `result` (discarded when null). Returns 1 when the value is
// not a function, else 0.
int JS_CallValue(NBObjectBase* self, ScriptValue* result, const ScriptValue* function, int argCount,
                 ScriptValue* args);
// result becomes the number value of the value: numbers and bools as they
// are, int32 and int64 converted, undefined NaN, null 0, texts read whole
// after white space (decimal, 0x hexadecimal, Infinity; empty is 0; anything
// else NaN), objects through the primitive their callable valueOf or
// toString gives. result's old content is released. 1 for the other kinds
// and for objects without a primitive; result is then the number 0.
int JS_ToNumber(ScriptValue* result, const ScriptValue* value);
