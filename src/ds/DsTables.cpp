// The id tables of the six container kinds; the routines of each kind live in
// Ds<Kind>Table.cpp, nesting in DsNest.cpp, the lock in DsMutex.cpp and the
// collector's roots and shutdown in DataStructures.cpp.
#include "ds/DsTables.h"

#include "vm/MemoryManager.h"

DsIdTable<CDS_List> DsLists;
DsIdTable<CDS_Map> DsMaps;
DsIdTable<CDS_Stack> DsStacks;
DsIdTable<CDS_Queue> DsQueues;
DsIdTable<CDS_Priority> DsPriorities;
DsIdTable<CDS_Grid> DsGrids;

template <typename T>
int32_t DsIdTable<T>::AllocId()
{
    for (; firstFree < count; ++firstFree)
        if (slots[firstFree] == nullptr)
            return firstFree;
    if (count >= capacity) {
        const int32_t grown = count + (count / 2 > 16 ? count / 2 : 16);
        if (MEM_REALLOC_PTR(slots, static_cast<size_t>(grown) * sizeof(T*)) == nullptr)
            return -1;
        capacity = grown;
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

// AllocId and LiveCount read only the slot pointers, so the kinds need not be
// whole here.
template int32_t DsIdTable<CDS_List>::AllocId();
template int32_t DsIdTable<CDS_List>::LiveCount() const;
template int32_t DsIdTable<CDS_Map>::AllocId();
template int32_t DsIdTable<CDS_Map>::LiveCount() const;
template int32_t DsIdTable<CDS_Stack>::AllocId();
template int32_t DsIdTable<CDS_Stack>::LiveCount() const;
template int32_t DsIdTable<CDS_Queue>::AllocId();
template int32_t DsIdTable<CDS_Queue>::LiveCount() const;
template int32_t DsIdTable<CDS_Priority>::AllocId();
template int32_t DsIdTable<CDS_Priority>::LiveCount() const;
template int32_t DsIdTable<CDS_Grid>::AllocId();
template int32_t DsIdTable<CDS_Grid>::LiveCount() const;
