// The result slots of built-ins: each setter releases what the
// slot held (the caller's preset may be any value) and leaves one plain value
// with flags 0.
#pragma once

#include <cstdint>

#include "vm/MemoryManager.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptValue.h"

inline void Result_SetReal(ScriptValue* result, double number)
{
    ReleaseValue(result);
    result->real = number;
    result->flags = 0;
    result->kind = KIND_NUMBER;
}

inline void Result_SetBool(ScriptValue* result, bool truth)
{
    ReleaseValue(result);
    result->real = truth ? 1.0 : 0.0;
    result->flags = 0;
    result->kind = KIND_BOOL;
}

inline void Result_SetObject(ScriptValue* result, NBObjectBase* object)
{
    ReleaseValue(result);
    result->obj = object;
    result->flags = 0;
    result->kind = KIND_OBJECT;
}

// A result computed in single precision: the float's value as a real.
inline void Result_SetFloat(ScriptValue* result, float number)
{
    Result_SetReal(result, static_cast<double>(number));
}

// A truth as the number 1 or 0 (not a bool value), as the older built-ins
// answer.
inline void Result_SetTruth(ScriptValue* result, bool truth)
{
    Result_SetReal(result, truth ? 1.0 : 0.0);
}

// A 32-bit word (a colour, a mask, a tile's bits) as the unsigned number
// scripts see.
inline void Result_SetUnsigned(ScriptValue* result, uint32_t word)
{
    Result_SetReal(result, static_cast<double>(word));
}

inline void Result_SetInt32(ScriptValue* result, int32_t number)
{
    ReleaseValue(result);
    result->bits = 0;
    result->i32 = number;
    result->flags = 0;
    result->kind = KIND_INT32;
}

inline void Result_SetInt64(ScriptValue* result, int64_t number)
{
    ReleaseValue(result);
    result->i64 = number;
    result->flags = 0;
    result->kind = KIND_INT64;
}

// A ptr value that owns nothing.
inline void Result_SetPtr(ScriptValue* result, void* pointer)
{
    ReleaseValue(result);
    result->ptr = pointer;
    result->flags = 0;
    result->kind = KIND_PTR;
}

// A handle (a number that names a record, never an address) as a ptr value.
inline void Result_SetHandle(ScriptValue* result, intptr_t handle)
{
    Result_SetPtr(result, reinterpret_cast<void*>(handle));
}

inline void Result_SetUndefined(ScriptValue* result)
{
    ReleaseValue(result);
    SetValueUndefined(result);
}

// Makes the slot a string holding the text and frees the text (a block from
// the memory manager).
inline void Result_TakeText(ScriptValue* result, char* text)
{
    SetStringValue(result, text != nullptr ? text : "");
    MemFree(text);
}

// Makes the slot a new empty array, owned by the slot.
inline void Result_SetNewArray(ScriptValue* result)
{
    ReleaseValue(result);
    result->flags = 0;
    result->kind = KIND_ARRAY;
    result->arr = ScriptArray::Create(result);
}

// Makes the slot a new one-dimensional array of the count numbers (an empty
// array for none).
template <typename Number>
void Result_SetNumberArray(ScriptValue* result, const Number* numbers, int32_t count)
{
    Result_SetNewArray(result);
    // From the last index down, so the row grows once to its length.
    for (int32_t n = count - 1; n >= 0; --n) {
        ScriptValue value;
        value.real = static_cast<double>(numbers[n]);
        value.kind = KIND_NUMBER;
        ArraySetValue(result, &value, n);
    }
}
