// Default property routines, the lookups along the prototype chain,
// property descriptors and the access by a key value.
#include "js/JSObject.h"

#include <cmath>
#include <cstring>
#include <new>

#include "js/JSArrayElements.h"
#include "js/JSArrayObject.h"
#include "js/JSCall.h"
#include "js/JSConvert.h"
#include "js/JSElementStore.h"
#include "js/JSException.h"
#include "js/JSPrototypes.h"
#include "vm/GC.h"
#include "vm/JSRuntime.h"
#include "vm/ScriptString.h"
#include "vm/ValueConvert.h"
#include "vm/VMCalls.h"
#include "vm/VMInterpreter.h"
#include "vm/VarId.h"

namespace {

// Walks from the object itself up its prototype chain and takes the first routine set, so an
// object without one of its own uses its nearest prototype's. Null when the chain has none.
GetOwnPropertyRoutine GetOwnRoutineOf(NBObjectBase* object)
{
    for (NBObjectBase* walk = object; walk != nullptr; walk = walk->m_prototype) {
        if (walk->m_getOwnProperty != nullptr)
            return walk->m_getOwnProperty;
    }
    return nullptr;
}

// Same walk as GetOwnRoutineOf, but it ends in the default routine, so JS_DefineOwnProperty can
// call the result without a null check.
DefineOwnPropertyRoutine DefineRoutineOf(NBObjectBase* object)
{
    for (NBObjectBase* walk = object; walk != nullptr; walk = walk->m_prototype) {
        if (walk->m_defineOwnProperty != nullptr)
            return walk->m_defineOwnProperty;
    }
    return JS_DefaultDefineOwnProperty;
}

// A property holding undefined counts as absent here: JS_CanPut and JS_DefinitionRule then ask
// whether the object is extensible instead of reading the property's own flags.
bool IsAbsentOrUndefined(const ScriptValue* value)
{
    return value->Kind() == KIND_UNSET || value->Kind() == KIND_UNDEFINED;
}

// True when an accessor pair value has a setter.
bool PairHasSetter(const ScriptValue* pairValue)
{
    // In an accessor pair slot 0 holds the getter and slot 1 the setter; JS_ToPropertyDescriptor
    // fills them in that order.
    const ScriptValue* setter = pairValue->obj->NumberedSlot(1);
    return setter->Kind() != KIND_UNSET && setter->Kind() != KIND_UNDEFINED;
}

// Unlike IsAbsentOrUndefined, a value of undefined counts as present here, and as data.
bool IsDataProperty(const ScriptValue* value)
{
    return value->Kind() != KIND_UNSET && !JS_IsAccessorPairValue(value);
}

// Copies src's payload and kind into an existing slot (old content released,
// references taken, objects through the write barrier of holder).
void StoreInto(NBObjectBase* holder, ScriptValue* slot, const ScriptValue* src, uint32_t flags)
{
    // The holder stays rooted during the assignment, so that a collection in the middle of it
    // cannot take away the object the slot belongs to.
    GC_PushRoot(holder);
    *slot = *src;
    GC_PopRoot();
    // The flags are the caller's, not src's: a definition passes those JS_DefinitionRule worked
    // out, which can have fewer bits than the descriptor.
    slot->flags = flags;
    if (src->Kind() == KIND_OBJECT || src->Kind() == KIND_ACCESSOR)
        GC_WriteBarrier(holder, src->obj);
}

// A delete of a permanent property: false, and a TypeError in strict code.
void RefuseDelete(ScriptValue* result, bool strict)
{
    // Only the payload is written, because JS_DefaultDelete has already made the result a
    // KIND_BOOL with no flags.
    result->real = 0.0;
    if (strict)
        JS_ThrowTypeError("Trying to delete a non-configurable variable in a strict mode script.");
}

}  // namespace

// The link is stored and then reported to the collector through the write barrier; assigning
// m_prototype directly would skip that report.
void JS_SetPrototype(NBObjectBase* object, NBObjectBase* prototype)
{
    object->m_prototype = prototype;
    GC_WriteBarrier(object, prototype);
}

