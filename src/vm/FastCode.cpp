// FastCode_Build: the decoded records of a prepared buffer, with the typed
// operations chosen for the plain forms of the frequent instructions and
// the superinstructions for their common groups.
#include "vm/FastCode.h"

#include "vm/BuiltinFunction.h"
#include "vm/Bytecode.h"
#include "vm/VMCalls.h"
#include "vm/Code.h"
#include "vm/MemoryManager.h"
#include "vm/VMOperators.h"
#include "vm/Stack.h"
#include "vm/VMVarAccess.h"

namespace {

// Turns a prepared buffer's instruction words into an array of records, one for each instruction
// plus an end record. DecodeSingle first chooses an operation for each instruction alone, then
// branches receive pointers to their target records, and DecodeGroup last looks for sequences that
// one operation can do. A group is written only into its first record; the others keep their own
// operations, so a jump into the middle of a group still finds a usable record. The single field
// keeps the lone operation even where op becomes a group's.
constexpr int32_t kLocalBase = 100000;
constexpr int32_t kTargetLocal = -7;
constexpr int32_t kTargetArgument = -13;
constexpr int32_t kTargetMember = -9;
constexpr int32_t kTargetKeyed = -10;

// A push that reads one number operand of a superinstruction: where from,
// which slot or constant, the entry type it pushes and whether it is a
// push.v (whose read clears the read flags).
struct SourceForm {
    bool ok;
    uint8_t source;
    // The slot of a local, the index of an argument, or the constant itself, depending on source.
    int32_t value;
    // DecodeGroup compares this with the operator's operand types before it joins the
    // instructions.
    uint32_t entryType;
    bool variablePush;
};

// A variable reference of a push or pop that names a local or an argument
// in the word, with no index and no target on the stack.
bool PlainReference(uint32_t word, const uint8_t* operand, int32_t target, VariableReference* r)
{
    // The word tells whether an operand follows, so this is tested before any operand bytes are
    // read.
    if (!Bytecode_HasOperand(word))
        return false;
    *r = Bytecode_DecodeVarRef(word, operand);
    return r->targetInWord && !r->hasIndex && r->target == target;
}

// Classifies a push for both DecodeSingle and DecodeGroup. A push that matches no form returns the
// zeroed record, whose ok is false.
SourceForm SourceOf(uint32_t word, const uint8_t* operand)
{
    SourceForm form{};
    const uint32_t opcode = Bytecode_Opcode(word);
    const uint32_t type1 = Bytecode_Type1(word);
    VariableReference r{};
    if (opcode == OP_PUSH_LOCAL && Bytecode_HasOperand(word) && Bytecode_OperandSize(type1) >= 4) {
        // Ids of locals start at kLocalBase, so id 100003 gives slot 3.
        form = {true, FSRC_LOCAL, Bytecode_DecodeVarRef(word, operand).id - kLocalBase, DT_VARIABLE, false};
    } else if (opcode == OP_PUSH && type1 == DT_VARIABLE && PlainReference(word, operand, kTargetLocal, &r)) {
        form = {true, FSRC_LOCAL, r.id - kLocalBase, DT_VARIABLE, true};
    } else if (opcode == OP_PUSH && type1 == DT_VARIABLE && PlainReference(word, operand, kTargetArgument, &r) &&
               ArgumentRef_Depth(r.id) == 0) {
        // Only depth 0 is accepted; an argument reference of another depth matches no later form
        // either and ends up as FOP_GENERIC.
        form = {true, FSRC_ARG, ArgumentRef_Index(r.id), DT_VARIABLE, true};
    } else if (opcode == OP_PUSH_I || (opcode == OP_PUSH && type1 == DT_IMMEDIATE)) {
        // The constant sits in the word itself here, while the next form reads it from the
        // operand; both push a DT_INT32 entry.
        form = {true, FSRC_INT, Bytecode_Immediate(word), DT_INT32, false};
    } else if (opcode == OP_PUSH && type1 == DT_INT32 && Bytecode_HasOperand(word)) {
        form = {true, FSRC_INT, Stack_Read<int32_t>(operand), DT_INT32, false};
    }
    return form;
}

// An operator word over two typed entries in the plain numeric mode: the
// types must be those the operations read as numbers.
bool NumericTypes(uint32_t type1, uint32_t type2)
{
    // Any other type, on either side, leaves the operator with its generic operation.
    auto numeric = [](uint32_t t) { return t == DT_VARIABLE || t == DT_DOUBLE || t == DT_INT32; };
    return numeric(type1) && numeric(type2);
}

// The operation of one instruction alone.
void DecodeSingle(const VMBuffer* buffer, int32_t index, VMInstruction* ins)
{
    // Chooses single and its fields from the word, its operand and the handler the buffer already
    // has. It relies on nothing in other records, so the order of decoding does not matter to it.
    const uint32_t word = ins->word;
    const uint8_t* operand = buffer->code + ins->offset + 4;
    const uint32_t opcode = Bytecode_Opcode(word);
    const uint32_t type1 = Bytecode_Type1(word);
    const uint32_t type2 = Bytecode_Type2(word);
    VariableReference r{};
    // Each case below replaces this only when all its conditions hold, so an unrecognised form
    // falls back to it.
    ins->single = FOP_GENERIC;

    // Only the handlers the opcode table gives are replaced: a specialised
    // handler keeps its own path.
    const bool tableHandler = ins->handler == VM_OpcodeHandlers[opcode];
    switch (opcode) {
    case OP_PUSH_LOCAL:
        if (tableHandler && Bytecode_HasOperand(word) && Bytecode_OperandSize(type1) >= 4) {
            ins->single = FOP_PUSH_LOCAL;
            ins->a = Bytecode_DecodeVarRef(word, operand).id - kLocalBase;
        }
        break;
    case OP_PUSH: {
        const SourceForm form = SourceOf(word, operand);
        if (form.ok && form.source == FSRC_LOCAL) {
            ins->single = FOP_PUSH_VAR_LOCAL;
            ins->a = form.value;
        } else if (form.ok && form.source == FSRC_ARG) {
            ins->single = FOP_PUSH_ARG;
            ins->a = form.value;
        } else if (form.ok && form.source == FSRC_INT) {
            ins->single = FOP_PUSH_INT;
            ins->a = form.value;
        } else if (type1 == DT_VARIABLE && Bytecode_HasOperand(word)) {
            // Only variable pushes that SourceOf turned down get here: indexed locals, members,
            // keyed elements and references that stay generic.
            r = Bytecode_DecodeVarRef(word, operand);
            if (r.targetInWord && r.hasIndex && r.target == kTargetLocal) {
                ins->single = FOP_PUSH_LOCAL_ELEMENT;
                ins->a = r.id - kLocalBase;
            } else if (tableHandler && r.targetInWord && !r.hasIndex && r.target == kTargetMember) {
                ins->single = FOP_PUSH_MEMBER;
                ins->a = r.id - kLocalBase;
            } else if (tableHandler && r.targetInWord && !r.hasIndex && r.target == kTargetKeyed) {
                ins->single = FOP_PUSH_ELEMENT;
            }
        }
        break;
    }
    case OP_PUSH_I:
        ins->single = FOP_PUSH_INT;
        ins->a = Bytecode_Immediate(word);
        break;
    case OP_POP:
        if (type1 != DT_VARIABLE || !Bytecode_HasOperand(word))
            break;
        r = Bytecode_DecodeVarRef(word, operand);
        // Members and keyed elements are taken only when a DT_VARIABLE entry is stored; other
        // stored types stay generic.
        if (tableHandler && type2 == DT_VARIABLE && r.targetInWord && !r.hasIndex && r.target == kTargetMember) {
            ins->single = FOP_POP_MEMBER;
            ins->a = r.id - kLocalBase;
            break;
        }
        if (tableHandler && type2 == DT_VARIABLE && r.targetInWord && !r.hasIndex && r.target == kTargetKeyed) {
            ins->single = FOP_POP_ELEMENT;
            break;
        }
        if (!r.targetInWord || r.target != kTargetLocal)
            break;
        ins->a = r.id - kLocalBase;
        // A DT_VARIABLE value may go to a plain local or an indexed one, but a DT_INT32 value has
        // an operation for the plain local only.
        if (type2 == DT_VARIABLE)
            ins->single = r.hasIndex ? FOP_POP_LOCAL_ELEMENT : FOP_POP_LOCAL;
        else if (type2 == DT_INT32 && !r.hasIndex)
            ins->single = FOP_POP_LOCAL_INT;
        break;
    case OP_CONV:
        // The handler decides here, not the types: the buffer already holds the specialised
        // conversion for this instruction.
        if (ins->handler == VM_IntToRealOnStack)
            ins->single = FOP_INT_TO_REAL;
        else if (tableHandler && Bytecode_OperatorMode(word) == 0 && type1 == DT_VARIABLE && type2 == DT_INT32)
            ins->single = FOP_REAL_TO_INT;
        break;
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
    case OP_DIV:
        // At least one side must be DT_VARIABLE, so two DT_INT32 operands stay generic.
        if (Bytecode_OperatorMode(word) == 0 && NumericTypes(type1, type2) &&
            (type1 == DT_VARIABLE || type2 == DT_VARIABLE)) {
            ins->single = type1 == DT_VARIABLE && type2 == DT_VARIABLE ? FOP_ARITH_VALUES : FOP_ARITH;
            // For arithmetic this field holds the opcode; for OP_SET below it holds the comparison
            // kind, 1 to 6.
            ins->arith = static_cast<uint8_t>(opcode);
            // Type1 describes the top entry, which was pushed last and is therefore the right
            // operand.
            ins->rightType = static_cast<uint8_t>(type1);
            ins->leftType = static_cast<uint8_t>(type2);
        }
        break;
    case OP_SET: {
        const uint32_t kind = Bytecode_OperatorMode(word);
        if (kind >= 1 && kind <= 6 && NumericTypes(type1, type2)) {
            ins->single = FOP_COMPARE;
            ins->arith = static_cast<uint8_t>(kind);
            ins->rightType = static_cast<uint8_t>(type1);
            ins->leftType = static_cast<uint8_t>(type2);
        }
        break;
    }
    case OP_B:
    case OP_BT:
    case OP_BF: {
        // Branch offsets count 4-byte words from the branch itself: offset 40 with a branch offset
        // of -3 gives byte 28, looked up at handlerIndex[7]. The sum is made in 64 bits so that it
        // cannot overflow before the range test.
        const int64_t to = static_cast<int64_t>(ins->offset) + 4 * static_cast<int64_t>(Bytecode_BranchOffset(word));
        if (to < 0 || to > buffer->length || buffer->handlerIndex[to / 4] < 0)
            break;  // never reached: the walk refuses such jumps
        // This is a record index; FastCode_Build turns it into a pointer.
        ins->target = buffer->handlerIndex[to / 4];
        ins->single = opcode == OP_B ? FOP_BRANCH : (opcode == OP_BT ? FOP_BRANCH_TRUE : FOP_BRANCH_FALSE);
        break;
    }
    case OP_CALL:
        if (ins->handler == VM_CallScriptById) {
            ins->single = FOP_CALL_SCRIPT;
            // The script's index is its function id less the base, and target names the record
            // after the call. For a last instruction that is the end record.
            ins->a = Stack_Read<int32_t>(operand) - FUNCTION_ID_SCRIPT_BASE;
            ins->target = index + 1;
        }
        break;
    case OP_RET:
        // Nothing under the returned value to release: the shape before the
        // instruction is that one entry.
        if (type1 == DT_VARIABLE && buffer->stackShape[index] >= 0 &&
            buffer->shapeNodes[buffer->stackShape[index]].below < 0)
            ins->single = FOP_RETURN_VALUE;
        break;
    default:
        break;
    }
}

// The superinstruction starting at record i, if its group matches one.
void DecodeGroup(const VMBuffer* buffer, VMInstruction* records, int32_t i, int32_t count)
{
    // Looks ahead from record i and changes that record alone. Longer element groups are tried
    // before the general two-operand ones, and a record that matches nothing keeps its single
    // operation.
    VMInstruction* first = &records[i];
    // A value made and returned at once.
    if (i + 1 < count && records[i + 1].single == FOP_RETURN_VALUE &&
        (first->single == FOP_PUSH_ARG || first->single == FOP_ARITH_VALUES)) {
        // The fields DecodeSingle stored serve the joined operation too, and no next is set
        // because the group ends in a return.
        first->op = first->single == FOP_PUSH_ARG ? FOP_RETURN_ARG : FOP_ARITH_RETURN;
        return;
    }
    // The remaining groups take at least three instructions. The pair above is tested first so
    // that it is also found in the last two records.
    if (i + 2 >= count)
        return;
    // An element read or written at the index a local holds, alone, after
    // the push of a local, and read as the right operand of arithmetic
    // stored into a local.
    auto localPush = [&](int32_t at) {
        return records[at].single == FOP_PUSH_LOCAL || records[at].single == FOP_PUSH_VAR_LOCAL;
    };
    // Answers the operation at the end of a push local, convert, access sequence, or FOP_GENERIC
    // when the sequence does not match or runs past the last instruction.
    auto elementAccess = [&](int32_t at) -> uint8_t {
        if (at + 2 >= count || !localPush(at) || records[at + 1].single != FOP_REAL_TO_INT)
            return FOP_GENERIC;
        return records[at + 2].single;
    };
    const uint8_t access = elementAccess(i);
    if (access == FOP_PUSH_LOCAL_ELEMENT || access == FOP_POP_LOCAL_ELEMENT) {
        first->op = access == FOP_PUSH_LOCAL_ELEMENT ? FOP_LOAD_ELEMENT : FOP_STORE_ELEMENT;
        // Pushing local 2, converting it and pushing an element of local 5 gives x = 2 for the
        // index and z = 5 for the array.
        first->x = records[i].a;
        first->z = records[i + 2].a;
        first->clearsReadFlags = records[i].single == FOP_PUSH_VAR_LOCAL;
        // This may be records[count], which is valid because the array has an end record.
        first->next = &records[i + 3];
        return;
    }
    if (localPush(i)) {
        const uint8_t after = elementAccess(i + 1);
        const bool readFlags = records[i].single == FOP_PUSH_VAR_LOCAL || records[i + 1].single == FOP_PUSH_VAR_LOCAL;
        if (after == FOP_POP_LOCAL_ELEMENT) {
            first->op = FOP_STORE_LOCAL_ELEMENT;
            // The slot of the value to store stays in a, where DecodeSingle put it, so only the
            // index and the array are added.
            first->x = records[i + 1].a;
            first->z = records[i + 3].a;
            first->clearsReadFlags = readFlags;
            first->next = &records[i + 4];
            return;
        }
        if (after == FOP_PUSH_LOCAL_ELEMENT && i + 5 < count && records[i + 4].single == FOP_ARITH_VALUES &&
            records[i + 5].single == FOP_POP_LOCAL) {
            // Six instructions become one: a keeps the left operand's local, x is the index local,
            // z the array local and y the local that takes the result.
            first->op = FOP_ELEMENT_ARITH_STORE;
            first->arith = records[i + 4].arith;
            first->x = records[i + 1].a;
            first->z = records[i + 3].a;
            first->y = records[i + 5].a;
            first->next = &records[i + 6];
            return;
        }
    }
    // The words are classified again because single does not tell the entry type, which the
    // operator check below needs.
    const SourceForm x = SourceOf(records[i].word, buffer->code + records[i].offset + 4);
    const SourceForm y = SourceOf(records[i + 1].word, buffer->code + records[i + 1].offset + 4);
    // Two constants have no joined operation.
    if (!x.ok || !y.ok || (x.source == FSRC_INT && y.source == FSRC_INT))
        return;
    const VMInstruction& third = records[i + 2];
    // The operator must take exactly what the two pushes left: y on top.
    if (Bytecode_Type1(third.word) != y.entryType || Bytecode_Type2(third.word) != x.entryType)
        return;
    auto fill = [&](uint8_t op, int32_t length) {
        // Each group operation comes in nine consecutive variants ordered by the two sources: x
        // source 1 with y source 2 gives op + 5. The FSRC values and the order of the FOP values
        // must therefore stay in step.
        first->op = static_cast<uint8_t>(op + 3 * x.source + y.source);
        first->xSource = x.source;
        first->x = x.value;
        first->ySource = y.source;
        first->y = y.value;
        first->clearsReadFlags = x.variablePush || y.variablePush;
        first->next = &records[i + length];
    };
    if (third.single == FOP_ARITH || third.single == FOP_ARITH_VALUES) {
        // For a group this is copied from the operator's record, since the first record is a push
        // and has none of its own.
        first->arith = third.arith;
        if (i + 3 < count && records[i + 3].single == FOP_POP_LOCAL) {
            fill(FOP_ARITH_STORE, 4);
            first->z = records[i + 3].a;
            // A jump right after the store, as at the end of a loop, joins the group as a fifth
            // instruction. jumpAfter marks it, jump leads to the target, and next moves past the
            // branch.
            if (i + 4 < count && records[i + 4].single == FOP_BRANCH) {
                first->jumpAfter = true;
                first->target = records[i + 4].target;
                first->jump = &records[first->target];
                first->next = &records[i + 5];
            }
        } else {
            // Without a store into a plain local the group ends at the operator and its result is
            // pushed.
            fill(FOP_ARITH_PUSH, 3);
        }
        return;
    }
    if (third.single == FOP_COMPARE && i + 3 < count) {
        const VMInstruction& branch = records[i + 3];
        // A comparison whose result is not branched on at once is left to the single operations.
        if (branch.single != FOP_BRANCH_TRUE && branch.single != FOP_BRANCH_FALSE)
            return;
        first->arith = third.arith;
        // Every comparison kind has its own block of nine variants: kind 3 with sources 0 and 1
        // gives FOP_COMPARE_BRANCH + 18 + 1. All 54 values have to fit in the uint8_t op.
        fill(static_cast<uint8_t>(FOP_COMPARE_BRANCH + 9 * (third.arith - 1)), 4);
        // Where the group goes when the comparison holds, and when not.
        first->target = branch.target;
        const VMInstruction* taken = &records[branch.target];
        const VMInstruction* after = &records[i + 4];
        // A branch on false swaps the two ways. With the group at records 10 to 13 and a branch on
        // false to 30, jump is record 14 and next is record 30.
        first->jump = branch.single == FOP_BRANCH_TRUE ? taken : after;
        first->next = branch.single == FOP_BRANCH_TRUE ? after : taken;
    }
}

}  // namespace

