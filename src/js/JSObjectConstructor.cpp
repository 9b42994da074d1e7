// The Object constructor, its functions and Object.prototype's methods.
#include "js/JSObjectConstructor.h"

#include <cstdio>
#include <string>
#include <vector>

#include "js/JSArrayObject.h"
#include "js/JSCall.h"
#include "js/JSConvert.h"
#include "js/JSElementStore.h"
#include "js/JSException.h"
#include "js/JSObject.h"
#include "js/JSPropertyIterator.h"
#include "js/JSPrototypes.h"
#include "vm/GC.h"
#include "vm/JSRuntime.h"
#include "vm/Results.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptString.h"
#include "vm/VMInterpreter.h"
#include "vm/Variables.h"

namespace {

// Implements the script-visible Object constructor, its reflection and locking functions, and the
// methods of Object.prototype. JS_InitObject installs the two method tables; the handlers then
// check their arguments, work through the property routines or a JSPropertyIterator, and write the
// answer into result. Related handlers share one helper and differ only in the mask or flag they
// pass. A request refused with a TypeError leaves result as it was. Slots read through OwnSlot are
// borrowed copies and are not released, while descriptors are owned and are. Objects that must
// survive allocation or script getters are pushed as collector roots, with a matching pop before
// the function returns.
constexpr uint32_t kMethodFlags = PROP_CONFIGURABLE | PROP_WRITABLE;

// The first argument's object, or null (TypeError "NoMessage" raised).
NBObjectBase* ObjectArgument(int argCount, ScriptValue* args)
{
    // An object value with a null payload fails like a missing argument, so a non-null return can
    // be dereferenced without another check.
    if (argCount >= 1 && args[0].Kind() == KIND_OBJECT && args[0].obj != nullptr)
        return args[0].obj;
    JS_ThrowTypeError("NoMessage");
    return nullptr;
}

// The text of a value as a property name: 0 done, 1 failed, 2 threw.
int NameOf(int argCount, ScriptValue* args, int index, std::string* name)
{
    // An index past argCount reaches JS_ToText as null instead of reading beyond the arguments.
    // After status 2 an exception is already pending, so callers must not raise another.
    return JS_ToText(argCount > index ? &args[index] : nullptr, name);
}

// The get-own-property routine of the first object on the chain that has
// one, applied to the object; false when none has one.
bool OwnSlot(NBObjectBase* object, const char* name, ScriptValue* slot)
{
    // Unsetting first gives a defined answer even when the chain has no routine, so callers may
    // ignore the return value and test the slot's kind alone.
    SetValueUnset(slot);
    for (NBObjectBase* walk = object; walk != nullptr; walk = walk->m_prototype) {
        if (walk->m_getOwnProperty != nullptr) {
            // The routine may come from a prototype, but it is applied to the original object.
            // True says only that a routine ran: an absent property still shows as an unset slot.
            walk->m_getOwnProperty(object, slot, name);
            return true;
        }
    }
    return false;
}

// keys and getOwnPropertyNames: the own names the mask selects, no
// internal ones.
void ListNames(ScriptValue* result, int argCount, ScriptValue* args, uint32_t mask)
{
    NBObjectBase* object = ObjectArgument(argCount, args);
    if (object == nullptr)
        return;
    // The first pass only counts, so that the array can be made for that many names. Both passes
    // must use the same mask, or the count would not fit the second one.
    int32_t count = 0;
    {
        JSPropertyIterator names(object, mask);
        ScriptValue name;
        while (names.Next(&name)) {
            ++count;
            ReleaseValue(&name);
        }
    }
    ScriptValue made;
    NBObjectBase* array = JS_NewArrayObject(&made, count);
    // Creating name strings and filling the store can allocate, so the array stays rooted until
    // the last name is in.
    GC_PushRoot(array);
    NBObjectBase* store = JS_ElementStoreOf(array);
    JSPropertyIterator names(object, mask);
    ScriptValue name;
    while (names.Next(&name)) {
        // The store's current slot count is the next free index, so this appends and keeps the
        // iterator's order.
        JS_ElementStoreSet(store, static_cast<uint32_t>(store->m_slotCount), &name);
        ReleaseValue(&name);
    }
    GC_PopRoot();
    Result_SetObject(result, array);
}

// Applies the properties object's descriptors to the object: collected first
// (nothing defined when one is not a descriptor), then defined in order.
bool DefineFromProperties(NBObjectBase* object, const ScriptValue* properties)
{
    ScriptValue sourceValue;
    if (JS_ToObjectNoWrap(&sourceValue, properties) != 0) {
        JS_ThrowTypeError("NoMessage");
        return false;
    }
    NBObjectBase* source = sourceValue.obj;
    // The descriptors wait in an array, where the collector sees the
    // accessor pairs they may hold; their attribute bits wait beside it.
    ScriptValue heldValue;
    NBObjectBase* held = JS_NewArrayObject(&heldValue, 8);
    GC_PushRoot(held);
    NBObjectBase* store = JS_ElementStoreOf(held);
    // names[i], attributes[i] and slot i of the store describe the same property. They are
    // appended together, and only once a descriptor has converted, so the indexes stay in step.
    std::vector<std::string> names;
    std::vector<uint32_t> attributes;
    bool ok = true;
    {
        JSPropertyIterator iterator(source);
        ScriptValue name;
        while (ok && iterator.Next(&name)) {
            const char* text = StringValueText(&name);
            ScriptValue value;
            // An accessor on the properties object runs its getter here, so script can execute in
            // the middle of the pass. The value is an owned copy and is released below.
            JS_Get(source, &value, text != nullptr ? text : "");
            if (value.Kind() != KIND_UNSET) {
                ScriptValue descriptor;
                ok = JS_ToPropertyDescriptor(&descriptor, &value) == 0;
                if (ok) {
                    names.emplace_back(text != nullptr ? text : "");
                    attributes.push_back(descriptor.flags & PROP_ATTRIBUTES);
                    JS_ElementStoreSet(store, static_cast<uint32_t>(store->m_slotCount), &descriptor);
                }
                ReleaseValue(&descriptor);
            }
            ReleaseValue(&value);
            ReleaseValue(&name);
            // A getter can throw without making ok false, so the pending exception is tested too.
            // Stopping here means that the object has not been touched yet.
            ok = ok && !PendingException.pending;
        }
    }
    for (size_t i = 0; ok && i < names.size(); ++i) {
        ScriptValue descriptor = store->m_slots[i];
        // The saved attribute bits replace whatever flags the copy brought along from the array
        // slot.
        descriptor.flags = attributes[i];
        // Under the throw flag a refusal is 2, which would pass as true, so the result must be
        // compared with JS_DEFINE_DONE. The loop stops at the first refusal, and properties
        // defined before it stay defined.
        ok = JS_DefineOwnProperty(object, names[i].c_str(), &descriptor, true) == JS_DEFINE_DONE;
        ReleaseValue(&descriptor);
    }
    GC_PopRoot();
    // An exception already raised by script is kept; the general TypeError is only for failures
    // that came without one.
    if (!ok && !PendingException.pending)
        JS_ThrowTypeError("NoMessage");
    return ok;
}

// seal (clearing configurable) and freeze (also writable). The elements of
// an array or arguments object are locked in its element store, where every
// store to them looks; the members beside them (an arguments object's
// names past its count among them) are defined anew.
void Lock(ScriptValue* result, int argCount, ScriptValue* args, uint32_t cleared)
{
    NBObjectBase* object = ObjectArgument(argCount, args);
    if (object == nullptr)
        return;
    NBObjectBase* elements = JS_ElementsOfOwner(object);
    std::vector<std::string> names;
    {
        // Mask 0 switches off the enumerable filter, so members that are not enumerable are locked
        // as well.
        JSPropertyIterator iterator(object, 0);
        ScriptValue name;
        uint32_t index = 0;
        while (iterator.Next(&name)) {
            const char* text = StringValueText(&name);
            // A name is left to the element store only if it is an element name and the store
            // holds that element now; anything else goes on the list to be redefined.
            if (elements == nullptr || !JS_IsElementName(text, false, &index) ||
                JS_ElementAt(elements, index) == nullptr)
                names.emplace_back(text != nullptr ? text : "");
            ReleaseValue(&name);
        }
    }
    for (const std::string& name : names) {
        ScriptValue slot;
        OwnSlot(object, name.c_str(), &slot);
        if (slot.Kind() == KIND_UNSET)
            continue;
        // The slot is a borrowed copy, so the definition works on a second copy, and that one is
        // released.
        ScriptValue descriptor = slot;
        // With slot flags 7, seal (cleared 2) leaves 5, enumerable and writable, and freeze
        // (cleared 6) leaves 1, enumerable only. Bits that were already clear stay clear.
        descriptor.flags = slot.flags & PROP_ATTRIBUTES & ~cleared;
        const int done = JS_DefaultDefineOwnProperty(object, name.c_str(), &descriptor, true);
        ReleaseValue(&descriptor);
        // A refusal ends the work midway: members redefined so far stay locked, while the element
        // store and the extensible flag are still unchanged.
        if (done != JS_DEFINE_DONE) {
            JS_ThrowTypeError("NoMessage");
            return;
        }
    }
    if (elements != nullptr)
        JS_ElementStoreLock(elements, cleared);
    object->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
    Result_SetObject(result, object);
}

// isSealed and isFrozen over the enumerable own properties.
void IsLocked(ScriptValue* result, int argCount, ScriptValue* args, bool frozen)
{
    NBObjectBase* object = ObjectArgument(argCount, args);
    if (object == nullptr)
        return;
    JSPropertyIterator iterator(object);
    ScriptValue name;
    while (iterator.Next(&name)) {
        const char* text = StringValueText(&name);
        ScriptValue slot;
        OwnSlot(object, text != nullptr ? text : "", &slot);
        ReleaseValue(&name);
        const bool configurable = (slot.flags & PROP_CONFIGURABLE) != 0;
        // An accessor pair has no writable value of its own, so its writable bit does not count
        // against being frozen.
        const bool writableData = (slot.flags & PROP_WRITABLE) != 0 && !JS_IsAccessorPairValue(&slot);
        // The first property that is still open settles the answer. Flags 5 (enumerable, writable)
        // pass for isSealed but fail for isFrozen.
        if (configurable || (frozen && writableData)) {
            Result_SetBool(result, false);
            return;
        }
    }
    // With no open property found, the extensible flag decides: an empty object is sealed and
    // frozen exactly when it cannot be extended.
    Result_SetBool(result, !object->IsExtensible());
}

// Functions installed on the constructor itself; they take their target from the first argument
// and ignore self.
const JSMethodRow kConstructorFunctions[] = {
    {"getPrototypeOf", JS_ObjectGetPrototypeOf, 1},
    {"getOwnPropertyDescriptor", JS_ObjectGetOwnPropertyDescriptor, 2},
    {"getOwnPropertyNames", JS_ObjectGetOwnPropertyNames, 1},
    {"create", JS_ObjectCreate, 2},
    {"defineProperty", JS_ObjectDefineProperty, 3},
    {"defineProperties", JS_ObjectDefineProperties, 2},
    {"seal", JS_ObjectSeal, 1},
    {"freeze", JS_ObjectFreeze, 1},
    {"preventExtensions", JS_ObjectPreventExtensions, 1},
    {"isSealed", JS_ObjectIsSealed, 1},
    {"isFrozen", JS_ObjectIsFrozen, 1},
    {"isExtensible", JS_ObjectIsExtensible, 1},
    {"keys", JS_ObjectKeys, 1},
};

// Methods reached through the prototype chain; they work on self, and the handlers that use self
// check it for null first.
const JSMethodRow kPrototypeMethods[] = {
    {"toString", JS_ObjectToString, 0},
    {"toLocaleString", JS_ObjectToLocaleString, 0},
    {"valueOf", JS_ObjectValueOf, 0},
    {"hasOwnProperty", JS_ObjectHasOwnProperty, 0},
    {"isPrototypeOf", JS_ObjectIsPrototypeOf, 0},
    {"propertyIsEnumerable", JS_ObjectPropertyIsEnumerable, 0},
};

}  // namespace

