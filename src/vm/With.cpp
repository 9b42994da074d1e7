// With-blocks: pushenv, popenv, the with-iterator and the with list.
#include "vm/With.h"

#include <initializer_list>

#include "vm/Bytecode.h"
#include "vm/Code.h"
#include "vm/GameObject.h"
#include "vm/InstanceIdMap.h"
#include "vm/InstanceRecord.h"
#include "vm/MemoryManager.h"
#include "vm/ObjectBase.h"
#include "vm/PendingInstanceList.h"
#include "vm/Stack.h"

WithList TheWithList;

namespace {

// The words of a with record.
enum : int32_t {
    kModeOffset = 0,
    kCursorOffset = 8,
    kListOffset = 16,
    kOtherOffset = 24,
    kSelfOffset = 32,
};

enum : intptr_t {
    kModeNone = 0,     // no instance pending
    kModeOne = 1,      // one instance pending, in the cursor word
    kModeList = 2,     // a list walked back from the cursor to its null entry
};

void WriteRecord(uint8_t* record, intptr_t mode, void* cursor, CInstance** list, CInstance* other, CInstance* self)
{
    Stack_WritePointer(record + kModeOffset, reinterpret_cast<void*>(mode));
    Stack_WritePointer(record + kCursorOffset, cursor);
    Stack_WritePointer(record + kListOffset, list);
    Stack_WritePointer(record + kOtherOffset, other);
    Stack_WritePointer(record + kSelfOffset, self);
}

intptr_t RecordMode(const uint8_t* record)
{
    return reinterpret_cast<intptr_t>(Stack_ReadPointer<void>(record + kModeOffset));
}

WithListLink& Link(CInstance* instance)
{
    return Instance_Record(instance)->m_withLink;
}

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
    link = WithListLink{};
}

// The instances of an object index in with order: the object's
// with-descendants, then the changed and re-activated instances of the
// object itself. Returns the count; the with list holds them.
int32_t GatherObject(CObject* object, int32_t objectIndex, bool moveCounts)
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
    for (List<CInstance>* list : {&pending.changedObject, &pending.reactivated}) {
        for (int i = 0; i < list->Count(); ++i) {
            CInstance* instance = list->Get(i);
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
    if (!moveCounts) {
        count = 0;
        for (CInstance* walk = TheWithList.first; walk != nullptr; walk = Link(walk).next)
            ++count;
    }
    return count;
}

CInstance** AllocList(int32_t entries)
{
    size_t size = sizeof(CInstance*) * static_cast<size_t>(entries);
    auto* list = static_cast<CInstance**>(MEM_ALLOC_CLEAR(size));
    if (list == nullptr)
        FatalOutOfMemory(size);
    return list;
}

// Sets up a with record over the instances the with list holds (count of
// them): self becomes the first (one or two) or the last (three or more).
// Returns false when there is none.
bool StartOverWithList(uint8_t* record, int32_t count, VMFrame* frame, CInstance* savedSelf, CInstance* savedOther)
{
    if (count == 0) {
        WithList_Clear();
        return false;
    }
    frame->other = savedSelf;
    if (count <= 2) {
        CInstance* first = TheWithList.first;
        CInstance* second = count == 2 ? Link(first).next : nullptr;
        frame->self = first;
        WriteRecord(record, count == 2 ? kModeOne : kModeNone, second, nullptr, savedOther, savedSelf);
        WithList_Clear();
        return true;
    }
    CInstance** list = AllocList(count);
    frame->self = WithList_Drain(list);
    WriteRecord(record, kModeList, list + count, list, savedOther, savedSelf);
    return true;
}

// The room's active instances into the with list (they are not in it, as it
// is empty between instructions).
int32_t GatherRoom()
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

void SkipBody(uint32_t word, VMFrame* frame)
{
    VM_JumpTo(frame, frame->currentPc + 4 * Bytecode_BranchOffset(word));
}

}  // namespace

// ---------------------------------------------------------------------------
// The with list

