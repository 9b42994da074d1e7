// The id table of maps: ids, making, destroying, counting.
#include "ds/DsMap.h"
#include "ds/DsTables.h"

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

int32_t DsMap_Create(int32_t bucketCount)
{
    CDS_Map* map = new CDS_Map(bucketCount);
    DsMutexGuard lock;
    return DsMaps.Store(map);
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

int32_t DsMap_LiveCount()
{
    DsMutexGuard lock;
    return DsMaps.LiveCount();
}
