// Time lines: the TMLN chunk's records and the time line table. A time line
// is a list of moments in ascending time, each an event entry whose code
// object runs when an instance's time line position passes the moment.
//
// Invariants: the moments are kept in the order the record gives them
// (ascending, as the file stores them); a time line owns its event entries.
// The table and the name table have the same length; names are owned copies.
#pragma once

#include <cstddef>
#include <cstdint>

class CObjectEvent;

// A moment runs its event entry, or, when it has none, the script a script
// added to it (script -1 otherwise).
struct TimeLineMoment {
    int32_t time;
    CObjectEvent* event;
    int32_t script;
};

class CTimeLine {
public:
    CTimeLine() = default;
    ~CTimeLine();
    CTimeLine(const CTimeLine&) = delete;
    CTimeLine& operator=(const CTimeLine&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Reads a record at a file offset: per moment its time and an event entry
    // whose code object runs the code index of the moment's first action.
    // False, with the load's failure kept, when it runs past the file.
    bool LoadFromChunk(uint32_t record, int32_t index);
    // Frees every moment.
    void Clear();
    // Prepares every moment in order; true (no moment can fail yet).
    bool Prepare();
    int32_t GetMomentCount() const { return m_count; }
    // The time of moment n, 0 out of range; its entry, null out of range.
    int32_t GetMomentTime(int32_t n) const;
    CObjectEvent* GetMomentEvent(int32_t n) const;
    // The script of moment n, -1 for an event moment or out of range.
    int32_t GetMomentScript(int32_t n) const;
    // A new moment at that time, in time order, that runs the script; a time
    // that has a moment already keeps it unchanged.
    void AddMomentScript(int32_t time, int32_t script);
    // Removes the moment at exactly that time, if any.
    void ClearMoment(int32_t time);
    // The index of the moment at exactly that time, or -1.
    int32_t FindMoment(int32_t time) const;
    // The first index whose time is at least position: 0 when empty, the
    // count when position lies past the last time.
    int32_t FirstAtOrAfter(float position) const;
    // The last index whose time is at most position: -1 when empty or
    // position lies before the first time.
    int32_t LastAtOrBefore(float position) const;

private:
    TimeLineMoment* m_moments = nullptr;
    int32_t m_count = 0;
};

void TimeLine_Reset();
bool TMLN_Load(uint32_t payload, uint32_t length);
CTimeLine* TimeLine_Get(int32_t index);
bool TimeLine_IsValid(int32_t index);
// The first index, from 0 up, with that name, or -1.
int32_t TimeLine_FindByName(const char* name);
// The name, or "<undefined>".
const char* TimeLine_GetName(int32_t index);
int32_t TimeLine_SlotCount();
// The number of slots holding a time line.
int32_t TimeLine_Count();
// A new empty time line "__newtimeline<index>" at the end; its index.
int32_t TimeLine_Add();
// Destroys the time line at index; later time lines move down one place and
// the last place becomes empty (the table keeps its length). False for an
// index without a time line.
bool TimeLine_Delete(int32_t index);
// Prepares every time line (the current index is set for error reports);
// false at the first failure.
bool TimeLine_Prepare();
void TimeLine_FreeAll();
// The index of the time line being prepared or run (-1: none), for error
// reports.
extern int32_t TimeLine_CurrentIndex;
