// The operator handlers of the bytecode: arithmetic (mul, div, rem, mod, add,
// sub, neg), bitwise and logical (and, or, xor, not, shl, shr), the
// comparison set and the conversion conv, in their typed semantics; and the
// stack effect of each operator form, which the preparation walk uses.
//
// Invariants:
// - A binary operator pops its right operand (the top entry, type 1) and its
//   left operand (type 2) and pushes one result: a 16-byte value when either
//   entry is a variable, else a raw entry of the result's data type. The
//   result's data type follows from the two data types and, for variables,
//   from the kinds their values hold at run time; for raw entries it is the
//   one VM_OperatorStackEffect gives, so the walk and the handlers agree.
// - Strings are read as numbers only where the operator says so, and only
//   when their text starts a number; a string the operation consumed is
//   released once the result exists.
// - Integer arithmetic wraps in two's complement and never traps: a zero
//   divisor is an error, and the most negative integer divided by -1 gives
//   itself (its remainder 0).
// - Errors go through VMError, which ends the run; the handler still
//   consumes its operands.
// - The non-zero operator modes of the script object runtime, and set's
//   comparison kinds 7-15, convert, compare and throw as that runtime does
//   (VMObjectOperators.h).
#pragma once

#include <cstdint>

#include "vm/VMInterpreter.h"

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
// "DoConv" ... "DoSet": the handler's name in messages.
const char* VM_OperatorName(uint32_t opcode);
// conv.i.v: the int32 on top becomes a 16-byte number in place.
uint8_t* VM_IntToRealOnStack(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);

// The stack effect of an operator word (opcodes 7-21): how many entries it
// takes (1 or 2, their types being the word's type 1 on top and type 2
// below) and the class of the entry it leaves (a data type 0-6), or -1 when
// it leaves none. False when the word's types make an unhandled pair
// whatever a variable operand may hold: the handler then reports an error
// and the run stops, so nothing after it runs. When it is true the handler
// either leaves that entry or reports an error (a variable's kind decides at
// run time).
struct OperatorEffect {
    int32_t takes;
    int32_t leaves;
};
bool VM_OperatorStackEffect(uint32_t word, OperatorEffect* effect);

// The comparison kinds of set (bits 8-11 of its word). 1-6 are typed; 7-15
// belong to the script object runtime.
enum ComparisonKind : uint32_t {
    CMP_LT = 1,
    CMP_LE = 2,
    CMP_EQ = 3,
    CMP_NE = 4,
    CMP_GE = 5,
    CMP_GT = 6,
    CMP_JS_LT = 7,
    CMP_JS_GT = 8,
    CMP_JS_LE = 9,
    CMP_JS_GE = 10,
    CMP_IN = 11,
    CMP_JS_EQ = 12,
    CMP_JS_NE = 13,
    CMP_STRICT_EQ = 14,
    CMP_STRICT_NE = 15,
};

// The tolerance of numeric equality in comparisons (1e-10 at start); the
// compiled code's comparisons read it too.
extern double Math_Epsilon;

// The truth of a typed comparison (kinds 1-6) from the difference left -
// right of two numbers: equality within the tolerance e.
inline bool Operator_Decide(uint32_t kind, double d, double e)
{
    switch (kind) {
    case CMP_LT:
        return d < -e;
    case CMP_LE:
        return d <= e;
    case CMP_EQ:
        return -e <= d && d <= e;
    case CMP_NE:
        return d < -e || d > e;
    case CMP_GE:
        return d >= -e;
    default:  // CMP_GT
        return d > e;
    }
}
