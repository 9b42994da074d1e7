// The queue's operations. Its text form lives in DsStream.cpp, its ids in
// DsQueueTable.cpp.
#include "ds/DsQueue.h"

#include "vm/MemoryManager.h"

CDS_Queue::~CDS_Queue()
{
    // Clear releases the values but keeps the block, so the block is freed here.
    Clear();
    MemFree(m_items);
}

void CDS_Queue::Enqueue(const ScriptValue* value)
{
    // Growth is counted from the tail, not from the number of queued items. If it fails, the value
    // is dropped.
    if (m_tail >= m_capacity && DsValue_GrowBlock(m_items, m_tail + 16))
        m_capacity = m_tail + 16;
    if (m_tail >= m_capacity)
        return;
    DsValue_Store(&m_items[m_tail], value);
    ++m_tail;
}

ScriptValue* CDS_Queue::Dequeue()
{
    if (m_head == m_tail)
        return nullptr;
    ++m_head;
    ScriptValue* out = &m_items[m_head - 1];
    // Compaction copies at most head - 1 items, so the returned slot stays.
    if (m_head > 16 && m_head > m_tail / 2) {
        // With head 17 and tail 20, slots 17 to 19 are copied to 0 to 2, leaving head 0 and tail
        // 3; the returned slot 16 is not touched.
        for (int32_t i = m_head; i < m_tail; ++i)
            DsValue_Store(&m_items[i - m_head], &m_items[i]);
        m_tail -= m_head;
        m_head = 0;
    }
    return out;
}

ScriptValue* CDS_Queue::Head()
{
    return m_head == m_tail ? nullptr : &m_items[m_head];
}

ScriptValue* CDS_Queue::Tail()
{
    return m_head == m_tail ? nullptr : &m_items[m_tail - 1];
}

void CDS_Queue::Clear()
{
    DsValue_ReleaseRange(m_items, 0, m_capacity);
    m_tail = 0;
    m_head = 0;
    m_capacity = 0;
}

void CDS_Queue::Copy(const CDS_Queue* source)
{
    if (source == this)
        return;
    if (source == nullptr) {
        Clear();
        return;
    }
    int32_t capacity = m_capacity;
    DsValue_CopyBlock(m_items, capacity, source->m_items, source->m_capacity);
    if (capacity != source->m_capacity) {  // out of memory: stay empty
        Clear();
        return;
    }
    // Head and tail are taken as they stand, since the block was copied slot for slot.
    m_capacity = capacity;
    m_tail = source->m_tail;
    m_head = source->m_head;
}

void CDS_Queue::CollectObjects(GCGeneration* record) const
{
    // Covers the whole capacity because dequeued slots still hold their values.
    DsValue_CollectRange(m_items, m_capacity, record);
}
