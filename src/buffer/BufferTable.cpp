// The buffer table (see BufferTable.h).
#include "buffer/BufferTable.h"

#include "buffer/Buffer.h"
#include "vm/MemoryManager.h"
#include "vm/Mutex.h"
#include "vm/RuntimeError.h"

namespace {

// A slot between its claim and the store of its buffer: not an object.
Buffer_Standard* const kClaimed = reinterpret_cast<Buffer_Standard*>(static_cast<uintptr_t>(1));

Buffer_Standard** s_slots = nullptr;
int32_t s_slotCount = 0;
Mutex s_allocLock("Buffer_Alloc");

// Takes the lowest empty slot, scanning from 0, and marks it before the lock is released so that
// another claim passes over it. When all 32 slots are taken the table grows to 64 and index 32 is
// given.
int32_t AllocSlot()
{
    MutexGuard<> guard(s_allocLock);
    for (int32_t i = 0; i < s_slotCount; ++i) {
        if (s_slots[i] == nullptr) {
            s_slots[i] = kClaimed;
            return i;
        }
    }
    const int32_t first = s_slotCount;
    const int32_t count = s_slotCount == 0 ? 32 : 2 * s_slotCount;
    const size_t bytes = sizeof(Buffer_Standard*) * static_cast<size_t>(count);
    if (MEM_REALLOC_PTR(s_slots, bytes) == nullptr)
        FatalOutOfMemory(bytes);
    // Reallocation does not clear the added part, and a slot counts as free only when it is null.
    for (int32_t i = first; i < count; ++i)
        s_slots[i] = nullptr;
    s_slotCount = count;
    s_slots[first] = kClaimed;
    return first;
}

}  // namespace

int32_t Buffer_Adopt(Buffer_Standard* buffer)
{
    const int32_t index = AllocSlot();
    s_slots[index] = buffer;
    return index;
}

int32_t Buffer_Create(int32_t size, int32_t kind, int32_t alignment)
{
    // The check relies on the kinds being consecutive values from BUFFER_FIXED to BUFFER_VBUFFER.
    if (kind < BUFFER_FIXED || kind > BUFFER_VBUFFER) {
        ReportError("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
                    "buffer_vbuffer");
        return -1;
    }
    if (size < 0 || size > BUFFER_MAX_SIZE) {
        ReportError("buffer_create: Illegal size %d", size);
        return -1;
    }
    if (kind == BUFFER_FAST)
        return Buffer_Adopt(new Buffer_Fast(size, alignment));
    return Buffer_Adopt(new Buffer_Standard(size, kind, alignment));
}

int32_t Buffer_CreateFromMemory(uint8_t* memory, int32_t size, bool owns)
{
    return Buffer_Adopt(new Buffer_Standard(memory, size, BUFFER_FIXED, 1, owns));
}

Buffer_Standard* Buffer_Get(int32_t index)
{
    // A claimed slot holds a marker, not an address, so it must be hidden from callers that would
    // use it as a buffer.
    if (index < 0 || index >= s_slotCount || s_slots[index] == kClaimed)
        return nullptr;
    return s_slots[index];
}

void Buffer_Free(int32_t index)
{
    Buffer_Standard* buffer = Buffer_Get(index);
    if (buffer == nullptr)
        return;
    delete buffer;
    s_slots[index] = nullptr;
}

void Buffer_FreeAll()
{
    for (int32_t i = 0; i < s_slotCount; ++i)
        Buffer_Free(i);
    MemFree(s_slots);
    // Resetting both lets a later claim start a fresh table of 32 slots.
    s_slots = nullptr;
    s_slotCount = 0;
}

int32_t Buffer_CountActive()
{
    int32_t count = 0;
    for (int32_t i = 0; i < s_slotCount; ++i)
        if (s_slots[i] != nullptr)
            ++count;
    return count;
}
