// Id tables, DsMutex, nested ownership, the collector's roots and shutdown.
#include "ds/DsTables.h"

#include "vm/GC.h"
#include "vm/MemoryManager.h"
#include "vm/Mutex.h"
#include "vm/RuntimeError.h"

DsIdTable<CDS_List> DsLists;
DsIdTable<CDS_Map> DsMaps;
DsIdTable<CDS_Stack> DsStacks;
DsIdTable<CDS_Queue> DsQueues;
DsIdTable<CDS_Priority> DsPriorities;
DsIdTable<CDS_Grid> DsGrids;

namespace {

Mutex& DsMutex()
{
    static Mutex s_mutex("DsMutex");
    return s_mutex;
}

template <typename T>
void FreeTable(DsIdTable<T>& table)
{
    for (int32_t i = 0; i < table.count; ++i) {
        T* item = table.slots[i];
        table.slots[i] = nullptr;
        delete item;
    }
    MemFree(table.slots);
    table.slots = nullptr;
    table.count = 0;
    table.capacity = 0;
}

template <typename T>
void CollectTable(const DsIdTable<T>& table, GCGeneration* record)
{
    for (int32_t i = 0; i < table.count; ++i)
        if (table.slots[i] != nullptr)
            table.slots[i]->CollectObjects(record);
}

template <typename T>
int32_t Store(DsIdTable<T>& table, T* item)
{
    const int32_t id = table.AllocId();
    if (id < 0) {
        delete item;
        return -1;
    }
    table.slots[id] = item;
    return id;
}

template <typename T>
void ForgetOwner(DsIdTable<T>& table, const CDS_Nestable* dying)
{
    for (int32_t i = 0; i < table.count; ++i)
        if (table.slots[i] != nullptr && table.slots[i]->m_owner == dying)
            table.slots[i]->m_owner = nullptr;
}

}  // namespace

template <typename T>
int32_t DsIdTable<T>::AllocId()
{
    for (int32_t i = 0; i < count; ++i)
        if (slots[i] == nullptr)
            return i;
    if (count >= capacity) {
        if (MEM_REALLOC_PTR(slots, static_cast<size_t>(count + 16) * sizeof(T*)) == nullptr)
            return -1;
        capacity = count + 16;
    }
    return count++;
}

template <typename T>
int32_t DsIdTable<T>::LiveCount() const
{
    int32_t live = 0;
    for (int32_t i = 0; i < count; ++i)
        live += slots[i] != nullptr ? 1 : 0;
    return live;
}

template struct DsIdTable<CDS_List>;
template struct DsIdTable<CDS_Map>;
template struct DsIdTable<CDS_Stack>;
template struct DsIdTable<CDS_Queue>;
template struct DsIdTable<CDS_Priority>;
template struct DsIdTable<CDS_Grid>;

void DsMutex_Lock()
{
    DsMutex().Lock();
}

void DsMutex_Unlock()
{
    DsMutex().Unlock();
}

int32_t DsList_AllocId()
{
    return DsLists.AllocId();
}

int32_t DsMap_AllocId()
{
    DsMutexGuard lock;
    return DsMaps.AllocId();
}

CDS_Map* DsMap_GetById(int32_t id)
{
    DsMutexGuard lock;
    return DsMaps.Get(id);
}

CDS_List* DsList_GetById(int32_t id)
{
    CDS_List* list = DsLists.Get(id);
    if (list == nullptr)
        ReportRuntimeError("Data structure with index does not exist.", false);
    return list;
}

int32_t DsList_Create()
{
    return Store(DsLists, new CDS_List());
}

int32_t DsMap_Create(int32_t bucketCount)
{
    CDS_Map* map = new CDS_Map(bucketCount);
    DsMutexGuard lock;
    return Store(DsMaps, map);
}

int32_t DsStack_Create()
{
    return Store(DsStacks, new CDS_Stack());
}

int32_t DsQueue_Create()
{
    return Store(DsQueues, new CDS_Queue());
}

int32_t DsPriority_Create()
{
    return Store(DsPriorities, new CDS_Priority());
}

int32_t DsGrid_Create(int32_t width, int32_t height)
{
    auto* grid = new CDS_Grid(0, 0);
    if (!grid->Allocate(width, height)) {
        delete grid;
        return -1;
    }
    return Store(DsGrids, grid);
}

void DsList_Destroy(int32_t id)
{
    DsMutexGuard lock;
    CDS_List* list = DsLists.Get(id);
    if (list == nullptr)
        return;
    // The slot empties first, so a mark met during the clear cannot reach
    // the dying list again.
    DsLists.slots[id] = nullptr;
    delete list;
}

void DsMap_Destroy(int32_t id)
{
    DsMutexGuard lock;
    CDS_Map* map = DsMaps.Get(id);
    if (map == nullptr)
        return;
    DsMaps.slots[id] = nullptr;
    delete map;
}

