// Script strings: the reference-counted text record behind a string value,
// and the small text routines value code uses (copy, join, repeat).
//
// Invariants:
// - A record is never changed once shared; string operations make new ones.
// - The count rises without the lock and falls only inside the
//   reference-count lock (see RefCountLock.h); at 0 text and record are freed.
// - A record's text block belongs to the record and is sized to its text.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

struct ScriptValue;

class ScriptString {
public:
    // A copy of the text (null gives no text and length 0); count 1.
    explicit ScriptString(const char* text);
    // An uncleared text block of length + 1 bytes for the caller to fill,
    // zero byte included; count 1.
    explicit ScriptString(int32_t length);

    ScriptString(const ScriptString&) = delete;
    ScriptString& operator=(const ScriptString&) = delete;

    // Records come from the memory manager.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    void AddRef() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    // Count down under the lock; at exactly 0 the text and this record are
    // freed.
    void Release();
    // Release for a record that may be null.
    static void ReleaseCopy(ScriptString* record);

    const char* Text() const { return m_text; }
    // For the creator filling a record made with a length.
    char* MutableText() { return m_text; }
    int32_t Length() const { return m_length; }
    int32_t RefCount() const { return m_refCount.load(std::memory_order_relaxed); }

private:
    ~ScriptString() = default;

    char* m_text;
    std::atomic<int32_t> m_refCount;
    int32_t m_length;
};

// A new memory-manager block holding a copy of the text; null gives null.
char* VM_StrDup(const char* text);
// VM_StrDup that also gives the text's length (0 for null).
char* StrDupLen(const char* text, int32_t* length);
// A new block holding a then b; a copy of the other when one is null, null
// when both are.
char* ConcatStrings(const char* a, const char* b);
// countAndResult becomes a string value holding text's string repeated
// ValueToInt32(countAndResult) times; empty for a count of 0 or less, for a
// text value that is not a string, or for a string without text.
void RepeatString(ScriptValue* countAndResult, const ScriptValue* text);
