// The id table of priority queues: making, the slot array, counting.
#include "ds/DsPriority.h"
#include "ds/DsTables.h"

int32_t DsPriority_Create()
{
    return DsPriorities.Store(new CDS_Priority());
}

CDS_Priority** DsPriority_GetTable(int32_t* count)
{
    *count = DsPriorities.count;
    return DsPriorities.slots;
}

int32_t DsPriority_LiveCount()
{
    return DsPriorities.LiveCount();
}
