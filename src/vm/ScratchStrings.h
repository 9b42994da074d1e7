// The scratch area in which built-ins receive the text form of their
// arguments.
//
// Invariant: texts handed out by ScratchStrings_Alloc stay where they are
// until the next ScratchStrings_Reset: the area grows by chaining blocks,
// never by moving them.
#pragma once

#include <cstddef>

// n bytes of the scratch area, readable until the next reset.
char* ScratchStrings_Alloc(size_t n);
// Rewinds the scratch area to its start and returns that start; the blocks
// stay allocated and are reused in order.
char* ScratchStrings_Reset();
