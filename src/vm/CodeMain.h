// The memory manager's plain allocation for value and string code.
#pragma once

#include <cstddef>

// The memory manager's uncleared allocation and its free, for the temporary
// buffers of value and string code.
void* CodeMain_Alloc(size_t size);
void CodeMain_Free(void* block);