// Object called as a plain function. A missing, undefined, null or unset argument gives a new
// empty object; numbers, strings, Booleans and objects go through F_JS_ToObject.
void JS_ObjectCall(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    const uint32_t kind = argCount >= 1 ? args[0].Kind() : KIND_UNDEFINED;
    if (kind == KIND_UNDEFINED || kind == KIND_NULL || kind == KIND_UNSET) {
        ReleaseValue(result);
        JS_NewPlainObjectValue(result);
        return;
    }
    // Other kinds are reported as an error and leave result untouched.
    if (kind != KIND_NUMBER && kind != KIND_INT32 && kind != KIND_STRING && kind != KIND_BOOL && kind != KIND_OBJECT) {
        ReportError("Calling ToObject on an unhandled type %d", static_cast<int>(kind));
        return;
    }
    ScriptValue made;
    // made is a separate value, so the old result is released only once the conversion has
    // succeeded; after a failure it is still intact.
    if (F_JS_ToObject(&made, &args[0]) == 0) {
        ReleaseValue(result);
        *result = made;
    }
    ReleaseValue(&made);
}

// Object called with new. Primitives are wrapped, an existing object is returned itself rather
// than copied, and whatever is left, such as null or no argument, gives a new plain object.
void JS_ObjectConstruct(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    const uint32_t kind = argCount >= 1 ? args[0].Kind() : KIND_UNDEFINED;
    if (kind == KIND_NUMBER || kind == KIND_STRING || kind == KIND_INT32 || kind == KIND_INT64 || kind == KIND_BOOL) {
        ScriptValue made;
        if (F_JS_ToObject(&made, &args[0]) != 0) {
            JS_ThrowTypeError("Could not convert argument to new Object");
            return;
        }
        ReleaseValue(result);
        *result = made;
        ReleaseValue(&made);
        return;
    }
    if (kind == KIND_OBJECT && args[0].obj != nullptr) {
        Result_SetObject(result, args[0].obj);
        return;
    }
    ReleaseValue(result);
    JS_NewPlainObjectValue(result);
}

