// Entering and leaving a script call inside a run: the call record's writes
// on the way in and its restores on the way out. The call handlers and the
// threaded loop both use them, the loop without leaving its registers.
//
// A call is made in two parts. VM_PushCall and VM_PopCall keep exact what
// anything outside the running loop may look at: the call record chain, the
// running code entry (frame->codeEntry), self and other, the locals, the
// arguments, the call depth and the script call stack. The frame's view of
// the running code (its buffer, instruction bytes, handler tables, line
// table, source text and name, its current call-stack entry and its pc) is
// derived from codeEntry by VM_SyncCode: the threaded loop derives it only
// before something that reads it runs (a handler, the message pump, the end
// of the code), the handlers' own calls and returns at once.
//
// Invariants: a call is pushed only for a prepared buffer (the checks of
// VM_CallScript came first); the record lies just below the 8-aligned
// arguments, the callee's locals (buffer->callSlots of them, unset at the
// start) just below the record, and the callee's stack starts below them.
// An array whose owner is a local on the stack names that slot's address:
// whatever moves the slots (VM_MoveStack, VM_FrameLocals) moves the owner.
#pragma once

#include <cstring>

#include "vm/Code.h"
#include "vm/Profiler.h"
#include "vm/DebugLink.h"
#include "vm/FastCode.h"
#include "vm/VMInterpreter.h"
#include "vm/MemoryManager.h"
#include "vm/Stack.h"
#include "vm/VmServices.h"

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

// Derives the frame's view of the running code from its code entry and its
// innermost call record.
inline void VM_SyncCode(VMFrame* frame)
{
    const CCode* code = frame->codeEntry;
    VMBuffer* buffer = code->buffer;
    frame->buffer = buffer;
    frame->code = buffer->code;
    frame->codeLength = buffer->length;
    frame->handlers = buffer->handlers;
    frame->handlerIndex = buffer->handlerIndex;
    frame->lineTable = code->lineTable;
    frame->sourceText = code->frameSourceText;
    frame->name = code->name;
    frame->callFrame = frame->callDepth > 0 ? &frame->callRecord->callFrame : &frame->runCallFrame;
}

// Pushes the call of a prepared script with the argCount arguments at sp:
// the caller's state goes into a new call record, which returns to the
// record at returnIndex of the caller's code (returnRecord); the callee's locals are on the
// stack (none with CODE_FLAG_NO_LOCALS; a locals object past
// VM_STACK_LOCALS_LIMIT), and the callee's empty stack is returned. The
// frame's view of the code is left to the caller (VM_SyncCode), and so is
// the caller's current line (VM_NoteCallerLine, which needs that view).
inline uint8_t* VM_PushCall(CCode* code, int32_t argCount, uint8_t* sp, VMFrame* frame, int32_t returnIndex,
                            const VMInstruction* returnRecord)
{
    const VMBuffer* buffer = code->buffer;
    // Room for the alignment, the record, the locals and everything the
    // callee pushes.
    if (sp - frame->stackBlock < buffer->callStackNeed)
        sp = VM_MoveStack(sp, frame, buffer->callStackNeed);
    uint8_t* const end = frame->stackBlock + frame->stackSize;
    uint8_t* const argsEnd = sp + 16 * static_cast<ptrdiff_t>(argCount);
    uint8_t* args = VM_AlignArguments(sp, argCount);
    auto* record = reinterpret_cast<VMCallRecord*>(args - sizeof(VMCallRecord));
    record->callFrame = {CallStackTop, code->name, -1};
    record->savedSelf = frame->self;
    record->savedOther = frame->other;
    record->savedCode = frame->codeEntry;
    record->tryRecord = nullptr;
    record->savedLocals = frame->locals;
    record->returnIndex = returnIndex;
    record->returnRecord = returnRecord;
    record->savedArgCount = VM_CurrentArgCount;
    record->previousRecordOffset = static_cast<int32_t>(end - reinterpret_cast<uint8_t*>(frame->callRecord));
    record->savedArgsOffset = static_cast<int32_t>(end - reinterpret_cast<uint8_t*>(VM_CurrentArgs));
    record->callerTopOffset = static_cast<int32_t>(end - argsEnd);
    record->savedLocalsState = frame->stackLocals != nullptr ? frame->stackLocalCount : -1 - frame->localsBorrowed;
    CallStackTop = &record->callFrame;

    frame->codeEntry = code;
    frame->callRecord = record;
    VM_CurrentArgs = reinterpret_cast<ScriptValue*>(args);
    VM_CurrentArgCount = argCount;

    const int32_t slotCount = buffer->callSlots;
    auto* slots = reinterpret_cast<ScriptValue*>(record) - slotCount;
    for (int32_t i = 0; i < slotCount; ++i) {
        SetValueUnset(&slots[i]);
    }
    frame->locals = nullptr;
    frame->localsBorrowed = 1;
    if (buffer->callLocals == VM_CALL_LOCALS_STACK) {
        frame->stackLocals = slots;
        frame->stackLocalCount = slotCount;
    } else {
        frame->stackLocals = nullptr;
        frame->stackLocalCount = 0;
        if (buffer->callLocals == VM_CALL_LOCALS_OBJECT) {
            frame->locals = CreateLocalsObject(code->localCount);
            frame->localsBorrowed = 0;
        }
    }
    ++frame->callDepth;
    // The script's mark closes in VM_PopCall.
    if (ProfilingActive)
        Profiler.Push(PROFILE_CODE, code->index);
    return reinterpret_cast<uint8_t*>(slots);
}

