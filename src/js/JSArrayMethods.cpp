// The Array constructor, Array.prototype's generic methods and the builder.
#include "js/JSArrayMethods.h"

#include <cmath>
#include <string>

#include "js/JSArrayElements.h"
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
#include "vm/Results.h"
#include "vm/ScriptString.h"
#include "vm/ValueConvert.h"
#include "vm/Variables.h"

namespace {

// result becomes a new array of the length, every element a hole (its old
// content released).
NBObjectBase* NewArrayOfLength(ScriptValue* result, uint64_t length)
{
    // The count is a 32-bit field: a store that large is out of memory.
    if (length > 0x7FFFFFFF)
        FatalOutOfMemory(sizeof(ScriptValue) * static_cast<size_t>(length));
    // Released before the new array is written over it, otherwise the old value's reference would
    // be lost.
    ReleaseValue(result);
    NBObjectBase* array = JS_NewArrayObject(result, static_cast<int32_t>(length));
    NBObjectBase* store = JS_ElementStoreOf(array);
    // Covers an array whose store came without slots; the fill below needs them to exist.
    if (length > 0 && store->m_slots == nullptr) {
        const size_t bytes = sizeof(ScriptValue) * static_cast<size_t>(length);
        store->m_slots = static_cast<ScriptValue*>(MEM_ALLOC_CLEAR(bytes));
        if (store->m_slots == nullptr)
            FatalOutOfMemory(bytes);
        store->m_slotCapacity = static_cast<int32_t>(length);
    }
    // Marks each slot as a hole explicitly rather than relying on what fresh memory reads as.
    for (uint64_t i = 0; i < length; ++i)
        SetValueUnset(&store->m_slots[i]);
    // Set once the slots are ready, so the array reports the full length though it has no elements
    // yet.
    store->m_slotCount = static_cast<int32_t>(length);
    return array;
}

// An index argument as an integer (0 when absent), clamped like a relative
// position: a negative one counts from len.
uint32_t RelativeIndex(int argCount, ScriptValue* args, int index, uint32_t len, uint32_t absent)
{
    if (argCount <= index)
        return absent;
    // The arithmetic stays in double, so the sum cannot wrap and an infinite position is clamped
    // before the cast. With len 5, -2 gives 3, -9 gives 0 and 9 gives 5.
    double position = JS_ToInteger(&args[index]);
    if (position < 0)
        position = std::fmax(len + position, 0.0);
    else
        position = std::fmin(position, static_cast<double>(len));
    return static_cast<uint32_t>(position);
}

// The text of an element for join: true with text appended; false when a
// conversion failed or threw (TypeError raised for a failure).
bool AppendText(std::string* text, const ScriptValue* value, const char* failure)
{
    std::string part;
    // Converted into a separate string, so text stays unchanged when the conversion does not
    // succeed.
    const int status = JS_ToText(value, &part);
    if (status == 0)
        text->append(part);
    // Only status 1 needs an exception raised here; other non-zero statuses come with one pending.
    if (status == 1)
        JS_ThrowTypeError(failure);
    return status == 0;
}

// join and toLocaleString: the separator collapses after an absent element.
void JoinElements(ScriptValue* result, NBObjectBase* self, const char* separator, bool locale)
{
    const uint32_t len = JS_ArrayLengthOf(self);
    std::string text;
    bool previousAbsent = false;
    for (uint32_t k = 0; k < len; ++k) {
        // [1, hole, 3] joined with a comma gives "1,3", since the hole writes its own separator
        // and suppresses the next one.
        if (k > 0 && !previousAbsent)
            text.append(separator);
        ScriptValue element;
        previousAbsent = !JS_ArrayGetElement(self, k, &element);
        const uint32_t kind = element.Kind();
        bool ok = true;
        // A stored undefined or null adds no text but counts as present, so the separator after it
        // stays: [1, null, 3] gives "1,,3".
        if (previousAbsent || kind == KIND_UNDEFINED || kind == KIND_NULL) {
            // nothing appended
        } else if (!locale) {
            ok = AppendText(&text, &element, "Array.join : toString on element caused exception");
        } else {
            ScriptValue object;
            if (F_JS_ToObject(&object, &element) != 0) {
                JS_ThrowTypeError("Array.toLocaleString : toString on element caused exception");
                ok = false;
            } else {
                // The conversion may have made an object that only this call holds, so it is
                // rooted while its method is looked up and run.
                GC_PushRoot(object.obj);
                ScriptValue method;
                JS_Get(object.obj, &method, "toLocaleString");
                // An element without a callable toLocaleString adds nothing and is no error.
                if (JS_IsCallable(&method)) {
                    ScriptValue part;
                    SetValueUndefined(&part);
                    ok =
                        JS_CallFunctionObject(object.obj, &part, static_cast<CScriptRef*>(method.obj), 0, nullptr) == 0;
                    if (ok) {
                        // The call's result is read as if it were a one-entry argument list; a
                        // null text counts as empty.
                        const char* partText = GetArgString(&part, 0);
                        text.append(partText != nullptr ? partText : "");
                    }
                    ReleaseValue(&part);
                }
                ReleaseValue(&method);
                GC_PopRoot();
            }
            ReleaseValue(&object);
        }
        ReleaseValue(&element);
        // Tested after the releases, so a failed round drops its values too. The second test
        // catches exceptions that ok does not report, such as one from reading an element. The
        // result is then not written.
        if (!ok || JS_ArrayThrew())
            return;
    }
    SetStringValue(result, text.c_str());
}

// JS_InitArray hands these rows to JS_DefineMethods, so a row here is what puts a function on the
// prototype under its script name.
const JSMethodRow kMethods[] = {
    {"toString", JS_ArrayToString, 0},
    {"toLocaleString", JS_ArrayToLocaleString, 0},
    {"concat", JS_ArrayConcat, 1},
    {"join", JS_ArrayJoin, 0},
    {"pop", JS_ArrayPop, 0},
    {"push", JS_ArrayPush, 1},
    {"reverse", JS_ArrayReverse, 0},
    {"shift", JS_ArrayShift, 0},
    {"slice", JS_ArraySlice, 2},
    {"sort", JS_ArraySort, 1},
    {"splice", JS_ArraySplice, 2},
    {"unshift", JS_ArrayUnshift, 1},
    {"indexOf", JS_ArrayIndexOf, 1},
    {"lastIndexOf", JS_ArrayLastIndexOf, 1},
    {"every", JS_ArrayEvery, 1},
    {"some", JS_ArraySome, 1},
    {"forEach", JS_ArrayForEach, 1},
    {"map", JS_ArrayMap, 1},
    {"filter", JS_ArrayFilter, 1},
    {"reduce", JS_ArrayReduce, 1},
    {"reduceRight", JS_ArrayReduceRight, 1},
};

}  // namespace