CDS_Stack** DsStack_GetTable(int32_t* count)
{
    *count = DsStacks.count;
    return DsStacks.slots;
}

CDS_Queue** DsQueue_GetTable(int32_t* count)
{
    *count = DsQueues.count;
    return DsQueues.slots;
}

CDS_Priority** DsPriority_GetTable(int32_t* count)
{
    *count = DsPriorities.count;
    return DsPriorities.slots;
}

CDS_Grid** DsGrid_GetTable(int32_t* count)
{
    *count = DsGrids.count;
    return DsGrids.slots;
}

int32_t DsList_LiveCount()
{
    return DsLists.LiveCount();
}

int32_t DsMap_LiveCount()
{
    DsMutexGuard lock;
    return DsMaps.LiveCount();
}

int32_t DsStack_LiveCount()
{
    return DsStacks.LiveCount();
}

int32_t DsQueue_LiveCount()
{
    return DsQueues.LiveCount();
}

int32_t DsPriority_LiveCount()
{
    return DsPriorities.LiveCount();
}

int32_t DsGrid_LiveCount()
{
    return DsGrids.LiveCount();
}

// ---------------------------------------------------------------------------
// Nested ownership

CDS_Nestable* DsNest_Child(uint32_t mark, int32_t id)
{
    if (mark == DS_MARK_MAP)
        return DsMap_GetById(id);
    if (mark == DS_MARK_LIST)
        return DsLists.Get(id);
    return nullptr;
}

bool DsNest_CanOwn(const CDS_Nestable* holder, const CDS_Nestable* child)
{
    if (child == nullptr)
        return false;
    // Ownership is a forest: walking up from the holder ends at a root.
    for (const CDS_Nestable* up = holder; up != nullptr; up = up->m_owner)
        if (up == child)
            return false;
    return true;
}

void DsNest_Adopt(CDS_Nestable* holder, CDS_Nestable* child)
{
    if (child->m_owner == holder)
        return;
    if (child->m_owner != nullptr)
        --child->m_owner->m_childCount;
    child->m_owner = holder;
    ++holder->m_childCount;
}

bool DsNest_ValueId(const ScriptValue* value, int32_t* id)
{
    double real;
    switch (value->Kind()) {
    case KIND_NUMBER:
    case KIND_BOOL:
        real = value->real;
        break;
    case KIND_INT32:
        real = value->i32;
        break;
    case KIND_INT64:
        real = static_cast<double>(value->i64);
        break;
    default:
        return false;
    }
    if (!(real >= 0.0 && real < 2147483648.0))
        return false;
    *id = static_cast<int32_t>(real);
    return true;
}

void DsNest_DestroyMarked(const CDS_Nestable* holder, const ScriptValue* value)
{
    const uint32_t marks = value->kind & DS_MARKS;
    if (marks == 0)
        return;
    int32_t id;
    if (!DsNest_ValueId(value, &id))
        return;
    if ((marks & DS_MARK_MAP) != 0) {
        CDS_Map* map = DsMaps.Get(id);
        if (map != nullptr && map->m_owner == holder)
            DsMap_Destroy(id);
    }
    if ((marks & DS_MARK_LIST) != 0) {
        CDS_List* list = DsLists.Get(id);
        if (list != nullptr && list->m_owner == holder)
            DsList_Destroy(id);
    }
}

void DsNest_Detach(CDS_Nestable* dying)
{
    DsMutexGuard lock;
    if (dying->m_owner != nullptr) {
        --dying->m_owner->m_childCount;
        dying->m_owner = nullptr;
    }
    if (dying->m_childCount > 0) {
        ForgetOwner(DsLists, dying);
        ForgetOwner(DsMaps, dying);
        dying->m_childCount = 0;
    }
}

// ---------------------------------------------------------------------------
// Collector and shutdown

void DataStructures_CollectRoots(GCGeneration* record)
{
    DsMutexGuard lock;
    CollectTable(DsLists, record);
    CollectTable(DsMaps, record);
    CollectTable(DsStacks, record);
    CollectTable(DsQueues, record);
    CollectTable(DsPriorities, record);
    CollectTable(DsGrids, record);
}

void DataStructures_RegisterRoots()
{
    GC_AddRootVisitor(DataStructures_CollectRoots);
}

void DataStructures_FreeAll()
{
    DsMutexGuard lock;
    for (int32_t i = 0; i < DsMaps.count; ++i)
        DsMap_Destroy(i);
    for (int32_t i = 0; i < DsLists.count; ++i)
        DsList_Destroy(i);
    FreeTable(DsMaps);
    FreeTable(DsLists);
    FreeTable(DsStacks);
    FreeTable(DsQueues);
    FreeTable(DsGrids);
    FreeTable(DsPriorities);
}
