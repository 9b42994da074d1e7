// Array.prototype's store methods: the call-back methods, reduce,
// reduceRight, indexOf, lastIndexOf, concat and unshift.
#include "js/JSArrayMethods.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "js/JSArrayElements.h"
#include "js/JSArrayObject.h"
#include "js/JSCall.h"
#include "js/JSCompare.h"
#include "js/JSConvert.h"
#include "js/JSElementStore.h"
#include "js/JSException.h"
#include "js/JSObject.h"
#include "vm/GC.h"
#include "vm/JSRuntime.h"
#include "vm/MemoryManager.h"
#include "vm/Results.h"

namespace {

// Runs the Array.prototype methods that index the element store. The call-back methods share two
// loops, WalkElements and Reduce, and the two searches share FindIndex; concat and unshift do
// their own work. A loop takes the element count once, then reads each element afresh through
// JS_ArrayReadElement, so a call-back may resize the array: elements added past the first count
// are not visited, and removed ones read as absent. Call-backs run through CallBack, whose false
// result means an exception is pending; the loop then stops, drops its references and leaves
// result unwritten.
std::string NotCallableText(const char* method)
{
    return std::string("Could not call comparison function from Array.prototype.") + method;
}

// Used by CallBack only for a call that ended with status 1; a call-back that threw keeps its own
// exception.
std::string CallFailedText(const char* method)
{
    return std::string("Type error occurred in function called by Array.prototype.") + method;
}

// The call-back argument; null (TypeError raised) when it cannot be called.
CScriptRef* CallbackOf(int argCount, ScriptValue* args, const char* method)
{
    // The count is tested first, so args[0] is not touched when the script passed nothing. The
    // cast below relies on the callable test.
    if (argCount < 1 || !JS_IsCallable(&args[0])) {
        JS_ThrowTypeError(NotCallableText(method).c_str());
        return nullptr;
    }
    return static_cast<CScriptRef*>(args[0].obj);
}

// Calls the call-back; false when it threw or failed (TypeError raised for a
// failure), the exception then pending.
bool CallBack(NBObjectBase* self, ScriptValue* result, CScriptRef* callback, int argCount, ScriptValue* args,
              const char* method)
{
    // The call-back is wrapped without taking a reference; the caller's argument keeps it alive
    // during the call.
    ScriptValue function;
    function.obj = callback;
    function.kind = KIND_OBJECT;
    const int status = JS_CallValue(self, result, &function, argCount, args);
    // Status 1 is a failure with no exception raised yet, so one is raised here. Other non-zero
    // statuses already have theirs pending.
    if (status == 1)
        JS_ThrowTypeError(CallFailedText(method).c_str());
    return status == 0;
}

// Selects the starting answer in WalkElements, whether a new array is built, and what happens to
// each call-back result.
enum class Walk { Every, Some, ForEach, Map, Filter };

// every, some, forEach, map and filter: the call-back for each present
// element with (element, index, array).
void WalkElements(ScriptValue* result, NBObjectBase* self, int argCount, ScriptValue* args, Walk walk,
                  const char* method)
{
    if (self == nullptr)
        return;
    CScriptRef* callback = CallbackOf(argCount, args, method);
    if (callback == nullptr)
        return;
    // Only an object is passed on as this; a number or string given as the second argument leaves
    // the call-back with a null this.
    NBObjectBase* thisArg = argCount >= 2 && args[1].Kind() == KIND_OBJECT ? args[1].obj : nullptr;
    // Fixed for the whole walk, so a call-back that keeps pushing onto the array cannot make the
    // loop endless.
    const uint32_t len = JS_ArrayCountOf(self);
    NBObjectBase* made = nullptr;
    ScriptValue madeValue;
    if (walk == Walk::Map || walk == Walk::Filter) {
        made = JS_NewArrayObject(&madeValue, walk == Walk::Map ? static_cast<int32_t>(len) : 0);
        // The new array is held only by this call, so it stays rooted while call-backs run script
        // that may start a collection. The pop after the loop is reached on failure too.
        GC_PushRoot(made);
    }
    // The answer for an array with no present elements: true for every, false for some.
    bool answer = walk == Walk::Every;
    bool finished = true;
    for (uint32_t i = 0; i < len; ++i) {
        ScriptValue call[3];
        if (!JS_ArrayReadElement(self, i, &call[0])) {
            // map keeps positions, so a hole is copied as an unset value at the same index. For
            // [1, hole, 3] the call-back runs for 0 and 2 and index 1 stays a hole. The other
            // walks just skip it.
            if (walk == Walk::Map)
                JS_ElementStoreSet(JS_ElementStoreOf(made), i, &call[0]);
            continue;
        }
        call[1].real = i;
        call[1].kind = KIND_NUMBER;
        call[2].obj = self;
        call[2].kind = KIND_OBJECT;
        ScriptValue out;
        SetValueUndefined(&out);
        const bool called = CallBack(thisArg, &out, callback, 3, call, method);
        bool stop = !called;
        if (called) {
            switch (walk) {
            case Walk::Every:
                // The first false result settles every, and the first true one settles some, so
                // the remaining elements are not visited.
                stop = !JS_ToBoolean(&out);
                answer = !stop;
                break;
            case Walk::Some:
                stop = JS_ToBoolean(&out);
                answer = stop;
                break;
            case Walk::ForEach:
                break;
            case Walk::Map: {
                JSIndexName name(i);
                JS_ArrayPut(made, &out, name.text);
                break;
            }
            case Walk::Filter:
                if (JS_ToBoolean(&out)) {
                    NBObjectBase* store = JS_ElementStoreOf(made);
                    // Storing at the current count appends, which packs the kept elements: keeping
                    // indexes 1 and 3 of the source fills 0 and 1 of the new array. The element
                    // itself is stored, not the call-back's result.
                    JS_ElementStoreSet(store, static_cast<uint32_t>(store->m_slotCount), &call[0]);
                }
                break;
            }
        }
        // Both values are released before the stop test, so an early end gives up its references
        // as well.
        ReleaseValue(&out);
        ReleaseValue(&call[0]);
        if (stop) {
            // Tells a settled every or some (called is true, the answer is delivered) from a call
            // that failed (result stays untouched).
            finished = called;
            break;
        }
    }
    if (made != nullptr)
        GC_PopRoot();
    if (!finished)
        return;
    switch (walk) {
    case Walk::Every:
    case Walk::Some:
        Result_SetBool(result, answer);
        break;
    case Walk::ForEach:
        ReleaseValue(result);
        SetValueUndefined(result);
        break;
    case Walk::Map:
    case Walk::Filter:
        Result_SetObject(result, made);
        break;
    }
}

// reduce (step 1) and reduceRight (step -1).
void Reduce(ScriptValue* result, NBObjectBase* self, int argCount, ScriptValue* args, bool right, const char* method)
{
    if (self == nullptr)
        return;
    CScriptRef* callback = CallbackOf(argCount, args, method);
    if (callback == nullptr)
        return;
    // Signed and 64 bits wide, so that reduceRight can step to -1 to end its loop and an empty
    // array can start there.
    const int64_t len = JS_ArrayCountOf(self);
    int64_t i = right ? len - 1 : 0;
    const int64_t step = right ? -1 : 1;
    ScriptValue call[4];
    // The slots are the call-back's arguments in order: accumulator, element, index, array. The
    // accumulator stays in call[0] between rounds.
    if (argCount >= 2) {
        call[0] = args[1];
    } else {
        // Without a start value the first position is the start, even a hole.
        bool present = len > 0 && JS_ArrayReadElement(self, static_cast<uint32_t>(i), &call[0]);
        if (!present) {
            JS_ThrowTypeError("Reduce of empty array with no initial value");
            return;
        }
        // The first element already serves as the accumulator, so the walk starts at its
        // neighbour. For [1, 2, 3] reduce goes on with index 1 and reduceRight with index 1 as
        // well, coming down from 2.
        i += step;
    }
    bool finished = true;
    for (; i >= 0 && i < len; i += step) {
        if (!JS_ArrayReadElement(self, static_cast<uint32_t>(i), &call[1]))
            continue;
        call[2].real = static_cast<double>(i);
        call[2].kind = KIND_NUMBER;
        call[3].obj = self;
        call[3].kind = KIND_OBJECT;
        ScriptValue out;
        SetValueUndefined(&out);
        // The accumulator may be an object only this call holds.
        const bool rooted = call[0].Kind() == KIND_OBJECT;
        if (rooted)
            GC_PushRoot(call[0].obj);
        finished = CallBack(nullptr, &out, callback, 4, call, method);
        if (rooted)
            GC_PopRoot();
        ReleaseValue(&call[1]);
        SetValueUnset(&call[1]);
        // The old accumulator is let go only after the call that used it. The assignment then
        // takes its own reference to the new one, which is why out is released too.
        ReleaseValue(&call[0]);
        call[0] = out;
        ReleaseValue(&out);
        if (!finished)
            break;
    }
    // With no rounds run, this hands back the start value or the lone element: [5] without a start
    // value gives 5 and the call-back is not called.
    if (finished)
        *result = call[0];
    ReleaseValue(&call[0]);
}

// indexOf (downward false) and lastIndexOf.
void FindIndex(ScriptValue* result, NBObjectBase* self, int argCount, ScriptValue* args, bool downward)
{
    // Set first, so that each early return below, and a search that finds nothing, reports -1.
    Result_SetReal(result, -1);
    if (self == nullptr)
        return;
    const int64_t len = JS_ArrayCountOf(self);
    if (len == 0)
        return;
    ScriptValue undefined;
    SetValueUndefined(&undefined);
    // A call without arguments searches for undefined.
    const ScriptValue* wanted = argCount >= 1 ? &args[0] : &undefined;
    double from = downward ? static_cast<double>(len - 1) : 0.0;
    if (argCount >= 2)
        from = JS_ToInteger(&args[1]);
    // A negative start does not count from the end here.
    if (from < 0)
        return;
    // A start past the end is pulled back to the last element: with length 3 and a start of 10,
    // lastIndexOf begins at 2.
    if (downward && from >= static_cast<double>(len))
        from = static_cast<double>(len - 1);
    // Limiting the start to len while it is still a double keeps a huge or infinite one within the
    // cast's range. An upward search then begins at len and runs no round.
    for (int64_t i = static_cast<int64_t>(std::min(from, static_cast<double>(len))); i >= 0 && i < len;
         i += downward ? -1 : 1) {
        ScriptValue element;
        const bool present = JS_ArrayReadElement(self, static_cast<uint32_t>(i), &element);
        // A hole is not compared at all, so searching for undefined finds a stored undefined but
        // not a hole.
        const bool equal = present && JS_StrictEquals(wanted, &element);
        ReleaseValue(&element);
        if (equal) {
            Result_SetReal(result, static_cast<double>(i));
            return;
        }
    }
}

// concat's share of one value: an array's present elements, else the text.
bool ConcatOne(NBObjectBase* made, const ScriptValue* value)
{
    NBObjectBase* store = JS_ElementStoreOf(made);
    if (value->Kind() == KIND_OBJECT && JS_IsArrayObject(value->obj)) {
        const uint32_t count = JS_ArrayCountOf(value->obj);
        for (uint32_t k = 0; k < count; ++k) {
            ScriptValue element;
            // Holes are dropped and later elements close up: [1, hole, 3] adds two elements, not
            // three.
            if (JS_ArrayReadElement(value->obj, k, &element))
                JS_ElementStoreSet(store, static_cast<uint32_t>(store->m_slotCount), &element);
            ReleaseValue(&element);
        }
        return true;
    }
    ScriptValue text;
    const int status = JS_ToString(&text, value);
    // Nothing is appended unless the conversion succeeded. Status 1 gets its TypeError below,
    // other failures already have one pending.
    if (status == 0)
        JS_ElementStoreSet(store, static_cast<uint32_t>(store->m_slotCount), &text);
    ReleaseValue(&text);
    if (status == 1)
        JS_ThrowTypeError("Array.concat : toString on element caused exception");
    return status == 0;
}

}  // namespace