// A single numeric argument is a length, anything else is a list of elements: Array(3) has three
// holes, while Array("3") and Array(3, 4) hold their arguments.
void JS_ArrayConstruct(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    if (argCount == 1 && args[0].Kind() == KIND_NUMBER) {
        const double length = args[0].real;
        // Admits whole numbers from 0 to 4294967295, the largest 32-bit length; 2.5, -1 and NaN
        // raise a RangeError. NewArrayOfLength then applies its own, lower limit.
        if (std::isnan(length) || length < 0 || length > 4294967295.0 || length != std::floor(length)) {
            JS_ThrowRangeError("NoMessage");
            return;
        }
        NewArrayOfLength(result, static_cast<uint64_t>(length));
        return;
    }
    // Integer kinds follow the same range rule but need no test for a fraction.
    if (argCount == 1 && (args[0].Kind() == KIND_INT32 || args[0].Kind() == KIND_INT64)) {
        const int64_t length = GetArgInt64(args, 0);
        if (length < 0 || length > 4294967295ll) {
            JS_ThrowRangeError("NoMessage");
            return;
        }
        NewArrayOfLength(result, static_cast<uint64_t>(length));
        return;
    }
    ReleaseValue(result);
    NBObjectBase* array = JS_NewArrayObject(result, argCount);
    NBObjectBase* store = JS_ElementStoreOf(array);
    // Each argument is stored at its own position, and no arguments give an empty array.
    for (int i = 0; i < argCount; ++i)
        JS_ElementStoreSet(store, static_cast<uint32_t>(i), &args[i]);
}