// Enters the prepared code of a script with the argCount arguments at sp
// (VM_PushCall with the frame's view of the callee): frame->pc is the
// caller's return position. Returns the callee's empty stack.
inline uint8_t* VM_EnterScript(CCode* code, int32_t argCount, uint8_t* sp, VMFrame* frame)
{
    VM_NoteCallerLine(frame);
    const int32_t returnIndex = frame->handlerIndex[static_cast<uint32_t>(frame->pc) / 4];
    sp = VM_PushCall(code, argCount, sp, frame, returnIndex, frame->buffer->instructions + returnIndex);
    VM_SyncCode(frame);
    frame->pc = code->startOffset;
    frame->nextHandler = code->buffer->startIndex;
    return sp;
}

// Releases what the locals on the stack hold (array owners are let go).
inline void VM_ReleaseStackLocals(ScriptValue* values, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        ReleaseValue(&values[i]);
}

// Pops the innermost script call (the frame holds one): restores the
// caller's state from the record, frees the callee's own locals and try
// records, releases the callee's arguments and returns the caller's stack
// top (where the call's arguments began). The caller's view of its code is
// left to the caller of this routine, which goes on at the record's
// returnIndex.
inline uint8_t* VM_PopCall(VMFrame* frame)
{
    ++VM_ReturnCount;
    if (ProfilingActive)
        Profiler.Pop();
    VMCallRecord* record = frame->callRecord;
    --frame->callDepth;
    uint8_t* const end = frame->stackBlock + frame->stackSize;
    CallStackTop = record->callFrame.previous;
    frame->self = record->savedSelf;
    frame->other = record->savedOther;
    frame->codeEntry = record->savedCode;
    auto* const caller = reinterpret_cast<VMCallRecord*>(end - record->previousRecordOffset);
    frame->callRecord = caller;
    if (frame->stackLocals != nullptr)
        VM_ReleaseStackLocals(frame->stackLocals, frame->stackLocalCount);
    else
        VM_FreeOwnLocals(frame, false);
    frame->locals = record->savedLocals;
    const int32_t localsState = record->savedLocalsState;
    if (localsState >= 0) {
        frame->stackLocals = reinterpret_cast<ScriptValue*>(caller) - localsState;
        frame->stackLocalCount = localsState;
        frame->localsBorrowed = 1;
    } else {
        frame->stackLocals = nullptr;
        frame->stackLocalCount = 0;
        frame->localsBorrowed = -1 - localsState;
    }
    if (record->tryRecord != nullptr) {
        for (TryRecord* tryRecord = record->tryRecord; tryRecord != nullptr;) {
            TryRecord* previous = tryRecord->previous;
            MemFree(tryRecord);
            tryRecord = previous;
        }
        record->tryRecord = nullptr;
    }
    // The arguments' area becomes free stack: only what holds storage needs
    // its release.
    ScriptValue* const args = VM_CurrentArgs;
    for (int32_t i = 0, count = VM_CurrentArgCount; i < count; ++i) {
        if (ValueHoldsStorage(&args[i])) {
            ReleaseValueStorage(&args[i]);
            SetValueUndefined(&args[i]);
        }
    }
    VM_CurrentArgs = reinterpret_cast<ScriptValue*>(end - record->savedArgsOffset);
    VM_CurrentArgCount = record->savedArgCount;
    return end - record->callerTopOffset;
}

// Leaves the innermost script call (VM_ReturnFromScript).
inline uint8_t* VM_LeaveScript(VMFrame* frame)
{
    VMCallRecord* record = frame->callRecord;
    if (record->savedCode == nullptr) {
        ++VM_ReturnCount;
        --frame->callDepth;
        return reinterpret_cast<uint8_t*>(record) + sizeof(VMCallRecord);
    }
    const int32_t returnIndex = record->returnIndex;
    uint8_t* const top = VM_PopCall(frame);
    VM_SyncCode(frame);
    frame->pc = frame->buffer->instructions[returnIndex].offset;
    frame->nextHandler = returnIndex;
    return top;
}
