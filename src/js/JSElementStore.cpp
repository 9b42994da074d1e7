// Element stores: lookup, element names and the store of one element.
#include "js/JSElementStore.h"

#include <cassert>
#include <cstring>

#include "js/JSArrayElements.h"
#include "js/JSCall.h"
#include "js/JSObject.h"
#include "vm/GC.h"

// Finds, reads, writes and locks the elements of array and arguments objects, which live in a
// separate store object rather than on the owner. A caller gets the store from its owner and then
// works on the store alone. JS_ElementStoreDefine checks a locked owner's rules before it hands
// the value to JS_ElementStoreSet, which makes no such check itself. Zero flags mark a slot never
// stored or left as a hole, and the routines below tell it from a real element by that.
NBObjectBase* JS_ElementStoreOf(NBObjectBase* object)
{
    return object->ElementStore();
}

NBObjectBase* JS_ElementsOfOwner(NBObjectBase* object)
{
    if (!JS_IsArrayObject(object) && !JS_IsArgumentsObject(object))
        return nullptr;
    return object->ElementStore();
}

ScriptValue* JS_ElementAt(NBObjectBase* store, uint32_t index)
{
    // A hole below the count still yields its slot, so a caller must look at the kind and not only
    // for null.
    if (index >= static_cast<uint32_t>(store->m_slotCount))
        return nullptr;
    return store->SlotRef(static_cast<int32_t>(index));
}

bool JS_IsElementName(const char* name, bool emptyIsZero, uint32_t* index)
{
    if (name == nullptr)
        return false;
    // The index is written as 0 here even when the answer is false.
    if (*name == '\0') {
        *index = 0;
        return emptyIsZero;
    }
    uint64_t value = 0;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        // Accumulation stops once the value passes 32 bits, so no length of text can overflow it,
        // yet the remaining characters are still checked: "99999999999x" is refused. "007" gives
        // 7, and "4294967296" gives 0xFFFFFFFF, the same as "4294967295".
        if (value <= 0xFFFFFFFFu)
            value = value * 10 + static_cast<uint64_t>(*p - '0');
    }
    *index = value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
    return true;
}

void JS_ElementStoreSet(NBObjectBase* store, uint32_t index, const ScriptValue* value)
{
    GC_PushRoot(store);
    const uint32_t count = static_cast<uint32_t>(store->m_slotCount);
    const uint32_t capacity = static_cast<uint32_t>(store->m_slotCapacity);
    if (index >= count && (index >= capacity || store->m_slots == nullptr)) {
        // Arrays only: an arguments object's store keeps its elements in
        // member-map entries, which a slot array would hide.
        assert((store->m_slots != nullptr || count == 0) && "only an array's element store grows");
        // Capacity 4 and index 4 give 6 slots; capacity 10 and index 40 give 41, because half as
        // much again would not reach. Capacity 0 or 1 cannot grow by half, so index + 1 decides
        // there too.
        const uint64_t grown = static_cast<uint64_t>(capacity) * 3 / 2;
        const uint64_t wanted = grown > index ? grown : static_cast<uint64_t>(index) + 1;
        const size_t oldBytes = store->m_slots != nullptr ? sizeof(ScriptValue) * capacity : 0;
        const size_t newBytes = sizeof(ScriptValue) * static_cast<size_t>(wanted);
        // The count is a 32-bit field: a store that large is out of memory.
        if (wanted > 0x7FFFFFFF)
            FatalOutOfMemory(newBytes);
        if (MEM_REALLOC_PTR(store->m_slots, newBytes) == nullptr)
            FatalOutOfMemory(newBytes);
        auto* slots = store->m_slots;
        // Starts at the old capacity, or at 0 when there was no slot array, so that every added
        // slot reads as unset.
        for (uint64_t i = oldBytes / sizeof(ScriptValue); i < wanted; ++i)
            SetValueUnset(&slots[i]);
        store->m_slotCapacity = static_cast<int32_t>(wanted);
    }
    if (index >= count) {
        // With count 2 and index 5, slots 2 to 4 become undefined and the count becomes 6. Only
        // the kind changes, so their zero flags still mark them as holes.
        for (uint32_t i = count; i < index; ++i) {
            if (store->m_slots[i].Kind() == KIND_UNSET)
                store->m_slots[i].kind = KIND_UNDEFINED;
        }
        store->m_slotCount = static_cast<int32_t>(index + 1);
    }
    ScriptValue* element = store->SlotRef(static_cast<int32_t>(index));
    // Read before the assignment below overwrites them with the flags of the incoming value.
    const uint32_t kept = element->flags;
    *element = *value;
    element->flags = kept != 0 ? kept : PROP_ATTRIBUTES;
    if (value->Kind() == KIND_OBJECT)
        GC_WriteBarrier(store, value->obj);
    GC_PopRoot();
}

int JS_ElementStoreDefine(NBObjectBase* owner, NBObjectBase* store, uint32_t index, ScriptValue* descriptor,
                          bool throwError)
{
    if (!owner->IsExtensible()) {
        ScriptValue current;
        SetValueUndefined(&current);
        if (const ScriptValue* element = JS_ElementAt(store, index))  // borrowed, as own reads are
            memcpy(static_cast<void*>(&current), static_cast<const void*>(element), sizeof(ScriptValue));
        uint32_t flags = 0;
        const JSDefinition rule = JS_DefinitionRule(&current, descriptor, false, &flags);
        if (rule == JSDefinition::Refused)
            return throwError ? JS_DEFINE_THROW : JS_DEFINE_REFUSED;
        if (rule == JSDefinition::Unchanged)
            return JS_DEFINE_DONE;
    }
    // Reached for a locked owner only when the rule allows a change. The store keeps the element's
    // present flags, so a new value does not unlock it.
    JS_ElementStoreSet(store, index, descriptor);
    return JS_DEFINE_DONE;
}

void JS_ElementStoreLock(NBObjectBase* store, uint32_t cleared)
{
    for (int32_t i = 0; i < store->m_slotCount; ++i) {
        ScriptValue* element = store->SlotRef(i);
        // The mask must leave a stored element at least one bit: with zero flags the next store
        // would take it for a fresh slot and give it full attributes again.
        if (element->flags != 0)
            element->flags &= ~cleared;
    }
}

bool JS_ElementIsPermanent(const ScriptValue* element)
{
    return element->flags != 0 && (element->flags & PROP_CONFIGURABLE) == 0;
}

bool JS_ElementStoreRewritable(NBObjectBase* array, NBObjectBase* store, int64_t count)
{
    assert(JS_IsArrayObject(array) && "only an array's store is written again in place");
    if (array->IsExtensible())
        return true;
    // Writing past the count would add elements, which a non-extensible array may not get.
    if (count > store->m_slotCount)
        return false;
    for (int64_t i = 0; i < count; ++i) {
        // A hole has no flags at all, so this one test refuses holes and frozen elements alike.
        if ((store->m_slots[i].flags & PROP_WRITABLE) == 0)
            return false;
    }
    return true;
}