void WithList_Add(CInstance* instance)
{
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

// ---------------------------------------------------------------------------
// pushenv and popenv

void WithRecord_Release(uint8_t* record)
{
    if (RecordMode(record) == kModeList)
        MemFree(Stack_ReadPointer<CInstance*>(record + kListOffset));
}

uint8_t* DoPushEnv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame)
{
    (void)operand;
    CInstance* const savedSelf = frame->self;
    CInstance* const savedOther = frame->other;
    if ((word & BC_PUSHENV_OBJECT) != 0) {
        ScriptValue value;
        Stack_ReadValue(&value, sp);
        sp += 16 - VM_WITH_RECORD_SIZE;
        WriteRecord(sp, kModeNone, nullptr, nullptr, savedOther, savedSelf);
        if (value.Kind() != KIND_OBJECT || value.obj == nullptr) {
            ReleaseValue(&value);
            VMError(frame, "FOo");
            return sp;
        }
        frame->other = savedSelf;
        frame->self = Object_AsSelf(value.obj);
        return sp;
    }
    const int32_t target = Stack_ReadInt32(sp);
    sp += 4 - VM_WITH_RECORD_SIZE;
    WriteRecord(sp, kModeNone, nullptr, nullptr, savedOther, savedSelf);
    switch (target) {
    case -7:
        VMError(frame, "Cannot use local in with statement");
        return sp;
    case -5:
        VMError(frame, "Cannot use global in with statement");
        return sp;
    case -1:
    case -6:
        frame->other = savedSelf;
        return sp;
    case -2:
        frame->self = savedOther;
        frame->other = savedSelf;
        return sp;
    case -4:
        SkipBody(word, frame);
        return sp;
    case -3:
        if (!StartOverWithList(sp, GatherRoom(), frame, savedSelf, savedOther)) {
            frame->other = savedSelf;
            SkipBody(word, frame);
        }
        return sp;
    default:
        break;
    }
    if (target >= 100000) {
        CInstance* instance = InstanceIdMap_Find(target);
        if (instance != nullptr && Instance_Record(instance)->IsActive()) {
            frame->self = instance;
            frame->other = savedSelf;
        } else {
            SkipBody(word, frame);
        }
        return sp;
    }
    if (target >= 0) {
        CObject* object = ObjectIndexMap_Find(target);
        if (object == nullptr || !StartOverWithList(sp, GatherObject(object, target, true), frame, savedSelf, savedOther))
            SkipBody(word, frame);
        return sp;
    }
    SkipBody(word, frame);
    return sp;
}

uint8_t* DoPopEnv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame)
{
    (void)operand;
    const intptr_t mode = RecordMode(sp);
    CInstance* next = nullptr;
    if (Bytecode_Types(word) != BC_POPENV_LEAVE) {
        if (mode == kModeOne) {
            next = Stack_ReadPointer<CInstance>(sp + kCursorOffset);
            Stack_WritePointer(sp + kModeOffset, reinterpret_cast<void*>(kModeNone));
        } else if (mode == kModeList) {
            auto** cursor = Stack_ReadPointer<CInstance*>(sp + kCursorOffset) - 1;
            Stack_WritePointer(sp + kCursorOffset, cursor);
            next = *cursor;
        }
    }
    if (next != nullptr) {
        frame->self = next;
        VM_JumpTo(frame, frame->currentPc + 4 * Bytecode_BranchOffset(word));
        return sp;
    }
    WithRecord_Release(sp);
    frame->other = Stack_ReadPointer<CInstance>(sp + kOtherOffset);
    frame->self = Stack_ReadPointer<CInstance>(sp + kSelfOffset);
    return sp + VM_WITH_RECORD_SIZE;
}

// ---------------------------------------------------------------------------
// The with-iterator of the compiled code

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
    const int32_t count = GatherObject(object, objectIndex, false);
    if (count > 0) {
        iterator->list = AllocList(count);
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
        iterator->list = AllocList(1);
        iterator->cursor = iterator->list + 1;
        if (target == -2) {
            *self = iterator->savedOther;
            *other = iterator->savedSelf;
        } else {
            *other = iterator->savedSelf;
        }
        return 1;
    case -3: {
        const int32_t count = GatherRoom();
        if (count > 0) {
            iterator->list = AllocList(count);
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
        return -1;
    default:
        break;
    }
    if (target >= 100000) {
        CInstance* instance = InstanceIdMap_Find(target);
        if (instance == nullptr || !Instance_Record(instance)->IsActive())
            return 0;
        iterator->list = AllocList(1);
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
    if (iterator->list == nullptr)
        return false;
    --iterator->cursor;
    if (*iterator->cursor == nullptr) {
        ++iterator->cursor;  // stays on the null entry
        return false;
    }
    *self = *iterator->cursor;
    return true;
}

void WithIterator_End(WithIterator* iterator, CInstance** self, CInstance** other)
{
    MemFree(iterator->list);
    iterator->list = nullptr;
    iterator->cursor = nullptr;
    *self = iterator->savedSelf;
    *other = iterator->savedOther;
}