void JS_ArrayIsArray(ScriptValue* result, NBObjectBase*, NBObjectBase*, int argCount, ScriptValue* args)
{
    // The kind is tested before obj is read, since obj is meaningful only for an object.
    Result_SetBool(result, argCount >= 1 && args[0].Kind() == KIND_OBJECT && JS_IsArrayObject(args[0].obj));
}

void JS_ArrayToString(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int, ScriptValue*)
{
    if (self == nullptr)
        return;
    ScriptValue join;
    // join is looked up on the object, so a script that replaces it changes toString as well.
    JS_Get(self, &join, "join");
    if (JS_IsCallable(&join)) {
        JS_CallFunctionObject(self, result, static_cast<CScriptRef*>(join.obj), 0, nullptr);
    } else {
        // Without a callable join the text is built from the class name, such as "[object Array]"
        // for a class called Array; a null name leaves that part empty.
        const std::string text =
            std::string("[object ") + (self->m_className != nullptr ? self->m_className : "") + "]";
        SetStringValue(result, text.c_str());
    }
    ReleaseValue(&join);
}

void JS_ArrayToLocaleString(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int, ScriptValue*)
{
    if (self != nullptr)
        JoinElements(result, self, ",", true);
}

void JS_ArrayJoin(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    if (self == nullptr)
        return;
    std::string separator = ",";
    if (argCount >= 1) {
        // AppendText adds to what is there, so the default comma has to go before the argument's
        // text comes in.
        separator.clear();
        // The separator is converted before any element is read; a failure ends the call with the
        // exception pending.
        if (!AppendText(&separator, &args[0], "Array.join : toString on seperator caused exception"))
            return;
    }
    JoinElements(result, self, separator.c_str(), false);
}

void JS_ArrayPop(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int, ScriptValue*)
{
    if (self == nullptr)
        return;
    const uint32_t len = JS_ArrayLengthOf(self);
    ReleaseValue(result);
    // Set before the length test, so popping an empty object returns undefined.
    SetValueUndefined(result);
    if (len == 0)
        return;
    JS_ArrayGetElement(self, len - 1, result);
    // Unset is the mark of a hole and must not reach the script as a value, so an absent last
    // element comes back as undefined.
    if (result->Kind() == KIND_UNSET)
        SetValueUndefined(result);
    JS_ArrayDeleteElement(self, len - 1);
    // A delete that threw leaves the length as it was.
    if (!JS_ArrayThrew())
        JS_ArrayPutLength(self, len - 1);
}

void JS_ArrayPush(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    if (self == nullptr)
        return;
    // Checked ahead of both paths below, since either of them would add an element. A push without
    // arguments adds none and passes.
    if (argCount > 0 && JS_IsArrayObject(self) && !self->IsExtensible()) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    if (argCount == 1 && JS_IsArrayObject(self)) {
        NBObjectBase* store = JS_ElementStoreOf(self);
        if (store != nullptr) {
            // Storing at the current count appends the value; the new length is then read back
            // from the store.
            JS_ElementStoreSet(store, static_cast<uint32_t>(store->m_slotCount), &args[0]);
            Result_SetReal(result, store->m_slotCount);
            return;
        }
    }
    const uint32_t len = JS_ArrayLengthOf(self);
    // The index is computed in 64 bits, so it does not wrap when a length near the 32-bit limit is
    // passed.
    for (int i = 0; i < argCount && !JS_ArrayThrew(); ++i)
        JS_ArrayPutElement(self, static_cast<uint64_t>(len) + i, &args[i]);
    if (JS_ArrayThrew())
        return;
    JS_ArrayPutLength(self, static_cast<double>(len) + argCount);
    // Also reached without arguments, where it returns the unchanged length.
    Result_SetReal(result, static_cast<double>(len) + argCount);
}