// This and the entries down to filter differ only in the Walk value and the name used in error
// texts.
void JS_ArrayEvery(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    WalkElements(result, self, argCount, args, Walk::Every, "every");
}

void JS_ArraySome(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    WalkElements(result, self, argCount, args, Walk::Some, "some");
}

void JS_ArrayForEach(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    WalkElements(result, self, argCount, args, Walk::ForEach, "forEach");
}

void JS_ArrayMap(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    WalkElements(result, self, argCount, args, Walk::Map, "map");
}

void JS_ArrayFilter(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    WalkElements(result, self, argCount, args, Walk::Filter, "filter");
}

void JS_ArrayReduce(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    Reduce(result, self, argCount, args, false, "reduce");
}

void JS_ArrayReduceRight(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    Reduce(result, self, argCount, args, true, "reduceRight");
}

void JS_ArrayIndexOf(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    FindIndex(result, self, argCount, args, false);
}

void JS_ArrayLastIndexOf(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    FindIndex(result, self, argCount, args, true);
}

// The this value goes through ConcatOne like the arguments, so a this that is no array contributes
// its text as the first element.
void JS_ArrayConcat(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    if (self == nullptr)
        return;
    ScriptValue madeValue;
    NBObjectBase* made = JS_NewArrayObject(&madeValue, 8);
    GC_PushRoot(made);
    ScriptValue thisValue;
    thisValue.obj = self;
    thisValue.kind = KIND_OBJECT;
    bool ok = ConcatOne(made, &thisValue);
    for (int i = 0; ok && i < argCount; ++i)
        ok = ConcatOne(made, &args[i]);
    GC_PopRoot();
    // A conversion that failed or threw ends the walk; the array holds what
    // came before it.
    Result_SetObject(result, made);
}

