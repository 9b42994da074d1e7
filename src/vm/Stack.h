// Reading and writing value-stack entries. Entries sit at 4-byte alignment
// (a 4-byte entry may lie under an 8- or 16-byte one), so every access goes
// through memcpy; a ScriptValue on the stack is read into a local and
// written back whole.
#pragma once

#include <cstdint>
#include <cstring>

#include "vm/Bytecode.h"
#include "vm/VMInterpreter.h"
#include "vm/ScriptValue.h"

// A plain value of type T at p.
template <typename T>
inline T Stack_Read(const uint8_t* p)
{
    T v;
    memcpy(&v, p, sizeof v);
    return v;
}
template <typename T>
inline void Stack_Write(uint8_t* p, T v)
{
    memcpy(p, &v, sizeof v);
}
template <typename T>
inline T* Stack_ReadPointer(const uint8_t* p)
{
    T* v;
    memcpy(static_cast<void*>(&v), p, sizeof(v));
    return v;
}
template <typename T>
inline void Stack_WritePointer(uint8_t* p, T* v)
{
    memcpy(p, static_cast<const void*>(&v), sizeof(v));
}
// Bit copies: no reference count changes.
inline void Stack_ReadValue(ScriptValue* out, const uint8_t* p)
{
    memcpy(static_cast<void*>(out), p, sizeof(ScriptValue));
}
inline void Stack_WriteValue(uint8_t* p, const ScriptValue* v)
{
    memcpy(p, static_cast<const void*>(v), sizeof(ScriptValue));
}
// Writes a 16-byte number value.
inline void Stack_WriteNumber(uint8_t* p, double d)
{
    ScriptValue v;
    v.real = d;
    v.kind = KIND_NUMBER;
    Stack_WriteValue(p, &v);
}

// The number an entry holds when it is a number value, a raw double or a
// raw int32 (the type says which): the operands of most arithmetic and
// comparisons the game's code runs, which take a path without the general
// operand reading. False for anything else.
inline bool Stack_PlainNumber(uint32_t type, const uint8_t* entry, double* out)
{
    switch (type) {
    case DT_VARIABLE:
        if (Stack_Read<uint32_t>(entry + 12) != KIND_NUMBER)
            return false;
        *out = Stack_Read<double>(entry);
        return true;
    case DT_DOUBLE:
        *out = Stack_Read<double>(entry);
        return true;
    case DT_INT32:
        *out = Stack_Read<int32_t>(entry);
        return true;
    default:
        return false;
    }
}

class VMBuffer;
struct VMFrame;

// Fills out from a stack entry of the given class, taking over what the
// entry owned (a string handle is freed and its reference moves to out; a
// variable moves as it is). out's old content is not released.
void VM_TakeEntryValue(ScriptValue* out, uint32_t entryClass, const uint8_t* entry);
// Releases the entries of a shape chain (ShapeNode indices of the buffer),
// the top one at sp, down to but not including stopNode; returns the
// address past them.
uint8_t* VM_ReleaseEntries(uint8_t* sp, const VMBuffer* buffer, int32_t node, int32_t stopNode);
// Ends the running code at depth 0 with the stack described by shape: the
// top entry (when keepTop and there is one) becomes the run's 16-byte
// result, everything else is released. Returns the stack pointer: the
// frame's record, or 16 bytes below it with the result.
uint8_t* VM_FinishRun(uint8_t* sp, VMFrame* frame, int32_t shape, bool keepTop);
// Moves execution to an offset of the running code (pc and nextHandler).
inline void VM_JumpTo(VMFrame* frame, int32_t pc)
{
    frame->pc = pc;
    frame->nextHandler = frame->handlerIndex[static_cast<uint32_t>(pc) / 4];
}

// The pieces the two dispatch loops share.
// Frees the frame's own locals object (localsBorrowed 0), if any.
void VM_FreeLocalsObject(VMFrame* frame, bool keepMap);
inline void VM_FreeOwnLocals(VMFrame* frame, bool keepMap)
{
    if (frame->localsBorrowed == 0 && frame->locals != nullptr)
        VM_FreeLocalsObject(frame, keepMap);
}
// The code has run off its end (or a branch reached the end) inside a script
// call: releases what the path left, returns, and pushes the number 0.
uint8_t* VM_ReturnThroughEnd(uint8_t* sp, VMFrame* frame);
// After the loop: the run's result, the stack block, the argument count.
void VM_FinishLoop(VMFrame* frame, uint8_t* sp, ScriptValue* result, int32_t savedArgCount);
// Unwinds a pending exception after an instruction: the running code's
// entries are released (the throwing instruction has taken what it consumed)
// and its script calls left one by one, releasing each caller's entries,
// until the call record that holds the handler: then sp is that record's
// empty stack with the exception value pushed, pc the handler's, and the
// result true. False when the handler lies in an outer run (or none was
// found): every script call of this run has been left and its stack
// released, and the run must end.
bool VM_UnwindException(VMFrame* frame, uint8_t** sp);
// Counts a branch instruction; true when this one pumps the window messages.
inline bool VM_CountBranchPumps()
{
    return ++VM_BranchCount % VM_PUMP_INTERVAL == 0;
}

// The handler of each opcode, as ExecuteLoop dispatches them.
extern const VMHandler VM_OpcodeHandlers[32];

// Writes a value made in a local onto the stack: the bits move, and an
// array record that took the local as its owner forgets it (the local's
// address means nothing once it is gone).
void Stack_PutValue(uint8_t* p, ScriptValue* local);
// Writes a counted copy of a stack value (read into source) at p.
void Stack_PutCopy(uint8_t* p, const ScriptValue* source);
// The stack entry size of a walk class (Bytecode_EntrySize for data types;
// STACK_ENTRY_WITH of Code.h for a with record).
int32_t Stack_EntrySize(uint8_t entryClass);

// The pending-error flag of bad references: while set, a member access
// through an undefined or unset target value yields undefined or stores
// nothing instead of raising an error (debug events switch it).
extern bool VM_IgnoreBadReferences;
