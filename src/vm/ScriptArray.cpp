// Script array records, copy-on-write and element access by flat index.
#include "vm/ScriptArray.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "vm/GC.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"

ArrayIndexErrorState ArrayIndexError;

namespace {

// Read by operator[] when no element is addressed; reset before each use so a
// caller that wrote through it cannot leak its write into the next read.
ScriptValue g_sharedUndefined;

// The index is passed already split. Reading 64005 from an array with one row records row 2,
// column 5, rowCount 1 and rowLength -1, while an existing row without elements records length 0,
// so the two cases stay distinct. A later failure overwrites an earlier one still pending.
void SetIndexError(const ScriptArray* record, int32_t row, int32_t column)
{
    ArrayIndexError.pending = true;
    ArrayIndexError.row = row;
    ArrayIndexError.column = column;
    ArrayIndexError.rowCount = record != nullptr ? record->rowCount : 0;
    ArrayIndexError.rowLength =
        (record != nullptr && row >= 0 && row < record->rowCount) ? record->rows[row].length : -1;
}

// Callers use the returned block without a null test. They must also store it back, because the
// old block may have moved.
void* ReallocOrDie(void* block, size_t size)
{
    void* grown = MEM_REALLOC(block, size);
    if (grown == nullptr)
        FatalOutOfMemory(size);
    return grown;
}

// The element slot at (row, column) when it exists.
ScriptValue* ScriptArrayExistingElement(const ScriptArray* record, int32_t row, int32_t column)
{
    if (record == nullptr || row < 0 || row >= record->rowCount)
        return nullptr;
    const ScriptArrayRow& line = record->rows[row];
    if (column < 0 || column >= line.length)
        return nullptr;
    return &line.values[column];
}

// Overwrites the value without releasing it, so a caller whose value may hold a string or array
// has to call ReleaseValue first.
void SetNumberZero(ScriptValue* value)
{
    value->real = 0.0;
    value->flags = 0;
    value->kind = KIND_NUMBER;
}

}  // namespace

// Neither argument is checked for being negative, and the record must already be the writer's own.
// Either realloc may move its block, so element pointers taken earlier into the same row can
// dangle afterwards.
ScriptValue* ScriptArray::GrowToElement(ScriptArray* record, int32_t row, int32_t column)
{
    if (row >= record->rowCount) {
        record->rows = static_cast<ScriptArrayRow*>(
            ReallocOrDie(record->rows, sizeof(ScriptArrayRow) * (static_cast<size_t>(row) + 1)));
        // Clearing gives the new rows length 0, capacity 0 and a null block. Writing index 96002
        // to a one-row array makes rows 1 to 3; rows 1 and 2 stay empty and row 3 gets three
        // elements.
        memset(static_cast<void*>(&record->rows[record->rowCount]), 0,
               sizeof(ScriptArrayRow) * static_cast<size_t>(row + 1 - record->rowCount));
        record->rowCount = row + 1;
    }
    ScriptArrayRow& line = record->rows[row];
    if (column >= line.length) {
        // A capacity of 0 next to a positive length is normal for rows built by Copy, so the
        // larger of the two is what the block really holds.
        const int32_t held = line.capacity > line.length ? line.capacity : line.length;
        if (column >= held) {
            const int64_t grown = static_cast<int64_t>(held) + held / 2;
            // With 8 elements held, writing column 8 gives a capacity of 12. With 1 held, half
            // again rounds down to 1, which is not above column 1, so the second choice gives 2;
            // without it small rows would never grow.
            const int64_t capacity = grown > column ? grown : static_cast<int64_t>(column) + 1;
            line.values = static_cast<ScriptValue*>(
                ReallocOrDie(line.values, sizeof(ScriptValue) * static_cast<size_t>(capacity)));
            line.capacity = static_cast<int32_t>(capacity);
        }
        // The spare part of the block may hold what a shortened row left.
        memset(static_cast<void*>(&line.values[line.length]), 0,
               sizeof(ScriptValue) * static_cast<size_t>(column + 1 - line.length));
        line.length = column + 1;
    }
    return &line.values[column];
}

