// The buffer table: scripts and engine code name binary buffers by their
// index in it. Slots are claimed from index 0 upwards, so a freed index is
// the next one given; the table starts with 32 slots when first needed and
// doubles when full.
//
// Only claiming a slot is locked ("Buffer_Alloc"): two claims never get the
// same slot, whatever thread makes them. Storing the buffer, reading slots
// and freeing belong to the main thread.
#pragma once

#include <cstdint>

class Buffer_Standard;

// A new buffer of the kind (fixed, grow, wrap, fast or vbuffer) in the first
// free slot; its index. Any other kind, or a size outside
// 0..BUFFER_MAX_SIZE, reports a fatal error and gives -1 with no slot taken.
int32_t Buffer_Create(int32_t size, int32_t kind, int32_t alignment);
// A fixed buffer of alignment 1 over the caller's memory (a memory-manager
// block, freed with the buffer when owned); its index.
int32_t Buffer_CreateFromMemory(uint8_t* memory, int32_t size, bool owns);
// Puts a buffer made by the caller into the first free slot; its index.
int32_t Buffer_Adopt(Buffer_Standard* buffer);
// The buffer of an index, or null for an index outside the table or an
// empty slot.
Buffer_Standard* Buffer_Get(int32_t index);
// Deletes the index's buffer and empties its slot (the use count is not
// consulted); nothing for an index that holds none.
void Buffer_Free(int32_t index);
// Deletes every buffer and the table (shutdown).
void Buffer_FreeAll();
// The number of slots that are not empty.
int32_t Buffer_CountActive();
