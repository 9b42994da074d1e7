// The operator handlers of the bytecode (arithmetic, bitwise, comparison,
// conversion) and the stack effect of each operator form, which the
// preparation walk uses.
//
// Built so far: add of numbers (double, int32, int64 and variables holding
// numbers, bools, int32 and int64, with the result placement of typed mode:
// a variable result when either operand is a variable), string
// concatenation, the comparison set on numbers, conv from int32 to a
// variable (and the pre-resolved VM_IntToRealOnStack). Every other pair and
// operator takes the unhandled-pair error of its handler.
#pragma once

#include <cstdint>

#include "vm/Interpreter.h"

uint8_t* DoConv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
uint8_t* DoMul(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
uint8_t* DoDiv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
uint8_t* DoRem(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
uint8_t* DoMod(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
uint8_t* DoAdd(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
uint8_t* DoSub(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
uint8_t* DoAnd(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
uint8_t* DoOr(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
uint8_t* DoXor(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
uint8_t* DoNeg(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
uint8_t* DoNot(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
uint8_t* DoShl(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
uint8_t* DoShr(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
uint8_t* DoSet(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
// conv.i.v: the int32 on top becomes a 16-byte number in place.
uint8_t* VM_IntToRealOnStack(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);

// The stack effect of an operator word (opcodes 7-21): how many entries it
// takes (1 or 2, their types being the word's type 1 on top and type 2
// below) and the class of the entry it leaves (a data type 0-6), or -1 when
// it leaves none. False when the word's types make an unhandled pair: the
// handler then reports an error and the run stops, so nothing after it runs.
struct OperatorEffect {
    int32_t takes;
    int32_t leaves;
};
bool Operator_StackEffect(uint32_t word, OperatorEffect* effect);

// The tolerance of numeric equality in comparisons (1e-10 at start).
extern double Math_Epsilon;
