// Calls of function objects (object kind 3, CScriptRef): a script's code run
// in the interpreter or a native routine; the getter and setter calls of
// accessor properties; the arguments object of a call; native functions and
// the built-in variables' accessors wrapped as functions; the construct and
// has-instance routines.
//
// A call returns 0 when done and 2 when a script exception is unwinding (the
// caller then returns at once, passing 2 on); JS_CallValue returns 1 for a
// value that is not a function.
//
// Main thread only. Objects native code holds while script code runs are
// collector roots for that time.
#pragma once

#include <cstdint>
#include <span>

#include "vm/ObjectBase.h"
#include "vm/Variables.h"

int JS_CallValue(NBObjectBase* self, ScriptValue* result, const ScriptValue* function, int argCount, ScriptValue* args);
// result may be null (the result is discarded).
int JS_CallFunctionObject(NBObjectBase* self, ScriptValue* result, CScriptRef* function, int argCount,
                          ScriptValue* args);
// The getter of an accessor pair value with self; undefined without getter.
void JS_CallGetter(NBObjectBase* self, ScriptValue* result, const ScriptValue* pair);
// The setter with the value as its one argument; nothing without setter.
void JS_CallSetter(NBObjectBase* self, const ScriptValue* value, const ScriptValue* pair);

// result becomes a new "Arguments" object of the call: "length" the count,
// elements max(count, the callee's "length") with the arguments' copies in
// the first count, "callee" unless strict.
void JS_CreateArgumentsObject(ScriptValue* result, NBObjectBase* callee, int argCount, const ScriptValue* args,
                              bool strict);
// True for an arguments object (its class name is "Arguments").
bool JS_IsArgumentsObject(const NBObjectBase* object);
void JS_ArgumentsGetOwnProperty(NBObjectBase* arguments, ScriptValue* result, const char* name);
void JS_ArgumentsPut(NBObjectBase* arguments, ScriptValue* value, const char* name);
// Define-own-property routine of arguments objects: an element name below
// the count defines the element in the store (as an array's does), any
// other name a member.
int JS_ArgumentsDefineOwnProperty(NBObjectBase* arguments, const char* name, ScriptValue* descriptor, bool throwError);

// A function object around a built-in variable accessor (its
// "[[Call_Cpp_Builtin]]" member), "length" argCount; new on it gives a plain
// object.
CScriptRef* JS_NewNativeFunction(void* accessor, int argCount);
// An accessor pair around a built-in variable's getter and setter (either
// may be null).
NBObjectBase* JS_CreateAccessorPair(BuiltinVariableGetter getter, BuiltinVariableSetter setter);
// An accessor pair whose sides are native functions of the built-in
// function shape.
NBObjectBase* JS_CreateNativeAccessorPair(NativeRoutine getter, NativeRoutine setter);
// A new function object of the runtime: prototype Function.prototype, class
// "Function", the default routines, has-instance set.
CScriptRef* JS_NewFunctionObject(ScriptValue* result);

// A native method: a new function object running the routine, "length"
// argCount (flags 0).
CScriptRef* JS_NewNativeMethod(NativeRoutine routine, int argCount);
// A function's prototype slot, its member "prototype", holds the object with
// the flags.
void JS_SetFunctionPrototype(CScriptRef* function, NBObjectBase* prototype, uint32_t flags);
// The object a function's prototype slot holds (what new gives the objects
// it makes and instanceof looks for), or null.
NBObjectBase* JS_FunctionPrototypeOf(NBObjectBase* function);
// A standard constructor: a native method running call, whose construct
// routine is construct and whose prototype slot holds the prototype.
CScriptRef* JS_NewConstructor(NativeRoutine call, NativeRoutine construct, int argCount, NBObjectBase* prototype,
                              uint32_t prototypeFlags);
// One method of a standard object's table.
struct JSMethodRow {
    const char* name;
    NativeRoutine routine;
    int argCount;
};
// Defines every row's method on the object with the flags.
void JS_DefineMethods(NBObjectBase* object, std::span<const JSMethodRow> rows, uint32_t flags);
// Defines a native method on the object under the name with the flags.
void JS_DefineMethod(NBObjectBase* object, const char* name, NativeRoutine routine, int argCount, uint32_t flags);

void JS_DefaultConstruct(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_ScriptFunctionConstruct(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount,
                                ScriptValue* args);
// instanceof: 0 no, 1 yes, 2 the function has no prototype object.
int JS_FunctionHasInstance(NBObjectBase* function, const ScriptValue* value);
