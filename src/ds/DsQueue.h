// The queue: a block of values with a head and a tail, compacted when
// more than half of it is dequeued.
#pragma once

#include <cstdint>

#include "ds/DsValue.h"
#include "vm/ScriptValue.h"

struct GCGeneration;

class CDS_Queue {
public:
    CDS_Queue() = default;
    virtual ~CDS_Queue();
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;

    void Enqueue(const ScriptValue* value);
    // The dequeued slot (valid until the next enqueue) or null.
    ScriptValue* Dequeue();
    ScriptValue* Head();
    ScriptValue* Tail();
    int32_t Size() const { return m_tail - m_head; }
    bool Empty() const { return m_tail == m_head; }
    void Clear();
    void Copy(const CDS_Queue* source);
    void CollectObjects(GCGeneration* record) const;

    char* Write() const;
    bool Read(const char* text, bool legacy);

    int32_t m_tail = 0;
    int32_t m_head = 0;
    int32_t m_capacity = 0;
    ScriptValue* m_items = nullptr;
};
