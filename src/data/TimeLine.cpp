// Time lines and their table.
#include "data/TimeLine.h"

#include <cstdio>
#include <cstring>

#include "data/DataBlock.h"
#include "vm/Code.h"
#include "vm/GameObject.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"

int32_t TimeLine_CurrentIndex = -1;

namespace {

CTimeLine** s_timelines = nullptr;
char** s_names = nullptr;
int32_t s_slotCount = 0;

// The word of an action record that holds the code index.
constexpr uint32_t kActionCodeWord = 8;

void GrowTables(int32_t count)
{
    const size_t size = sizeof(void*) * static_cast<size_t>(count > 0 ? count : 1);
    if (MEM_REALLOC_PTR(s_timelines, size) == nullptr || MEM_REALLOC_PTR(s_names, size) == nullptr)
        FatalOutOfMemory(size);
    for (int32_t i = s_slotCount; i < count; ++i) {
        s_timelines[i] = nullptr;
        s_names[i] = nullptr;
    }
    s_slotCount = count;
}

}  // namespace

CTimeLine::~CTimeLine()
{
    Clear();
}

void* CTimeLine::operator new(size_t size)
{
    void* block = MEM_ALLOC(size);
    if (block == nullptr)
        FatalOutOfMemory(size);
    return block;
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
        if (actions > 0 && !reader.I32(DataReader::RawU32(entries) + 4 * kActionCodeWord, &code, what))
            return false;
        m_moments[m_count].time = DataReader::RawI32(moment);
        m_moments[m_count].event = new CObjectEvent(code >= 0 ? new CCode(code, 0) : nullptr, -1);
        ++m_count;
    }
    return true;
}

void CTimeLine::Clear()
{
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

void TimeLine_Reset()
{
    TimeLine_FreeAll();
}

bool TMLN_Load(uint32_t payload, uint32_t length)
{
    DataReader reader("TMLN");
    uint32_t count = 0;
    uint32_t offsets = 0;
    if (!reader.ChunkList(payload, length, &count, &offsets))
        return false;
    TimeLine_FreeAll();
    GrowTables(static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t record = DataReader::RawU32(offsets + 4 * i);
        if (record == 0)
            continue;
        const char* name = nullptr;
        auto* timeline = new CTimeLine();
        if (!reader.Range(record, 4, "time line") || !reader.Text(DataReader::RawU32(record), &name, "time line") ||
            !timeline->LoadFromChunk(record, static_cast<int32_t>(i))) {
            delete timeline;
            return false;
        }
        s_timelines[i] = timeline;
        s_names[i] = VM_StrDup(name);
    }
    return true;
}

CTimeLine* TimeLine_Get(int32_t index)
{
    return index >= 0 && index < s_slotCount ? s_timelines[index] : nullptr;
}

bool TimeLine_IsValid(int32_t index)
{
    return TimeLine_Get(index) != nullptr;
}

int32_t TimeLine_FindByName(const char* name)
{
    if (name == nullptr)
        return -1;
    for (int32_t i = 0; i < s_slotCount; ++i) {
        if (s_timelines[i] != nullptr && s_names[i] != nullptr && strcmp(s_names[i], name) == 0)
            return i;
    }
    return -1;
}

const char* TimeLine_GetName(int32_t index)
{
    if (!TimeLine_IsValid(index) || s_names[index] == nullptr)
        return "<undefined>";
    return s_names[index];
}

int32_t TimeLine_SlotCount()
{
    return s_slotCount;
}

int32_t TimeLine_Count()
{
    int32_t count = 0;
    for (int32_t i = 0; i < s_slotCount; ++i) {
        if (s_timelines[i] != nullptr)
            ++count;
    }
    return count;
}

int32_t TimeLine_Add()
{
    const int32_t index = s_slotCount;
    char name[32];
    snprintf(name, sizeof name, "__newtimeline%d", index);
    GrowTables(index + 1);
    s_timelines[index] = new CTimeLine();
    s_names[index] = VM_StrDup(name);
    return index;
}

bool TimeLine_Delete(int32_t index)
{
    if (!TimeLine_IsValid(index))
        return false;
    delete s_timelines[index];
    MemFree(s_names[index]);
    for (int32_t i = index; i + 1 < s_slotCount; ++i) {
        s_timelines[i] = s_timelines[i + 1];
        s_names[i] = s_names[i + 1];
    }
    s_timelines[s_slotCount - 1] = nullptr;
    s_names[s_slotCount - 1] = nullptr;
    return true;
}

bool TimeLine_Prepare()
{
    for (int32_t i = 0; i < s_slotCount; ++i) {
        if (s_timelines[i] == nullptr)
            continue;
        TimeLine_CurrentIndex = i;
        if (!s_timelines[i]->Prepare()) {
            TimeLine_CurrentIndex = -1;
            return false;
        }
    }
    TimeLine_CurrentIndex = -1;
    return true;
}

void TimeLine_FreeAll()
{
    for (int32_t i = 0; i < s_slotCount; ++i) {
        delete s_timelines[i];
        MemFree(s_names[i]);
    }
    MemFree(s_timelines);
    MemFree(s_names);
    s_timelines = nullptr;
    s_names = nullptr;
    s_slotCount = 0;
}

int32_t CTimeLine::FindMoment(int32_t time) const
{
    for (int32_t n = 0; n < m_count; ++n) {
        if (m_moments[n].time == time)
            return n;
    }
    return -1;
}

int32_t CTimeLine::FirstAtOrAfter(float position) const
{
    int32_t n = 0;
    while (n < m_count && static_cast<float>(m_moments[n].time) < position)
        ++n;
    return n;
}

int32_t CTimeLine::LastAtOrBefore(float position) const
{
    int32_t n = m_count - 1;
    while (n >= 0 && static_cast<float>(m_moments[n].time) > position)
        --n;
    return n;
}
