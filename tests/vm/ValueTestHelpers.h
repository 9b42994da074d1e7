// Small value makers and readers shared by the value, string, array and
// object tests.
#pragma once

#include <cstdint>

#include "vm/ScriptArray.h"
#include "vm/ScriptString.h"
#include "vm/ScriptValue.h"

inline ScriptValue NumberValue(double d)
{
    ScriptValue v;
    v.real = d;
    v.kind = KIND_NUMBER;
    return v;
}

inline ScriptValue KindValue(uint32_t kind, uint64_t bits)
{
    ScriptValue v;
    v.bits = bits;
    v.kind = kind;
    return v;
}

// Counts the deletions of owned pointees.
class CountedPointee : public IScriptPointee {
public:
    explicit CountedPointee(int* deletions) : m_deletions(deletions) {}
    ~CountedPointee() override { ++*m_deletions; }

private:
    int* m_deletions;
};

// Element (row, column) of an array value.
inline const ScriptValue& ElementOf(const ScriptValue& v, int32_t row, int32_t column)
{
    return v.arr->rows[row].values[column];
}
