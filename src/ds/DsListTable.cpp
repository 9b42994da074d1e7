// The id table of lists: ids, making, destroying, counting.
#include "ds/DsList.h"
#include "ds/DsTables.h"

#include "vm/RuntimeError.h"

int32_t DsList_AllocId()
{
    return DsLists.AllocId();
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
    const int32_t id = DsList_AllocId();
    if (id >= 0)
        DsLists.slots[id] = new CDS_List();
    return id;
}

void DsList_Destroy(int32_t id)
{
    DsMutexGuard lock;
    CDS_List* list = DsLists.Get(id);
    if (list == nullptr)
        return;
    // The slot empties first, so a mark met during the clear cannot reach
    // the dying list again.
    DsLists.Free(id);
    delete list;
}

int32_t DsList_LiveCount()
{
    return DsLists.LiveCount();
}
