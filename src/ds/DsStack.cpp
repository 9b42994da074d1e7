// The stack's operations. Its text form lives in DsStream.cpp, its ids in
// DsStackTable.cpp.
#include "ds/DsStack.h"

#include <algorithm>

#include "vm/MemoryManager.h"

CDS_Stack::~CDS_Stack()
{
    Clear();
}

void CDS_Stack::Push(const ScriptValue* value)
{
    if (m_count >= m_capacity && DsValue_GrowBlock(m_items, m_count + 16))
        m_capacity = m_count + 16;
    if (m_count >= m_capacity)
        return;
    DsValue_Store(&m_items[m_count], value);
    ++m_count;
}

ScriptValue* CDS_Stack::Pop()
{
    if (m_count <= 0)
        return nullptr;
    --m_count;
    return &m_items[m_count];
}

ScriptValue* CDS_Stack::Top()
{
    return m_count > 0 ? &m_items[m_count - 1] : nullptr;
}

void CDS_Stack::Clear()
{
    // Popped items above count still hold their values.
    DsValue_ReleaseRange(m_items, 0, m_capacity);
    MemFree(m_items);
    m_items = nullptr;
    m_count = 0;
    m_capacity = 0;
}

void CDS_Stack::Copy(const CDS_Stack* source)
{
    // The source's whole block of slots, and as many of its items as this
    // stack could hold.
    if (source == this)
        return;
    if (source == nullptr) {
        Clear();
        return;
    }
    DsValue_CopyBlock(m_items, m_capacity, source->m_items, source->m_capacity);
    m_count = std::min(source->m_count, m_capacity);
}

void CDS_Stack::CollectObjects(GCGeneration* record) const
{
    DsValue_CollectRange(m_items, m_count, record);
}
