// The handlers that move values between the value stack and variables:
// push (with push.l, push.g, push.b, push.i), pop, popz and dup, and the
// checked variable read of the compiled game code.
//
// Invariants: a handler consumes exactly the entries its word names (the
// preparation walk proved they are there and of their kind) and pushes its
// result; an array index or instance target that comes from the stack is an
// int32 entry. A target taken from the stack that turns out to need further
// stack entries (-9, -10) is an error, since the walk could not see them.
#pragma once

#include <cstdint>

#include "vm/VMInterpreter.h"

uint8_t* Push(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
uint8_t* DoPushLocal(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
uint8_t* DoPushGlobal(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
uint8_t* DoPushBuiltin(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
uint8_t* DoPushI(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
uint8_t* Pop(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
uint8_t* DoDup(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
// popz, and the break word (top byte 0xFF), which goes on to DoBreak.
uint8_t* DoPopNull(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
// pop.v.v into a local of the frame's locals object.
uint8_t* VM_PopLocalFast(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);

// Whether the running game uses the object runtime: collection is on and the
// runtime is installed. Its errors are then script exceptions and primitive
// values reach their wrapper objects. Member reads and stores (targets -9
// and -10) go through the runtime's property routines and conversions in
// both modes: objects made without collection follow the same rules.
bool VM_ObjectRuntimeMode();
// The interpreter's TypeError and ReferenceError: in the object runtime a
// script exception, which a try block catches (the caller leaves its
// operands taken and pushes nothing); otherwise a run-time error naming the
// kind.
enum class VMErrorKind { Type, Reference };
void VM_ThrowError(VMFrame* frame, VMErrorKind kind, const char* text);

// dup's swap form: bits 8-15 not 0, except that a word with bit 15 set
// copies the one entry at the position in bits 0-14 (0x8002 copies the
// third entry from the top).
inline bool Dup_IsSwap(uint32_t word)
{
    return (word & 0x8000) == 0 && (word & 0x7F00) != 0;
}

// The argument scope of target -13: bits 0-7 of the id are the index, bits
// 8-15 the depth.
inline int32_t ArgumentRef_Index(int32_t id)
{
    return id & 0xFF;
}
inline int32_t ArgumentRef_Depth(int32_t id)
{
    return (id >> 8) & 0xFF;
}