// Sets the three routines on the object itself, so the routine lookups stop there and do not go on
// to its prototypes. Without the extensible flag JS_DefinitionRule would refuse each new property.
void JS_MakePlainObject(NBObjectBase* object)
{
    JS_SetPrototype(object, JS_Prototypes.object);
    object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    object->m_className = "Object";
    object->m_getOwnProperty = JS_DefaultGetOwnProperty;
    object->m_deleteProperty = JS_DefaultDelete;
    object->m_defineOwnProperty = JS_DefaultDefineOwnProperty;
}

NBObjectBase* JS_NewPlainObjectValue(ScriptValue* value)
{
    NBObjectBase* object = NewObjectValue(value);
    JS_MakePlainObject(object);
    return object;
}

void JS_DefaultGetOwnProperty(NBObjectBase* object, ScriptValue* result, const char* name)
{
    SetValueUnset(result);
    // An object with neither a member map nor slots has no members, so the name is not looked up
    // (or added) at all.
    if (object->m_memberMap == nullptr && object->m_slots == nullptr)
        return;
    const ScriptValue* slot = Object_ExistingSlot(object, VarId_FindOrAdd(object, name));
    // The raw copy takes no reference: the result is a view of the slot, good only while the slot
    // keeps its content. It carries the slot's flags too, which JS_CanPut and JS_Put read as the
    // property's attributes.
    if (slot != nullptr)
        memcpy(static_cast<void*>(result), static_cast<const void*>(slot), sizeof(ScriptValue));
}

// The routine may come from a prototype, but it runs on the object given, so the answer is about
// that object's own properties. With no routine in the chain the property reads as absent.
void JS_GetOwnProperty(NBObjectBase* object, ScriptValue* result, const char* name)
{
    GetOwnPropertyRoutine routine = GetOwnRoutineOf(object);
    if (routine == nullptr) {
        SetValueUnset(result);
        return;
    }
    routine(object, result, name);
}

// The nearest object that has the name wins. Only an unset result continues the walk, so a
// property holding undefined hides one further up. Returns the kind found, or KIND_UNSET, and like
// JS_GetOwnProperty may give a view and not an owned copy.
uint32_t JS_GetProperty(NBObjectBase* object, ScriptValue* result, const char* name)
{
    // A chain longer than the object table can only be a loop.
    int32_t steps = ObjectTable.count + 1;
    // With a table count of 3 the walk visits at most 4 objects, then reports the name as absent.
    for (NBObjectBase* walk = object; walk != nullptr && steps-- > 0; walk = walk->m_prototype) {
        JS_GetOwnProperty(walk, result, name);
        if (result->Kind() != KIND_UNSET)
            return result->Kind();
    }
    SetValueUnset(result);
    return KIND_UNSET;
}

// Turns the view from JS_GetProperty into a value the caller owns, running a getter where the
// property is an accessor. The result is constructed in place without releasing what it held, so
// it must not hold anything that needs a release.
void JS_Get(NBObjectBase* object, ScriptValue* result, const char* name)
{
    ScriptValue found;
    JS_GetProperty(object, &found, name);
    if (!JS_IsAccessorPairValue(&found)) {
        // The caller's own copy: a getter's result is its own too.
        new (result) ScriptValue(found);
        return;
    }
    // Set before the getter is looked at, so a pair with only a setter reads as undefined.
    SetValueUndefined(result);
    const ScriptValue* getter = found.obj->NumberedSlot(0);
    if (getter->Kind() == KIND_UNSET || getter->Kind() == KIND_UNDEFINED)
        return;
    // The getter receives the object the read began on, even when the pair was found on one of its
    // prototypes.
    JS_CallGetter(object, result, &found);
}

