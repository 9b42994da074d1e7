// The stack: pushes and pops over one block of values.
#pragma once

#include <cstdint>

#include "ds/DsValue.h"
#include "vm/ScriptValue.h"

struct GCGeneration;

class CDS_Stack {
public:
    CDS_Stack() = default;
    virtual ~CDS_Stack();
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;

    void Push(const ScriptValue* value);
    // The former top item, valid until the next push; null when empty.
    ScriptValue* Pop();
    ScriptValue* Top();
    int32_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    void Clear();
    void Copy(const CDS_Stack* source);
    void CollectObjects(GCGeneration* record) const;

    char* Write() const;
    bool Read(const char* text, bool legacy);

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    ScriptValue* m_items = nullptr;
};
