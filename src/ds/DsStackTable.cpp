// The id table of stacks: making, the slot array, counting.
#include "ds/DsStack.h"
#include "ds/DsTables.h"

int32_t DsStack_Create()
{
    return DsStacks.Store(new CDS_Stack());
}

CDS_Stack** DsStack_GetTable(int32_t* count)
{
    *count = DsStacks.count;
    return DsStacks.slots;
}

int32_t DsStack_LiveCount()
{
    return DsStacks.LiveCount();
}
