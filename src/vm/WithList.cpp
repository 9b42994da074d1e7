// The with list: the instances a with-block walks, gathered in with order.
#include "vm/With.h"

#include <initializer_list>

#include "vm/GameObject.h"
#include "vm/InstanceRecord.h"
#include "vm/MemoryManager.h"
#include "vm/PendingInstanceList.h"

// Gathers the active instances for a with-block in one shared, doubly linked list, whose links lie
// in the instance records, so gathering allocates nothing. Each gather empties the list first and
// then appends in order; the caller takes the instances out by draining them into an array or by
// reading the links and clearing. The list must be emptied before script code runs again, since
// the next gather uses the same links.
WithList TheWithList;

namespace {

WithListLink& Link(CInstance* instance)
{
    return Instance_Record(instance)->m_withLink;
}

// The instance must be in the list: a null neighbour is taken to mean the first or last place, so
// an unlisted instance would overwrite the list's ends.
void Unlink(CInstance* instance)
{
    WithListLink& link = Link(instance);
    if (link.previous != nullptr)
        Link(link.previous).next = link.next;
    else
        TheWithList.first = link.next;
    if (link.next != nullptr)
        Link(link.next).previous = link.previous;
    else
        TheWithList.last = link.previous;
    // Also removes the list mark by which WithList_Add tells whether an instance is present.
    link = WithListLink{};
}

}  // namespace

void WithList_Add(CInstance* instance)
{
    // Taking it out first keeps the neighbours' links whole: adding A to A, B, C gives B, C, A.
    if (Link(instance).list == &TheWithList)
        Unlink(instance);
    WithListLink& link = Link(instance);
    link.list = &TheWithList;
    link.previous = TheWithList.last;
    link.next = nullptr;
    if (TheWithList.last != nullptr)
        Link(TheWithList.last).next = instance;
    else
        TheWithList.first = instance;
    TheWithList.last = instance;
}

bool WithList_AddOrMove(CInstance* instance)
{
    // Must be read before WithList_Add, which sets the mark in either case.
    const bool present = Link(instance).list == &TheWithList;
    WithList_Add(instance);
    return present;
}

void WithList_Clear()
{
    while (TheWithList.first != nullptr)
        Unlink(TheWithList.first);
}

CInstance* WithList_Drain(CInstance** array)
{
    // Entry 0 is left as the null that ends the backward walk. A, B, C become {null, A, B} with C
    // returned, so the array needs as many entries as the list has instances.
    int32_t at = 1;
    CInstance* last = nullptr;
    while (CInstance* instance = TheWithList.first) {
        Unlink(instance);
        if (TheWithList.first == nullptr)
            last = instance;
        else
            array[at++] = instance;
    }
    return last;
}

int32_t WithList_GatherObject(CObject* object, int32_t objectIndex, bool moveCounts)
{
    WithList_Clear();
    int32_t count = 0;
    for (auto* node = object->m_withInstances.Head(); node != nullptr; node = node->next) {
        if (node->item == nullptr)
            break;
        if (Instance_Record(node->item)->IsActive()) {
            WithList_Add(node->item);
            ++count;
        }
    }
    PendingInstanceLists& pending = PendingInstanceList();
    // A pending instance that was already gathered moves to the end. With A, B gathered and A, C
    // pending, the order becomes B, A, C and the count 3.
    for (List<CInstance>* list : {&pending.changedObject, &pending.reactivated}) {
        for (int i = 0; i < list->Count(); ++i) {
            CInstance* instance = list->Get(i);
            // Pending instances must have exactly this object index; those of a descendant object
            // are passed over.
            if (!Instance_Record(instance)->IsActive() || Instance_Record(instance)->m_objectIndex != objectIndex)
                continue;
            if (moveCounts) {
                if (!WithList_AddOrMove(instance))
                    ++count;
            } else {
                WithList_Add(instance);
            }
        }
    }
    // Additions from the pending lists were not tallied in this mode, so the list itself is
    // counted.
    if (!moveCounts) {
        count = 0;
        for (CInstance* walk = TheWithList.first; walk != nullptr; walk = Link(walk).next)
            ++count;
    }
    return count;
}

int32_t WithList_GatherRoom()
{
    WithList_Clear();
    int32_t count = 0;
    for (CInstance* instance = RoomActiveInstances.first; instance != nullptr;
         instance = Instance_Record(instance)->m_nextInRoom) {
        if (Instance_Record(instance)->IsActive()) {
            WithList_Add(instance);
            ++count;
        }
    }
    return count;
}

CInstance** WithList_AllocArray(int32_t entries)
{
    size_t size = sizeof(CInstance*) * static_cast<size_t>(entries);
    // The zeroing matters: WithList_Drain never writes entry 0, and the walks rely on finding null
    // there.
    auto* list = static_cast<CInstance**>(MEM_ALLOC_CLEAR(size));
    if (list == nullptr)
        FatalOutOfMemory(size);
    return list;
}
