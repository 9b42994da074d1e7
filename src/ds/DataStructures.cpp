// All containers at once: the collector's roots and the shutdown sweep.
#include "ds/DsContainers.h"
#include "ds/DsTables.h"

#include "vm/GC.h"
#include "vm/MemoryManager.h"

namespace {

// Handles the six container tables together: their items are offered to the collector as roots,
// and at shutdown they are freed. Both walks hold the container mutex and skip or tolerate empty
// slots. FreeTable clears each slot before deleting its item, then resets the table to empty.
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
    table.firstFree = 0;
}

template <typename T>
void CollectTable(const DsIdTable<T>& table, GCGeneration* record)
{
    for (int32_t i = 0; i < table.count; ++i)
        if (table.slots[i] != nullptr)
            table.slots[i]->CollectObjects(record);
}

}  // namespace

// The visitor handed to GC_AddRootVisitor; a new container table has to be added here, or objects
// held only by it are not reported.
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

// Maps and lists go through their own destroy functions first; FreeTable then deletes what is left
// and releases the slot arrays.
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
