// The with-iterator of the compiled code: a with-block over a target as a
// list walked from its end.
#include "vm/With.h"

#include "vm/GameObject.h"
#include "vm/InstanceIdMap.h"
#include "vm/InstanceRecord.h"
#include "vm/MemoryManager.h"

// Walks the instances of a target for compiled code. Starting a block saves self and other,
// gathers instances through the shared with list where the target needs it, and moves them to an
// array owned by the iterator. The last instance gathered becomes self at once; WithIterator_Next
// then steps backwards through the rest until it meets the null entry at the front.
// WithIterator_End must close the block, as it frees the array and puts self and other back.
int32_t WithIterator_BeginObject(WithIterator* iterator, CInstance** self, CInstance** other, int32_t objectIndex)
{
    // Called on its own as well as from WithIterator_Begin: the iterator must
    // be whole for WithIterator_End even when nothing is gathered.
    iterator->savedSelf = *self;
    iterator->savedOther = *other;
    iterator->list = nullptr;
    iterator->cursor = nullptr;
    CObject* object = ObjectIndexMap_Find(objectIndex);
    if (object == nullptr)
        return 0;
    const int32_t count = WithList_GatherObject(object, objectIndex, false);
    if (count > 0) {
        // One or two instances also get an array here: A and B give {null, A} with self B, and the
        // next step moves to A.
        iterator->list = WithList_AllocArray(count);
        *other = iterator->savedSelf;
        *self = WithList_Drain(iterator->list);
        iterator->cursor = iterator->list + count;
    }
    WithList_Clear();
    return count;
}

int32_t WithIterator_Begin(WithIterator* iterator, CInstance** self, CInstance** other, int32_t target)
{
    iterator->savedSelf = *self;
    iterator->savedOther = *other;
    iterator->list = nullptr;
    iterator->cursor = nullptr;
    switch (target) {
    case -1:
    case -6:
    case -2:
        // A single pass needs only the null entry: the first WithIterator_Next steps from index 1
        // to 0, finds null and returns false.
        iterator->list = WithList_AllocArray(1);
        iterator->cursor = iterator->list + 1;
        if (target == -2) {
            *self = iterator->savedOther;
            *other = iterator->savedSelf;
        } else {
            *other = iterator->savedSelf;
        }
        return 1;
    case -3: {
        const int32_t count = WithList_GatherRoom();
        if (count > 0) {
            iterator->list = WithList_AllocArray(count);
            *other = iterator->savedSelf;
            *self = WithList_Drain(iterator->list);
            iterator->cursor = iterator->list + count;
        }
        WithList_Clear();
        return count;
    }
    case -4:
    case -5:
    case -7:
        // Self and other are untouched and the list is null, so WithIterator_Next would return
        // false.
        return -1;
    default:
        break;
    }
    if (target >= 100000) {
        CInstance* instance = InstanceIdMap_Find(target);
        if (instance == nullptr || !Instance_Record(instance)->IsActive())
            return 0;
        iterator->list = WithList_AllocArray(1);
        iterator->cursor = iterator->list + 1;
        *other = iterator->savedSelf;
        *self = instance;
        return 1;
    }
    if (target >= 0)
        return WithIterator_BeginObject(iterator, self, other, target);
    return 0;
}

bool WithIterator_Next(WithIterator* iterator, CInstance** self)
{
    // A null list means that nothing was gathered or that the block has ended.
    if (iterator->list == nullptr)
        return false;
    --iterator->cursor;
    if (*iterator->cursor == nullptr) {
        // Without this step a further call would move the cursor in front of the array; with it,
        // each further call reads the same null and returns false.
        ++iterator->cursor;  // stays on the null entry
        return false;
    }
    *self = *iterator->cursor;
    return true;
}

void WithIterator_End(WithIterator* iterator, CInstance** self, CInstance** other)
{
    MemFree(iterator->list);
    // Clearing the pointer keeps a later WithIterator_Next from reading the freed array.
    iterator->list = nullptr;
    iterator->cursor = nullptr;
    *self = iterator->savedSelf;
    *other = iterator->savedOther;
}
