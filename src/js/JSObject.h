// The object model of the script object runtime: every object has a class
// name, a prototype link, an extensible flag and three property routines
// (get own property, define own property, delete); properties are the
// object's members keyed by variable id, and a property's attributes are the
// low three bits of its slot's flags word (1 enumerable, 2 configurable, 4
// writable). This module holds the default routines, the lookups along the
// prototype chain ([[Get]], [[CanPut]], [[Put]], [[DefineOwnProperty]],
// [[Delete]]), property descriptor objects and the access by a key value.
//
// Invariants:
// - A member whose value is unset is absent; one holding undefined counts as
//   absent for [[CanPut]] and [[DefineOwnProperty]].
// - An accessor property is a member holding an object value of an accessor
//   pair (object kind 2): slot 0 the getter, slot 1 the setter, each a value
//   of kind accessor whose payload is a function object, unset when missing.
// - Own-property reads copy the slot's 16 bytes without taking references:
//   callers read the copy and drop it, never release it. Stores take
//   references and pass objects through the collector's write barrier.
// - Definitions that break the attribute rules are refused (0, or 2 under the
//   throw flag), never raised by the routine itself.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "vm/ObjectBase.h"
#include "vm/ScriptValue.h"

// Property attribute bits of a member slot's flags word.
constexpr uint32_t PROP_ENUMERABLE = 1;
constexpr uint32_t PROP_CONFIGURABLE = 2;
constexpr uint32_t PROP_WRITABLE = 4;
constexpr uint32_t PROP_ATTRIBUTES = 7;

// The member that holds a Boolean, Number, String or Date object's
// primitive value.
constexpr const char* JS_PRIMITIVE_VALUE = "[[PrimitiveValue]]";

// The results of a define-own-property routine.
constexpr int JS_DEFINE_REFUSED = 0;
constexpr int JS_DEFINE_DONE = 1;
constexpr int JS_DEFINE_THROW = 2;

// True when the value is an object value of an accessor pair.
inline bool JS_IsAccessorPairValue(const ScriptValue* value)
{
    return value->Kind() == KIND_OBJECT && value->obj != nullptr &&
           value->obj->m_objectKind == OBJECT_KIND_ACCESSOR_PAIR;
}

// Sets the object's prototype (through the collector's write barrier).
void JS_SetPrototype(NBObjectBase* object, NBObjectBase* prototype);
// Makes the object a plain object of the runtime: prototype Object.prototype,
// extensible, class name "Object", the three default routines.
void JS_MakePlainObject(NBObjectBase* object);
// The value becomes an object value of a new plain object; returns it.
NBObjectBase* JS_NewPlainObjectValue(ScriptValue* value);

void JS_DefaultGetOwnProperty(NBObjectBase* object, ScriptValue* result, const char* name);
int JS_DefaultDefineOwnProperty(NBObjectBase* object, const char* name, ScriptValue* descriptor, bool throwError);
void JS_DefaultDelete(NBObjectBase* object, ScriptValue* result, const char* name, bool strict);

// The own property through the object's get-own-property routine (its own,
// else the nearest prototype's); unset when no object of the chain has one.
void JS_GetOwnProperty(NBObjectBase* object, ScriptValue* result, const char* name);
// The property found on the object or the first prototype that has it (each
// object's own routine applied to it), unset when none; returns its kind.
uint32_t JS_GetProperty(NBObjectBase* object, ScriptValue* result, const char* name);
// [[Get]]: JS_GetProperty, an accessor property's getter called with the
// object as self (undefined without getter). An absent property stays unset.
// result holds its own copy (references taken; its old content is not
// released): the caller releases it.
void JS_Get(NBObjectBase* object, ScriptValue* result, const char* name);
bool JS_CanPut(NBObjectBase* object, const char* name);
// [[Put]]: true when the value was stored (or a setter called). Under the
// throw flag a refused put raises TypeError "NoMessage".
bool JS_Put(NBObjectBase* object, const ScriptValue* value, const char* name, bool throwError);
// The define-own-property routine of the object's chain (the default one when
// none has a routine) applied to the object; the name as a text or as a
// string value's text.
int JS_DefineOwnProperty(NBObjectBase* object, const char* name, ScriptValue* descriptor, bool throwError);
// The attribute rules of [[DefineOwnProperty]] for a descriptor over the
// current property (unset when absent) of an object that is extensible or
// not: store it (with *flags, the descriptor's attributes as the current
// property lets them change), leave everything as it is, or refuse.
enum class JSDefinition { Store, Unchanged, Refused };
JSDefinition JS_DefinitionRule(const ScriptValue* current, const ScriptValue* descriptor, bool extensible,
                               uint32_t* flags);
int JS_DefineOwnPropertyByValue(NBObjectBase* object, const ScriptValue* name, ScriptValue* descriptor,
                                bool throwError);

// 0 done, 1 not a valid descriptor object.
int JS_ToPropertyDescriptor(ScriptValue* result, const ScriptValue* descriptorObject);
// result becomes a new descriptor object of the property value, or
// undefined for an undefined or unset value.
void JS_FromPropertyDescriptor(ScriptValue* result, const ScriptValue* property);
bool JS_SameValue(const ScriptValue* a, const ScriptValue* b);

// A copy (references taken) of an array's element or another object's
// member named by the key; false when there is none (or the target is not an
// object value).
bool JS_GetOwnPropertyByKey(const ScriptValue* target, const ScriptValue* key, ScriptValue* result);
// Stores an array element for a whole non-negative number key (true), else
// sets the member named by the key's text with flags 0 (false).
bool JS_SetPropertyByKey(const ScriptValue* target, const ScriptValue* key, const ScriptValue* value);

// The interpreter's access by a key value on an object: an array's element
// for a whole-number key in its element range, else the property named by
// the key's text (JS_ToString) through JS_Get or JS_Put. 0 done, 1 the key
// does not convert to a text, 2 an exception is unwinding. The read's result
// is the caller's own (its old content is not released), unset when absent.
int JS_GetByKey(NBObjectBase* object, ScriptValue* result, const ScriptValue* key);
int JS_PutByKey(NBObjectBase* object, const ScriptValue* key, const ScriptValue* value);
// True when the name is one of the built-in variables that belong to the
// global object rather than to instances.
bool IsBuiltinGlobalVariableName(const char* name);
