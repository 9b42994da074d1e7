// Function calls, accessor calls, arguments objects, native functions,
// construction and instanceof.
#include "js/JSCall.h"

#include <cstring>

#include "js/JSElementStore.h"
#include "js/JSObject.h"
#include "js/JSPrototypes.h"
#include "vm/BuiltinFunction.h"
#include "vm/Profiler.h"
#include "vm/Code.h"
#include "vm/GC.h"
#include "vm/InstanceRecord.h"
#include "vm/JSRuntime.h"
#include "vm/Script.h"
#include "vm/VMCalls.h"
#include "vm/VMInterpreter.h"
#include "vm/ValueConvert.h"
#include "vm/VarId.h"
#include "vm/DebugLink.h"
#include "vm/VmServices.h"

namespace {

// Runs script and native functions and builds the objects that calls need. JS_CallValue checks its
// operand and hands over to JS_CallFunctionObject, which sends bytecode through RunScript and
// native routines through RunNative; errors travel in PendingException, not in the result.
// Accessor pairs are two-slot objects, getter in slot 0 and setter in slot 1, which JS_CallGetter
// and JS_CallSetter resolve with PairSide. Construction and instanceof meet in the function's
// "prototype" member: the first links new objects to it, the second looks for it along an object's
// prototype chain.
constexpr const char* kBuiltinMember = "[[Call_Cpp_Builtin]]";
constexpr const char* kArgumentsClassName = "Arguments";
// A function's prototype slot is its member of this name, so that bytecode
// reads and stores it by name like any property, and a plain member read
// needs no case of its own for it.
constexpr const char* kPrototypeMember = "prototype";

// Turns the pending exception into the call status: 2 when one is waiting, 0 otherwise.
// JS_CallValue adds 1 for a value that is no function, so a caller can tell a failed call from a
// thrown exception.
int Status()
{
    return PendingException.pending ? 2 : 0;
}

// The declared "length" of a function as a double (0 when it has none).
double DeclaredLength(NBObjectBase* function)
{
    ScriptValue length;
    JS_GetProperty(function, &length, "length");
    return length.Kind() == KIND_NUMBER ? length.real : 0.0;
}

// Runs a script function's code with self and the arguments, of which the
// first passedCount were passed (the rest pad to the declared length).
void RunScript(NBObjectBase* self, ScriptValue* result, CScriptRef* function, int argCount, ScriptValue* args,
               int passedCount)
{
    // A function's own code wins; the script is asked for its code only when the function has
    // none. With no code at all the call ends here and the result stays as it was.
    CCode* code = function->m_code != nullptr ? function->m_code : function->m_script->GetCode();
    if (code == nullptr)
        return;
    // The locals object gets the larger of the VM-wide maximum and this code's own count, so the
    // code's locals always fit.
    NBObjectBase* locals =
        CreateLocalsObject(VM_MaxLocalCount > code->localCount ? VM_MaxLocalCount : code->localCount);
    // A closure's captured scope becomes the scope of the new locals. The barrier follows the
    // store, so that the collector learns of the new reference.
    if (function->m_capturedScope.Kind() == KIND_OBJECT) {
        locals->m_scope = function->m_capturedScope.obj;
        GC_WriteBarrier(locals, locals->m_scope);
    }
    // Nothing else refers to the locals yet, and both the arguments object and the running code
    // can allocate, so they stay rooted until the code has finished.
    GC_PushRoot(locals);
    ScriptValue arguments;
    NBObjectBase* argumentsObject = nullptr;
    if ((code->flags & CODE_FLAG_ARGUMENTS_OBJECT) != 0) {
        // Built from passedCount rather than argCount, so that the script's arguments.length tells
        // what the caller really passed and leaves out the padding.
        JS_CreateArgumentsObject(&arguments, function, passedCount, args, false);
        argumentsObject = arguments.obj;
    }
    ScriptValue discarded;
    // The flag is read once into a local, so that Push and Pop stay paired even if profiling is
    // switched on or off while the code runs.
    const bool profiled = ProfilingActive;
    if (profiled)
        Profiler.Push(PROFILE_CODE, code->index);
    RunCode(code, Object_AsSelf(self), Object_AsSelf(self), result != nullptr ? result : &discarded, locals, argCount,
            args, argumentsObject);
    if (profiled)
        Profiler.Pop();
    ReleaseValue(&discarded);
    GC_PopRoot();
    // The locals are freed at once only when the code has neither flag set; otherwise they are
    // left to the collector, as something may still refer to them after the call. GC_Forget comes
    // first so that the collector does not keep track of freed memory.
    if ((code->flags & (CODE_FLAG_ARGUMENTS_OBJECT | CODE_FLAG_KEEP_LOCALS)) == 0) {
        GC_Forget(locals);
        NBObjectBase::FreeWithoutDispose(locals, false);
    }
}

void RunNative(NativeRoutine routine, NBObjectBase* self, ScriptValue* result, int argCount, ScriptValue* args)
{
    // Receives the return value when the caller passes no result, so that a native routine always
    // has somewhere to write.
    ScriptValue discarded;
    GC_PushRoot(self);
    routine(result != nullptr ? result : &discarded, self, self, argCount, args);
    GC_PopRoot();
    ReleaseValue(&discarded);
}

// The function object of an accessor pair's side, or null.
CScriptRef* PairSide(const ScriptValue* pair, int32_t side, bool* present)
{
    const ScriptValue* slot = pair->obj->NumberedSlot(side);
    *present = slot->Kind() != KIND_UNSET;
    if ((slot->Kind() != KIND_ACCESSOR && slot->Kind() != KIND_OBJECT) || !JS_IsScriptFunction(slot->obj))
        return nullptr;
    return static_cast<CScriptRef*>(slot->obj);
}

// The "[[Call_Cpp_Builtin]]" routine of a function, or null.
void* BuiltinAccessor(CScriptRef* function)
{
    const ScriptValue* member = function->FindMemberByName(kBuiltinMember);
    return member != nullptr && member->Kind() == KIND_PTR ? member->ptr : nullptr;
}

}  // namespace

