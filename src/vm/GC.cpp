// Collector state, write barrier and root stack.
#include "vm/GC.h"

#include <new>

#include "vm/MemoryManager.h"
#include "vm/ObjectBase.h"

bool GCEnabled = false;
bool GCDisposeEnabled = true;
uint32_t GCEpoch = 0;
GCGeneration GCGenerations[GC_GENERATION_COUNT];

namespace {

// Room for 128 at first, doubling when full.
struct RootStack {
    NBObjectBase** items = nullptr;
    int count = 0;
    int capacity = 0;
};

RootStack g_rootStack;

}  // namespace

void GCGeneration::Add(NBObjectBase* object)
{
    if (object == nullptr)
        return;
    if (rememberedSet == nullptr) {
        void* block = MEM_ALLOC(sizeof(ObjectSet));
        if (block == nullptr)
            FatalOutOfMemory(sizeof(ObjectSet));
        rememberedSet = new (block) ObjectSet(16);
    }
    if (!rememberedSet->Insert(object, object))
        FatalOutOfMemory(sizeof(ObjectSet::Entry) * static_cast<size_t>(rememberedSet->Capacity()) * 2);
}

void GCGeneration::NoteSlot(int32_t index)
{
    if (index < lowestSlot)
        lowestSlot = index;
    if (index > highestSlot)
        highestSlot = index;
}

void GC_WriteBarrier(NBObjectBase* holder, NBObjectBase* target)
{
    if (!GCEnabled || holder == nullptr || target == nullptr)
        return;
    int32_t young = target->m_generation;
    int32_t old = holder->m_generation;
    if (young >= old || young < 0 || old >= GC_GENERATION_COUNT)
        return;
    GCGenerations[young].Add(target);
    for (int32_t g = young + 1; g < old; ++g)
        GCGenerations[g].Add(holder);
}

void GC_PushRoot(NBObjectBase* object)
{
    if (!GCEnabled)
        return;
    RootStack& stack = g_rootStack;
    if (stack.count == stack.capacity) {
        int capacity = stack.capacity > 0 ? stack.capacity * 2 : 128;
        size_t size = sizeof(NBObjectBase*) * static_cast<size_t>(capacity);
        if (MEM_REALLOC_PTR(stack.items, size) == nullptr)
            FatalOutOfMemory(size);
        stack.capacity = capacity;
    }
    stack.items[stack.count++] = object;
}

void GC_PopRoot()
{
    if (g_rootStack.count > 0)
        --g_rootStack.count;
}

NBObjectBase* GC_PeekRoot()
{
    return g_rootStack.count > 0 ? g_rootStack.items[g_rootStack.count - 1] : nullptr;
}
