// The Function constructor and Function.prototype.
#include "js/JSFunctionObject.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "js/JSArrayObject.h"
#include "js/JSCall.h"
#include "js/JSConvert.h"
#include "js/JSElementStore.h"
#include "js/JSException.h"
#include "js/JSObject.h"
#include "js/JSPrototypes.h"
#include "vm/GC.h"
#include "vm/JSRuntime.h"
#include "vm/MemoryManager.h"
#include "vm/Script.h"
#include "vm/ScriptString.h"
#include "vm/VMCalls.h"
#include "vm/Variables.h"

namespace {

// The call and construct routines of Function: no source text is compiled.
void DoNothing(ScriptValue*, NBObjectBase*, NBObjectBase*, int, ScriptValue*) {}

// Serves as both getter and setter of "caller" and "arguments" on bound functions, so reading or
// writing either one throws.
void ThrowNoMessage(ScriptValue*, NBObjectBase*, NBObjectBase*, int, ScriptValue*)
{
    JS_ThrowTypeError("NoMessage");
}

// The target of apply, call and bind: this, when it is a function object.
CScriptRef* Target(NBObjectBase* self, const char* failure)
{
    // This check is what makes the cast below valid. On null the exception is already under way
    // and the caller must return at once.
    if (!JS_IsScriptFunction(self)) {
        JS_ThrowTypeError(failure);
        return nullptr;
    }
    return static_cast<CScriptRef*>(self);
}

// The this of the target from the first argument: an object as it is, a
// primitive's wrapper object, else the global scope object.
NBObjectBase* ThisOf(int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return GlobalObject;
    // An object is passed on unchanged, so the target works on the caller's own object and not on
    // a copy.
    if (args[0].Kind() == KIND_OBJECT && args[0].obj != nullptr)
        return args[0].obj;
    const uint32_t kind = args[0].Kind();
    // Undefined and null are not in this list and end up with the global object, as does a
    // primitive whose conversion fails.
    if (kind == KIND_NUMBER || kind == KIND_INT32 || kind == KIND_INT64 || kind == KIND_STRING || kind == KIND_BOOL) {
        ScriptValue wrapper;
        if (F_JS_ToObject(&wrapper, &args[0]) == 0 && wrapper.obj != nullptr)
            return wrapper.obj;
    }
    return GlobalObject;
}

}  // namespace

void JS_FunctionApply(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    CScriptRef* target = Target(self, "Using Function.prototype.apply on a non-callable object");
    if (target == nullptr)
        return;
    NBObjectBase* thisObject = ThisOf(argCount, args);
    // A missing second argument counts as undefined, so f.apply(o) calls the target without
    // arguments.
    const uint32_t kind = argCount >= 2 ? args[1].Kind() : KIND_UNDEFINED;
    if (kind == KIND_UNDEFINED || kind == KIND_NULL || kind == KIND_UNSET) {
        JS_CallFunctionObject(thisObject, result, target, 0, nullptr);
        return;
    }
    if (kind != KIND_OBJECT || args[1].obj == nullptr) {
        JS_ThrowTypeError("Second argument to Function.prototype.apply is not an object");
        return;
    }
    // Any object will do, not only an array: the length and the elements are read as ordinary
    // properties.
    NBObjectBase* list = args[1].obj;
    ScriptValue length;
    JS_Get(list, &length, "length");
    // A length of 2.7 counts as 2. A missing, negative or NaN length fails the comparison and
    // counts as 0.
    const double n = length.Kind() == KIND_NUMBER && length.real > 0 ? std::floor(length.real) : 0;
    // A count from the script: bounded like the interpreter's arguments.
    const int32_t count = n < 0xFFFF ? static_cast<int32_t>(n) : 0xFFFF;
    // The extra slot keeps the allocation from being empty when the count is 0.
    auto* values = static_cast<ScriptValue*>(MEM_ALLOC_CLEAR(sizeof(ScriptValue) * static_cast<size_t>(count + 1)));
    if (values == nullptr)
        FatalOutOfMemory(sizeof(ScriptValue) * static_cast<size_t>(count + 1));
    // Reading the elements and making the call can both run script, so the list is held until the
    // values are released.
    GC_PushRoot(list);
    for (int32_t i = 0; i < count; ++i) {
        // The count is at most 65535, so an index has five digits at most and fits easily.
        char name[16];
        snprintf(name, sizeof(name), "%d", i);
        JS_Get(list, &values[i], name);
        // A hole in the list reaches the target as undefined, so later arguments keep their
        // positions.
        if (values[i].Kind() == KIND_UNSET)
            SetValueUndefined(&values[i]);
    }
    JS_CallFunctionObject(thisObject, result, target, count, values);
    // The values hold references taken by the reads above; they may go only after the call has
    // finished with them.
    for (int32_t i = 0; i < count; ++i)
        ReleaseValue(&values[i]);
    GC_PopRoot();
    MemFree(values);
}