ScriptArray* ScriptArray::Create(const ScriptValue* owner)
{
    void* block = MEM_ALLOC_CLEAR(sizeof(ScriptArray));
    if (block == nullptr)
        FatalOutOfMemory(sizeof(ScriptArray));
    // Placement new starts the lifetime of the atomics. It does not promise to keep the block's
    // zeros in the plain members, so each field is set explicitly below.
    auto* record = new (block) ScriptArray;
    record->refCount.store(1, std::memory_order_relaxed);
    record->rows = nullptr;
    record->owner.store(owner, std::memory_order_relaxed);
    record->visitMark = 0;
    record->rowCount = 0;
    record->gcMarkEpoch = 0;
    record->gcListed.store(0, std::memory_order_relaxed);
    return record;
}

// Ownership moves in one step: with a source count of 3, the source drops to 2 and the clone
// starts at 1. The caller overwrites its pointer with the clone and must not release the source
// again.
ScriptArray* ScriptArray::Copy(ScriptArray* source, const ScriptValue* newOwner)
{
    if (source == nullptr)
        return nullptr;
    ScriptArray* clone = Create(newOwner);
    if (source->rowCount > 0) {
        size_t rowsSize = sizeof(ScriptArrayRow) * static_cast<size_t>(source->rowCount);
        clone->rows = static_cast<ScriptArrayRow*>(MEM_ALLOC_CLEAR(rowsSize));
        if (clone->rows == nullptr)
            FatalOutOfMemory(rowsSize);
        clone->rowCount = source->rowCount;
        for (int32_t r = 0; r < source->rowCount; ++r) {
            const ScriptArrayRow& from = source->rows[r];
            if (from.length == 0)
                continue;
            size_t size = sizeof(ScriptValue) * static_cast<size_t>(from.length);
            auto* values = static_cast<ScriptValue*>(MEM_ALLOC(size));
            if (values == nullptr)
                FatalOutOfMemory(size);
            // The block is raw memory, so elements are copy-constructed in place; plain assignment
            // would treat the garbage there as an old value to release.
            for (int32_t c = 0; c < from.length; ++c)
                new (&values[c]) ScriptValue(from.values[c]);
            clone->rows[r].values = values;
            clone->rows[r].length = from.length;
        }
    }
    // Drop the caller's reference through the ordinary release, so that a
    // record whose other holders went away meanwhile is freed, not leaked.
    ScriptValue held;
    held.arr = source;
    held.kind = KIND_ARRAY;
    ReleaseValue(&held);
    return clone;
}

// The slot is made writable before the index is looked at, so a negative index still leaves an
// array in the slot. The returned pointer holds only until the row grows again.
ScriptValue* GetArrayElementForWrite(ScriptValue* slot, int32_t index)
{
    if (slot->Kind() != KIND_ARRAY || slot->arr == nullptr) {
        ReleaseValue(slot);
        slot->flags = 0;
        slot->kind = KIND_ARRAY;
        slot->arr = ScriptArray::Create(slot);
    } else if (slot->arr->owner.load(std::memory_order_relaxed) != slot &&
               slot->arr->refCount.load(std::memory_order_acquire) != 1) {
        slot->arr = ScriptArray::Copy(slot->arr, slot);
    }
    int32_t row = ArrayIndex_Row(index);
    int32_t column = ArrayIndex_Column(index);
    if (row < 0 || column < 0)
        return nullptr;
    return ScriptArray::GrowToElement(slot->arr, row, column);
}

// Unlike GetIndexedValue, a miss here leaves ArrayIndexError untouched, so the caller has to
// handle the null itself.
ScriptValue* GetArrayElement(const ScriptValue* slot, int32_t index)
{
    if (slot->Kind() == KIND_UNSET) {
        ReportError("ARRAY argument is unset");
        return nullptr;
    }
    if (slot->Kind() != KIND_ARRAY)
        return nullptr;
    return ScriptArrayExistingElement(slot->arr, ArrayIndex_Row(index), ArrayIndex_Column(index));
}

bool GetIndexedValue(ScriptValue* result, ScriptValue* source, int32_t index)
{
    if (source->Kind() != KIND_ARRAY) {
        if (index != ARRAY_NO_INDEX)
            ReportError("trying to index a variable which is not an array");
        *result = *source;
        return true;
    }
    ScriptArray* record = source->arr;
    // Claiming an ownerless record for the slot it is read through lets that slot later write in
    // place, while other holders clone before writing.
    if (record != nullptr && record->owner.load(std::memory_order_relaxed) == nullptr)
        record->owner.store(source, std::memory_order_relaxed);
    if (index == ARRAY_NO_INDEX) {
        *result = *source;
        return true;
    }
    int32_t row = ArrayIndex_Row(index);
    int32_t column = ArrayIndex_Column(index);
    if (ScriptValue* element = ScriptArrayExistingElement(record, row, column)) {
        *result = *element;
        return true;
    }
    SetIndexError(record, row, column);
    ReleaseValue(result);
    SetNumberZero(result);
    return false;
}