// An own property decides by its setter or its writable bit. Otherwise an inherited one decides
// the same way, and when there is none the object must be extensible.
bool JS_CanPut(NBObjectBase* object, const char* name)
{
    ScriptValue own;
    JS_GetOwnProperty(object, &own, name);
    if (IsAbsentOrUndefined(&own)) {
        if (object->m_prototype == nullptr)
            return object->IsExtensible();
        ScriptValue inherited;
        // This search starts at the object again, so an own property holding undefined is met
        // before any prototype's, and extensibility then decides.
        JS_GetProperty(object, &inherited, name);
        if (IsAbsentOrUndefined(&inherited))
            return object->IsExtensible();
        if (JS_IsAccessorPairValue(&inherited))
            return PairHasSetter(&inherited);
        // A read-only data property on a prototype blocks the store, although the new property
        // would sit on the object itself.
        return (inherited.flags & PROP_WRITABLE) != 0;
    }
    if (JS_IsAccessorPairValue(&own))
        return PairHasSetter(&own);
    return (own.flags & PROP_WRITABLE) != 0;
}

// Checks JS_CanPut first, then either calls a setter, hands an existing array or arguments
// property to its own put routine, or defines the property. False means the value was refused.
bool JS_Put(NBObjectBase* object, const ScriptValue* value, const char* name, bool throwError)
{
    if (!JS_CanPut(object, name)) {
        if (throwError)
            JS_ThrowTypeError("NoMessage");
        return false;
    }
    ScriptValue own;
    JS_GetOwnProperty(object, &own, name);
    ScriptValue descriptor;
    // A raw copy that takes no reference; it exists so the flags can be set below without touching
    // the caller's value.
    memcpy(static_cast<void*>(&descriptor), static_cast<const void*>(value), sizeof(ScriptValue));
    // Only an absent own property or an own accessor can lead to a setter; an own data property
    // hides any accessor on the prototypes.
    if (own.Kind() == KIND_UNSET || JS_IsAccessorPairValue(&own)) {
        ScriptValue found;
        JS_GetProperty(object, &found, name);
        if (JS_IsAccessorPairValue(&found)) {
            JS_CallSetter(object, value, &found);
            return true;
        }
        // A property made by plain assignment gets the full default attributes, while one that
        // exists keeps its own flags.
        descriptor.flags = PROP_ATTRIBUTES;
    } else {
        descriptor.flags = own.flags;
        if (JS_IsArrayObject(object)) {
            JS_ArrayPut(object, &descriptor, name);
            return true;
        }
        if (JS_IsArgumentsObject(object)) {
            JS_ArgumentsPut(object, &descriptor, name);
            return true;
        }
    }
    return JS_DefineOwnProperty(object, name, &descriptor, throwError) == JS_DEFINE_DONE;
}

int JS_DefineOwnProperty(NBObjectBase* object, const char* name, ScriptValue* descriptor, bool throwError)
{
    return DefineRoutineOf(object)(object, name, descriptor, throwError);
}

int JS_DefineOwnPropertyByValue(NBObjectBase* object, const ScriptValue* name, ScriptValue* descriptor, bool throwError)
{
    const char* text = StringValueText(name);
    return JS_DefineOwnProperty(object, text != nullptr ? text : "", descriptor, throwError);
}

// Decides only and stores nothing: the caller acts on the rule and, for Store, uses the flags
// written here. The order matters, since the later checks rely on a property that exists and a
// descriptor that has a value.
JSDefinition JS_DefinitionRule(const ScriptValue* current, const ScriptValue* descriptor, bool extensible,
                               uint32_t* flags)
{
    *flags = descriptor->flags;
    if (IsAbsentOrUndefined(current))
        return extensible ? JSDefinition::Store : JSDefinition::Refused;
    const uint32_t currentFlags = current->flags;
    // An unset descriptor changes nothing, whatever its flags say.
    if (descriptor->Kind() == KIND_UNSET || (JS_SameValue(current, descriptor) && currentFlags == *flags))
        return JSDefinition::Unchanged;
    const bool configurable = (currentFlags & PROP_CONFIGURABLE) != 0;
    // A non-configurable property can neither become configurable nor turn from hidden to
    // enumerable.
    if (!configurable && ((*flags & PROP_CONFIGURABLE) != 0 ||
                          ((*flags & PROP_ENUMERABLE) != 0 && (currentFlags & PROP_ENUMERABLE) == 0)))
        return JSDefinition::Refused;
    const bool currentData = IsDataProperty(current);
    // Changing between data and accessor needs a configurable property. Enumerable and
    // configurable then survive only if both sides have them: a current property with only
    // configurable, redefined with both bits, ends up configurable but not enumerable.
    if (currentData != IsDataProperty(descriptor)) {
        if (!configurable)
            return JSDefinition::Refused;
        *flags &= currentFlags | ~(PROP_ENUMERABLE | PROP_CONFIGURABLE);
    } else if (currentData && !configurable && (currentFlags & PROP_WRITABLE) == 0) {
        // A locked read-only value can only be defined again with the same value and without the
        // writable bit.
        if ((*flags & PROP_WRITABLE) != 0 || !JS_SameValue(current, descriptor))
            return JSDefinition::Refused;
    }
    // Two accessor properties: the new pair replaces the old one.
    return JSDefinition::Store;
}

