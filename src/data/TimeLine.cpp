// Time lines and their table.
#include "data/TimeLine.h"

#include <cstdio>
#include <cstring>

#include "data/AssetTable.h"
#include "data/GameDataBlock.h"
#include "data/Objects.h"
#include "vm/Code.h"
#include "vm/GameObject.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"

// Fills a table of time lines from the TMLN chunk and answers lookups on it. The table hands a
// record to a time line, which turns it into an array of moments; a moment gets an event entry
// when loaded, or a script when added later. Insertion and both position searches depend on the
// array staying in ascending time. The index below follows the time line being prepared and
// returns to -1 afterwards.
int32_t TimeLine_CurrentIndex = -1;

namespace {

AssetTable<CTimeLine> s_timelines;

// The word of an action record that holds the code index.

}  // namespace

CTimeLine::~CTimeLine()
{
    Clear();
}

// Pairs with operator delete below: the memory comes from MemAllocObject and goes back through
// MemFree.
void* CTimeLine::operator new(size_t size)
{
    return MemAllocObject(size);
}

void CTimeLine::operator delete(void* block)
{
    MemFree(block);
}

bool CTimeLine::LoadFromChunk(uint32_t record, int32_t index)
{
    Clear();
    DataReader reader("TMLN");
    char what[48];
    snprintf(what, sizeof what, "time line %d", index);
    uint32_t count = 0;
    // The product is taken in 64 bits, as 0x20000000 moments of 8 bytes would wrap to 0 in 32 bits
    // and pass the check. The raw reads of the moments below rely on this range.
    if (!reader.Range(record, 8, what) || !reader.U32(record + 4, &count, what) ||
        !reader.Range(record + 8, 8ull * count, what))
        return false;
    if (count == 0)
        return true;
    m_moments = static_cast<TimeLineMoment*>(MEM_ALLOC_CLEAR(sizeof(TimeLineMoment) * count));
    if (m_moments == nullptr)
        FatalOutOfMemory(sizeof(TimeLineMoment) * count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t moment = record + 8 + 8 * i;
        uint32_t actions = 0;
        uint32_t entries = 0;
        int32_t code = -1;
        if (!reader.List(DataReader::RawU32(moment + 4), &actions, &entries, what))
            return false;
        if (actions > 0 && !reader.I32(DataReader::RawU32(entries) + 4 * OBJECT_ACTION_CODE_WORD, &code, what))
            return false;
        m_moments[m_count].time = DataReader::RawI32(moment);
        // A moment without actions leaves code at -1 and gets an event entry with no code object.
        m_moments[m_count].event = new CObjectEvent(code >= 0 ? new CCode(code, 0) : nullptr, -1);
        m_moments[m_count].script = -1;
        // Counts finished entries, so after a failure halfway Clear finds exactly the events that
        // were made.
        ++m_count;
    }
    return true;
}

void CTimeLine::Clear()
{
    // The events go first, while the array still points to them. Resetting the pointer and the
    // count lets a reload or the destructor call this again.
    for (int32_t i = 0; i < m_count; ++i)
        delete m_moments[i].event;
    MemFree(m_moments);
    m_moments = nullptr;
    m_count = 0;
}

bool CTimeLine::Prepare()
{
    return true;
}

int32_t CTimeLine::GetMomentTime(int32_t n) const
{
    return n >= 0 && n < m_count ? m_moments[n].time : 0;
}

CObjectEvent* CTimeLine::GetMomentEvent(int32_t n) const
{
    return n >= 0 && n < m_count ? m_moments[n].event : nullptr;
}

int32_t CTimeLine::GetMomentScript(int32_t n) const
{
    return n >= 0 && n < m_count ? m_moments[n].script : -1;
}

void CTimeLine::AddMomentScript(int32_t time, int32_t script)
{
    if (FindMoment(time) >= 0)
        return;
    // With times 10, 20 and 40, a new 30 stops at index 2, so one entry moves up and the order
    // holds.
    int32_t at = 0;
    while (at < m_count && m_moments[at].time < time)
        ++at;
    const size_t size = sizeof(TimeLineMoment) * static_cast<size_t>(m_count + 1);
    if (MEM_REALLOC_PTR(m_moments, size) == nullptr)
        FatalOutOfMemory(size);
    memmove(&m_moments[at + 1], &m_moments[at], sizeof(TimeLineMoment) * static_cast<size_t>(m_count - at));
    m_moments[at] = {time, nullptr, script};
    ++m_count;
}

void CTimeLine::ClearMoment(int32_t time)
{
    const int32_t n = FindMoment(time);
    if (n < 0)
        return;
    // A script moment has a null event, which delete accepts. Removing the last moment moves zero
    // entries, and the block keeps its size.
    delete m_moments[n].event;
    memmove(&m_moments[n], &m_moments[n + 1], sizeof(TimeLineMoment) * static_cast<size_t>(m_count - n - 1));
    --m_count;
}

void TimeLine_Reset()
{
    TimeLine_FreeAll();
}

bool TMLN_Load(uint32_t payload, uint32_t length)
{
    return s_timelines.LoadChunk(
        "TMLN", "time line", payload, length,
        [](CTimeLine* timeline, uint32_t record, int32_t index) { return timeline->LoadFromChunk(record, index); });
}

CTimeLine* TimeLine_Get(int32_t index)
{
    return s_timelines.Get(index);
}

bool TimeLine_IsValid(int32_t index)
{
    return s_timelines.Get(index) != nullptr;
}

int32_t TimeLine_FindByName(const char* name)
{
    return s_timelines.FindByName(name);
}

const char* TimeLine_GetName(int32_t index)
{
    return s_timelines.GetName(index);
}

int32_t TimeLine_SlotCount()
{
    return s_timelines.SlotCount();
}

int32_t TimeLine_Count()
{
    return s_timelines.Count();
}

int32_t TimeLine_Add()
{
    return s_timelines.AddNew("timeline");
}

bool TimeLine_Delete(int32_t index)
{
    return s_timelines.DeleteAndClose(index);
}

bool TimeLine_Prepare()
{
    for (int32_t i = 0; i < s_timelines.SlotCount(); ++i) {
        CTimeLine* timeline = s_timelines.Get(i);
        if (timeline == nullptr)
            continue;
        TimeLine_CurrentIndex = i;
        if (!timeline->Prepare()) {
            TimeLine_CurrentIndex = -1;
            return false;
        }
    }
    TimeLine_CurrentIndex = -1;
    return true;
}

void TimeLine_FreeAll()
{
    s_timelines.FreeAll();
}

int32_t CTimeLine::FindMoment(int32_t time) const
{
    for (int32_t n = 0; n < m_count; ++n) {
        if (m_moments[n].time == time)
            return n;
    }
    return -1;
}

// Relies on ascending times: for 10, 20 and 30, position 20 gives 1, 20.5 gives 2 and 31 gives 3.
int32_t CTimeLine::FirstAtOrAfter(float position) const
{
    int32_t n = 0;
    while (n < m_count && static_cast<float>(m_moments[n].time) < position)
        ++n;
    return n;
}

// Scans down from the end: for 10, 20 and 30, position 20.5 gives 1 and 9 gives -1.
int32_t CTimeLine::LastAtOrBefore(float position) const
{
    int32_t n = m_count - 1;
    while (n >= 0 && static_cast<float>(m_moments[n].time) > position)
        --n;
    return n;
}