// Needs the buffer's code, handlers, handlerIndex and stack shapes filled in beforehand, as the
// decoding reads them all.
void FastCode_Build(VMBuffer* buffer)
{
    const int32_t count = buffer->instructionCount;
    // The extra record is the end record, which a branch to the end of the code or the next of a
    // final group can point to.
    const size_t size = sizeof(VMInstruction) * static_cast<size_t>(count + 1);
    // Cleared memory leaves flags such as jumpAfter and clearsReadFlags false wherever no pass
    // sets them.
    auto* records = static_cast<VMInstruction*>(MEM_ALLOC_CLEAR(size));
    if (records == nullptr)
        FatalOutOfMemory(size);
    for (int32_t offset = 0, i = 0; i < count; ++i) {
        VMInstruction& ins = records[i];
        ins.word = Stack_Read<uint32_t>(buffer->code + offset);
        ins.offset = offset;
        ins.handler = buffer->handlers[i];
        DecodeSingle(buffer, i, &ins);
        ins.op = ins.single;
        // Instructions differ in size, so the byte offset advances separately from the record
        // index.
        offset += Bytecode_InstructionSize(ins.word);
    }
    records[count].op = FOP_END;
    records[count].single = FOP_END;
    records[count].offset = buffer->length;
    // Branches name their target records.
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t single = records[i].single;
        // These pointers go into the array itself, so it must not be moved or reallocated
        // afterwards.
        if (single == FOP_BRANCH || single == FOP_BRANCH_TRUE || single == FOP_BRANCH_FALSE)
            records[i].jump = &records[records[i].target];
    }
    // This needs a finished single in every record, because a group looks up to five records
    // ahead.
    for (int32_t i = 0; i < count; ++i)
        DecodeGroup(buffer, records, i, count);
    buffer->instructions = records;
}
