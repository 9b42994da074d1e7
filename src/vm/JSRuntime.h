// What the value layer and the interpreter ask of the script object runtime
// (src/js), which sits above them: whether a value can be called, a property
// lookup along the prototype chain, the call of a function value, the
// ECMAScript conversions (ToObject among them), the getter and setter calls
// of accessor properties, [[Get]] and [[Put]] by name and by key value, the
// arguments object of a call and the throws of the object-runtime operators
// and of the interpreter's member access.
//
// The runtime's routines reach the value layer through one services record
// (vm/ServicesRecord.h), g_JsServices, that the runtime fills when it is
// installed (JS_InstallServices). Until then (a program without it, a test)
// the stand-ins do the small part of the work the value layer can do alone,
// as each slot says, and the object-runtime operator modes are not
// available.
//
// Conversions return 0 when they produced their result, 1 when the value
// cannot be converted and 2 when a script exception is unwinding.
#pragma once

#include <cstdint>

#include "vm/ServicesRecord.h"

struct ScriptValue;
class NBObjectBase;

// The stand-ins: the small part of the work the value layer can do alone.
// getProperty: a borrowed copy of the first set member up the prototype
// chain (unset when none); callValue: native routines only (1 for a value
// that is not a function); callGetter and callSetter: the function in the
// pair's slot 0 or 1 called through callValue (undefined without getter);
// toNumber: numbers and bools as they are, int32 and int64 converted,
// undefined NaN, null 0, texts read whole after white space (decimal, 0x
// hexadecimal, Infinity; empty is 0; anything else NaN), objects through
// the primitive their callable valueOf or toString gives, 1 for the other
// kinds (the number 0).
uint32_t JSRuntime_StandInGetProperty(NBObjectBase* object, ScriptValue* result, const char* name);
int JSRuntime_StandInCallValue(NBObjectBase* self, ScriptValue* result, const ScriptValue* function, int argCount,
                               ScriptValue* args);
void JSRuntime_StandInCallGetter(NBObjectBase* self, ScriptValue* result, const ScriptValue* pair);
void JSRuntime_StandInCallSetter(NBObjectBase* self, const ScriptValue* value, const ScriptValue* pair);
int JSRuntime_StandInToNumber(ScriptValue* result, const ScriptValue* value);

