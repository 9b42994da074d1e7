// The containers' value helpers: equality beyond two numbers and the blocks
// of slots.
#include "ds/DsValue.h"

#include "vm/GC.h"
#include "vm/MemoryManager.h"
#include "vm/ValueCompare.h"

double DsEpsilon = 1e-8;

bool DsValue_EqualMixed(const ScriptValue* a, const ScriptValue* b)
{
    // Only a result of 0 counts as equal; any other result, whichever its sign, reads as
    // different.
    return CompareValues(a, b, DsEpsilon, false) == 0;
}

// The capacity is in slots, not bytes, and the caller must record it itself once this gives true.
bool DsValue_GrowBlock(ScriptValue*& items, int32_t capacity)
{
    return MEM_REALLOC_PTR(items, static_cast<size_t>(capacity) * sizeof(ScriptValue)) != nullptr;
}

void DsValue_ReleaseRange(ScriptValue* items, int32_t from, int32_t to)
{
    for (int32_t i = from; i < to; ++i) {
        ReleaseValue(&items[i]);
        // Clears the kind word with its ownership marks too, so a later DsValue_Store into the
        // slot finds nothing to release.
        DsValue_SetZero(&items[i]);
    }
}

void DsValue_CollectRange(const ScriptValue* items, int32_t count, GCGeneration* record)
{
    for (int32_t i = 0; i < count; ++i)
        GC_PushValueObject(&items[i], record);
}

void DsValue_CopyBlock(ScriptValue*& items, int32_t& capacity, const ScriptValue* source, int32_t sourceCapacity)
{
    // Releasing comes first, so the source must not be this same block.
    DsValue_ReleaseRange(items, 0, capacity);
    // When growth fails the copy is cut short: 8 slots offered 32 take the first 8.
    if (sourceCapacity > capacity && !DsValue_GrowBlock(items, sourceCapacity))
        sourceCapacity = capacity;
    capacity = sourceCapacity;
    for (int32_t i = 0; i < sourceCapacity; ++i)
        DsValue_Store(&items[i], &source[i]);
}
