// The code table: code objects of rooms and room instances by position.
#pragma once

#include <cstdint>

class CCode;

// The code objects of rooms and of the instances placed in rooms, by
// position. Adds a code object for the code index (none for -1 or when the
// game has no code at all: the slot then reads null) and returns its
// position; -1 when the table cannot grow, which CodeTable_Get reads as no
// code (not position 0, which is another entry's code).
int32_t CodeTable_Add(int32_t index, int32_t flag);
// The code object at a position, or null outside the table.
CCode* CodeTable_Get(int32_t position);
int32_t CodeTable_Count();
// Deletes every code object of the table and empties it.
void CodeTable_FreeAll();