int JS_DefaultDefineOwnProperty(NBObjectBase* object, const char* name, ScriptValue* descriptor, bool throwError)
{
    GC_PushRoot(object);
    ScriptValue current;
    SetValueUnset(&current);
    if (GetOwnRoutineOf(object) != nullptr)
        JS_GetOwnProperty(object, &current, name);
    uint32_t flags = 0;
    const JSDefinition rule = JS_DefinitionRule(&current, descriptor, object->IsExtensible(), &flags);
    if (rule == JSDefinition::Store) {
        // An absent property goes into the slot GetMemberByName gives. A present one can come from
        // a routine that keeps it outside the named members; when VarId_Find then knows no such
        // name, it is added as a member.
        if (IsAbsentOrUndefined(&current))
            StoreInto(object, object->GetMemberByName(name), descriptor, flags);
        else if (VarId_Find(object, name) < 0)
            object->AddMemberValue(name, descriptor, flags);
        else
            StoreInto(object, object->FindMemberByName(name), descriptor, flags);
    }
    GC_PopRoot();
    // Nothing is raised here: JS_DEFINE_THROW only reports that the caller asked for an error on
    // refusal.
    if (rule == JSDefinition::Refused)
        return throwError ? JS_DEFINE_THROW : JS_DEFINE_REFUSED;
    return JS_DEFINE_DONE;
}

void JS_DefaultDelete(NBObjectBase* object, ScriptValue* result, const char* name, bool strict)
{
    ReleaseValue(result);
    result->flags = 0;
    result->kind = KIND_BOOL;
    uint32_t index = 0;
    NBObjectBase* store = JS_ElementsOfOwner(object);
    // Index names of an object with elements are settled entirely in this block and never reach
    // the named members.
    if (JS_IsElementName(name, false, &index) && store != nullptr) {
        bool deleted = false;
        if (ScriptValue* element = JS_ElementAt(store, index)) {
            if (JS_ElementIsPermanent(element)) {
                RefuseDelete(result, strict);
                return;
            }
            ReleaseValue(element);
            // A deleted element becomes undefined, not unset, and its place in the store remains.
            // An index without an element leaves the answer false, whereas an absent named member
            // gives true.
            SetValueUndefined(element);
            deleted = true;
        }
        result->real = deleted ? 1.0 : 0.0;
        return;
    }
    ScriptValue* slot = Object_ExistingSlot(object, VarId_Find(object, name));
    if (slot != nullptr && slot->Kind() != KIND_UNSET) {
        if ((slot->flags & PROP_CONFIGURABLE) == 0) {
            RefuseDelete(result, strict);
            return;
        }
        // The slot stays in the object but is marked unset, which the lookups read as absent, so a
        // prototype's property of that name shows through again.
        ReleaseValue(slot);
        SetValueUnset(slot);
    }
    result->real = 1.0;
}

