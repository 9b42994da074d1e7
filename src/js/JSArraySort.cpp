// Array.prototype.sort and the quicksort under it.
#include <cstring>
#include <utility>
#include <vector>

#include "js/JSArrayElements.h"
#include "js/JSArrayMethods.h"
#include "js/JSArrayObject.h"
#include "js/JSCall.h"
#include "js/JSConvert.h"
#include "js/JSElementStore.h"
#include "js/JSException.h"
#include "js/JSObject.h"
#include "vm/GC.h"
#include "vm/JSRuntime.h"
#include "vm/Results.h"
#include "vm/ScriptString.h"

namespace {

constexpr int kSortThrew = -4;
constexpr int kSortFailed = -5;

void Swap(ScriptValue* slots, int64_t a, int64_t b)
{
    ScriptValue held;
    memcpy(static_cast<void*>(&held), static_cast<const void*>(&slots[a]), sizeof held);
    memcpy(static_cast<void*>(&slots[a]), static_cast<const void*>(&slots[b]), sizeof held);
    memcpy(static_cast<void*>(&slots[b]), static_cast<const void*>(&held), sizeof held);
}

// Text order; undefined values after all others.
int DefaultCompare(const ScriptValue*, const ScriptValue* x, const ScriptValue* y)
{
    if (x->Kind() == KIND_UNDEFINED)
        return 1;
    if (y->Kind() == KIND_UNDEFINED)
        return -1;
    ScriptValue xText;
    ScriptValue yText;
    int status = JS_ToString(&xText, x);
    if (status == 0)
        status = JS_ToString(&yText, y);
    int order = 0;
    if (status == 0) {
        const char* a = StringValueText(&xText);
        const char* b = StringValueText(&yText);
        const int c = strcmp(a != nullptr ? a : "", b != nullptr ? b : "");
        order = c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    ReleaseValue(&xText);
    ReleaseValue(&yText);
    if (status != 0)
        return status == 2 ? kSortThrew : kSortFailed;
    return order;
}

int CallbackCompare(const ScriptValue* context, const ScriptValue* x, const ScriptValue* y)
{
    ScriptValue args[2];
    memcpy(static_cast<void*>(&args[0]), static_cast<const void*>(x), sizeof(ScriptValue));
    memcpy(static_cast<void*>(&args[1]), static_cast<const void*>(y), sizeof(ScriptValue));
    ScriptValue out;
    SetValueUndefined(&out);
    const int status = JS_CallValue(nullptr, &out, context, 2, args);
    double number = 0.0;
    if (status == 0) {
        ScriptValue converted;
        if (JS_ToNumber(&converted, &out) == 0 && converted.Kind() == KIND_NUMBER)
            number = converted.real;
        ReleaseValue(&converted);
    }
    ReleaseValue(&out);
    if (status != 0)
        return status == 2 ? kSortThrew : kSortFailed;
    return number < 0 ? -1 : (number > 0 ? 1 : 0);
}

}  // namespace

int JS_SortValues(ScriptValue* slots, int64_t first, int64_t last, const ScriptValue* context, JSSortCompare compare)
{
    // The ranges still to sort, the next one last: a range's left side is
    // sorted before its right side, as a recursion into both would, while the
    // machine stack stays flat however badly the ranges split.
    std::vector<std::pair<int64_t, int64_t>> pending{{first, last}};
    while (!pending.empty()) {
        const auto [lo, hi] = pending.back();
        pending.pop_back();
        if (lo >= hi)
            continue;
        Swap(slots, lo, lo + (hi - lo) / 2);
        // The pivot waits at lo; what compares below it gathers after it.
        int64_t boundary = lo;
        for (int64_t j = lo + 1; j <= hi; ++j) {
            const int order = compare(context, &slots[j], &slots[lo]);
            if (order == kSortThrew || order == kSortFailed)
                return order;
            if (order < 0)
                Swap(slots, ++boundary, j);
        }
        Swap(slots, lo, boundary);
        pending.emplace_back(boundary + 1, hi);
        pending.emplace_back(lo, boundary - 1);
    }
    return 0;
}

void JS_ArraySort(ScriptValue* result, NBObjectBase* self, NBObjectBase*, int argCount, ScriptValue* args)
{
    if (self == nullptr)
        return;
    JSSortCompare compare = DefaultCompare;
    if (argCount >= 1) {
        if (!JS_IsCallable(&args[0])) {
            JS_ThrowTypeError("Could not call comparison function from Array.prototype.sort");
            return;
        }
        compare = CallbackCompare;
    }
    // The values are sorted in a copy of their own, which the comparison
    // cannot reach: it may grow, shrink or release the array meanwhile. The
    // copy is an array so that the collector sees what it holds.
    const uint32_t len = JS_ArrayCountOf(self);
    ScriptValue copyValue;
    NBObjectBase* copy = JS_NewArrayObject(&copyValue, static_cast<int32_t>(len > 0x7FFFFFFF ? 0 : len));
    GC_PushRoot(copy);
    NBObjectBase* store = JS_ElementStoreOf(copy);
    // Holes are left out of the comparisons and end up last: a hole is an
    // unset value, which a script's comparison function cannot read.
    uint32_t present = 0;
    for (uint32_t i = 0; i < len && len <= 0x7FFFFFFF; ++i) {
        ScriptValue element;
        if (JS_ArrayReadElement(self, i, &element))
            JS_ElementStoreSet(store, present++, &element);
        ReleaseValue(&element);
    }
    const int64_t count = len <= 0x7FFFFFFF ? len : 0;
    const ScriptValue* context = argCount >= 1 ? &args[0] : nullptr;
    const int status = present > 1 ? JS_SortValues(store->m_slots, 0, present - 1, context, compare) : 0;
    NBObjectBase* target = JS_IsArrayObject(self) ? JS_ElementStoreOf(self) : nullptr;
    if (status == kSortFailed) {
        JS_ThrowTypeError("Could not convert array entry to string in call to Array.prototype.sort.");
    } else if (status == 0 && target != nullptr && !JS_ElementStoreRewritable(self, target, count)) {
        // A locked array whose elements may not all move keeps its order.
        JS_ThrowTypeError("NoMessage");
    } else if (status == 0) {
        for (int64_t i = 0; i < count && !JS_ArrayThrew(); ++i) {
            ScriptValue hole;
            const ScriptValue* value = i < present ? &store->m_slots[i] : &hole;
            if (target != nullptr) {
                ScriptValue* slot = i < target->m_slotCount ? &target->m_slots[i] : nullptr;
                if (value->Kind() != KIND_UNSET) {
                    JS_ElementStoreSet(target, static_cast<uint32_t>(i), value);
                } else if (slot != nullptr) {
                    ReleaseValue(slot);
                    SetValueUnset(slot);
                }
            } else if (value->Kind() != KIND_UNSET) {
                JS_ArrayPutElement(self, static_cast<uint64_t>(i), value);
            } else {
                JS_ArrayDeleteElement(self, static_cast<uint64_t>(i));
            }
        }
        Result_SetObject(result, self);
    }
    GC_PopRoot();
}
