// The id table of queues: making, the slot array, counting.
#include "ds/DsQueue.h"
#include "ds/DsTables.h"

int32_t DsQueue_Create()
{
    return DsQueues.Store(new CDS_Queue());
}

CDS_Queue** DsQueue_GetTable(int32_t* count)
{
    *count = DsQueues.count;
    return DsQueues.slots;
}

int32_t DsQueue_LiveCount()
{
    return DsQueues.LiveCount();
}