int JS_CallValue(NBObjectBase* self, ScriptValue* result, const ScriptValue* function, int argCount, ScriptValue* args)
{
    if (function->Kind() != KIND_OBJECT || !JS_IsScriptFunction(function->obj))
        return 1;
    return JS_CallFunctionObject(self, result, static_cast<CScriptRef*>(function->obj), argCount, args);
}

// Calls a function object and returns the status. A bound self replaces the one passed in, and a
// script takes precedence over a native routine. Only script functions have their arguments
// padded; a native routine receives exactly the count and array that the caller gave.
int JS_CallFunctionObject(NBObjectBase* self, ScriptValue* result, CScriptRef* function, int argCount,
                          ScriptValue* args)
{
    if (function->m_boundSelf.Kind() == KIND_OBJECT && function->m_boundSelf.obj != nullptr)
        self = function->m_boundSelf.obj;
    if (function->m_script != nullptr) {
        // A function that declares more arguments than it is given sees the
        // missing ones as undefined.
        const double length = DeclaredLength(function);
        const int passedCount = argCount;
        ScriptValue* padded = nullptr;
        // With a declared length of 3 and one argument passed, a three-slot array is made: slot 0
        // copies the argument, slots 1 and 2 become undefined, argCount turns into 3 and
        // passedCount stays 1. Declared lengths above 0xFFFF are not padded, which bounds the
        // allocation.
        if (length > argCount && length <= 0xFFFF) {
            const int32_t wanted = static_cast<int32_t>(length);
            padded = static_cast<ScriptValue*>(MEM_ALLOC_CLEAR(sizeof(ScriptValue) * static_cast<size_t>(wanted)));
            if (padded == nullptr)
                FatalOutOfMemory(sizeof(ScriptValue) * static_cast<size_t>(wanted));
            if (argCount > 0)
                memcpy(static_cast<void*>(padded), args, sizeof(ScriptValue) * static_cast<size_t>(argCount));
            for (int32_t i = argCount; i < wanted; ++i)
                SetValueUndefined(&padded[i]);
            args = padded;
            argCount = wanted;
        }
        RunScript(self, result, function, argCount, args, passedCount);
        // Frees the array alone. Its leading values are bitwise copies of the caller's arguments
        // and are not released here.
        MemFree(padded);
    } else if (function->m_nativeRoutine != nullptr) {
        RunNative(function->m_nativeRoutine, self, result, argCount, args);
    }
    return Status();
}

