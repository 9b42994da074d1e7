// Script value lifecycle: release, copy, assignment and the string setters.
#include "vm/ScriptValue.h"

#include <vector>

#include "vm/GC.h"
#include "vm/MemoryManager.h"
#include "vm/JSRuntime.h"
#include "vm/RefCountLock.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptString.h"

namespace {

void ReleaseStorage(ScriptValue* value, const ScriptValue* watched, bool* watchedReleased);

// Records whose last reference went while another record was being freed
// on this thread: the outermost free takes them one after another, so that
// arrays nested a hundred thousand deep need no native stack as deep. Null
// while no free runs.
thread_local std::vector<ScriptArray*>* t_pendingRecords = nullptr;

// Releases every element, then the rows and the record. Each element reads
// undefined before its block is freed, so a path still walking the record
// sees no stale pointers. Lock held.
void FreeOneRecord(ScriptArray* record, const ScriptValue* watched, bool* watchedReleased)
{
    for (int32_t r = 0; r < record->rowCount; ++r) {
        ScriptArrayRow& row = record->rows[r];
        for (int32_t c = 0; c < row.length; ++c) {
            ScriptValue* element = &row.values[c];
            if (element == watched)
                *watchedReleased = true;
            if (ValueHoldsStorage(element))
                ReleaseStorage(element, watched, watchedReleased);
            SetValueUndefined(element);
        }
        if (row.values != nullptr)
            MemFree(row.values);
        row.values = nullptr;
        row.length = 0;
    }
    if (record->rows != nullptr)
        MemFree(record->rows);
    if (record->gcListed.load(std::memory_order_relaxed) != 0)
        GC_ForgetArray(record);
    record->~ScriptArray();
    MemFree(record);
}

// Frees the record and every record that loses its last reference with it.
// The pending list stays unallocated for an array that holds no other.
void FreeArrayRecord(ScriptArray* record, const ScriptValue* watched, bool* watchedReleased)
{
    if (t_pendingRecords != nullptr) {
        t_pendingRecords->push_back(record);
        return;
    }
    std::vector<ScriptArray*> pending;
    t_pendingRecords = &pending;
    FreeOneRecord(record, watched, watchedReleased);
    while (!pending.empty()) {
        ScriptArray* next = pending.back();
        pending.pop_back();
        FreeOneRecord(next, watched, watchedReleased);
    }
    t_pendingRecords = nullptr;
}

// ReleaseValue, noting whether the slot `watched` was inside the storage it
// freed (assignment's source may be an element of the array it overwrites).
void ReleaseStorage(ScriptValue* value, const ScriptValue* watched, bool* watchedReleased)
{
    switch (value->Kind()) {
    case KIND_STRING:
        if (value->str != nullptr) {
            value->str->Release();
            value->str = nullptr;
        }
        break;
    case KIND_ARRAY: {
        ScriptArray* record = value->arr;
        if (record == nullptr)
            break;
        RefCountLock_Enter();
        int32_t before = record->refCount.fetch_sub(1, std::memory_order_acq_rel);
        // The collector thread may be here for a member of a dead object
        // while the main thread reads or sets the owner of the same record.
        const ScriptValue* expected = value;
        record->owner.compare_exchange_strong(expected, nullptr, std::memory_order_relaxed);
        if (before <= 1) {
            FreeArrayRecord(record, watched, watchedReleased);
            value->arr = nullptr;
        }
        RefCountLock_Leave();
        break;
    }
    case KIND_PTR:
        if ((value->flags & FLAG_OWNS_POINTER) != 0 && value->pointee != nullptr)
            delete value->pointee;
        break;
    default:
        break;
    }
}

}  // namespace

void ReleaseValueStorage(ScriptValue* value)
{
    bool unused = false;
    ReleaseStorage(value, nullptr, &unused);
}

