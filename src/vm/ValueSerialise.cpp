// Value serialisation through buffers.
#include "vm/ValueSerialise.h"

#include <cstdint>

#include "vm/IBuffer.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

namespace {

// The array records being written, outermost first.
struct WritePath {
    const ScriptArray* records[kMaxSerialisedDepth];
    int32_t depth;
};

bool OnPath(const WritePath& path, const ScriptArray* record)
{
    for (int32_t i = 0; i < path.depth; ++i) {
        if (path.records[i] == record)
            return true;
    }
    return false;
}

void WriteValue(const ScriptValue* value, IBuffer* buffer, WritePath* path);

void WriteKindOnly(IBuffer* buffer, uint32_t kind)
{
    WriteBufferInt32(buffer, static_cast<int32_t>(kind));
}

void WriteArray(const ScriptValue* value, IBuffer* buffer, WritePath* path)
{
    const ScriptArray* record = value->arr;
    if (record != nullptr && (OnPath(*path, record) || path->depth >= kMaxSerialisedDepth)) {
        // A cycle (or nesting the reader would refuse): an undefined value
        // stands for the inner occurrence.
        WriteKindOnly(buffer, KIND_UNDEFINED);
        return;
    }
    WriteKindOnly(buffer, value->kind);
    if (record == nullptr)
        return;
    path->records[path->depth++] = record;
    WriteBufferInt32(buffer, record->rowCount);
    for (int32_t r = 0; r < record->rowCount; ++r) {
        const ScriptArrayRow& row = record->rows[r];
        WriteBufferInt32(buffer, row.length);
        for (int32_t c = 0; c < row.length; ++c)
            WriteValue(&row.values[c], buffer, path);
    }
    --path->depth;
}

void WriteValue(const ScriptValue* value, IBuffer* buffer, WritePath* path)
{
    ScriptValue scalar;
    switch (value->Kind()) {
    case KIND_NUMBER:
    case KIND_BOOL:
        WriteKindOnly(buffer, value->kind);
        scalar.real = value->real;
        scalar.kind = KIND_NUMBER;
        buffer->Write(BUFFER_F64, &scalar);
        return;
    case KIND_STRING:
        WriteKindOnly(buffer, value->kind);
        buffer->WriteString(StringValueText(value));
        return;
    case KIND_ARRAY:
        WriteArray(value, buffer, path);
        return;
    case KIND_PTR:
        WriteKindOnly(buffer, value->kind);
        scalar.i64 = 0;
        scalar.kind = KIND_INT64;
        buffer->Write(BUFFER_U64, &scalar);
        return;
    case KIND_INT32:
        WriteKindOnly(buffer, value->kind);
        WriteBufferInt32(buffer, value->i32);
        return;
    case KIND_INT64:
        WriteKindOnly(buffer, value->kind);
        scalar.i64 = value->i64;
        scalar.kind = KIND_INT64;
        buffer->Write(BUFFER_U64, &scalar);
        return;
    default:
        WriteKindOnly(buffer, value->kind);
        return;
    }
}

// One typed read into a temporary; false when the buffer gave nothing.
bool ReadTyped(IBuffer* buffer, int code, ScriptValue* out)
{
    return buffer->Read(code, out) == 0;
}

bool ReadInt32(IBuffer* buffer, int32_t* out)
{
    ScriptValue read;
    const bool ok = ReadTyped(buffer, BUFFER_S32, &read);
    if (ok)
        *out = GetArgInt32(&read, 0);
    ReleaseValue(&read);
    return ok;
}

// A count of items that each take at least four more bytes of the buffer.
bool ReadCount(IBuffer* buffer, int32_t* count)
{
    return ReadInt32(buffer, count) && *count >= 0 && *count <= buffer->BytesLeft() / 4;
}

bool ReadValue(ScriptValue* slot, IBuffer* buffer, int32_t depth);

bool ReadArray(ScriptValue* slot, IBuffer* buffer, int32_t depth)
{
    if (depth >= kMaxSerialisedDepth)
        return false;
    int32_t rowCount;
    if (!ReadCount(buffer, &rowCount))
        return false;
    ScriptArray* record = ScriptArray::Create(slot);
    slot->arr = record;
    if (rowCount == 0)
        return true;
    const size_t rowsSize = sizeof(ScriptArrayRow) * static_cast<size_t>(rowCount);
    record->rows = static_cast<ScriptArrayRow*>(MEM_ALLOC_CLEAR(rowsSize));
    if (record->rows == nullptr)
        FatalOutOfMemory(rowsSize);
    record->rowCount = rowCount;
    for (int32_t r = 0; r < rowCount; ++r) {
        int32_t length;
        if (!ReadCount(buffer, &length))
            return false;
        if (length == 0)
            continue;
        // Zero-filled elements read as the number 0 until they are read, so
        // a failure part way leaves a record that releases cleanly.
        const size_t size = sizeof(ScriptValue) * static_cast<size_t>(length);
        ScriptArrayRow& row = record->rows[r];
        row.values = static_cast<ScriptValue*>(MEM_ALLOC_CLEAR(size));
        if (row.values == nullptr)
            FatalOutOfMemory(size);
        row.length = length;
        for (int32_t c = 0; c < length; ++c) {
            if (!ReadValue(&row.values[c], buffer, depth + 1))
                return false;
        }
    }
    return true;
}

bool ReadValue(ScriptValue* slot, IBuffer* buffer, int32_t depth)
{
    slot->bits = 0;
    int32_t kindWord;
    if (!ReadInt32(buffer, &kindWord))
        return false;
    // Only the kinds the writer emits: no unknown kind, and no bits above the
    // kind (a word with them once read as a pointer without its payload, and
    // the next element from the wrong bytes). Unset (a slot never set) reads
    // as undefined: an unset value anywhere the game can reach it ends the
    // game when it is printed.
    const auto kind = static_cast<uint32_t>(kindWord);
    if (kind > KIND_ITERATOR && kind != KIND_UNSET)
        return false;
    slot->kind = kind == KIND_UNSET ? static_cast<uint32_t>(KIND_UNDEFINED) : kind;
    ScriptValue read;
    bool ok = true;
    switch (slot->kind) {
    case KIND_NUMBER:
    case KIND_BOOL:
        ok = ReadTyped(buffer, BUFFER_F64, &read);
        if (ok)
            slot->real = GetArgReal(&read, 0);
        break;
    case KIND_STRING: {
        char* text = buffer->ReadString();
        ok = text != nullptr;
        if (ok) {
            MakeStringValue(slot, text);
            MemFree(text);
        }
        break;
    }
    case KIND_ARRAY:
        ok = ReadArray(slot, buffer, depth);
        break;
    case KIND_PTR:
        // The bits name an address of the process that wrote them; they
        // are read and dropped.
        ok = ReadTyped(buffer, BUFFER_U64, &read);
        break;
    case KIND_INT32:
        ok = ReadTyped(buffer, BUFFER_S32, &read);
        if (ok)
            slot->i32 = GetArgInt32(&read, 0);
        break;
    case KIND_INT64:
        ok = ReadTyped(buffer, BUFFER_U64, &read);
        if (ok)
            slot->i64 = GetArgInt64(&read, 0);
        break;
    default:
        break;
    }
    ReleaseValue(&read);
    return ok;
}

}  // namespace

void WriteBufferInt32(IBuffer* buffer, int32_t value)
{
    ScriptValue v;
    v.bits = 0;
    v.i32 = value;
    v.kind = KIND_INT32;
    buffer->Write(BUFFER_S32, &v);
}

void WriteValueToBuffer(const ScriptValue* value, IBuffer* buffer)
{
    WritePath path;
    path.depth = 0;
    WriteValue(value, buffer, &path);
}

bool ReadValueFromBuffer(ScriptValue* slot, IBuffer* buffer)
{
    if (ReadValue(slot, buffer, 0))
        return true;
    ReleaseValue(slot);
    slot->bits = 0;
    slot->kind = KIND_UNDEFINED;
    return false;
}