void JS_ArrayUnshift(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    if (self == nullptr)
        return;
    const uint32_t count = argCount > 0 ? static_cast<uint32_t>(argCount) : 0;
    NBObjectBase* store = JS_IsArrayObject(self) ? JS_ElementStoreOf(self) : nullptr;
    if (store == nullptr) {
        // Any other object: its elements move up through its properties.
        const uint32_t len = JS_ArrayLengthOf(self);
        // Runs from the top down so that no element is overwritten before it has moved. With
        // length 3 and two new values, 2 goes to 4, 1 to 3 and 0 to 2. An absent element deletes
        // its target, so holes move along.
        for (uint64_t k = len; k > 0 && !JS_ArrayThrew(); --k) {
            ScriptValue value;
            if (JS_ArrayHasElement(self, k - 1) && JS_ArrayGetElement(self, k - 1, &value))
                JS_ArrayPutElement(self, k - 1 + count, &value);
            else
                JS_ArrayDeleteElement(self, k - 1 + count);
            ReleaseValue(&value);
        }
        for (uint32_t i = 0; i < count && !JS_ArrayThrew(); ++i)
            JS_ArrayPutElement(self, i, &args[i]);
        // After an exception the length is left alone and no result is given.
        if (JS_ArrayThrew())
            return;
        JS_ArrayPutLength(self, static_cast<double>(len) + count);
        Result_SetReal(result, static_cast<double>(len) + count);
        return;
    }
    if (count > 0 && !self->IsExtensible()) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    const uint64_t n = static_cast<uint32_t>(store->m_slotCount);
    if (count > 0) {
        const uint64_t total = n + count;
        // The store counts its slots in a signed 32-bit field, so a larger total is treated as out
        // of memory.
        if (total > 0x7FFFFFFF)
            FatalOutOfMemory(sizeof(ScriptValue) * static_cast<size_t>(total));
        if (total > static_cast<uint64_t>(store->m_slotCapacity) || store->m_slots == nullptr) {
            const size_t bytes = sizeof(ScriptValue) * static_cast<size_t>(total);
            if (MEM_REALLOC_PTR(store->m_slots, bytes) == nullptr)
                FatalOutOfMemory(bytes);
            // Memory gained by the reallocation has no defined content; each new slot is made a
            // hole before anything reads it as a value.
            for (uint64_t i = static_cast<uint64_t>(store->m_slotCapacity); i < total; ++i)
                SetValueUnset(&store->m_slots[i]);
            store->m_slotCapacity = static_cast<int32_t>(total);
        }
        // The elements move (their references go with them).
        memmove(static_cast<void*>(&store->m_slots[count]), static_cast<const void*>(store->m_slots),
                sizeof(ScriptValue) * n);
        // These slots still hold the bits of elements that have moved up. They are overwritten
        // without a release, because the references now belong to the moved copies.
        for (uint32_t i = 0; i < count; ++i)
            SetValueUnset(&store->m_slots[i]);
        // Raised before the new values are stored, so those writes fall inside the counted range.
        // With 3 elements and 2 new ones the count becomes 5 and slots 0 and 1 are filled.
        store->m_slotCount = static_cast<int32_t>(total);
        for (uint32_t i = 0; i < count; ++i)
            JS_ElementStoreSet(store, i, &args[i]);
    }
    Result_SetReal(result, static_cast<double>(n + count));
}
