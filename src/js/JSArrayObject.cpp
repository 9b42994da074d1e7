// Array objects, their "length" accessor and their property routines.
#include "js/JSArrayObject.h"

#include <cstring>

#include "js/JSArrayElements.h"
#include "js/JSCall.h"
#include "js/JSElementStore.h"
#include "js/JSObject.h"
#include "js/JSPrototypes.h"
#include "vm/GC.h"
#include "vm/ValueConvert.h"

// Builds array objects and routes their property traffic. An array keeps its elements in a
// separate store and its other properties, among them the native "length" accessor pair, in its
// member map. The get, define and put routines first test for an element name and use the store
// for it; other names go on to the general object routines. The store's m_slotCount is the length
// itself: the getter reads it, and the setter resizes the slots before updating it. Creation roots
// the array first, because the pair and the store are allocated while nothing else holds it.
NBObjectBase* JS_NewArrayObject(ScriptValue* result, int32_t capacity)
{
    NBObjectBase* array = JS_NewPlainObjectValue(result);
    GC_PushRoot(array);
    JS_SetPrototype(array, JS_Prototypes.array);
    array->m_className = "Array";
    array->m_flags |= OBJECT_FLAG_ARRAY;
    array->m_getOwnProperty = JS_ArrayGetOwnProperty;
    array->m_defineOwnProperty = JS_ArrayDefineOwnProperty;
    NBObjectBase* pair = JS_CreateNativeAccessorPair(JS_ArrayLengthGetter, JS_ArrayLengthSetter);
    array->AddMemberObject("length", pair, PROP_CONFIGURABLE | PROP_WRITABLE);
    NBObjectBase* store = NBObjectBase::Alloc(capacity > 0 ? capacity : 0, KIND_UNSET, true);
    // The capacity only reserves slots; the count is what "length" reports, so a new array starts
    // at length 0 whatever capacity was asked for.
    store->m_slotCount = 0;
    array->SetElementStore(store);
    GC_PopRoot();
    return array;
}

void JS_ArrayLengthGetter(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int, ScriptValue*)
{
    NBObjectBase* store = JS_IsArrayObject(self) ? JS_ElementStoreOf(self) : nullptr;
    ReleaseValue(result);
    result->real = store != nullptr ? static_cast<double>(static_cast<uint32_t>(store->m_slotCount)) : 0.0;
    result->flags = 0;
    result->kind = KIND_NUMBER;
}

void JS_ArrayLengthSetter(ScriptValue*, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    if (argCount < 1 || !JS_IsArrayObject(self))
        return;
    NBObjectBase* store = JS_ElementStoreOf(self);
    if (store == nullptr)
        return;
    uint32_t length = GetArgUInt32(args, 0);
    if (!self->IsExtensible()) {
        // A frozen array's length stays; a sealed one's never drops a
        // permanent element.
        ScriptValue own;
        JS_DefaultGetOwnProperty(self, &own, "length");
        if ((own.flags & PROP_WRITABLE) == 0)
            return;
        // Walks down from the end to the last permanent element the cut would remove, and keeps
        // it. With a count of 5, a permanent element at index 2 and a requested length of 1, the
        // walk stops at i = 3 and the length becomes 3.
        for (uint32_t i = static_cast<uint32_t>(store->m_slotCount); i > length; --i) {
            if (JS_ElementIsPermanent(&store->m_slots[i - 1])) {
                length = i;
                break;
            }
        }
    }
    // The count is a 32-bit field: a store that large is out of memory.
    if (length > 0x7FFFFFFF)
        FatalOutOfMemory(sizeof(ScriptValue) * static_cast<size_t>(length));
    const uint32_t capacity = static_cast<uint32_t>(store->m_slotCapacity);
    if (length != capacity) {
        // Values past the new length are released while their slots still exist, since the memory
        // shrinks next. When the array grows, the loop has nothing to do.
        for (uint32_t i = length; i < capacity && store->m_slots != nullptr; ++i) {
            ReleaseValue(&store->m_slots[i]);
            SetValueUnset(&store->m_slots[i]);
        }
        const size_t bytes = sizeof(ScriptValue) * static_cast<size_t>(length);
        if (length == 0) {
            MemFree(store->m_slots);
            store->m_slots = nullptr;
        } else if (MEM_REALLOC_PTR(store->m_slots, bytes) == nullptr) {
            FatalOutOfMemory(bytes);
        }
        // Slots beyond the old capacity hold no valid value until this loop sets them.
        for (uint32_t i = capacity; i < length; ++i)
            SetValueUndefined(&store->m_slots[i]);
        store->m_slotCapacity = static_cast<int32_t>(length);
    }
    store->m_slotCount = static_cast<int32_t>(length);
}

void JS_ArrayGetOwnProperty(NBObjectBase* array, ScriptValue* result, const char* name)
{
    uint32_t index = 0;
    if (!JS_IsElementName(name, false, &index)) {
        JS_DefaultGetOwnProperty(array, result, name);
        return;
    }
    NBObjectBase* store = JS_ElementStoreOf(array);
    if (store == nullptr || index >= static_cast<uint32_t>(store->m_slotCount)) {
        SetValueUndefined(result);
        return;
    }
    memcpy(static_cast<void*>(result), static_cast<const void*>(store->SlotRef(static_cast<int32_t>(index))),
           sizeof(ScriptValue));
}

int JS_ArrayDefineOwnProperty(NBObjectBase* array, const char* name, ScriptValue* descriptor, bool throwError)
{
    uint32_t index = 0;
    // A null store covers two cases, a name that is no element name and an array without a store;
    // both take the default routine.
    NBObjectBase* store = JS_IsElementName(name, false, &index) ? JS_ElementStoreOf(array) : nullptr;
    if (store == nullptr)
        return JS_DefaultDefineOwnProperty(array, name, descriptor, throwError);
    return JS_ElementStoreDefine(array, store, index, descriptor, throwError);
}

void JS_ArrayPut(NBObjectBase* array, ScriptValue* value, const char* name)
{
    uint32_t index = 0;
    NBObjectBase* store = JS_IsElementName(name, false, &index) ? JS_ElementStoreOf(array) : nullptr;
    if (store != nullptr) {
        JS_ElementStoreSet(store, index, value);
        return;
    }
    JS_DefineOwnProperty(array, name, value, false);
}
