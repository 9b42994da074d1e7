// The Object constructor with its reflection and locking functions, and
// Object.prototype's methods.
#pragma once

#include "vm/ObjectBase.h"

// Gives Object.prototype its methods, makes the constructor, links
// Function.prototype to Object.prototype and defines the global "Object".
void JS_InitObject();

// Handlers share this signature so that they fit the method tables and JS_NewConstructor. The
// result is an in-out value: it arrives holding something that must be released before being
// overwritten.
void JS_ObjectCall(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
// Differs from JS_ObjectCall in raising a TypeError when a primitive cannot be wrapped.
void JS_ObjectConstruct(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);

// Reads the direct prototype link only, without walking further.
void JS_ObjectGetPrototypeOf(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount,
                             ScriptValue* args);
void JS_ObjectGetOwnPropertyDescriptor(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount,
                                       ScriptValue* args);
// Shares its listing code with JS_ObjectKeys, but passes mask 0 so that names which are not
// enumerable are included.
void JS_ObjectGetOwnPropertyNames(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount,
                                  ScriptValue* args);
void JS_ObjectKeys(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
// The second argument, when present, is a properties object handled as in
// JS_ObjectDefineProperties.
void JS_ObjectCreate(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
// Returns the target object itself, so calls can be chained.
void JS_ObjectDefineProperty(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount,
                             ScriptValue* args);
// Reads and checks all descriptors before it defines the first one, so a malformed one changes
// nothing.
void JS_ObjectDefineProperties(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount,
                               ScriptValue* args);
// Keeps values writable; JS_ObjectFreeze runs the same steps and clears the writable bit too.
void JS_ObjectSeal(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_ObjectFreeze(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_ObjectPreventExtensions(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount,
                                ScriptValue* args);
// Looks at enumerable own properties, then requires that the object is not extensible.
void JS_ObjectIsSealed(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_ObjectIsFrozen(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_ObjectIsExtensible(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount,
                           ScriptValue* args);

// Builds its text from self's class name, not from its prototype or constructor.
void JS_ObjectToString(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_ObjectToLocaleString(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount,
                             ScriptValue* args);
void JS_ObjectValueOf(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
// Leaves result unchanged when self is null or the name does not convert.
void JS_ObjectHasOwnProperty(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount,
                             ScriptValue* args);
// Searches the argument's chain for self, not the other way round.
void JS_ObjectIsPrototypeOf(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount,
                            ScriptValue* args);
// Considers own properties only; an inherited enumerable one gives 0.
void JS_ObjectPropertyIsEnumerable(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount,
                                   ScriptValue* args);
