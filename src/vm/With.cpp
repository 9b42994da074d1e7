// With-blocks of the bytecode: pushenv, popenv and the with record. The with
// list is in WithList.cpp, the compiled code's iterator in WithIterator.cpp.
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
    kModeNone = 0,  // no instance pending
    kModeOne = 1,   // one instance pending, in the cursor word
    kModeList = 2,  // a list walked back from the cursor to its null entry
};

// The mode number is stored as a pointer, so that all five words of the record are written and
// read the same way.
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
        // The second instance is read from the first one's link here because WithList_Clear below
        // resets the links.
        CInstance* second = count == 2 ? Instance_Record(first)->m_withLink.next : nullptr;
        frame->self = first;
        // Up to two instances need no allocation. With A and B gathered, self is A and B waits in
        // the cursor word; with A alone the cursor is null and the mode says nothing is pending.
        WriteRecord(record, count == 2 ? kModeOne : kModeNone, second, nullptr, savedOther, savedSelf);
        WithList_Clear();
        return true;
    }
    // The array has room for the null entry and all but one instance, as the last goes straight
    // into self. For A, B, C it holds {null, A, B}, self is C and the cursor starts at index 3, so
    // popenv goes on with B, then A, then stops at the null.
    CInstance** list = WithList_AllocArray(count);
    frame->self = WithList_Drain(list);
    WriteRecord(record, kModeList, list + count, list, savedOther, savedSelf);
    return true;
}

// The branch offset counts 4-byte words from the current instruction. Each caller has already
// written a record of mode 0, so the stack depth is the same whether or not the body runs.
void SkipBody(uint32_t word, VMFrame* frame)
{
    VM_JumpTo(frame, frame->currentPc + 4 * Bytecode_BranchOffset(word));
}

}  // namespace

// ---------------------------------------------------------------------------
// pushenv and popenv

void With_ReleaseRecord(uint8_t* record)
{
    // Only mode 2 owns memory. The list word is freed and not the cursor, which moves during the
    // walk. The record itself is not changed, so call this once per record.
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
        // Pops the 16-byte value and makes room for the 40-byte record in one step, 24 bytes down.
        // The record overlaps the value's place, so the value must be read out first.
        sp += 16 - VM_WITH_RECORD_SIZE;
        // Written before the value is checked, so the error path below also returns a stack with a
        // complete record on it.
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
    const int32_t target = Stack_Read<int32_t>(sp);
    // The target takes 4 bytes, so the stack moves 36 bytes down. Mode 0 suits every case that
    // runs the body once or not at all; StartOverWithList overwrites the record when it finds
    // instances.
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
        // Swaps self and other, using the saved copies so that neither assignment spoils the
        // other.
        frame->self = savedOther;
        frame->other = savedSelf;
        return sp;
    case -4:
        SkipBody(word, frame);
        return sp;
    case -3:
        // In an empty room the body is skipped, yet other still changes; the record holds the old
        // value for popenv.
        if (!StartOverWithList(sp, WithList_GatherRoom(), frame, savedSelf, savedOther)) {
            frame->other = savedSelf;
            SkipBody(word, frame);
        }
        return sp;
    default:
        break;
    }
    // Targets from 100000 up are instance ids, those from 0 to 99999 object indices. An id that is
    // not found or not active skips the body.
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
        if (object == nullptr ||
            !StartOverWithList(sp, WithList_GatherObject(object, target, true), frame, savedSelf, savedOther))
            SkipBody(word, frame);
        return sp;
    }
    // Negative targets without a case above, such as -8, skip the body.
    SkipBody(word, frame);
    return sp;
}

uint8_t* DoPopEnv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame)
{
    (void)operand;
    const intptr_t mode = RecordMode(sp);
    CInstance* next = nullptr;
    // The leaving form ignores pending instances and goes straight to the cleanup below.
    if (Bytecode_Types(word) != BC_POPENV_LEAVE) {
        if (mode == kModeOne) {
            next = Stack_ReadPointer<CInstance>(sp + kCursorOffset);
            // With mode 0 the next popenv finds nothing pending and ends the block.
            Stack_WritePointer(sp + kModeOffset, reinterpret_cast<void*>(kModeNone));
        } else if (mode == kModeList) {
            // The cursor starts one past the last entry, so it steps back before it is read. The
            // null at index 0 leaves next null and ends the walk.
            auto** cursor = Stack_ReadPointer<CInstance*>(sp + kCursorOffset) - 1;
            Stack_WritePointer(sp + kCursorOffset, cursor);
            next = *cursor;
        }
    }
    if (next != nullptr) {
        // Only self changes between passes, and the record stays on the stack for the next popenv.
        frame->self = next;
        VM_JumpTo(frame, frame->currentPc + 4 * Bytecode_BranchOffset(word));
        return sp;
    }
    With_ReleaseRecord(sp);
    frame->other = Stack_ReadPointer<CInstance>(sp + kOtherOffset);
    frame->self = Stack_ReadPointer<CInstance>(sp + kSelfOffset);
    return sp + VM_WITH_RECORD_SIZE;
}
