// The priority queue's operations. Its text form lives in DsStream.cpp, its
// ids in DsPriorityTable.cpp.
#include "ds/DsPriority.h"

#include <cstring>

#include "vm/MemoryManager.h"
#include "vm/ValueCompare.h"

// Clear frees both blocks as well as their values, so nothing is left for the destructor to do.
CDS_Priority::~CDS_Priority()
{
    Clear();
}

void CDS_Priority::Add(const ScriptValue* value, const ScriptValue* priority)
{
    if (m_count >= m_capacity) {
        // The capacity moves only once both blocks have grown. If either growth fails, the pair is
        // dropped and the next Add tries again.
        if (!DsValue_GrowBlock(m_values, m_count + 16) || !DsValue_GrowBlock(m_priorities, m_count + 16))
            return;
        m_capacity = m_count + 16;
    }
    DsValue_Store(&m_values[m_count], value);
    DsValue_Store(&m_priorities[m_count], priority);
    ++m_count;
}

int32_t CDS_Priority::FindBest(bool max) const
{
    // Answers -1 for an empty queue, which every caller tests before indexing.
    if (m_count <= 0)
        return -1;
    int32_t best = 0;
    for (int32_t i = 1; i < m_count; ++i) {
        const int c = CompareValues(&m_priorities[i], &m_priorities[best], DsEpsilon, false);
        // The strict comparison keeps the lower index on a tie: priorities 3, 5, 5 give index 1
        // for the maximum and index 0 for the minimum.
        if (max ? c > 0 : c < 0)
            best = i;
    }
    return best;
}

int32_t CDS_Priority::FindValue(const ScriptValue* value) const
{
    for (int32_t i = 0; i < m_count; ++i)
        if (DsValue_Equal(&m_values[i], value))
            return i;
    return -1;
}

// Needs 0 <= index < m_count. The last pair fills the hole, which avoids shifting but changes the
// order: removing index 1 from A, B, C, D leaves A, D, C.
void CDS_Priority::RemoveAt(int32_t index)
{
    ReleaseValue(&m_values[index]);
    ReleaseValue(&m_priorities[index]);
    const int32_t last = m_count - 1;
    memcpy(static_cast<void*>(&m_values[index]), &m_values[last], sizeof(ScriptValue));
    memcpy(static_cast<void*>(&m_priorities[index]), &m_priorities[last], sizeof(ScriptValue));
    // The moved values now belong to the slots at index. Zeroing the old slots without releasing
    // them keeps one owner for each, since Clear releases up to the capacity.
    DsValue_SetZero(&m_values[last]);
    DsValue_SetZero(&m_priorities[last]);
    m_count = last;
}

void CDS_Priority::ChangePriority(const ScriptValue* value, const ScriptValue* priority)
{
    // Only the first pair with an equal value changes; a value that is not queued is ignored.
    const int32_t i = FindValue(value);
    if (i >= 0)
        DsValue_Store(&m_priorities[i], priority);
}

void CDS_Priority::DeleteValue(const ScriptValue* value)
{
    const int32_t i = FindValue(value);
    if (i >= 0)
        RemoveAt(i);
}

void CDS_Priority::DeleteMax(ScriptValue* out)
{
    ReleaseValue(out);
    DsValue_SetZero(out);
    const int32_t i = FindBest(true);
    if (i < 0)
        return;
    // out takes its copy before RemoveAt releases the slot it came from.
    DsValue_Store(out, &m_values[i]);
    RemoveAt(i);
}

void CDS_Priority::DeleteMin(ScriptValue* out)
{
    ReleaseValue(out);
    DsValue_SetZero(out);
    const int32_t i = FindBest(false);
    if (i < 0)
        return;
    DsValue_Store(out, &m_values[i]);
    RemoveAt(i);
}

ScriptValue* CDS_Priority::FindMax()
{
    const int32_t i = FindBest(true);
    return i < 0 ? nullptr : &m_values[i];
}

ScriptValue* CDS_Priority::FindMin()
{
    const int32_t i = FindBest(false);
    return i < 0 ? nullptr : &m_values[i];
}

ScriptValue* CDS_Priority::FindPriority(const ScriptValue* value)
{
    const int32_t i = FindValue(value);
    return i < 0 ? nullptr : &m_priorities[i];
}

void CDS_Priority::Clear()
{
    DsValue_ReleaseRange(m_values, 0, m_capacity);
    DsValue_ReleaseRange(m_priorities, 0, m_capacity);
    MemFree(m_values);
    MemFree(m_priorities);
    m_values = nullptr;
    m_priorities = nullptr;
    m_count = 0;
    m_capacity = 0;
}

void CDS_Priority::Copy(const CDS_Priority* source)
{
    if (source == this)
        return;
    // This queue is emptied before anything is copied, so a null or blockless source, or a failed
    // growth, leaves it empty.
    Clear();
    if (source == nullptr || source->m_capacity == 0)
        return;
    if (!DsValue_GrowBlock(m_values, source->m_capacity) || !DsValue_GrowBlock(m_priorities, source->m_capacity))
        return;
    m_capacity = source->m_capacity;
    for (int32_t i = 0; i < m_capacity; ++i) {
        DsValue_Store(&m_values[i], &source->m_values[i]);
        DsValue_Store(&m_priorities[i], &source->m_priorities[i]);
    }
    m_count = source->m_count;
}

void CDS_Priority::CollectObjects(GCGeneration* record) const
{
    DsValue_CollectRange(m_values, m_capacity, record);
    DsValue_CollectRange(m_priorities, m_capacity, record);
}
