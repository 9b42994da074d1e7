// The step's pending instance lists (see PendingInstanceList.h).
#include "vm/PendingInstanceList.h"

#include "vm/MemoryManager.h"

PendingInstanceLists& PendingInstanceList()
{
    // Never destroyed: made at its first use, after the start-up tables'
    // exit handler was registered, it would be destroyed before that handler
    // deletes the instances still on it (an exit after a fatal error).
    static auto* lists = new PendingInstanceLists();
    return *lists;
}

int PendingInstanceList_AddUnique(List<CInstance>& list, CInstance* instance)
{
    for (int i = 0; i < list.Count(); ++i) {
        if (list.Get(i) == instance)
            return i;
    }
    if (!list.Add(instance))
        FatalOutOfMemory(sizeof(CInstance*) * static_cast<size_t>(list.Capacity()) * 2);
    return list.Count() - 1;
}

void PendingInstanceList_Remove(List<CInstance>& list, CInstance* instance)
{
    CInstance** items = list.Items();
    const int count = list.Count();
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (items[i] != instance)
            items[kept++] = items[i];
    }
    // List has no shrink: rebuild the count by clearing and re-adding the kept
    // items in place.
    list.Clear();
    for (int i = 0; i < kept; ++i)
        list.Add(items[i]);
}

void PendingInstanceList_Forget(CInstance* instance)
{
    PendingInstanceLists& pending = PendingInstanceList();
    PendingInstanceList_Remove(pending.changedObject, instance);
    PendingInstanceList_Remove(pending.reactivated, instance);
    PendingInstanceList_Remove(pending.depthChanged, instance);
}
