// The scratch area: short-lived texts handed out in chained blocks and
// rewound as a whole.
#include "vm/ScratchStrings.h"

#include "vm/CodeMain.h"
#include "vm/MemoryManager.h"

namespace {

// One block of the scratch area; its bytes follow the header.
struct ScratchBlock {
    ScratchBlock* next;
    size_t capacity;
    char* Bytes() { return reinterpret_cast<char*>(this + 1); }
};

struct ScratchArea {
    ScratchBlock* first = nullptr;
    ScratchBlock* current = nullptr;
    size_t used = 0;  // bytes taken from the current block
};

ScratchArea g_scratch;

ScratchBlock* ScratchBlock_New(size_t capacity)
{
    auto* block = static_cast<ScratchBlock*>(CodeMain_Alloc(sizeof(ScratchBlock) + capacity));
    if (block == nullptr)
        FatalOutOfMemory(sizeof(ScratchBlock) + capacity);
    block->next = nullptr;
    block->capacity = capacity;
    return block;
}

}  // namespace

char* ScratchStrings_Alloc(size_t n)
{
    ScratchArea& area = g_scratch;
    if (area.current != nullptr && area.used + n <= area.current->capacity) {
        char* text = area.current->Bytes() + area.used;
        area.used += n;
        return text;
    }
    if (area.current == nullptr && n == 0)
        return nullptr;

    // Move on to the next kept block that is large enough, or chain a new one
    // behind the current block; earlier texts stay where they are.
    ScratchBlock* previous = area.current;
    ScratchBlock* block = previous != nullptr ? previous->next : area.first;
    while (block != nullptr && block->capacity < n) {
        previous = block;
        block = block->next;
    }
    if (block == nullptr) {
        size_t grown = previous != nullptr ? previous->capacity * 3 / 2 : 0;
        size_t needed = n * 3 / 2 > n ? n * 3 / 2 : n;
        block = ScratchBlock_New(grown > needed ? grown : needed);
        if (previous != nullptr)
            previous->next = block;
        else
            area.first = block;
    }
    area.current = block;
    area.used = n;
    return block->Bytes();
}

char* ScratchStrings_Reset()
{
    ScratchArea& area = g_scratch;
    area.current = area.first;
    area.used = 0;
    return area.first != nullptr ? area.first->Bytes() : nullptr;
}
