// Growth of a block whose new bytes the caller tracks itself. Kept apart from
// MemoryManager.h, which nearly every file includes.
#pragma once

#include <cstddef>

// MemRealloc, except that the bytes the block gains are left as they are
// instead of cleared: for a caller that knows which of its bytes it wrote.
void* MemReallocUncleared(void* block, size_t size, const char* file, int line);