void SetIndexedValue(ScriptValue* dest, const ScriptValue* source, int32_t index)
{
    if (index == ARRAY_NO_INDEX) {
        *dest = *source;
        return;
    }
    if (dest->Kind() != KIND_ARRAY) {
        ReleaseValue(dest);
        dest->flags = 0;
        dest->kind = KIND_ARRAY;
        dest->arr = nullptr;
    }
    if (dest->arr == nullptr)
        dest->arr = ScriptArray::Create(dest);
    else if (dest->arr->owner.load(std::memory_order_relaxed) != dest &&
             dest->arr->refCount.load(std::memory_order_acquire) != 1)
        dest->arr = ScriptArray::Copy(dest->arr, dest);
    // This matters for an ownerless record with count 1, which skipped the clone above; a fresh or
    // cloned record already names dest.
    if (dest->arr->owner.load(std::memory_order_relaxed) == nullptr)
        dest->arr->owner.store(dest, std::memory_order_relaxed);
    ArraySetValue(dest, source, index);
}

// Expects dest to hold a non-null record, as SetIndexedValue ensures; neither the kind nor the
// sharing is checked here.
void ArraySetValue(ScriptValue* dest, const ScriptValue* source, int32_t index)
{
    ScriptArray* record = dest->arr;
    int32_t row = ArrayIndex_Row(index);
    int32_t column = ArrayIndex_Column(index);
    // Division truncates toward zero, so -1 gives row 0, column -1, and -40000 gives row -1,
    // column -8000. Both parts need the test.
    if (row < 0 || column < 0) {
        SetIndexError(record, row, column);
        return;
    }
    // The source may be an element of the very row that grows: find it again
    // in the moved block.
    ptrdiff_t sourceOffset = -1;
    if (row < record->rowCount) {
        const ScriptArrayRow& line = record->rows[row];
        auto at = reinterpret_cast<uintptr_t>(source);
        auto start = reinterpret_cast<uintptr_t>(line.values);
        // For a[4] = a[1] in a full row of 4, the offset kept is 1. Only this row's block can
        // move: a source in another row stays put even when the row table is reallocated, and a
        // column already inside the row moves nothing.
        if (column >= line.length && at >= start && at < start + sizeof(ScriptValue) * line.length)
            sourceOffset = static_cast<ptrdiff_t>((at - start) / sizeof(ScriptValue));
    }
    ScriptValue* element = ScriptArray::GrowToElement(record, row, column);
    if (sourceOffset >= 0)
        source = record->rows[row].values + sourceOffset;
    *element = *source;
    const uint32_t kind = element->Kind();
    // The collector is told after the assignment, when the element already holds its new value,
    // and only for kinds that can lead it to other objects or arrays.
    if ((kind == KIND_OBJECT || kind == KIND_ACCESSOR || kind == KIND_ARRAY) && GC_Enabled())
        GC_ArrayElementStored(record, element);
}

// Errors are reported at once rather than left in ArrayIndexError, and a value that is not an
// array yields itself. The reference points into the row's block, so it must not be kept across a
// write that grows the row.
const ScriptValue& ScriptValue::operator[](int index)
{
    if (Kind() != KIND_ARRAY || arr == nullptr) {
        ReportError("trying to index variable that is not an array");
        return *this;
    }
    if (arr->owner.load(std::memory_order_relaxed) == nullptr)
        arr->owner.store(this, std::memory_order_relaxed);
    int32_t row = ArrayIndex_Row(index);
    int32_t column = ArrayIndex_Column(index);
    SetValueUndefined(&g_sharedUndefined);
    if (row < 0 || row >= arr->rowCount) {
        ReportError("first index out of bounds request %d maximum size is %d", row, arr->rowCount);
        return g_sharedUndefined;
    }
    const ScriptArrayRow& line = arr->rows[row];
    if (column < 0 || column >= line.length) {
        ReportError("second index out of bounds request %d,%d maximum size is %d", row, column, arr->rowCount);
        return g_sharedUndefined;
    }
    return line.values[column];
}
