// The id tables of the six container kinds, the "DsMutex" lock, the
// collector's root visitor and the shutdown sweep.
//
// Invariants:
// - Ids are slot indices per kind. A new container takes the lowest empty
//   slot below count, else slot count (the slot array grows by half again,
//   at least 16, when full); count never shrinks. An id is valid when
//   0 <= id < count and its slot is occupied.
// - No slot below firstFree is empty, so a table filled without frees finds
//   its next id at once: a slot is emptied only through Free.
// - The map table is read and changed under DsMutex (a process-wide
//   re-entrant lock made on first use); the other tables are main-thread
//   only. Clearing a list or map takes the lock, since it may destroy maps.
#pragma once

#include <cstdint>

// The containers by name only: a file that reaches into one includes its own
// header (ds/DsList.h, ds/DsMap.h, ...), or ds/DsContainers.h for all six.
class CDS_List;
class CDS_Map;
class CDS_Stack;
class CDS_Queue;
class CDS_Priority;
class CDS_Grid;
struct GCGeneration;

template <typename T>
struct DsIdTable {
    int32_t capacity = 0;
    T** slots = nullptr;
    int32_t count = 0;
    int32_t firstFree = 0;

    T* Get(int32_t id) const { return (id >= 0 && id < count) ? slots[id] : nullptr; }
    // The lowest free id, its slot still empty (the slot array grows first
    // when needed).
    int32_t AllocId();
    // Empties the slot of a valid id (the container is the caller's).
    void Free(int32_t id)
    {
        slots[id] = nullptr;
        if (id < firstFree)
            firstFree = id;
    }
    int32_t LiveCount() const;
    // Puts a new container in the lowest free id and gives the id; -1, with
    // the container deleted, when the table cannot grow. Defined here, so
    // that only the kind's own table file, which knows the kind whole,
    // makes it.
    int32_t Store(T* item)
    {
        const int32_t id = AllocId();
        if (id < 0) {
            delete item;
            return -1;
        }
        slots[id] = item;
        return id;
    }
};

extern DsIdTable<CDS_List> DsLists;
extern DsIdTable<CDS_Map> DsMaps;
extern DsIdTable<CDS_Stack> DsStacks;
extern DsIdTable<CDS_Queue> DsQueues;
extern DsIdTable<CDS_Priority> DsPriorities;
extern DsIdTable<CDS_Grid> DsGrids;

void DsMutex_Lock();
void DsMutex_Unlock();
struct DsMutexGuard {
    DsMutexGuard() { DsMutex_Lock(); }
    ~DsMutexGuard() { DsMutex_Unlock(); }
    DsMutexGuard(const DsMutexGuard&) = delete;
    DsMutexGuard& operator=(const DsMutexGuard&) = delete;
};

int32_t DsList_AllocId();
// Takes DsMutex.
int32_t DsMap_AllocId();
// The map of a valid id, or null (under DsMutex).
CDS_Map* DsMap_GetById(int32_t id);
// The list of a valid id; an invalid id reports "Data structure with index
// does not exist." and gives null.
CDS_List* DsList_GetById(int32_t id);
// Take an id and store a new container in it.
int32_t DsList_Create();
int32_t DsMap_Create(int32_t bucketCount);
int32_t DsStack_Create();
int32_t DsQueue_Create();
int32_t DsPriority_Create();
// -1 (nothing made) for a size the grid refuses.
int32_t DsGrid_Create(int32_t width, int32_t height);

// Destroy the container of the id and empty its slot (nothing for an
// invalid id); lists and maps destroy the children they own.
void DsList_Destroy(int32_t id);
void DsMap_Destroy(int32_t id);

CDS_Stack** DsStack_GetTable(int32_t* count);
CDS_Queue** DsQueue_GetTable(int32_t* count);
CDS_Priority** DsPriority_GetTable(int32_t* count);
CDS_Grid** DsGrid_GetTable(int32_t* count);

int32_t DsList_LiveCount();
int32_t DsMap_LiveCount();
int32_t DsStack_LiveCount();
int32_t DsQueue_LiveCount();
int32_t DsPriority_LiveCount();
int32_t DsGrid_LiveCount();

// Registers the collector's visitor for the containers' values (once).
void DataStructures_RegisterRoots();
// The collector's visitor: every value of every container, under DsMutex.
void DataStructures_CollectRoots(GCGeneration* record);
// Destroys every container (maps, lists, stacks, queues, grids, priority
// queues) and frees the tables.
void DataStructures_FreeAll();
