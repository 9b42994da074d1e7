// Script arrays: the reference-counted, copy-on-write record behind an array
// value, addressed by a flat index row * 32000 + column (both parts truncated
// toward zero), and the element reads and writes of the variable access code.
//
// Invariants:
// - A record is written in place only through its owner slot or while its
//   count is 1; any other writer first takes a private clone.
// - The owner is a slot that holds the record, or none. It is set when the
//   record is made, and lazily when an ownerless record is read, copied or
//   written; it is cleared when the owning slot releases the record.
// - The row table grows to exactly the highest row + 1; a row's element
//   block grows geometrically (by half again, or to the element written
//   when that lies further), so appending is amortised constant time. A
//   new row is empty and a new element reads as the number 0 (its bytes
//   are zero). Nothing shrinks.
// - A row holds `length` elements in a block of `capacity` (a row made
//   elsewhere with capacity 0 holds exactly `length`).
// - Out-of-range reads and negative writes leave the pending index error in
//   ArrayIndexError for the variable access code to report.
#pragma once

#include <atomic>
#include <cstdint>

struct ScriptValue;

constexpr int32_t ARRAY_ROW_STRIDE = 32000;
// No element is addressed.
constexpr int32_t ARRAY_NO_INDEX = INT32_MIN;

inline int32_t ArrayIndex_Row(int32_t index)
{
    return index / ARRAY_ROW_STRIDE;
}
inline int32_t ArrayIndex_Column(int32_t index)
{
    return index % ARRAY_ROW_STRIDE;
}

struct ScriptArrayRow {
    int32_t length;
    int32_t capacity;
    ScriptValue* values;
};
static_assert(sizeof(ScriptArrayRow) == 16, "the capacity sits in what was padding");

class ScriptArray {
public:
    // A new record, count 1, no rows, owned by the given slot.
    static ScriptArray* Create(const ScriptValue* owner);
    // The copy-on-write clone of a shared record for a new owner: same rows,
    // every element copied (strings and arrays shared). The source loses the
    // caller's reference. Null gives null.
    static ScriptArray* Copy(ScriptArray* source, const ScriptValue* newOwner);

    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }

    // Grows the record so that (row, column), both non-negative, exists;
    // returns the element.
    static ScriptValue* GrowToElement(ScriptArray* record, int32_t row, int32_t column);

    std::atomic<int32_t> refCount;
    ScriptArrayRow* rows;
    // Atomic because the collector thread clears it (compare-exchange from
    // the slot it releases, under the reference-count lock) while the main
    // thread reads it and sets it lazily. Only the main thread stores a
    // non-null owner, and only over null; the collector thread only clears
    // its own dying slot, so neither can undo the other's update, and a
    // slot handed back for reuse is never left named as an owner.
    std::atomic<const ScriptValue*> owner;
    int32_t visitMark;
    int32_t rowCount;
    // The collector epoch in which marking last walked this record's
    // elements (records can hold themselves, so the walk needs its own guard).
    uint32_t gcMarkEpoch;
    // Its position + 1 in the collector's list of remembered arrays, 0 when
    // not listed (GC_ArrayElementStored). Changed only under the
    // reference-count lock: the collector thread may free a listed record.
    std::atomic<int32_t> gcListed;
};

// The pending index error: set by out-of-range element operations, cleared
// and reported by the variable access code.
struct ArrayIndexErrorState {
    bool pending;
    int32_t row;
    int32_t column;
    int32_t rowCount;   // 0 when there is no record
    int32_t rowLength;  // -1 when the row does not exist
};
extern ArrayIndexErrorState ArrayIndexError;

// The element slot to write at the flat index: the slot is made an array, or
// given a clone when it shares a record it does not own, and the record grows
// to hold the element. Null for a negative row or column (nothing grows).
ScriptValue* GetArrayElementForWrite(ScriptValue* slot, int32_t index);
// The element slot to read, or null when the slot is not an array with a
// record or the index is outside it. An unset slot is reported.
ScriptValue* GetArrayElement(const ScriptValue* slot, int32_t index);
// result becomes a copy of the source (ARRAY_NO_INDEX or not an array) or of
// its element. An index outside the array fills ArrayIndexError, makes the
// result the number 0 and returns false.
bool GetIndexedValue(ScriptValue* result, ScriptValue* source, int32_t index);
// Stores a copy of source into dest (ARRAY_NO_INDEX) or into dest's element,
// making dest an array and taking a writable record first.
void SetIndexedValue(ScriptValue* dest, const ScriptValue* source, int32_t index);
// Stores a copy of source at the flat index of dest, whose record dest may
// write. A negative row or column stores nothing and fills ArrayIndexError.
void ArraySetValue(ScriptValue* dest, const ScriptValue* source, int32_t index);
