// Entering and leaving a script call inside a run: the call record's writes
// on the way in and its restores on the way out. The call handlers and the
// threaded loop both use them, the loop without leaving its registers.
//
// Invariants: VM_EnterScript runs only for a prepared buffer (the checks of
// VM_CallScript came first); the record lies just below the 8-aligned
// arguments, the callee's locals (its code's local count, unset at the
// start) just below the record, and the callee's stack starts below them.
// An array whose owner is a local on the stack names that slot's address:
// whatever moves the slots (VM_MoveStack, VM_FrameLocals) moves the owner.
#pragma once

#include <cstring>

#include "vm/Code.h"
#include "vm/Interpreter.h"
#include "vm/MemoryManager.h"
#include "vm/VMStack.h"

inline int32_t VM_DistanceFromEnd(const VMFrame* frame, const void* p)
{
    return static_cast<int32_t>(frame->stackBlock + frame->stackSize - static_cast<const uint8_t*>(p));
}

// Arguments handed to native code or to a script call must be 8-aligned: a
// block at a 4-byte boundary moves 4 bytes down into the free stack below.
inline uint8_t* VM_AlignArguments(uint8_t* args, int32_t count)
{
    if ((reinterpret_cast<uintptr_t>(args) & 7) == 0)
        return args;
    memmove(args - 4, args, 16 * static_cast<size_t>(count));
    return args - 4;
}

// Enters the prepared code of a script with the argCount arguments at sp:
// the caller's state goes into a new call record, the frame runs the callee
// from its start with its locals on the stack (none with
// CODE_FLAG_NO_LOCALS; a locals object past VM_STACK_LOCALS_LIMIT), and the
// callee's empty stack is returned. frame->pc is the caller's return
// position.
inline uint8_t* VM_EnterScript(CCode* code, int32_t argCount, uint8_t* sp, VMFrame* frame)
{
    VMBuffer* buffer = code->buffer;
    const bool hasLocals = (code->flags & CODE_FLAG_NO_LOCALS) == 0;
    const int32_t localCount = hasLocals && code->localCount > 0 ? code->localCount : 0;
    const int32_t stackLocals = localCount <= VM_STACK_LOCALS_LIMIT ? localCount : 0;
    // Room for the alignment, the record, the locals and everything the
    // callee pushes.
    sp = VM_GrowStack(sp, frame,
                      4 + static_cast<int32_t>(sizeof(VMCallRecord)) + 16 * stackLocals + buffer->maxDepth +
                          VM_STACK_MARGIN);
    uint8_t* const argsEnd = sp + 16 * static_cast<ptrdiff_t>(argCount);
    uint8_t* args = VM_AlignArguments(sp, argCount);
    auto* record = reinterpret_cast<VMCallRecord*>(args - sizeof(VMCallRecord));
    record->returnPc = frame->pc;
    record->savedArgCount = VM_CurrentArgCount;
    record->previousRecordOffset = frame->callRecord != nullptr ? VM_DistanceFromEnd(frame, frame->callRecord) : -1;
    record->savedArgsOffset = VM_DistanceFromEnd(frame, VM_CurrentArgs);
    record->callerTopOffset = VM_DistanceFromEnd(frame, argsEnd);
    record->savedSelf = frame->self;
    record->savedOther = frame->other;
    record->savedCode = frame->codeEntry;
    record->tryRecord = nullptr;
    record->savedLocals = frame->locals;
    record->savedLocalsState = frame->stackLocals != nullptr ? frame->stackLocalCount : -1 - frame->localsBorrowed;
    if (frame->stackLocals != nullptr)
        ++frame->stackLocalRecords;
    VM_NoteCallerLine(frame);
    record->callFrame = {CallStackTop, code->name, -1};
    CallStackTop = &record->callFrame;
    frame->callFrame = &record->callFrame;

    frame->codeEntry = code;
    frame->buffer = buffer;
    frame->code = buffer->code;
    frame->codeLength = buffer->length;
    frame->lineTable = code->lineTable;
    frame->sourceText = code->frameSourceText;
    frame->name = code->name;
    frame->callRecord = record;
    frame->handlers = buffer->handlers;
    frame->handlerIndex = buffer->handlerIndex;
    VM_JumpTo(frame, code->startOffset);
    VM_CurrentArgs = reinterpret_cast<ScriptValue*>(args);
    VM_CurrentArgCount = argCount;

    auto* slots = reinterpret_cast<ScriptValue*>(record) - stackLocals;
    for (int32_t i = 0; i < stackLocals; ++i) {
        slots[i].bits = 0;
        slots[i].flags = 0;
        slots[i].kind = KIND_UNSET;
    }
    frame->locals = nullptr;
    frame->localsBorrowed = 1;
    frame->stackLocals = nullptr;
    frame->stackLocalCount = 0;
    if (localCount > stackLocals) {
        frame->locals = CreateLocalsObject(localCount);
        frame->localsBorrowed = 0;
    } else if (hasLocals) {
        frame->stackLocals = slots;
        frame->stackLocalCount = stackLocals;
    }
    ++frame->callDepth;
    return reinterpret_cast<uint8_t*>(slots);
}

