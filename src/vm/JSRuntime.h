// What the value layer and the interpreter ask of the script object runtime
// (src/js), which sits above them: whether a value can be called, a property
// lookup along the prototype chain, the call of a function value, the
// ECMAScript conversions, the getter and setter calls of accessor
// properties, the arguments object of a call and the throws of the
// object-runtime operators.
//
// The runtime's routines reach the value layer through one services record,
// g_JsServices, that the runtime fills when it is installed
// (JS_InstallServices). While a slot is empty the object runtime is absent
// (a program without it, or before it is installed); each entry point below
// then does the small part of the work the value layer can do alone, as its
// comment says, and the object-runtime operator modes are not available.
//
// Conversions return 0 when they produced their result, 1 when the value
// cannot be converted and 2 when a script exception is unwinding.
#pragma once

#include <cstdint>

struct ScriptValue;
class NBObjectBase;

struct JsServices {
    // JS_GetProperty: the property along the prototype chain through each
    // object's get-own-property routine; unset when absent.
    uint32_t (*getProperty)(NBObjectBase* object, ScriptValue* result, const char* name) = nullptr;
    // JS_CallValue: 1 for a value that is not a function, 0 done, 2 an
    // exception is unwinding. result may be null.
    int (*callValue)(NBObjectBase* self, ScriptValue* result, const ScriptValue* function, int argCount,
                     ScriptValue* args) = nullptr;
    // JS_CallGetter and JS_CallSetter on an accessor pair value.
    void (*callGetter)(NBObjectBase* self, ScriptValue* result, const ScriptValue* pair) = nullptr;
    void (*callSetter)(NBObjectBase* self, const ScriptValue* value, const ScriptValue* pair) = nullptr;
    // JS_CreateArgumentsObject.
    void (*createArgumentsObject)(ScriptValue* result, NBObjectBase* callee, int argCount, const ScriptValue* args,
                                  bool strict) = nullptr;
    // The conversions of the operator modes.
    int (*toPrimitive)(ScriptValue* result, const ScriptValue* value, int hint) = nullptr;
    int (*toNumber)(ScriptValue* result, const ScriptValue* value) = nullptr;
    int (*toInt32)(ScriptValue* result, const ScriptValue* value) = nullptr;
    int (*toUint32)(ScriptValue* result, const ScriptValue* value) = nullptr;
    int (*toString)(ScriptValue* result, const ScriptValue* value) = nullptr;
    bool (*toBoolean)(const ScriptValue* value) = nullptr;
    // The comparisons of set's object-runtime kinds: ==, === and the
    // relational comparison (a bool, or undefined when a NaN took part).
    int (*abstractEquals)(ScriptValue* result, const ScriptValue* x, const ScriptValue* y) = nullptr;
    bool (*strictEquals)(const ScriptValue* x, const ScriptValue* y) = nullptr;
    int (*relationalCompare)(ScriptValue* result, const ScriptValue* x, const ScriptValue* y, bool leftFirst) = nullptr;
    // Make an error object with the text as message and throw it.
    void (*throwTypeError)(const char* text) = nullptr;
    void (*throwReferenceError)(const char* text) = nullptr;
};
extern JsServices g_JsServices;

// True once the object runtime has filled the record.
inline bool JSRuntime_Installed()
{
    return g_JsServices.toNumber != nullptr;
}

// True for a function reference (object kind 3).
bool JS_IsScriptFunction(const NBObjectBase* object);
// True for an object value holding a function reference.
bool JS_IsCallable(const ScriptValue* value);
// A copy (references taken) of the named property of the object or its
// prototypes, or unset when none has it. Without the runtime: the first set member up the
// chain.
void JSRuntime_GetProperty(NBObjectBase* object, ScriptValue* result, const char* name);
// Calls a function value with self as self and other and the arguments; the
// result goes to `result` (discarded when null). Returns 1 when the value is
// not a function, 2 when an exception is unwinding, else 0. Without the
// runtime only native routines run.
int JSRuntime_CallValue(NBObjectBase* self, ScriptValue* result, const ScriptValue* function, int argCount,
                        ScriptValue* args);
// result becomes the number value of the value (ECMAScript ToNumber).
// Without the runtime: numbers and bools as they are, int32 and int64
// converted, undefined NaN, null 0, texts read whole after white space
// (decimal, 0x hexadecimal, Infinity; empty is 0; anything else NaN),
// objects through the primitive their callable valueOf or toString gives;
// 1 for the other kinds and objects without a primitive (the number 0).
int JSRuntime_ToNumber(ScriptValue* result, const ScriptValue* value);