void JS_ObjectGetPrototypeOf(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    NBObjectBase* object = ObjectArgument(argCount, args);
    if (object == nullptr)
        return;
    if (object->m_prototype != nullptr) {
        Result_SetObject(result, object->m_prototype);
        return;
    }
    // The end of a chain is answered with a null value, built by hand after the old result has
    // been released.
    ReleaseValue(result);
    result->bits = 0;
    result->flags = 0;
    result->kind = KIND_NULL;
}

void JS_ObjectGetOwnPropertyDescriptor(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount,
                                       ScriptValue* args)
{
    NBObjectBase* object = ObjectArgument(argCount, args);
    if (object == nullptr)
        return;
    std::string name;
    const int status = NameOf(argCount, args, 1, &name);
    // Only status 1 needs an error here; with status 2 the conversion has thrown already.
    if (status == 1)
        JS_ThrowTypeError("Could not convert property name to a string");
    if (status != 0)
        return;
    ScriptValue slot;
    // An absent property leaves the slot unset, which JS_FromPropertyDescriptor turns into
    // undefined.
    JS_GetOwnProperty(object, &slot, name.c_str());
    JS_FromPropertyDescriptor(result, &slot);
}

void JS_ObjectGetOwnPropertyNames(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    ListNames(result, argCount, args, 0);
}