// Runs the getter side of an accessor pair. An absent getter gives undefined, whereas a value that
// is no pair, or a side that holds no script function, leaves the result untouched. The getter may
// be bytecode, a native routine or a builtin variable routine, tried in that order.
void JS_CallGetter(NBObjectBase* self, ScriptValue* result, const ScriptValue* pair)
{
    if (!JS_IsAccessorPairValue(pair))
        return;
    bool present = false;
    CScriptRef* getter = PairSide(pair, 0, &present);
    if (!present) {
        ReleaseValue(result);
        SetValueUndefined(result);
        return;
    }
    if (getter == nullptr)
        return;
    if (getter->m_script != nullptr) {
        RunScript(self, result, getter, 0, nullptr, 0);
    } else if (getter->m_nativeRoutine != nullptr) {
        RunNative(getter->m_nativeRoutine, self, result, 0, nullptr);
    } else if (void* accessor = BuiltinAccessor(getter)) {
        reinterpret_cast<BuiltinVariableGetter>(accessor)(Object_AsSelf(self), 0, result);
    }
}

// Runs the setter side of a pair; without a usable setter the assignment is silently dropped.
// Script and native setters get a bitwise copy of the value as their single argument, a builtin
// setter gets the caller's value directly, and whatever a setter returns is discarded.
void JS_CallSetter(NBObjectBase* self, const ScriptValue* value, const ScriptValue* pair)
{
    if (!JS_IsAccessorPairValue(pair))
        return;
    bool present = false;
    CScriptRef* setter = PairSide(pair, 1, &present);
    if (setter == nullptr)
        return;
    ScriptValue argument;
    memcpy(static_cast<void*>(&argument), static_cast<const void*>(value), sizeof(ScriptValue));
    ScriptValue discarded;
    if (setter->m_script != nullptr) {
        RunScript(self, &discarded, setter, 1, &argument, 1);
    } else if (setter->m_nativeRoutine != nullptr) {
        RunNative(setter->m_nativeRoutine, self, &discarded, 1, &argument);
    } else if (void* accessor = BuiltinAccessor(setter)) {
        reinterpret_cast<BuiltinVariableSetter>(accessor)(Object_AsSelf(self), 0, value);
    }
    ReleaseValue(&discarded);
}

// Makes the arguments object with its "length" member and an element store. The store may be
// longer than argCount: with a declared length of 3 and one argument, "length" is 1 while the
// store has three elements, the last two undefined. A negative argCount counts as zero.
void JS_CreateArgumentsObject(ScriptValue* result, NBObjectBase* callee, int argCount, const ScriptValue* args,
                              bool strict)
{
    if (argCount < 0)
        argCount = 0;
    NBObjectBase* arguments = JS_NewPlainObjectValue(result);
    GC_PushRoot(arguments);
    arguments->m_getOwnProperty = JS_ArgumentsGetOwnProperty;
    arguments->m_defineOwnProperty = JS_ArgumentsDefineOwnProperty;
    arguments->m_className = kArgumentsClassName;
    arguments->AddMemberReal("length", argCount, PROP_CONFIGURABLE | PROP_WRITABLE);
    const double length = callee != nullptr ? DeclaredLength(callee) : 0.0;
    const int32_t count = length > argCount && length <= 0xFFFF ? static_cast<int32_t>(length) : argCount;
    // Slots start as undefined, so the loop below fills in only the arguments that were passed.
    NBObjectBase* store = NBObjectBase::Alloc(count, KIND_UNDEFINED, false);
    arguments->SetElementStore(store);
    GC_PushRoot(store);
    for (int32_t i = argCount - 1; i >= 0; --i) {
        ScriptValue* element = store->SlotRef(i);
        *element = args[i];
        // The flags that came with the caller's value do not belong to this element, so they are
        // replaced by the standard property attributes.
        element->flags = PROP_ATTRIBUTES;
    }
    GC_PopRoot();
    // Only a non-strict arguments object with a known callee gets the "callee" property.
    if (!strict && callee != nullptr) {
        ScriptValue calleeValue;
        calleeValue.obj = callee;
        calleeValue.flags = PROP_CONFIGURABLE | PROP_WRITABLE;
        calleeValue.kind = KIND_OBJECT;
        JS_DefineOwnProperty(arguments, "callee", &calleeValue, false);
    }
    GC_PopRoot();
}

bool JS_IsArgumentsObject(const NBObjectBase* object)
{
    return object->m_className != nullptr && strcmp(object->m_className, kArgumentsClassName) == 0;
}