struct JsServices {
    // Whether the object runtime is installed. Stand-in: false (the
    // object-runtime operator modes are then not available).
    bool (*installed)() = ServicesSlot_Nothing;
    // JS_GetProperty: the property along the prototype chain through each
    // object's get-own-property routine, a borrowed copy; unset when absent.
    uint32_t (*getProperty)(NBObjectBase* object, ScriptValue* result, const char* name) = JSRuntime_StandInGetProperty;
    // JS_CallValue: 1 for a value that is not a function, 0 done, 2 an
    // exception is unwinding. result may be null.
    int (*callValue)(NBObjectBase* self, ScriptValue* result, const ScriptValue* function, int argCount,
                     ScriptValue* args) = JSRuntime_StandInCallValue;
    // JS_CallGetter and JS_CallSetter on an accessor pair value.
    void (*callGetter)(NBObjectBase* self, ScriptValue* result, const ScriptValue* pair) = JSRuntime_StandInCallGetter;
    void (*callSetter)(NBObjectBase* self, const ScriptValue* value,
                       const ScriptValue* pair) = JSRuntime_StandInCallSetter;
    // JS_CreateArgumentsObject. Stand-in: nothing (no arguments object).
    void (*createArgumentsObject)(ScriptValue* result, NBObjectBase* callee, int argCount, const ScriptValue* args,
                                  bool strict) = ServicesSlot_Nothing;
    // The conversions of the operator modes (stand-ins: nothing, 0).
    int (*toPrimitive)(ScriptValue* result, const ScriptValue* value, int hint) = ServicesSlot_Nothing;
    int (*toNumber)(ScriptValue* result, const ScriptValue* value) = JSRuntime_StandInToNumber;
    int (*toInt32)(ScriptValue* result, const ScriptValue* value) = ServicesSlot_Nothing;
    int (*toUint32)(ScriptValue* result, const ScriptValue* value) = ServicesSlot_Nothing;
    int (*toString)(ScriptValue* result, const ScriptValue* value) = ServicesSlot_Nothing;
    bool (*toBoolean)(const ScriptValue* value) = ServicesSlot_Nothing;
    // The comparisons of set's object-runtime kinds: ==, === and the
    // relational comparison (a bool, or undefined when a NaN took part).
    // Stand-ins: nothing, 0.
    int (*abstractEquals)(ScriptValue* result, const ScriptValue* x, const ScriptValue* y) = ServicesSlot_Nothing;
    bool (*strictEquals)(const ScriptValue* x, const ScriptValue* y) = ServicesSlot_Nothing;
    int (*relationalCompare)(ScriptValue* result, const ScriptValue* x, const ScriptValue* y,
                             bool leftFirst) = ServicesSlot_Nothing;
    // Make an error object with the text as message and throw it. Stand-ins:
    // nothing.
    void (*throwTypeError)(const char* text) = ServicesSlot_Nothing;
    void (*throwReferenceError)(const char* text) = ServicesSlot_Nothing;
    // F_JS_ToObject: an object value as it is, a number, text or truth value
    // in a new wrapper object; 1 for a value that does not convert.
    // Stand-in: nothing, 0.
    int (*toObject)(ScriptValue* result, const ScriptValue* value) = ServicesSlot_Nothing;
    // JS_Get: the property along the prototype chain, an accessor property
    // giving its getter's result (self the object); the result is the
    // caller's own, unset when absent. Stand-in: nothing.
    void (*get)(NBObjectBase* object, ScriptValue* result, const char* name) = ServicesSlot_Nothing;
    // JS_Put without the throw flag: a setter met on the chain receives the
    // value, a property JS_CanPut refuses is left as it is (false).
    // Stand-in: nothing, false.
    bool (*put)(NBObjectBase* object, const ScriptValue* value, const char* name,
                bool throwError) = ServicesSlot_Nothing;
    // The read and the store of an element or property named by a key value
    // (an array's element for a whole-number key, else the property of the
    // key's text): 0 done, 1 the key has no text, 2 an exception is
    // unwinding. The read's result is the caller's own, unset when absent.
    // Stand-ins: nothing, 0.
    int (*getByKey)(NBObjectBase* object, ScriptValue* result, const ScriptValue* key) = ServicesSlot_Nothing;
    int (*putByKey)(NBObjectBase* object, const ScriptValue* key, const ScriptValue* value) = ServicesSlot_Nothing;
};
#define JS_SERVICES_SLOTS(X)                                                                                           \
    X(installed)                                                                                                       \
    X(getProperty)                                                                                                     \
    X(callValue)                                                                                                       \
    X(callGetter)                                                                                                      \
    X(callSetter)                                                                                                      \
    X(createArgumentsObject)                                                                                           \
    X(toPrimitive)                                                                                                     \
    X(toNumber)                                                                                                        \
    X(toInt32)                                                                                                         \
    X(toUint32)                                                                                                        \
    X(toString)                                                                                                        \
    X(toBoolean)                                                                                                       \
    X(abstractEquals)                                                                                                  \
    X(strictEquals)                                                                                                    \
    X(relationalCompare)                                                                                               \
    X(throwTypeError)                                                                                                  \
    X(throwReferenceError)                                                                                             \
    X(toObject)                                                                                                        \
    X(get)                                                                                                             \
    X(put)                                                                                                             \
    X(getByKey)                                                                                                        \
    X(putByKey)
SERVICES_RECORD_LISTED(JsServices, JS_SERVICES_SLOTS)
extern JsServices g_JsServices;

// True for a function reference (object kind 3).
bool JS_IsScriptFunction(const NBObjectBase* object);
// True for an object value holding a function reference.
bool JS_IsCallable(const ScriptValue* value);
// A copy (references taken) of the named property of the object or its
// prototypes, or unset when none has it (getProperty's copy made the
// caller's own).
void JSRuntime_GetProperty(NBObjectBase* object, ScriptValue* result, const char* name);
// callValue and toNumber of the record.
inline int JSRuntime_CallValue(NBObjectBase* self, ScriptValue* result, const ScriptValue* function, int argCount,
                               ScriptValue* args)
{
    return g_JsServices.callValue(self, result, function, argCount, args);
}
inline int JSRuntime_ToNumber(ScriptValue* result, const ScriptValue* value)
{
    return g_JsServices.toNumber(result, value);
}