ScriptValue::ScriptValue(const ScriptValue& src) : bits(src.bits), flags(src.flags & ~FLAG_OWNS_POINTER), kind(src.kind)
{
    switch (Kind()) {
    case KIND_STRING:
        if (str != nullptr)
            str->AddRef();
        break;
    case KIND_ARRAY:
        if (arr != nullptr) {
            arr->AddRef();
            if (arr->owner.load(std::memory_order_relaxed) == nullptr)
                arr->owner.store(&src, std::memory_order_relaxed);
            if (GC_Enabled())
                GC_ArrayStored(arr);
        }
        break;
    case KIND_OBJECT:
        if (obj != nullptr)
            GC_WriteBarrier(GC_PeekRoot(), obj);
        break;
    default:
        break;
    }
}

ScriptValue& ScriptValue::operator=(const ScriptValue& src)
{
    if (&src == this)
        return *this;

    // Read the source and take its references before releasing this slot:
    // the source may be an element of the array this slot holds, or a string
    // only that array keeps alive.
    const uint64_t srcBits = src.bits;
    const uint32_t srcFlags = src.flags;
    const uint32_t srcKind = src.kind;
    ScriptArray* srcArray = nullptr;
    switch (srcKind & KIND_MASK) {
    case KIND_STRING:
        if (src.str != nullptr)
            src.str->AddRef();
        break;
    case KIND_ARRAY:
        srcArray = src.arr;
        if (srcArray != nullptr)
            srcArray->AddRef();
        break;
    default:
        break;
    }

    bool srcReleased = false;
    if (ValueHoldsStorage(this))
        ReleaseStorage(this, &src, &srcReleased);

    bits = srcBits;
    flags = srcFlags & ~FLAG_OWNS_POINTER;
    kind = srcKind;
    // An ownerless record takes the source as owner, unless the release above
    // freed the source slot: then this slot, the one left holding it.
    if (srcArray != nullptr && srcArray->owner.load(std::memory_order_relaxed) == nullptr)
        srcArray->owner.store(srcReleased ? this : &src, std::memory_order_relaxed);
    if (Kind() == KIND_OBJECT && obj != nullptr)
        GC_WriteBarrier(GC_PeekRoot(), obj);
    else if (srcArray != nullptr && GC_Enabled())
        GC_ArrayStored(srcArray);
    return *this;
}

void SetStringValue(ScriptValue* value, const char* text)
{
    // The record is made before the release: the text may belong to the
    // string this slot holds.
    ScriptString* record = new ScriptString(text);
    ReleaseValue(value);
    value->str = record;
    value->flags = 0;
    value->kind = KIND_STRING;
}

void MakeStringValue(ScriptValue* value, const char* text)
{
    value->str = new ScriptString(text);
    value->kind = KIND_STRING;
}

void SetValueToStringRecord(ScriptValue* value, ScriptString* record)
{
    if (record != nullptr)
        record->AddRef();
    ReleaseValue(value);
    value->str = record;
    value->flags = 0;
    value->kind = KIND_STRING;
}

const char* StringValueText(const ScriptValue* value)
{
    if (value->Kind() != KIND_STRING || value->str == nullptr)
        return nullptr;
    return value->str->Text();
}

const char* ValueKindName(const ScriptValue* value)
{
    switch (value->Kind()) {
    case KIND_NUMBER:
        return "number";
    case KIND_STRING:
        return "string";
    case KIND_ARRAY:
        return "array";
    case KIND_PTR:
        return "ptr";
    case KIND_VEC3:
        return "vec3";
    case KIND_UNDEFINED:
        return "undefined";
    case KIND_OBJECT:
        return (value->obj != nullptr && JS_IsScriptFunction(value->obj)) ? "method" : "object";
    case KIND_INT32:
        return "int32";
    case KIND_VEC4:
        return "vec4";
    case KIND_VEC44:
        return "vec44";
    case KIND_INT64:
        return "int64";
    case KIND_ACCESSOR:
        return "accessor";
    case KIND_NULL:
        return "null";
    case KIND_BOOL:
        return "bool";
    case KIND_ITERATOR:
        return "iterator";
    default:
        return "unknown";
    }
}
