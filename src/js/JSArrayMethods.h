// The Array constructor and the Array prototype's methods.
//
// Generic methods (join, toLocaleString, pop, push of several values,
// reverse, shift, slice, splice) work on any this through its properties.
// Store methods (concat's arrays, the call-back methods, indexOf,
// lastIndexOf, sort, unshift, push of one value) index an array's element
// store directly, re-reading it after every call-back (which may grow or
// shrink it); on an object of another class they read and write its
// properties instead.
//
// Main thread only.
#pragma once

#include "vm/ObjectBase.h"

// Builds Array.prototype's methods, the Array constructor with isArray and
// the global object's "Array".
void JS_InitArray();

// The constructor, called as a function or with new alike.
void JS_ArrayConstruct(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_ArrayIsArray(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);

void JS_ArrayToString(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_ArrayToLocaleString(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount,
                            ScriptValue* args);
void JS_ArrayJoin(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_ArrayPop(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_ArrayPush(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_ArrayReverse(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_ArrayShift(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_ArraySlice(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_ArraySplice(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_ArrayConcat(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_ArrayUnshift(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_ArrayIndexOf(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_ArrayLastIndexOf(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_ArrayEvery(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_ArraySome(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_ArrayForEach(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_ArrayMap(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_ArrayFilter(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_ArrayReduce(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_ArrayReduceRight(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_ArraySort(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);

// A comparison of the sort: -1, 0 or 1, or -4 (a call threw) or -5 (a
// conversion or call failed).
using JSSortCompare = int (*)(const ScriptValue* context, const ScriptValue* x, const ScriptValue* y);
// Sorts slots first..last in place: a quicksort whose pivot is the middle
// slot, moved to the front; the slots that compare below it (a negative
// result) gather after it, it moves between them and the rest, and then the
// left side is sorted before the right. The sort is not stable; for a
// comparison that is no order (a call-back's NaN counts as 0) the result is
// the arrangement those steps give. Returns 0, or the -4 or -5 that ended
// it. Slots move as whole values; the caller owns the slot array and keeps
// it out of the reach of the comparisons.
int JS_SortValues(ScriptValue* slots, int64_t first, int64_t last, const ScriptValue* context, JSSortCompare compare);
