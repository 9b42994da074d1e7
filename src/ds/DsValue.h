// The values the containers hold: the ownership marks of their kind words,
// the tolerance of their number comparisons, storing and zeroing a slot,
// equality, and the blocks of slots the array-backed containers keep.
//
// Invariants:
// - Storage grows through the memory manager, whose new bytes are zero, so
//   storage never written reads as real 0.
// - Bits 30 and 31 of a value's kind word mark it as the id of a list or a
//   map that the holding list or map owns. A mark alone decides nothing: a
//   child is destroyed by a clear only while the child names the clearing
//   container as its owner (CDS_Nestable). So a copy of a marked value, in a
//   copied container or anywhere else, owns nothing, and a child destroyed
//   and its id reused is never destroyed through a stale mark.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "vm/ScriptValue.h"

struct GCGeneration;

constexpr uint32_t DS_MARK_LIST = 0x40000000u;
constexpr uint32_t DS_MARK_MAP = 0x80000000u;
constexpr uint32_t DS_MARKS = DS_MARK_LIST | DS_MARK_MAP;

// The tolerance with which the containers compare numbers (1e-8 at start;
// ds_set_precision sets it). The game's own comparisons use Math_Epsilon.
extern double DsEpsilon;

// Releases the slot and stores a copy of the value, kind word whole. A value
// that owns nothing and names no object, going into a slot that owns
// nothing, is copied as plain bytes: nothing to count, release or record.
inline void DsValue_Store(ScriptValue* slot, const ScriptValue* value)
{
    if (!ValueHoldsStorage(slot) && !ValueHoldsStorage(value) && value->Kind() != KIND_OBJECT) {
        slot->bits = value->bits;
        slot->flags = value->flags & ~FLAG_OWNS_POINTER;
        slot->kind = value->kind;
        return;
    }
    *slot = *value;
}
// Makes the slot real 0 without releasing it.
inline void DsValue_SetZero(ScriptValue* slot)
{
    slot->bits = 0;
    slot->flags = 0;
    slot->kind = KIND_NUMBER;
}
// CompareValues of two plain numbers with DsEpsilon, decided here as the
// comparison decides them for the finds and sorts, where they are the
// common case: equal within the epsilon (so a NaN equals nothing), +1 for a
// NaN difference.
inline int DsValue_CompareNumbers(double a, double b)
{
    const double d = a - b;
    if (std::fabs(d) <= DsEpsilon)
        return 0;
    return d < 0 ? -1 : 1;
}
// DsValue_Equal for values other than two numbers.
bool DsValue_EqualMixed(const ScriptValue* a, const ScriptValue* b);
// True when the two values compare equal (CompareValues) with DsEpsilon.
inline bool DsValue_Equal(const ScriptValue* a, const ScriptValue* b)
{
    if (a->Kind() == KIND_NUMBER && b->Kind() == KIND_NUMBER)
        return DsValue_CompareNumbers(a->real, b->real) == 0;
    return DsValue_EqualMixed(a, b);
}

// Grows a value block to `capacity` slots; the new slots read real 0.
bool DsValue_GrowBlock(ScriptValue*& items, int32_t capacity);
// Releases the slots from `from` to `to` and leaves them real 0.
void DsValue_ReleaseRange(ScriptValue* items, int32_t from, int32_t to);
// Swaps two slots as plain bytes: no reference count changes.
inline void DsValue_Swap(ScriptValue* a, ScriptValue* b)
{
    ScriptValue t;
    memcpy(static_cast<void*>(&t), a, sizeof t);
    memcpy(static_cast<void*>(a), b, sizeof t);
    memcpy(static_cast<void*>(b), &t, sizeof t);
}
// Gives the collector the objects of the first `count` slots.
void DsValue_CollectRange(const ScriptValue* items, int32_t count, GCGeneration* record);
// Copies a source block of `capacity` slots over a destination, releasing
// whatever the destination held first.
void DsValue_CopyBlock(ScriptValue*& items, int32_t& capacity, const ScriptValue* source, int32_t sourceCapacity);