// Reads an element when the store has one at that index and otherwise falls back to the member
// map. Arrays differ here: for an index past their length they return undefined without asking the
// default routine.
void JS_ArgumentsGetOwnProperty(NBObjectBase* arguments, ScriptValue* result, const char* name)
{
    uint32_t index = 0;
    if (JS_IsElementName(name, true, &index)) {
        NBObjectBase* store = JS_ElementStoreOf(arguments);
        if (const ScriptValue* element = store != nullptr ? JS_ElementAt(store, index) : nullptr) {
            // Borrowed, as every own-property read is.
            memcpy(static_cast<void*>(result), static_cast<const void*>(element), sizeof(ScriptValue));
            return;
        }
    }
    JS_DefaultGetOwnProperty(arguments, result, name);
}

void JS_ArgumentsPut(NBObjectBase* arguments, ScriptValue* value, const char* name)
{
    GC_PushRoot(arguments);
    uint32_t index = 0;
    NBObjectBase* store = JS_IsElementName(name, true, &index) ? JS_ElementStoreOf(arguments) : nullptr;
    // Only an element that already exists is written in place. Any other name or index is defined
    // as a property, so assigning past the end does not go through JS_ElementStoreSet.
    if (store != nullptr && JS_ElementAt(store, index) != nullptr) {
        // The element keeps the attributes it has, those a lock left
        // included, as an array's does.
        JS_ElementStoreSet(store, index, value);
    } else {
        JS_DefineOwnProperty(arguments, name, value, false);
    }
    GC_PopRoot();
}

int JS_ArgumentsDefineOwnProperty(NBObjectBase* arguments, const char* name, ScriptValue* descriptor, bool throwError)
{
    uint32_t index = 0;
    NBObjectBase* store = JS_IsElementName(name, true, &index) ? JS_ElementStoreOf(arguments) : nullptr;
    if (store != nullptr && JS_ElementAt(store, index) != nullptr)
        return JS_ElementStoreDefine(arguments, store, index, descriptor, throwError);
    return JS_DefaultDefineOwnProperty(arguments, name, descriptor, throwError);
}

// Wraps a builtin variable routine in a function object. The address is kept as a pointer member,
// not in m_nativeRoutine, because the routine has another signature; BuiltinAccessor finds it
// again when the getter or setter is called.
CScriptRef* JS_NewNativeFunction(void* accessor, int argCount)
{
    ScriptValue value;
    CScriptRef* function = NewScriptRefValue(&value);
    function->AddMemberPtr(kBuiltinMember, accessor, 0);
    function->m_hasInstance = JS_FunctionHasInstance;
    function->m_construct = JS_DefaultConstruct;
    function->AddMemberReal("length", argCount, 0);
    return function;
}

namespace {

NBObjectBase* NewPair()
{
    // Both sides start unset, which is how PairSide recognises an accessor that was never given.
    NBObjectBase* pair = NBObjectBase::Alloc(2, KIND_UNSET, false);
    pair->m_objectKind = OBJECT_KIND_ACCESSOR_PAIR;
    return pair;
}

void SetSide(NBObjectBase* pair, int32_t side, NBObjectBase* function)
{
    ScriptValue* slot = pair->NumberedSlot(side);
    slot->obj = function;
    slot->flags = 0;
    slot->kind = KIND_ACCESSOR;
    GC_WriteBarrier(pair, function);
}

}  // namespace

NBObjectBase* JS_CreateAccessorPair(BuiltinVariableGetter getter, BuiltinVariableSetter setter)
{
    NBObjectBase* pair = NewPair();
    // Creating each function object can start a collection, so the pair is rooted until both sides
    // are in place.
    GC_PushRoot(pair);
    if (getter != nullptr)
        SetSide(pair, 0, JS_NewNativeFunction(reinterpret_cast<void*>(getter), 0));
    if (setter != nullptr)
        SetSide(pair, 1, JS_NewNativeFunction(reinterpret_cast<void*>(setter), 1));
    GC_PopRoot();
    return pair;
}

// Shared base of function objects: it sets the prototype, the class name and the instanceof
// routine, but no code and no construct routine. JS_NewNativeMethod adds the native routine, and
// JS_NewConstructor adds the construct routine on top.
CScriptRef* JS_NewFunctionObject(ScriptValue* result)
{
    CScriptRef* function = NewScriptRefValue(result);
    JS_MakePlainObject(function);
    JS_SetPrototype(function, JS_Prototypes.function);
    function->m_className = "Function";
    function->m_hasInstance = JS_FunctionHasInstance;
    return function;
}

