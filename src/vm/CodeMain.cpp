// The memory manager's uncleared allocation and its free, for the temporary
// buffers of value and string code.
#include "vm/CodeMain.h"

#include "vm/MemoryManager.h"

void* CodeMain_Alloc(size_t size)
{
    return MEM_ALLOC(size);
}

void CodeMain_Free(void* block)
{
    MemFree(block);
}