void JS_ArrayReverse(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int, ScriptValue*)
{
    if (self == nullptr)
        return;
    const uint32_t len = JS_ArrayLengthOf(self);
    // Swaps pairs from the ends inward. With length 5 it swaps 0 with 4 and 1 with 3, and the
    // middle element is not touched.
    for (uint32_t lower = 0; lower < len / 2 && !JS_ArrayThrew(); ++lower) {
        const uint32_t upper = len - lower - 1;
        ScriptValue lowerValue;
        ScriptValue upperValue;
        // Both ends are read into copies before either is written, so the first put cannot destroy
        // the value the second one needs.
        const bool lowerPresent = JS_ArrayHasElement(self, lower) && JS_ArrayGetElement(self, lower, &lowerValue);
        const bool upperPresent = JS_ArrayHasElement(self, upper) && JS_ArrayGetElement(self, upper, &upperValue);
        if (lowerPresent && upperPresent) {
            JS_ArrayPutElement(self, lower, &upperValue);
            JS_ArrayPutElement(self, upper, &lowerValue);
        } else if (lowerPresent) {
            // With one side absent, the element moves over and its old place is deleted, so the
            // hole changes sides. When both are absent nothing needs doing.
            JS_ArrayPutElement(self, upper, &lowerValue);
            JS_ArrayDeleteElement(self, lower);
        } else if (upperPresent) {
            JS_ArrayPutElement(self, lower, &upperValue);
            JS_ArrayDeleteElement(self, upper);
        }
        ReleaseValue(&lowerValue);
        ReleaseValue(&upperValue);
    }
    // The result is the same object, reversed in place, not a copy.
    Result_SetObject(result, self);
}

namespace {

// Moves element from to position to: put when present, else to is deleted.
void MoveElement(NBObjectBase* self, uint64_t from, uint64_t to)
{
    // Stays unset when the element is absent, so the release at the end applies to both branches.
    ScriptValue value;
    if (JS_ArrayHasElement(self, from) && JS_ArrayGetElement(self, from, &value))
        JS_ArrayPutElement(self, to, &value);
    else
        JS_ArrayDeleteElement(self, to);
    ReleaseValue(&value);
}

}  // namespace

void JS_ArrayShift(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int, ScriptValue*)
{
    if (self == nullptr)
        return;
    const uint32_t len = JS_ArrayLengthOf(self);
    ReleaseValue(result);
    SetValueUndefined(result);
    if (len == 0) {
        // Writes the length even when nothing is there to remove, so an object without a "length"
        // gets one.
        JS_ArrayPutLength(self, 0);
        return;
    }
    JS_ArrayGetElement(self, 0, result);
    if (result->Kind() == KIND_UNSET)
        SetValueUndefined(result);
    // Goes upward so that each place is vacated before it is filled: for [a, b, c], 1 goes to 0
    // and 2 goes to 1.
    for (uint32_t k = 1; k < len && !JS_ArrayThrew(); ++k)
        MoveElement(self, k, k - 1);
    if (JS_ArrayThrew())
        return;
    // After the move the last element stands twice, at len - 1 and len - 2; the upper one is
    // removed before the length shrinks.
    JS_ArrayDeleteElement(self, len - 1);
    if (!JS_ArrayThrew())
        JS_ArrayPutLength(self, len - 1);
}

void JS_ArraySlice(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    if (self == nullptr)
        return;
    const uint32_t len = JS_ArrayLengthOf(self);
    const uint32_t start = RelativeIndex(argCount, args, 0, len, 0);
    // An absent end means the whole rest. With length 5, slice(1, -1) has start 1 and end 4 and
    // copies three elements.
    const uint32_t end = RelativeIndex(argCount, args, 1, len, len);
    ScriptValue sliced;
    // The test keeps the unsigned subtraction from wrapping when end lies before start; the result
    // is then an empty array.
    NBObjectBase* array = NewArrayOfLength(&sliced, end > start ? end - start : 0);
    // Reading elements may run script, and only this call holds the new array.
    GC_PushRoot(array);
    // n advances for absent elements too. The array already has its full length of holes, so
    // skipping the store keeps a hole in its place.
    for (uint32_t k = start, n = 0; k < end && !JS_ArrayThrew(); ++k, ++n) {
        ScriptValue value;
        if (JS_ArrayHasElement(self, k) && JS_ArrayGetElement(self, k, &value))
            JS_ElementStoreSet(JS_ElementStoreOf(array), n, &value);
        ReleaseValue(&value);
    }
    GC_PopRoot();
    Result_SetObject(result, array);
}

