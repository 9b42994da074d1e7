// Script string records and the text routines.
#include "vm/ScriptString.h"

#include <cstring>

#include "vm/CodeMain.h"
#include "vm/MemoryManager.h"
#include "vm/RefCountLock.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

// Pairs with operator delete for the record alone. The text is a separate block that comes from
// CodeMain_Alloc and goes back through CodeMain_Free.
void* ScriptString::operator new(size_t size)
{
    return MemAllocObject(size);
}

void ScriptString::operator delete(void* block)
{
    MemFree(block);
}

ScriptString::ScriptString(const char* text) : m_text(nullptr), m_refCount(1), m_length(0)
{
    m_text = StrDupLen(text, &m_length);
}

ScriptString::ScriptString(int32_t length) : m_text(nullptr), m_refCount(1), m_length(length)
{
    // Widened before the 1 is added, so a length of INT32_MAX does not overflow a signed int.
    size_t size = static_cast<size_t>(length) + 1;
    m_text = static_cast<char*>(CodeMain_Alloc(size));
    if (m_text == nullptr)
        FatalOutOfMemory(size);
}

void ScriptString::Release()
{
    RefCountLock_Enter();
    // fetch_sub returns the count from before the subtraction, so 1 means this call dropped the
    // last reference.
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        if (m_text != nullptr)
            CodeMain_Free(m_text);
        m_text = nullptr;
        m_length = 0;
        // The defaulted destructor frees no text, so the text has to go first. After this line no
        // member may be touched.
        delete this;
    }
    RefCountLock_Leave();
}

void ScriptString::ReleaseCopy(ScriptString* record)
{
    if (record != nullptr)
        record->Release();
}

char* VM_StrDup(const char* text)
{
    if (text == nullptr)
        return nullptr;
    size_t size = strlen(text) + 1;
    auto* copy = static_cast<char*>(CodeMain_Alloc(size));
    if (copy == nullptr)
        FatalOutOfMemory(size);
    memcpy(copy, text, size);
    return copy;
}

char* StrDupLen(const char* text, int32_t* length)
{
    if (text == nullptr) {
        *length = 0;
        return nullptr;
    }
    const size_t size = strlen(text) + 1;
    // The size includes the zero byte, so the longest text accepted is INT32_MAX - 1 bytes.
    if (size > static_cast<size_t>(INT32_MAX))
        FatalOutOfMemory(size);
    auto* copy = static_cast<char*>(CodeMain_Alloc(size));
    if (copy == nullptr)
        FatalOutOfMemory(size);
    memcpy(copy, text, size);
    *length = static_cast<int32_t>(size - 1);
    return copy;
}

char* ConcatStrings(const char* a, const char* b)
{
    if (a == nullptr)
        return VM_StrDup(b);
    if (b == nullptr)
        return VM_StrDup(a);
    size_t lengthA = strlen(a);
    size_t lengthB = strlen(b);
    size_t size = lengthA + lengthB + 1;
    auto* joined = static_cast<char*>(CodeMain_Alloc(size));
    if (joined == nullptr)
        FatalOutOfMemory(size);
    memcpy(joined, a, lengthA);
    // Copies b's zero byte too: "ab" and "cde" take 6 bytes, with "cde" and its terminator at
    // offset 2.
    memcpy(joined + lengthA, b, lengthB + 1);
    return joined;
}

void RepeatString(ScriptValue* countAndResult, const ScriptValue* text)
{
    int32_t count = ValueToInt32(countAndResult);
    const char* piece = "";
    if (text->Kind() == KIND_STRING && text->str != nullptr && text->str->Text() != nullptr)
        piece = text->str->Text();

    // The record is filled in place, sized exactly; a string cannot exceed
    // what a 32-bit length holds.
    size_t pieceLength = strlen(piece);
    // A negative count cast to size_t would become huge, hence the test first; "ab" three times
    // gives 6.
    size_t total = count > 0 ? pieceLength * static_cast<size_t>(count) : 0;
    if (total > static_cast<size_t>(INT32_MAX) - 1)
        FatalOutOfMemory(total + 1);
    auto* record = new ScriptString(static_cast<int32_t>(total));
    char* out = record->MutableText();
    // An empty piece makes total 0, so the loop never runs with a step of 0.
    for (size_t i = 0; i < total; i += pieceLength)
        memcpy(out + i, piece, pieceLength);
    out[total] = '\0';

    // Released only now because piece may point into the string this slot holds, as when both
    // arguments are the same value.
    ReleaseValue(countAndResult);
    countAndResult->str = record;
    countAndResult->flags = 0;
    countAndResult->kind = KIND_STRING;
}