void JS_ObjectKeys(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    ListNames(result, argCount, args, PROP_ENUMERABLE);
}

void JS_ObjectCreate(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    // The prototype must be an object or an explicit null; undefined and other primitives are
    // refused.
    const bool isObject = argCount >= 1 && args[0].Kind() == KIND_OBJECT && args[0].obj != nullptr;
    if (argCount < 1 || (!isObject && args[0].Kind() != KIND_NULL)) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    ScriptValue made;
    NBObjectBase* object = JS_NewPlainObjectValue(&made);
    JS_SetPrototype(object, isObject ? args[0].obj : nullptr);
    // Defining the properties may run getters and allocate while nothing else refers to the new
    // object, so it needs a root until then.
    GC_PushRoot(object);
    const bool ok = argCount < 2 || DefineFromProperties(object, &args[1]);
    GC_PopRoot();
    // A failed definition drops the half-built object and leaves result alone.
    if (ok)
        Result_SetObject(result, object);
}

void JS_ObjectDefineProperty(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    NBObjectBase* object = ObjectArgument(argCount, args);
    if (object == nullptr)
        return;
    std::string name;
    const int status = NameOf(argCount, args, 1, &name);
    if (status == 2)
        return;
    ScriptValue descriptor;
    if (status != 0 || argCount < 3 || JS_ToPropertyDescriptor(&descriptor, &args[2]) != 0) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    // An accessor pair, or a data value that is an object, may be held by this local descriptor
    // alone. The decision is stored so that push and pop match whatever the definition does to the
    // descriptor.
    const bool rooted = descriptor.Kind() == KIND_OBJECT;
    if (rooted)
        GC_PushRoot(descriptor.obj);
    const int done = JS_DefineOwnProperty(object, name.c_str(), &descriptor, true);
    if (rooted)
        GC_PopRoot();
    ReleaseValue(&descriptor);
    if (done != JS_DEFINE_DONE) {
        // The define routine may have failed through a thrown exception, which must not be
        // replaced.
        if (!PendingException.pending)
            JS_ThrowTypeError("NoMessage");
        return;
    }
    Result_SetObject(result, object);
}

void JS_ObjectDefineProperties(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    NBObjectBase* object = ObjectArgument(argCount, args);
    if (object == nullptr)
        return;
    ScriptValue undefined;
    SetValueUndefined(&undefined);
    // A missing second argument is passed on as undefined, so it meets the same conversion check
    // as one written out.
    if (DefineFromProperties(object, argCount >= 2 ? &args[1] : &undefined))
        Result_SetObject(result, object);
}

void JS_ObjectSeal(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    Lock(result, argCount, args, PROP_CONFIGURABLE);
}

void JS_ObjectFreeze(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    Lock(result, argCount, args, PROP_CONFIGURABLE | PROP_WRITABLE);
}

