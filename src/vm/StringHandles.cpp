// The string-handle table: slots of {record, generation, next free}, grown by
// doubling, with a free list threaded through the dead slots.
#include "vm/StringHandles.h"

#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptString.h"

namespace {

constexpr uint32_t kSlotBits = 24;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
// Slot 0 is never handed out, so that no live handle is 0.
constexpr uint32_t kMaxSlots = 1u << kSlotBits;
constexpr uint32_t kNoSlot = 0;

struct Slot {
    ScriptString* record;
    uint32_t generation;  // 1-255 for live and dead slots alike
    uint32_t nextFree;    // dead slots only; kNoSlot ends the list
    bool live;
};

struct HandleTable {
    Slot* slots = nullptr;
    uint32_t capacity = 0;  // slots allocated, slot 0 included
    uint32_t used = 1;      // slots ever handed out, slot 0 included
    uint32_t freeHead = kNoSlot;
    int32_t live = 0;

    ~HandleTable() { MemFree(slots); }
};

HandleTable& StringHandlesTable()
{
    static HandleTable table;
    return table;
}

uint32_t SlotOf(uint32_t handle)
{
    return handle & kSlotMask;
}
uint32_t GenerationOf(uint32_t handle)
{
    return handle >> kSlotBits;
}

// The live slot a handle names, or null.
Slot* LiveSlot(uint32_t handle)
{
    HandleTable& table = StringHandlesTable();
    uint32_t index = SlotOf(handle);
    if (index == 0 || index >= table.used)
        return nullptr;
    Slot* slot = &table.slots[index];
    if (!slot->live || slot->generation != GenerationOf(handle))
        return nullptr;
    return slot;
}

Slot* CheckedSlot(uint32_t handle)
{
    Slot* slot = LiveSlot(handle);
    if (slot == nullptr)
        ReportError("Invalid string handle 0x%08x", handle);
    return slot;
}

// A dead slot for a new handle, or kNoSlot when the table is full.
uint32_t TakeFreeSlot()
{
    HandleTable& table = StringHandlesTable();
    if (table.freeHead != kNoSlot) {
        uint32_t index = table.freeHead;
        table.freeHead = table.slots[index].nextFree;
        return index;
    }
    if (table.used == kMaxSlots)
        return kNoSlot;
    if (table.used >= table.capacity) {
        uint32_t grown = table.capacity == 0 ? 256 : table.capacity * 2;
        if (grown > kMaxSlots)
            grown = kMaxSlots;
        void* block = MEM_REALLOC(table.slots, sizeof(Slot) * grown);
        if (block == nullptr)
            FatalOutOfMemory(sizeof(Slot) * grown);
        table.slots = static_cast<Slot*>(block);
        table.capacity = grown;
    }
    uint32_t index = table.used++;
    table.slots[index].generation = 0;
    return index;
}

ScriptString* FreeSlot(uint32_t handle, Slot* slot)
{
    HandleTable& table = StringHandlesTable();
    ScriptString* record = slot->record;
    slot->record = nullptr;
    slot->live = false;
    slot->nextFree = table.freeHead;
    table.freeHead = SlotOf(handle);
    --table.live;
    return record;
}

}  // namespace

uint32_t StringHandle_Make(ScriptString* takesReference)
{
    if (takesReference == nullptr)
        return 0;
    uint32_t index = TakeFreeSlot();
    if (index == kNoSlot) {
        ReportError("Too many strings on the value stack (%u)", kMaxSlots - 1);
        takesReference->Release();
        return 0;
    }
    HandleTable& table = StringHandlesTable();
    Slot& slot = table.slots[index];
    // Generations run 1-255 so that every handle differs from 0 and from the
    // handles its slot had before.
    slot.generation = slot.generation % 255 + 1;
    slot.record = takesReference;
    slot.live = true;
    ++table.live;
    return (slot.generation << kSlotBits) | index;
}

ScriptString* StringHandle_Get(uint32_t handle)
{
    if (handle == 0)
        return nullptr;
    Slot* slot = CheckedSlot(handle);
    return slot != nullptr ? slot->record : nullptr;
}

ScriptString* StringHandle_Take(uint32_t handle)
{
    if (handle == 0)
        return nullptr;
    Slot* slot = CheckedSlot(handle);
    return slot != nullptr ? FreeSlot(handle, slot) : nullptr;
}

void StringHandle_Release(uint32_t handle)
{
    ScriptString::ReleaseCopy(StringHandle_Take(handle));
}

bool StringHandle_IsValid(uint32_t handle)
{
    return handle == 0 || LiveSlot(handle) != nullptr;
}

int32_t StringHandle_LiveCount()
{
    return StringHandlesTable().live;
}