// Kinds must match first, so the number 1 and the int32 1 differ. Objects compare by identity, and
// the kinds not listed never compare as the same, so redefining one of them goes on to the later
// rules.
bool JS_SameValue(const ScriptValue* a, const ScriptValue* b)
{
    if (a->Kind() != b->Kind())
        return false;
    switch (a->Kind()) {
    case KIND_NUMBER:
        return a->real == b->real;
    case KIND_INT32:
        return a->i32 == b->i32;
    case KIND_INT64:
        return a->i64 == b->i64;
    case KIND_STRING: {
        const char* x = StringValueText(a);
        const char* y = StringValueText(b);
        return strcmp(x != nullptr ? x : "", y != nullptr ? y : "") == 0;
    }
    case KIND_UNDEFINED:
    case KIND_NULL:
        return true;
    case KIND_OBJECT:
        return a->obj == b->obj;
    case KIND_BOOL:
        return (a->real != 0.0) == (b->real != 0.0);
    default:
        return false;
    }
}

// Returns 0 with the descriptor in result, or 1 when the object cannot describe a property; it
// raises nothing itself. The fields are read through the prototype chain, so inherited ones count.
int JS_ToPropertyDescriptor(ScriptValue* result, const ScriptValue* descriptorObject)
{
    // This early return leaves result untouched, while the later failure sets it to undefined.
    if (descriptorObject->Kind() != KIND_OBJECT || descriptorObject->obj == nullptr)
        return 1;
    NBObjectBase* source = descriptorObject->obj;
    ReleaseValue(result);
    SetValueUndefined(result);
    bool data = false;
    ScriptValue member;
    if (JS_GetProperty(source, &member, "value") != KIND_UNSET) {
        *result = member;
        // Drops the attributes that "value" itself had as a member of the descriptor object; the
        // described ones are collected separately and set at the end.
        result->flags = 0;
        data = true;
    }
    static const struct {
        const char* name;
        uint32_t bit;
    } kAttributes[] = {
        {"enumerable", PROP_ENUMERABLE}, {"configurable", PROP_CONFIGURABLE}, {"writable", PROP_WRITABLE}};
    uint32_t flags = 0;
    // An attribute not mentioned leaves its bit off: a descriptor with value 5 and writable true
    // ends with PROP_WRITABLE alone. Mentioning writable, even as false, makes it a data
    // descriptor.
    for (const auto& attribute : kAttributes) {
        if (JS_GetProperty(source, &member, attribute.name) == KIND_UNSET)
            continue;
        if (JS_ToBoolean(&member))
            flags |= attribute.bit;
        if (attribute.bit == PROP_WRITABLE)
            data = true;
    }
    NBObjectBase* pair = nullptr;
    for (int32_t side = 0; side < 2; ++side) {
        if (JS_GetProperty(source, &member, side == 0 ? "get" : "set") == KIND_UNSET)
            continue;
        const bool undefined = member.Kind() == KIND_UNDEFINED;
        // A getter or setter must be callable or undefined, and neither may appear beside "value"
        // or "writable".
        if ((!undefined && !JS_IsCallable(&member)) || data) {
            ReleaseValue(result);
            SetValueUndefined(result);
            return 1;
        }
        // One pair serves both sides and is made at the first one found. A side given as undefined
        // still makes the pair but leaves its slot unset, which JS_Get and PairHasSetter read as
        // missing.
        if (pair == nullptr) {
            pair = NBObjectBase::Alloc(2, KIND_UNSET, false);
            pair->m_objectKind = OBJECT_KIND_ACCESSOR_PAIR;
            ReleaseValue(result);
            result->obj = pair;
            result->kind = KIND_OBJECT;
        }
        if (!undefined) {
            ScriptValue* slot = pair->NumberedSlot(side);
            slot->obj = member.obj;
            slot->flags = 0;
            slot->kind = KIND_ACCESSOR;
            GC_WriteBarrier(pair, member.obj);
        }
    }
    result->flags = flags;
    return 0;
}

