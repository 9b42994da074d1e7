// The decoded form of a prepared code buffer that ExecuteFast runs: one
// record per instruction, plus one for the end of the code, each naming
// the operation the threaded loop performs for it, with the operands it
// needs already taken out of the instruction word.
//
// Invariants:
// - instructions[i] describes the instruction at the offset whose
//   handlerIndex is i; instructions[count] is the end of the code (op
//   FOP_END, offset = the code's length). Branch targets are record
//   indices (target) and the records themselves (jump), which stay where
//   they are for the buffer's life.
// - Every operation other than FOP_GENERIC and FOP_END does exactly what
//   the instruction's own handler would do for the operands it sees, or,
//   when those are not the plain case it handles (a value that is not a
//   number, a slot that is missing or holds storage), does nothing and lets
//   the handler run instead. Such operations never raise an error.
// - A superinstruction stands on the record of the first instruction of its
//   group and leaves the records of the others as they are, so a jump into
//   the group runs them one by one. When its plain case does not hold it
//   runs only its first instruction (`single`).
// - Records are built only for buffers the preparation walk accepted: the
//   stack entry types the operations assume are those the walk checked.
#pragma once

#include <cstdint>

#include "vm/VMInterpreter.h"

class CCode;
class VMBuffer;

enum FastOp : uint8_t {
    FOP_GENERIC,             // the pre-resolved handler
    FOP_END,                 // the end of the code
    FOP_PUSH_LOCAL,          // push.l (or push.v without index) of local slot a
    FOP_PUSH_VAR_LOCAL,      // push.v of local slot a: also clears the read flags
    FOP_PUSH_ARG,            // push.v of argument a of the running call
    FOP_PUSH_INT,            // a 4-byte entry holding a
    FOP_PUSH_LOCAL_ELEMENT,  // push.v of local slot a at the index on the stack
    FOP_POP_LOCAL,           // pop.v.v into local slot a
    FOP_POP_LOCAL_INT,       // pop.v.i into local slot a
    FOP_POP_LOCAL_ELEMENT,   // pop.v.v into local slot a at the index on the stack
    FOP_INT_TO_REAL,         // conv.i.v
    FOP_REAL_TO_INT,         // conv.v.i
    FOP_ARITH,               // add, sub, mul or div (arith) of two entries, one a value
    FOP_COMPARE,             // set of comparison kind arith on two entries
    FOP_BRANCH,              // b to record target
    FOP_BRANCH_TRUE,         // bt
    FOP_BRANCH_FALSE,        // bf
    FOP_RETURN_VALUE,        // ret.v of the only entry on the stack
    FOP_CALL_SCRIPT,         // call.i of script a; the call returns to record target
    FOP_ARITH_VALUES,        // FOP_ARITH of two values
    // The element of local array slot a at the index that local slot x
    // holds: a push of x, its conv.v.i and the element's push.v (3
    // instructions), or, for FOP_STORE_ELEMENT, its pop.v.v of the value on
    // the stack.
    FOP_LOAD_ELEMENT,
    FOP_STORE_ELEMENT,
    // A push of local slot a followed by FOP_STORE_ELEMENT's group (4
    // instructions): the local's value stored into the element.
    FOP_STORE_LOCAL_ELEMENT,
    // Local slot a arith FOP_LOAD_ELEMENT's element, stored into local slot
    // y: the push of a, the element's group, the arithmetic of the two
    // values and the pop (6 instructions).
    FOP_ELEMENT_ARITH_STORE,
    // FOP_PUSH_ARG or FOP_ARITH_VALUES followed by FOP_RETURN_VALUE: the
    // value returned from a script call without going through the stack.
    FOP_RETURN_ARG,
    FOP_ARITH_RETURN,
    // The member reads and writes of the object runtime, for a plain value
    // (no getter or setter, no storage to count): push.v and pop.v.v of
    // member id a of the object value on the stack (target -9), and of the
    // element of an array object (OBJECT_FLAG_ARRAY) at the number key under
    // it (target -10).
    FOP_PUSH_MEMBER,
    FOP_POP_MEMBER,
    FOP_PUSH_ELEMENT,
    FOP_POP_ELEMENT,
    // Superinstructions, one of each per pair of operand sources x and y
    // (FastSource): FOP_x + 3 * xSource + ySource.
    FOP_ARITH_PUSH,                        // x arith y, pushed as a number value (3 instructions)
    FOP_ARITH_STORE = FOP_ARITH_PUSH + 9,  // x arith y, stored into local slot z (4 instructions;
                                           // 5 with jumpAfter: then the b to jump)
    // x compared with y, one run of nine per comparison kind (CMP_LT ...
    // CMP_GT): + 9 * (kind - 1). Goes on at jump when the comparison holds,
    // else at next (4 instructions, the bt or bf last).
    FOP_COMPARE_BRANCH = FOP_ARITH_STORE + 9,
    FOP_COUNT = FOP_COMPARE_BRANCH + 6 * 9
};

// Where an operand of a superinstruction comes from.
enum FastSource : uint8_t {
    FSRC_LOCAL,  // a local slot holding a number
    FSRC_ARG,    // an argument of the running call holding a number
    FSRC_INT,    // a 4-byte integer constant
};

struct VMInstruction {
    uint8_t op;
    uint8_t single;     // the operation of this instruction alone
    uint8_t arith;      // opcode of an arithmetic operation, or the comparison kind
    uint8_t rightType;  // FOP_ARITH, FOP_COMPARE: data types of the top entry and the one below
    uint8_t leftType;
    uint8_t xSource;
    uint8_t ySource;
    bool jumpAfter;        // FOP_ARITH_STORE: the group ends with a b to jump
    bool clearsReadFlags;  // a superinstruction whose group reads a variable with push.v
    int32_t a;
    int32_t x;
    int32_t y;
    // A call record (FOP_CALL_SCRIPT, which has no z and no jump) keeps the
    // callee's code as last found prepared in calleeCode, valid while
    // calleeGeneration equals Script_Generation (0 until then). The record
    // stays 64 bytes.
    union {
        int32_t z;
        mutable uint32_t calleeGeneration;
    };
    int32_t target;
    int32_t offset;  // byte offset of the instruction
    uint32_t word;
    VMHandler handler;
    union {
        const VMInstruction* jump;  // the record at target
        mutable CCode* calleeCode;
    };
    const VMInstruction* next;  // a superinstruction's record after its group
};
static_assert(sizeof(VMInstruction) == 64, "records are indexed by a shift");

// Builds buffer->instructions from a buffer whose walk and handlers are done.
void FastCode_Build(VMBuffer* buffer);