void JS_ArraySplice(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    if (self == nullptr)
        return;
    const uint32_t len = JS_ArrayLengthOf(self);
    const uint32_t start = RelativeIndex(argCount, args, 0, len, 0);
    uint32_t deleteCount = 0;
    // Limited to what lies between start and the end; start is at most len, so the difference
    // cannot wrap. With the start alone, nothing is deleted.
    if (argCount >= 2)
        deleteCount = static_cast<uint32_t>(std::fmin(std::fmax(JS_ToInteger(&args[1]), 0.0), len - start));
    const uint32_t itemCount = argCount > 2 ? static_cast<uint32_t>(argCount - 2) : 0;
    ScriptValue removed;
    NBObjectBase* array = NewArrayOfLength(&removed, deleteCount);
    GC_PushRoot(array);
    // The removed elements are copied out before the moves below overwrite their places.
    for (uint32_t k = 0; k < deleteCount && !JS_ArrayThrew(); ++k) {
        ScriptValue value;
        if (JS_ArrayHasElement(self, start + k) && JS_ArrayGetElement(self, start + k, &value))
            JS_ElementStoreSet(JS_ElementStoreOf(array), k, &value);
        ReleaseValue(&value);
    }
    if (itemCount < deleteCount) {
        // Closing the gap goes upward so that sources are read before they are overwritten. With
        // length 5, start 1, three deleted and one inserted, element 4 moves to 2.
        for (uint32_t k = start; k < len - deleteCount && !JS_ArrayThrew(); ++k)
            MoveElement(self, k + deleteCount, k + itemCount);
        // Deletes the leftover tail from the top down: in the same example 4 and 3 go, and the
        // length becomes 3.
        for (uint64_t k = len; k > static_cast<uint64_t>(len) - deleteCount + itemCount && !JS_ArrayThrew(); --k)
            JS_ArrayDeleteElement(self, k - 1);
    } else if (itemCount > deleteCount) {
        // Widening the gap goes downward for the same reason. With length 4, start 1, one deleted
        // and three inserted, 3 moves to 5 and then 2 to 4, which frees 1 to 3 for the items.
        for (uint64_t k = len - deleteCount; k > start && !JS_ArrayThrew(); --k)
            MoveElement(self, k + deleteCount - 1, k + itemCount - 1);
    }
    // The items start at the third argument. When as many are inserted as deleted, no element
    // moves and they simply replace the old ones.
    for (uint32_t i = 0; i < itemCount && !JS_ArrayThrew(); ++i)
        JS_ArrayPutElement(self, static_cast<uint64_t>(start) + i, &args[2 + i]);
    if (!JS_ArrayThrew())
        JS_ArrayPutLength(self, static_cast<double>(len) - deleteCount + itemCount);
    GC_PopRoot();
    Result_SetObject(result, array);
}

// Needs the array prototype and the global object to exist already, since it adds members to both.
void JS_InitArray()
{
    NBObjectBase* prototype = JS_Prototypes.array;
    JS_DefineMethods(prototype, kMethods, PROP_CONFIGURABLE | PROP_WRITABLE);
    // The same routine is passed twice, so Array(3) and new Array(3) behave alike.
    CScriptRef* constructor = JS_NewConstructor(JS_ArrayConstruct, JS_ArrayConstruct, 0, prototype, 0);
    // Until it is a member of the prototype and the global object, nothing else is sure to keep
    // the constructor alive, so it is rooted while its members are defined.
    GC_PushRoot(constructor);
    JS_DefineMethod(constructor, "isArray", JS_ArrayIsArray, 0, 0);
    prototype->AddMemberObject("constructor", constructor, 0);
    GlobalObject->AddMemberObject("Array", constructor, 0);
    GC_PopRoot();
}
