// The code table: the code objects of rooms and of the instances placed in
// rooms, by position.
#include "vm/CodeTable.h"

#include "vm/Code.h"
#include "vm/MemoryManager.h"

namespace {

CCode** s_codeTable = nullptr;
int32_t s_codeTableCount = 0;
int32_t s_codeTableCapacity = 0;

}  // namespace

int32_t CodeTable_Add(int32_t index, int32_t flag)
{
    if (s_codeTableCount + 1 > s_codeTableCapacity) {
        // Half as much again, or room for every code entry at the first add.
        int32_t capacity = s_codeTableCapacity == 0 ? Code_EntryCount() : (s_codeTableCapacity * 3 + 1) / 2;
        if (capacity < s_codeTableCount + 1)
            capacity = s_codeTableCount + 1;
        auto* grown = static_cast<CCode**>(MEM_REALLOC(s_codeTable, sizeof(CCode*) * static_cast<size_t>(capacity)));
        if (grown == nullptr)
            return -1;
        s_codeTable = grown;
        s_codeTableCapacity = capacity;
    }
    CCode* code = index != -1 && Code_HasAnyCode() ? new CCode(index, flag) : nullptr;
    s_codeTable[s_codeTableCount] = code;
    return s_codeTableCount++;
}

CCode* CodeTable_Get(int32_t position)
{
    return position >= 0 && position < s_codeTableCount ? s_codeTable[position] : nullptr;
}

int32_t CodeTable_Count()
{
    return s_codeTableCount;
}

void CodeTable_FreeAll()
{
    for (int32_t i = 0; i < s_codeTableCount; ++i)
        delete s_codeTable[i];
    MemFree(s_codeTable);
    s_codeTable = nullptr;
    s_codeTableCount = 0;
    s_codeTableCapacity = 0;
}