void JS_FromPropertyDescriptor(ScriptValue* result, const ScriptValue* property)
{
    if (IsAbsentOrUndefined(property)) {
        ReleaseValue(result);
        SetValueUndefined(result);
        return;
    }
    // Copied before result is overwritten, so the property stays readable even if both point to
    // the same value.
    const ScriptValue source = *property;
    NBObjectBase* object = JS_NewPlainObjectValue(result);
    GC_PushRoot(object);
    auto define = [object](const char* name, ScriptValue* value) {
        value->flags = PROP_ATTRIBUTES;
        JS_DefineOwnProperty(object, name, value, false);
    };
    auto defineBool = [&define](const char* name, bool truth) {
        ScriptValue value;
        value.real = truth ? 1.0 : 0.0;
        value.kind = KIND_BOOL;
        define(name, &value);
    };
    if (JS_IsAccessorPairValue(&source)) {
        for (int32_t side = 0; side < 2; ++side) {
            const ScriptValue* slot = source.obj->NumberedSlot(side);
            ScriptValue function;
            // The pair marks its functions KIND_ACCESSOR; they are handed out as KIND_OBJECT, so
            // the descriptor's "get" and "set" hold ordinary object values.
            if (slot->Kind() == KIND_ACCESSOR || slot->Kind() == KIND_OBJECT) {
                function.obj = slot->obj;
                function.kind = KIND_OBJECT;
            } else {
                SetValueUndefined(&function);
            }
            define(side == 0 ? "get" : "set", &function);
        }
    } else {
        ScriptValue value = source;
        define("value", &value);
        ReleaseValue(&value);
        defineBool("writable", (source.flags & PROP_WRITABLE) != 0);
    }
    defineBool("enumerable", (source.flags & PROP_ENUMERABLE) != 0);
    defineBool("configurable", (source.flags & PROP_CONFIGURABLE) != 0);
    GC_PopRoot();
}

// For an array object the answer is true even for a missing element, with undefined as the result.
// For other objects false means no such own member, and result is left alone; prototypes are not
// searched.
bool JS_GetOwnPropertyByKey(const ScriptValue* target, const ScriptValue* key, ScriptValue* result)
{
    if (target->Kind() != KIND_OBJECT || target->obj == nullptr)
        return false;
    NBObjectBase* object = target->obj;
    if (JS_IsArrayObject(object)) {
        ReleaseValue(result);
        SetValueUndefined(result);
        if (key->Kind() == KIND_UNDEFINED)
            return true;
        // The cast turns a negative index into a huge one, -1 into 4294967295, so the bounds check
        // below also catches it.
        const uint32_t index = static_cast<uint32_t>(GetArgInt32(key, 0));
        NBObjectBase* store = JS_ElementStoreOf(object);
        if (store == nullptr || index >= static_cast<uint32_t>(store->m_slotCount))
            return true;
        GC_PushRoot(object);
        *result = *store->SlotRef(static_cast<int32_t>(index));
        GC_PopRoot();
        return true;
    }
    const char* name = StringValueText(key);
    ScriptValue* member = name != nullptr ? Object_ExistingSlot(object, VarId_Find(object, name)) : nullptr;
    if (member == nullptr)
        return false;
    *result = *member;
    return true;
}

namespace {

// The element index a number key names: a whole number from 0 below 2^32 - 1.
bool ElementIndexOfKey(const ScriptValue* key, uint32_t* index)
{
    // Only the three number kinds can name an element; a string such as "3" takes the named path
    // in the callers.
    double number = 0.0;
    switch (key->Kind()) {
    case KIND_NUMBER:
        number = key->real;
        break;
    case KIND_INT32:
        number = key->i32;
        break;
    case KIND_INT64:
        number = static_cast<double>(key->i64);
        break;
    default:
        return false;
    }
    // Written as a negated range so that NaN, which fails both comparisons, is rejected before the
    // cast; 1.5 fails the whole-number test.
    if (!(number >= 0.0 && number < 4294967295.0) || std::trunc(number) != number)
        return false;
    *index = static_cast<uint32_t>(number);
    return true;
}

// The key's text as JS_ToString gives it: 0, 1 or 2 as the conversions.
int KeyName(const ScriptValue* key, ScriptValue* text)
{
    SetValueUnset(text);
    const int status = JS_ToString(text, key);
    // A conversion that succeeds but gives no text counts as status 1, so on 0 the callers can use
    // the text unchecked. They release it afterwards.
    if (status == 0 && StringValueText(text) == nullptr) {
        ReleaseValue(text);
        return 1;
    }
    return status;
}

}  // namespace

