// Element access of the Array methods.
#include "js/JSArrayElements.h"

#include <cstdio>

#include "js/JSConvert.h"
#include "js/JSElementStore.h"
#include "js/JSObject.h"
#include "vm/VMInterpreter.h"

// Reads, writes, counts and deletes elements of array-like objects for the Array methods. The
// general path turns an index into its decimal text with JSIndexName (7 becomes "7") and goes
// through the object's property routines. JS_ArrayCountOf and JS_ArrayReadElement take a shorter
// path for real arrays, straight to the slots of the element store, and use the general one for
// other objects.
JSIndexName::JSIndexName(uint64_t index)
{
    snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(index));
}

bool JS_IsArrayObject(const NBObjectBase* object)
{
    return object != nullptr && object->IsArray();
}

uint32_t JS_ArrayLengthOf(NBObjectBase* object)
{
    ScriptValue length;
    JS_Get(object, &length, "length");
    uint32_t count = 0;
    if (length.Kind() != KIND_UNSET) {
        ScriptValue converted;
        // count stays 0 unless the conversion succeeds and gives a number, so a missing or
        // unusable length reads as an empty array.
        if (JS_ToUint32(&converted, &length) == 0 && converted.Kind() == KIND_NUMBER)
            count = static_cast<uint32_t>(converted.real);
        ReleaseValue(&converted);
    }
    ReleaseValue(&length);
    return count;
}

void JS_ArrayPutLength(NBObjectBase* object, double length)
{
    ScriptValue value;
    value.real = length;
    value.kind = KIND_NUMBER;
    JS_Put(object, &value, "length", false);
}

bool JS_ArrayHasElement(NBObjectBase* object, uint64_t index)
{
    ScriptValue found;
    return JS_GetProperty(object, &found, JSIndexName(index).text) != KIND_UNSET;
}

bool JS_ArrayGetElement(NBObjectBase* object, uint64_t index, ScriptValue* out)
{
    SetValueUnset(out);
    JS_Get(object, out, JSIndexName(index).text);
    return out->Kind() != KIND_UNSET;
}

void JS_ArrayPutElement(NBObjectBase* object, uint64_t index, const ScriptValue* value)
{
    JS_Put(object, value, JSIndexName(index).text, false);
}

void JS_ArrayDeleteElement(NBObjectBase* object, uint64_t index)
{
    DeletePropertyRoutine routine = object->m_deleteProperty != nullptr ? object->m_deleteProperty : JS_DefaultDelete;
    ScriptValue result;
    routine(object, &result, JSIndexName(index).text, true);
    ReleaseValue(&result);
}

uint32_t JS_ArrayCountOf(NBObjectBase* object)
{
    if (!JS_IsArrayObject(object))
        return JS_ArrayLengthOf(object);
    const NBObjectBase* store = JS_ElementStoreOf(object);
    // Unset slots are counted too; JS_ArrayReadElement returns false for them.
    return store != nullptr ? static_cast<uint32_t>(store->m_slotCount) : 0;
}

bool JS_ArrayReadElement(NBObjectBase* object, uint32_t index, ScriptValue* out)
{
    // When the element is missing here, out is left untouched, while the array path below unsets
    // it, so the return value is what tells.
    if (!JS_IsArrayObject(object))
        return JS_ArrayHasElement(object, index) && JS_ArrayGetElement(object, index, out);
    SetValueUnset(out);
    NBObjectBase* store = JS_ElementStoreOf(object);
    if (store == nullptr || store->m_slots == nullptr || index >= static_cast<uint32_t>(store->m_slotCount))
        return false;
    const ScriptValue& element = store->m_slots[index];
    if (element.Kind() == KIND_UNSET)
        return false;
    *out = element;
    return true;
}

bool JS_ArrayThrew()
{
    // Only looks at the shared flag and does not clear it, so asking twice gives the same answer.
    return PendingException.pending;
}