// Releases what the locals on the stack hold (array owners are let go).
inline void VM_ReleaseStackLocals(ScriptValue* values, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        ReleaseValue(&values[i]);
}

// Leaves the innermost script call (VM_ReturnFromScript).
inline uint8_t* VM_LeaveScript(VMFrame* frame)
{
    ++VM_ReturnCount;
    VMCallRecord* record = frame->callRecord;
    --frame->callDepth;
    if (record->savedCode == nullptr)
        return reinterpret_cast<uint8_t*>(record) + sizeof(VMCallRecord);
    uint8_t* end = frame->stackBlock + frame->stackSize;
    const CCode* code = record->savedCode;
    VMBuffer* buffer = code->buffer;
    CallStackTop = record->callFrame.previous;
    frame->callFrame = record->callFrame.previous;
    frame->self = record->savedSelf;
    frame->other = record->savedOther;
    frame->codeEntry = code;
    frame->buffer = buffer;
    frame->lineTable = code->lineTable;
    frame->sourceText = code->frameSourceText;
    frame->name = code->name;
    frame->callRecord =
        record->previousRecordOffset < 0 ? nullptr : reinterpret_cast<VMCallRecord*>(end - record->previousRecordOffset);
    frame->code = buffer->code;
    frame->codeLength = buffer->length;
    if (frame->stackLocals != nullptr)
        VM_ReleaseStackLocals(frame->stackLocals, frame->stackLocalCount);
    else
        VM_FreeOwnLocals(frame, false);
    frame->locals = record->savedLocals;
    const int32_t localsState = record->savedLocalsState;
    if (localsState >= 0) {
        frame->stackLocals = reinterpret_cast<ScriptValue*>(frame->callRecord) - localsState;
        frame->stackLocalCount = localsState;
        frame->localsBorrowed = 1;
        --frame->stackLocalRecords;
    } else {
        frame->stackLocals = nullptr;
        frame->stackLocalCount = 0;
        frame->localsBorrowed = -1 - localsState;
    }
    frame->handlers = buffer->handlers;
    frame->handlerIndex = buffer->handlerIndex;
    VM_JumpTo(frame, record->returnPc);
    for (TryRecord* tryRecord = record->tryRecord; tryRecord != nullptr;) {
        TryRecord* previous = tryRecord->previous;
        MemFree(tryRecord);
        tryRecord = previous;
    }
    record->tryRecord = nullptr;
    // The arguments' area becomes free stack: only what holds storage needs
    // its release.
    for (int32_t i = 0; i < VM_CurrentArgCount; ++i) {
        if (ValueHoldsStorage(&VM_CurrentArgs[i])) {
            ReleaseValueStorage(&VM_CurrentArgs[i]);
            SetValueUndefined(&VM_CurrentArgs[i]);
        }
    }
    VM_CurrentArgs = reinterpret_cast<ScriptValue*>(end - record->savedArgsOffset);
    VM_CurrentArgCount = record->savedArgCount;
    return end - record->callerTopOffset;
}