int JS_GetByKey(NBObjectBase* object, ScriptValue* result, const ScriptValue* key)
{
    uint32_t index = 0;
    if (JS_IsArrayObject(object) && ElementIndexOfKey(key, &index)) {
        NBObjectBase* store = JS_ElementStoreOf(object);
        if (store != nullptr && index < static_cast<uint32_t>(store->m_slotCount)) {
            const ScriptValue* element = store->SlotRef(static_cast<int32_t>(index));
            // An unset element is a hole: the read continues by name, so a prototype can still
            // supply the value.
            if (element->Kind() != KIND_UNSET) {
                new (result) ScriptValue(*element);
                return 0;
            }
        }
    }
    ScriptValue name;
    const int status = KeyName(key, &name);
    if (status != 0)
        return status;
    // A getter can run during the read, so the object is rooted until it returns.
    GC_PushRoot(object);
    JS_Get(object, result, StringValueText(&name));
    GC_PopRoot();
    ReleaseValue(&name);
    // A getter reports failure only through the pending exception, which becomes status 2 here.
    return PendingException.pending ? 2 : 0;
}

int JS_PutByKey(NBObjectBase* object, const ScriptValue* key, const ScriptValue* value)
{
    uint32_t index = 0;
    NBObjectBase* store = ElementIndexOfKey(key, &index) ? JS_ElementsOfOwner(object) : nullptr;
    if (store != nullptr) {
        // An extensible array takes the value straight into its store, without JS_CanPut or a
        // search for setters.
        if (JS_IsArrayObject(object) && object->IsExtensible()) {
            JS_ElementStoreSet(store, index, value);
            return 0;
        }
        // A stored element holding data is an own data property: its
        // writable bit alone decides the store, which a locked one refuses
        // silently.
        const ScriptValue* element = JS_ElementAt(store, index);
        // An element without flags, or one holding an accessor pair, is not settled here and goes
        // through JS_Put by name.
        if (element != nullptr && element->flags != 0 && !JS_IsAccessorPairValue(element)) {
            if ((element->flags & PROP_WRITABLE) != 0)
                JS_ElementStoreSet(store, index, value);
            return 0;
        }
    }
    ScriptValue name;
    const int status = KeyName(key, &name);
    if (status != 0)
        return status;
    GC_PushRoot(object);
    // A refused store is silent, since throwError is false; status 2 then comes from an exception
    // such as one a setter raised.
    JS_Put(object, value, StringValueText(&name), false);
    GC_PopRoot();
    ReleaseValue(&name);
    return PendingException.pending ? 2 : 0;
}

// True only when the value went into an array's element store. The named path also stores the
// value but returns false, so false does not mean that nothing was written.
bool JS_SetPropertyByKey(const ScriptValue* target, const ScriptValue* key, const ScriptValue* value)
{
    if (target->Kind() != KIND_OBJECT || target->obj == nullptr)
        return false;
    NBObjectBase* object = target->obj;
    // Only a KIND_NUMBER key is taken as an index here; int32 and int64 keys go on to the named
    // path, unlike in JS_PutByKey.
    if (JS_IsArrayObject(object) && key->Kind() == KIND_NUMBER && key->real >= 0.0 &&
        std::trunc(key->real) == key->real && key->real <= 4294967295.0) {
        NBObjectBase* store = JS_ElementStoreOf(object);
        if (store != nullptr) {
            JS_ElementStoreSet(store, static_cast<uint32_t>(key->real), value);
            return true;
        }
    }
    const char* name = StringValueText(key);
    // Adds the member directly with no attribute bits, without asking JS_CanPut or calling a
    // setter.
    object->AddMemberValue(name != nullptr ? name : "", value, 0);
    return false;
}