void JS_ObjectPreventExtensions(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    NBObjectBase* object = ObjectArgument(argCount, args);
    if (object == nullptr)
        return;
    // Only the flag changes: existing properties keep their attributes and can still be changed or
    // deleted as those allow.
    object->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
    Result_SetObject(result, object);
}

void JS_ObjectIsSealed(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    IsLocked(result, argCount, args, false);
}

void JS_ObjectIsFrozen(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    IsLocked(result, argCount, args, true);
}

void JS_ObjectIsExtensible(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    NBObjectBase* object = ObjectArgument(argCount, args);
    if (object != nullptr)
        Result_SetBool(result, object->IsExtensible());
}

void JS_ObjectToString(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int, ScriptValue*)
{
    char text[256];
    // Class name "Date" gives "[object Date]", and a missing one gives "[object ]". Output is cut
    // at 255 characters by the buffer size.
    snprintf(text, sizeof text, "%s%s%s", "[object ",
             self != nullptr && self->m_className != nullptr ? self->m_className : "", "]");
    SetStringValue(result, text);
}

void JS_ObjectToLocaleString(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int, ScriptValue*)
{
    if (self == nullptr)
        return;
    ScriptValue method;
    // The lookup starts at self, so an object's own toString, or one on a nearer prototype, is
    // used before the one defined here.
    JS_GetProperty(self, &method, "toString");
    if (!JS_IsCallable(&method)) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    JS_CallFunctionObject(self, result, static_cast<CScriptRef*>(method.obj), 0, nullptr);
}

void JS_ObjectValueOf(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int, ScriptValue*)
{
    if (self != nullptr)
        Result_SetObject(result, self);
}

void JS_ObjectHasOwnProperty(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    std::string name;
    if (self == nullptr || NameOf(argCount, args, 0, &name) != 0)
        return;
    ScriptValue slot;
    // A member holding undefined counts as present here, although JS_ObjectPropertyIsEnumerable
    // treats it as absent.
    Result_SetBool(result, OwnSlot(self, name.c_str(), &slot) && slot.Kind() != KIND_UNSET);
}

void JS_ObjectIsPrototypeOf(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    if (argCount < 1 || args[0].Kind() != KIND_OBJECT || args[0].obj == nullptr) {
        // An argument that is not an object is answered with the number 0, while the walk below
        // answers with a Boolean.
        Result_SetReal(result, 0);
        return;
    }
    // A chain without a loop cannot have more links than there are objects, so this bound ends the
    // walk on a cyclic chain. With 10 objects it makes at most 11 steps.
    int32_t steps = ObjectTable.count + 1;
    // The walk starts at the argument's prototype, so an object does not count as its own
    // prototype.
    for (NBObjectBase* walk = args[0].obj->m_prototype; walk != nullptr && steps-- > 0; walk = walk->m_prototype) {
        if (walk == self) {
            Result_SetBool(result, true);
            return;
        }
    }
    Result_SetBool(result, false);
}

void JS_ObjectPropertyIsEnumerable(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount,
                                   ScriptValue* args)
{
    std::string name;
    if (self == nullptr || NameOf(argCount, args, 0, &name) != 0)
        return;
    ScriptValue slot;
    OwnSlot(self, name.c_str(), &slot);
    const bool enumerable =
        slot.Kind() != KIND_UNSET && slot.Kind() != KIND_UNDEFINED && (slot.flags & PROP_ENUMERABLE) != 0;
    // The answer is the number 1 or 0, not a Boolean.
    Result_SetReal(result, enumerable ? 1 : 0);
}

void JS_InitObject()
{
    // JS_Prototypes.object and JS_Prototypes.function must exist before this runs, as must the
    // global object.
    NBObjectBase* prototype = JS_Prototypes.object;
    JS_DefineMethods(prototype, kPrototypeMethods, kMethodFlags);
    CScriptRef* constructor = JS_NewConstructor(JS_ObjectCall, JS_ObjectConstruct, 1, prototype, kMethodFlags);
    // Installing the functions can allocate before any object refers to the constructor, so it is
    // rooted until the global holds it.
    GC_PushRoot(constructor);
    JS_DefineMethods(constructor, kConstructorFunctions, kMethodFlags);
    prototype->AddMemberObject("constructor", constructor, kMethodFlags);
    JS_SetPrototype(JS_Prototypes.function, prototype);
    // Flags 0 make the global binding not enumerable, configurable or writable, unlike the
    // methods, which get flags 6.
    GlobalObject->AddMemberObject("Object", constructor, 0);
    GC_PopRoot();
}