void JS_FunctionCall(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    CScriptRef* target = Target(self, "Using Function.prototype.call on a non-callable object");
    if (target == nullptr)
        return;
    NBObjectBase* thisObject = ThisOf(argCount, args);
    // The first argument was the this value, so the rest moves down by one: f.call(o, 1, 2)
    // arrives with three arguments and passes on two, starting at args + 1.
    JS_CallFunctionObject(thisObject, result, target, argCount > 1 ? argCount - 1 : 0,
                          argCount > 1 ? args + 1 : nullptr);
}

void JS_FunctionBind(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    CScriptRef* target = Target(self, "Using Function.prototype.bind on a non-callable object");
    if (target == nullptr)
        return;
    NBObjectBase* thisObject = ThisOf(argCount, args);
    ReleaseValue(result);
    CScriptRef* bound = NewScriptRefValue(result);
    GC_PushRoot(bound);
    // The bound function is a copy of the target that runs the same code, not a wrapper that calls
    // it. Members are copied first so that the ones set further down replace or adjust the copies.
    // Later changes to the target's code or script fields do not reach the copy.
    bound->CopyMembers(target);
    bound->m_className = target->m_className;
    JS_SetPrototype(bound, target->m_prototype);
    bound->m_getOwnProperty = target->m_getOwnProperty;
    bound->m_deleteProperty = target->m_deleteProperty;
    bound->m_defineOwnProperty = target->m_defineOwnProperty;
    bound->m_script = target->m_script;
    bound->m_code = target->m_code;
    bound->m_nativeRoutine = target->m_nativeRoutine;
    bound->m_capturedScope = target->m_capturedScope;
    bound->m_hasInstance = target->m_hasInstance;
    bound->m_construct = target->m_construct;
    // The fields are filled one by one instead of through a value helper, so the collector has to
    // be told of the new link by the barrier below.
    bound->m_boundSelf.obj = thisObject;
    bound->m_boundSelf.flags = 0;
    bound->m_boundSelf.kind = KIND_OBJECT;
    GC_WriteBarrier(bound, thisObject);
    bound->AddMemberObject("caller", JS_CreateNativeAccessorPair(ThrowNoMessage, ThrowNoMessage), 0);
    bound->AddMemberObject("arguments", JS_CreateNativeAccessorPair(ThrowNoMessage, ThrowNoMessage), 0);
    const int32_t items = argCount > 1 ? argCount - 1 : 0;
    if (ScriptValue* length = bound->FindMemberByName("length")) {
        if (length->Kind() == KIND_NUMBER) {
            // Arguments already bound no longer count: a target of length 3 bound with one value
            // gets length 2, and bound with five it gets 0 and not -2.
            const double left = std::floor(length->real) - items;
            length->real = left > 0 ? left : 0;
        }
    }
    ScriptValue list;
    NBObjectBase* array = JS_NewArrayObject(&list, items);
    NBObjectBase* store = JS_ElementStoreOf(array);
    // args[0] is the this value, so the bound values start at args[1].
    for (int32_t i = 0; i < items; ++i)
        JS_ElementStoreSet(store, static_cast<uint32_t>(i), &args[1 + i]);
    // Added even when nothing was bound, so every bound function has this member, if only with an
    // empty array.
    bound->AddMemberObject("[[BoundArgs]]", array, 0);
    GC_PopRoot();
}

void JS_FunctionToString(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int, ScriptValue*)
{
    // The class is compared as well as the object type, so a function object whose class has
    // another name is refused too.
    if (self == nullptr || self->m_className == nullptr || strcmp(self->m_className, "Function") != 0 ||
        !JS_IsScriptFunction(self)) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    auto* function = static_cast<CScriptRef*>(self);
    char text[1024];
    // A script function shows its name, or nothing for an unnamed one, and a native function shows
    // the address of its routine. Parameters and body are not reproduced. A bound function prints
    // like its target, having copied these fields. A very long name is cut to fit the buffer.
    if (function->m_script != nullptr)
        snprintf(text, sizeof(text), "function %s() {}",
                 function->m_script->name != nullptr ? function->m_script->name : "");
    else
        snprintf(text, sizeof(text), "function %p() {}", reinterpret_cast<void*>(function->m_nativeRoutine));
    SetStringValue(result, text);
}

void JS_InitFunction()
{
    // The prototype is taken from the table and not made here, so it must exist before this runs.
    NBObjectBase* prototype = JS_Prototypes.function;
    JS_DefineMethod(prototype, "toString", JS_FunctionToString, 0, PROP_CONFIGURABLE | PROP_WRITABLE);
    JS_DefineMethod(prototype, "apply", JS_FunctionApply, 1, PROP_CONFIGURABLE | PROP_WRITABLE);
    JS_DefineMethod(prototype, "call", JS_FunctionCall, 1, PROP_CONFIGURABLE | PROP_WRITABLE);
    JS_DefineMethod(prototype, "bind", JS_FunctionBind, 1, PROP_CONFIGURABLE | PROP_WRITABLE);
    // Calling Function, with or without new, runs an empty routine that leaves the result
    // untouched.
    CScriptRef* constructor = JS_NewConstructor(DoNothing, DoNothing, 0, prototype, PROP_CONFIGURABLE | PROP_WRITABLE);
    prototype->AddMemberObject("constructor", constructor, 0);
    GlobalObject->AddMemberObject("Function", constructor, 0);
}
