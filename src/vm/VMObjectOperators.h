// The object-runtime operator mode of the arithmetic, bitwise, negation, not
// and conversion opcodes: the operands become values, are converted with the
// object runtime's ECMAScript conversions (vm/JSRuntime.h) and give the
// ECMAScript result; an unset operand throws a ReferenceError and a value
// that does not convert a TypeError, leaving the operands popped and nothing
// pushed for the exception to unwind from. While the object runtime is not
// installed the modes are not available (a run-time error).
#pragma once

#include <cstdint>

#include "vm/VMInterpreter.h"

// set's object-runtime comparison kinds 7-15: <, >, <=, >=, in, ==, !=, ===
// and !==, leaving a raw bool; an unset operand throws a ReferenceError.
uint8_t* VM_ObjectRuntimeCompare(uint32_t word, uint8_t* sp, VMFrame* frame);

// The handler of an operator word whose mode belongs to the object runtime
// (add, sub, mul, div, mod, and, or, xor, shl, shr, neg, not, conv).
uint8_t* VM_ObjectRuntimeOperator(uint32_t opcode, uint32_t word, uint8_t* sp, VMFrame* frame);