CScriptRef* JS_NewNativeMethod(NativeRoutine routine, int argCount)
{
    ScriptValue value;
    CScriptRef* function = JS_NewFunctionObject(&value);
    function->m_nativeRoutine = routine;
    function->AddMemberReal("length", argCount, 0);
    return function;
}

void JS_SetFunctionPrototype(CScriptRef* function, NBObjectBase* prototype, uint32_t flags)
{
    ScriptValue* slot = function->GetMemberByName(kPrototypeMember);
    // The member may already hold a value, which must be released before its fields are
    // overwritten one by one.
    ReleaseValue(slot);
    slot->obj = prototype;
    slot->flags = flags;
    slot->kind = KIND_OBJECT;
    GC_WriteBarrier(function, prototype);
}

// Returns null when the member is missing or is not an object; JS_FunctionHasInstance turns that
// into its own return code.
NBObjectBase* JS_FunctionPrototypeOf(NBObjectBase* function)
{
    const ScriptValue* slot = function->FindMemberByName(kPrototypeMember);
    return slot != nullptr && slot->Kind() == KIND_OBJECT ? slot->obj : nullptr;
}

CScriptRef* JS_NewConstructor(NativeRoutine call, NativeRoutine construct, int argCount, NBObjectBase* prototype,
                              uint32_t prototypeFlags)
{
    CScriptRef* constructor = JS_NewNativeMethod(call, argCount);
    constructor->m_construct = construct;
    JS_SetFunctionPrototype(constructor, prototype, prototypeFlags);
    return constructor;
}

void JS_DefineMethod(NBObjectBase* object, const char* name, NativeRoutine routine, int argCount, uint32_t flags)
{
    object->AddMemberObject(name, JS_NewNativeMethod(routine, argCount), flags);
}

void JS_DefineMethods(NBObjectBase* object, std::span<const JSMethodRow> rows, uint32_t flags)
{
    for (const JSMethodRow& row : rows)
        JS_DefineMethod(object, row.name, row.routine, row.argCount, flags);
}

NBObjectBase* JS_CreateNativeAccessorPair(NativeRoutine getter, NativeRoutine setter)
{
    NBObjectBase* pair = NewPair();
    GC_PushRoot(pair);
    // Both functions declare a length of 0, the setter too. It still receives its value, because
    // JS_CallSetter passes one argument whatever the declared length is.
    for (int32_t side = 0; side < 2; ++side)
        SetSide(pair, side, JS_NewNativeMethod(side == 0 ? getter : setter, 0));
    GC_PopRoot();
    return pair;
}

void JS_DefaultConstruct(ScriptValue* result, NBObjectBase*, NBObjectBase*, int, ScriptValue*)
{
    ReleaseValue(result);
    JS_NewPlainObjectValue(result);
}

// Makes the new object, links it to the function's prototype and then runs the script with that
// object as self. The link comes first, so the script can already use inherited members. If self
// is no script function, the result stays a plain object.
void JS_ScriptFunctionConstruct(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    ReleaseValue(result);
    NBObjectBase* object = JS_NewPlainObjectValue(result);
    if (!JS_IsScriptFunction(self))
        return;
    auto* function = static_cast<CScriptRef*>(self);
    JS_SetPrototype(object, JS_FunctionPrototypeOf(function));
    if (function->m_script != nullptr) {
        // Running the script can trigger a collection, so the new object is rooted for the length
        // of the call.
        GC_PushRoot(object);
        ScriptValue discarded;
        JS_CallFunctionObject(object, &discarded, function, argCount, args);
        ReleaseValue(&discarded);
        GC_PopRoot();
    }
}

// Answers instanceof with three codes: 1 when the function's prototype is on the value's chain, 0
// when it is not or the value is no object, and 2 when the function has no prototype object to
// look for.
int JS_FunctionHasInstance(NBObjectBase* function, const ScriptValue* value)
{
    if (value->Kind() != KIND_OBJECT || value->obj == nullptr)
        return 0;
    NBObjectBase* prototype = JS_FunctionPrototypeOf(function);
    if (prototype == nullptr)
        return 2;
    // Caps the walk by the size of the object table, so that it ends even if a prototype chain
    // loops back on itself. The walk starts at the value's prototype, so an object is not an
    // instance merely by being the prototype itself.
    int32_t steps = ObjectTable.count + 1;
    for (NBObjectBase* walk = value->obj->m_prototype; walk != nullptr && steps-- > 0; walk = walk->m_prototype) {
        if (walk == prototype)
            return 1;
    }
    return 0;
}
