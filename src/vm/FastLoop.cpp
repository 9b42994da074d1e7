// ExecuteFast: the dispatch loop used without a debugger. It runs the
// decoded records of the buffer (FastCode.h) by direct threading: each
// operation ends by jumping straight to the next record's operation, the
// running record and the stack pointer stay in registers, and the frame's
// pc, currentPc and nextHandler are written only before a handler runs.
// Script calls and returns made here keep only the frame's exact state
// (ScriptCall.h): its view of the code is derived again before the next
// handler, message pump or end of the code. Only a handler can raise an
// exception or end the code, so the pending exception and the end of the
// code are looked at only after one.
#include <cstring>

#include "vm/Bytecode.h"
#include "vm/Code.h"
#include "vm/FastCode.h"
#include "vm/GC.h"
#include "vm/VMInterpreter.h"
#include "vm/MainLoop.h"
#include "vm/ObjectBase.h"
#include "vm/VMOperators.h"
#include "vm/Script.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptCall.h"
#include "vm/VMCalls.h"
#include "vm/Stack.h"
#include "vm/ValueConvert.h"
#include "vm/Variables.h"

namespace {

// Kinds whose copy is a plain copy of the bits (the owning flag cleared)
// and whose release does nothing: everything but strings, arrays, ptr,
// vec3, objects and the unset kind.
constexpr uint32_t kPlainKinds = (1u << KIND_NUMBER) | (1u << KIND_UNDEFINED) | (1u << KIND_INT32) | (1u << KIND_VEC4) |
                                 (1u << KIND_VEC44) | (1u << KIND_INT64) | (1u << KIND_ACCESSOR) | (1u << KIND_NULL) |
                                 (1u << KIND_BOOL) | (1u << KIND_ITERATOR);

inline bool IsPlainKind(uint32_t kindWord)
{
    const uint32_t kind = kindWord & KIND_MASK;
    return kind < 32 && ((kPlainKinds >> kind) & 1u) != 0;
}

inline bool IsPlain(const ScriptValue* value)
{
    return IsPlainKind(value->kind);
}

// The plain copy of a value into a slot whose old content owns nothing.
inline void PlainCopy(ScriptValue* to, const ScriptValue* from)
{
    to->bits = from->bits;
    to->flags = from->flags & ~FLAG_OWNS_POINTER;
    to->kind = from->kind;
}

// Stack entries are only 4-aligned and are written as two 8-byte words
// (payload, then flags and kind), which later reads of either part take
// straight from the store.
inline void PutWords(uint8_t* entry, uint64_t payload, uint32_t flags, uint32_t kind)
{
    const uint64_t tail = static_cast<uint64_t>(flags) | (static_cast<uint64_t>(kind) << 32);
    memcpy(entry, &payload, 8);
    memcpy(entry + 8, &tail, 8);
}

// One 8-byte word of an entry, loaded on its own: the compiler may not
// merge two such loads into one 16-byte load, which the processor cannot
// serve from the two 8-byte stores that wrote the entry (the load would
// wait for both to reach the cache).
inline uint64_t LoadWord(const uint8_t* entry)
{
    uint64_t word;
    memcpy(&word, entry, 8);
    asm("" : "+r"(word));
    return word;
}

// Reads an entry the way PutWords writes it.
inline void GetWords(const uint8_t* entry, ScriptValue* value)
{
    uint64_t tail;
    memcpy(&value->bits, entry, 8);
    memcpy(&tail, entry + 8, 8);
    value->flags = static_cast<uint32_t>(tail);
    value->kind = static_cast<uint32_t>(tail >> 32);
}

// A value a push copies onto the stack bit for bit: a plain one, or an
// object value (an entry of the stack is no object's member, so the copy
// needs no write barrier).
inline bool PushesPlainly(const ScriptValue* value)
{
    return IsPlain(value) || (value->kind & KIND_MASK) == KIND_OBJECT;
}

// A plain copy onto the stack.
inline void PushPlainCopy(uint8_t* entry, const ScriptValue* from)
{
    PutWords(entry, from->bits, from->flags & ~FLAG_OWNS_POINTER, from->kind);
}

inline void PutNumber(uint8_t* entry, double number)
{
    uint64_t payload;
    memcpy(&payload, &number, 8);
    PutWords(entry, payload, 0, KIND_NUMBER);
}

inline void WriteNumber(ScriptValue* to, double number)
{
    to->real = number;
    to->flags = 0;
    to->kind = KIND_NUMBER;
}

inline double Arith(uint32_t opcode, double left, double right)
{
    switch (opcode) {
    case OP_ADD:
        return left + right;
    case OP_SUB:
        return left - right;
    case OP_MUL:
        return left * right;
    default:  // OP_DIV
        return left / right;
    }
}

// The row and column of a flat index that is not negative (ArrayIndex_Row
// and ArrayIndex_Column), through the unsigned division, which needs no
// correction for negative numbers.
inline void SplitIndex(int32_t index, int32_t* row, int32_t* column)
{
    const auto flat = static_cast<uint32_t>(index);
    constexpr auto stride = static_cast<uint32_t>(ARRAY_ROW_STRIDE);
    *row = static_cast<int32_t>(flat / stride);
    *column = static_cast<int32_t>(flat % stride);
}

// The element of an array slot at a flat index, when the record has it.
inline ScriptValue* ExistingElement(ScriptArray* record, int32_t index)
{
    if (record == nullptr || index < 0)
        return nullptr;
    int32_t row;
    int32_t column;
    SplitIndex(index, &row, &column);
    if (row >= record->rowCount || column >= record->rows[row].length)
        return nullptr;
    return &record->rows[row].values[column];
}

// The element of an array at a flat index, made when it is missing: in
// place when it is there or comes next within its row's block (cleared as
// GrowToElement clears it), through GrowToElement otherwise. The index is
// not negative.
inline ScriptValue* WritableElement(ScriptArray* record, int32_t index)
{
    int32_t row;
    int32_t column;
    SplitIndex(index, &row, &column);
    if (row < record->rowCount) {
        ScriptArrayRow& line = record->rows[row];
        if (column < line.length)
            return &line.values[column];
        if (column == line.length && column < line.capacity) {
            ScriptValue* element = &line.values[column];
            element->bits = 0;
            element->flags = 0;
            element->kind = 0;
            line.length = column + 1;
            return element;
        }
    }
    return ScriptArray::GrowToElement(record, row, column);
}

// The element an element group (FastCode.h) reads: local slot z's array at
// the index local slot x holds, truncated as conv.v.i does, when both hold
// what the group's plain case needs and the element is there.
inline ScriptValue* ElementToRead(ScriptValue* locals, uint32_t localCount, const VMInstruction* ip)
{
    if (static_cast<uint32_t>(ip->x) >= localCount || locals[ip->x].kind != KIND_NUMBER ||
        static_cast<uint32_t>(ip->z) >= localCount || (locals[ip->z].kind & KIND_MASK) != KIND_ARRAY)
        return nullptr;
    return ExistingElement(locals[ip->z].arr, Trunc32(locals[ip->x].real));
}

// An element read from local slot z's array in place names the slot as the
// array's owner when it has none, as the element's push does.
inline void ClaimArray(ScriptValue* slot)
{
    if (slot->arr->owner.load(std::memory_order_relaxed) == nullptr)
        slot->arr->owner.store(slot, std::memory_order_relaxed);
}

// The element an element group writes (made when it comes next in its row),
// under the conditions of op_pop_local_element: the array is the slot's own
// and the element holds no storage. Null when those do not hold.
inline ScriptValue* ElementToWrite(ScriptValue* locals, uint32_t localCount, const VMInstruction* ip)
{
    if (static_cast<uint32_t>(ip->x) >= localCount || locals[ip->x].kind != KIND_NUMBER ||
        static_cast<uint32_t>(ip->z) >= localCount || (locals[ip->z].kind & KIND_MASK) != KIND_ARRAY)
        return nullptr;
    ScriptValue* slot = &locals[ip->z];
    ScriptArray* record = slot->arr;
    const int32_t index = Trunc32(locals[ip->x].real);
    if (record == nullptr || index < 0 || record->owner.load(std::memory_order_relaxed) != slot)
        return nullptr;
    ScriptValue* element = WritableElement(record, index);
    return ValueHoldsStorage(element) ? nullptr : element;
}

// A member value a read copies bit for bit: a plain one, or an object value
// other than an accessor pair (whose getter the handler runs).
inline bool CopiesPlainly(const ScriptValue* value)
{
    if (IsPlain(value))
        return true;
    return (value->kind & KIND_MASK) == KIND_OBJECT &&
           (value->obj == nullptr || value->obj->m_objectKind != OBJECT_KIND_ACCESSOR_PAIR);
}

// The element an element read or write of an array object addresses by a
// number key: a slot of the element store's slot array inside its length,
// or null (not an array object, a key that is no element index, an index
// past the length).
inline ScriptValue* ArrayElement(const ScriptValue* target, const ScriptValue* key)
{
    if ((target->kind & KIND_MASK) != KIND_OBJECT || (key->kind & KIND_MASK) != KIND_NUMBER || target->obj == nullptr ||
        !target->obj->IsArray())
        return nullptr;
    NBObjectBase* store = target->obj->ElementStore();
    if (store == nullptr)
        return nullptr;
    const double number = key->real;
    if (!(number >= 0.0 && number < static_cast<double>(store->m_slotCount)) || store->m_slots == nullptr ||
        store->m_slotCount > store->m_slotCapacity)
        return nullptr;
    const int32_t index = static_cast<int32_t>(number);
    return index == number ? &store->m_slots[index] : nullptr;
}

}  // namespace

void ExecuteFast(VMFrame* frame, ScriptValue* result)
{
    // Two integer constants never form a group: their slots go to the
    // handler.
#define PAIRS(name)                                                                                                    \
    &&name##_LL, &&name##_LA, &&name##_LI, &&name##_AL, &&name##_AA, &&name##_AI, &&name##_IL, &&name##_IA, &&op_generic
    static const void* const kOps[FOP_COUNT] = {
        &&op_generic,
        &&op_end,
        &&op_push_local,
        &&op_push_var_local,
        &&op_push_arg,
        &&op_push_int,
        &&op_push_local_element,
        &&op_pop_local,
        &&op_pop_local_int,
        &&op_pop_local_element,
        &&op_int_to_real,
        &&op_real_to_int,
        &&op_arith,
        &&op_compare,
        &&op_branch,
        &&op_branch_true,
        &&op_branch_false,
        &&op_return_value,
        &&op_call_script,
        &&op_arith_values,
        &&op_load_element,
        &&op_store_element,
        &&op_store_local_element,
        &&op_element_arith_store,
        &&op_return_arg,
        &&op_arith_return,
        &&op_push_member,
        &&op_pop_member,
        &&op_push_element,
        &&op_pop_element,
        PAIRS(op_arith_push),
        PAIRS(op_arith_store),
        PAIRS(op_lt_branch),
        PAIRS(op_le_branch),
        PAIRS(op_eq_branch),
        PAIRS(op_ne_branch),
        PAIRS(op_ge_branch),
        PAIRS(op_gt_branch),
    };
#undef PAIRS
    static_assert(FOP_ARITH_PUSH == 30 && FOP_COUNT == 102, "one label per operation, in order");
    static_assert(CMP_LT == 1 && CMP_LE == 2 && CMP_EQ == 3 && CMP_NE == 4 && CMP_GE == 5 && CMP_GT == 6,
                  "compare-and-branch runs in the order of the comparison kinds");

    ++VM_RunCount;
    const int32_t savedArgCount = VM_CurrentArgCount;
    VM_CurrentFrame = frame;
    uint8_t* sp = reinterpret_cast<uint8_t*>(frame->callRecord);
    const VMInstruction* ip = nullptr;
    // The locals' slots as far as the fast operations use them (on the stack,
    // or the locals object's slot array); read again after every handler,
    // which may change or move them.
    ScriptValue* locals = nullptr;
    uint32_t localCount = 0;
    // Set when a call or return made here left the frame's view of the code
    // behind codeEntry.
    bool stale = false;
    // VM_BranchCount, kept here between handlers (written back before each
    // one and at the end of the code, read again after it).
    uint32_t branches = VM_BranchCount;
    // The two words of the entry a script call returns (return_words).
    uint64_t returnPayload = 0;
    uint64_t returnTail = 0;

#define SYNC()                                                                                                         \
    do {                                                                                                               \
        if (stale) {                                                                                                   \
            VM_SyncCode(frame);                                                                                        \
            stale = false;                                                                                             \
        }                                                                                                              \
    } while (0)
// Counts a branch; on the pumping count the frame names the branch (the
// pump may report) before the messages are pumped.
#define COUNT_BRANCH(branch)                                                                                           \
    do {                                                                                                               \
        if (++branches % VM_PUMP_INTERVAL == 0) {                                                                      \
            SYNC();                                                                                                    \
            frame->currentPc = (branch)->offset;                                                                       \
            frame->pc = (branch)[1].offset;                                                                            \
            VM_BranchCount = branches;                                                                                 \
            ProcessMessages();                                                                                         \
            branches = VM_BranchCount;                                                                                 \
        }                                                                                                              \
    } while (0)
#define LOAD_LOCALS()                                                                                                  \
    do {                                                                                                               \
        if (frame->stackLocals != nullptr) {                                                                           \
            locals = frame->stackLocals;                                                                               \
            localCount = static_cast<uint32_t>(frame->stackLocalCount);                                                \
        } else {                                                                                                       \
            NBObjectBase* object = frame->locals;                                                                      \
            if (object != nullptr && object->m_slots != nullptr && object->m_slotCount > 0) {                          \
                locals = object->m_slots;                                                                              \
                localCount = static_cast<uint32_t>(                                                                    \
                    object->m_slotCount < object->m_slotCapacity ? object->m_slotCount : object->m_slotCapacity);      \
            } else {                                                                                                   \
                locals = nullptr;                                                                                      \
                localCount = 0;                                                                                        \
            }                                                                                                          \
        }                                                                                                              \
    } while (0)

// A group whose pushes include a push.v clears the read flags as that push
// does.
#define CLEAR_READ_FLAGS()                                                                                             \
    if (ip->clearsReadFlags) {                                                                                         \
        VariableMissingTarget = false;                                                                                 \
        ArrayIndexError.pending = false;                                                                               \
    }
#define DISPATCH() goto* kOps[ip->op]
#define NEXT()                                                                                                         \
    do {                                                                                                               \
        ++ip;                                                                                                          \
        DISPATCH();                                                                                                    \
    } while (0)

reload:
    if (frame->pc >= frame->codeLength)
        goto end_of_code;
    ip = frame->buffer->instructions + frame->handlerIndex[frame->pc / 4];
    LOAD_LOCALS();
    DISPATCH();

op_generic:
    SYNC();
    frame->currentPc = ip->offset;
    frame->pc = ip[1].offset;
    frame->nextHandler = static_cast<int32_t>(ip - frame->buffer->instructions) + 1;
    VM_BranchCount = branches;
    sp = ip->handler(ip->word, sp, frame->code + ip->offset + 4, frame);
after_handler:
    branches = VM_BranchCount;
    if (PendingException.pending) {
        // Through a copy: sp itself stays out of memory.
        uint8_t* resume = sp;
        const bool taken = VM_UnwindException(frame, &resume);
        sp = resume;
        if (!taken) {
            frame->aborted = true;
            goto end_of_code;
        }
    }
    goto reload;

op_push_local:
    if (static_cast<uint32_t>(ip->a) < localCount && PushesPlainly(&locals[ip->a])) {
        sp -= 16;
        PushPlainCopy(sp, &locals[ip->a]);
        NEXT();
    }
    goto op_generic;

op_push_var_local:
    if (static_cast<uint32_t>(ip->a) < localCount && PushesPlainly(&locals[ip->a])) {
        VariableMissingTarget = false;
        ArrayIndexError.pending = false;
        sp -= 16;
        PushPlainCopy(sp, &locals[ip->a]);
        NEXT();
    }
    goto op_generic;

op_push_arg:
    if (ip->a < VM_CurrentArgCount && PushesPlainly(&VM_CurrentArgs[ip->a])) {
        VariableMissingTarget = false;
        ArrayIndexError.pending = false;
        sp -= 16;
        PushPlainCopy(sp, &VM_CurrentArgs[ip->a]);
        NEXT();
    }
    goto op_generic;

op_push_int:
    sp -= 4;
    Stack_Write<int32_t>(sp, ip->a);
    NEXT();

op_push_local_element:
    if (static_cast<uint32_t>(ip->a) < localCount && (locals[ip->a].kind & KIND_MASK) == KIND_ARRAY) {
        ScriptValue* slot = &locals[ip->a];
        ScriptValue* element = ExistingElement(slot->arr, Stack_Read<int32_t>(sp));
        if (element != nullptr && IsPlain(element)) {
            if (slot->arr->owner.load(std::memory_order_relaxed) == nullptr)
                slot->arr->owner.store(slot, std::memory_order_relaxed);
            VariableMissingTarget = false;
            ArrayIndexError.pending = false;
            sp -= 12;
            PushPlainCopy(sp, element);
            NEXT();
        }
    }
    goto op_generic;

op_pop_local:
    if (static_cast<uint32_t>(ip->a) < localCount && !ValueHoldsStorage(&locals[ip->a])) {
        ScriptValue value;
        GetWords(sp, &value);
        if (IsPlain(&value)) {
            PlainCopy(&locals[ip->a], &value);
            sp += 16;
            NEXT();
        }
    }
    goto op_generic;

op_pop_local_int:
    if (static_cast<uint32_t>(ip->a) < localCount && !ValueHoldsStorage(&locals[ip->a])) {
        ArrayIndexError.pending = false;
        WriteNumber(&locals[ip->a], Stack_Read<int32_t>(sp));
        sp += 4;
        NEXT();
    }
    goto op_generic;

op_pop_local_element:
    // The index on top, the value under it; the slot's array must be its
    // own to write in place.
    if (static_cast<uint32_t>(ip->a) < localCount && (locals[ip->a].kind & KIND_MASK) == KIND_ARRAY) {
        ScriptValue* slot = &locals[ip->a];
        ScriptArray* record = slot->arr;
        const int32_t index = Stack_Read<int32_t>(sp);
        ScriptValue value;
        GetWords(sp + 4, &value);
        if (record != nullptr && index >= 0 && record->owner.load(std::memory_order_relaxed) == slot &&
            IsPlain(&value)) {
            ScriptValue* element = WritableElement(record, index);
            if (!ValueHoldsStorage(element)) {
                PlainCopy(element, &value);
                sp += 20;
                NEXT();
            }
        }
    }
    goto op_generic;

op_int_to_real : {
    const int32_t number = Stack_Read<int32_t>(sp);
    sp -= 12;
    PutNumber(sp, number);
    NEXT();
}

op_real_to_int:
    // A number value becomes its truncated int32 (conv.v.i).
    if (Stack_Read<uint32_t>(sp + 12) == KIND_NUMBER) {
        const int32_t number = Trunc32(Stack_Read<double>(sp));
        sp += 12;
        Stack_Write<int32_t>(sp, number);
        NEXT();
    }
    goto op_generic;

op_arith : {
    double right;
    double left;
    const uint8_t* leftEntry = sp + Bytecode_EntrySize(ip->rightType);
    if (Stack_PlainNumber(ip->rightType, sp, &right) && Stack_PlainNumber(ip->leftType, leftEntry, &left)) {
        sp = const_cast<uint8_t*>(leftEntry) + Bytecode_EntrySize(ip->leftType) - 16;
        PutNumber(sp, Arith(ip->arith, left, right));
        NEXT();
    }
    goto op_generic;
}

op_arith_values:
    if (Stack_Read<uint32_t>(sp + 12) == KIND_NUMBER && Stack_Read<uint32_t>(sp + 28) == KIND_NUMBER) {
        const double right = Stack_Read<double>(sp);
        sp += 16;
        PutNumber(sp, Arith(ip->arith, Stack_Read<double>(sp), right));
        NEXT();
    }
    goto op_generic;

op_load_element : {
    // Anything but the plain case runs the index push alone.
    ScriptValue* element = ElementToRead(locals, localCount, ip);
    if (element == nullptr || !IsPlain(element))
        goto* kOps[ip->single];
    ClaimArray(&locals[ip->z]);
    VariableMissingTarget = false;
    ArrayIndexError.pending = false;
    sp -= 16;
    PushPlainCopy(sp, element);
    ip = ip->next;
    DISPATCH();
}

op_store_element : {
    // The value on top goes into the element.
    ScriptValue value;
    GetWords(sp, &value);
    ScriptValue* element = IsPlain(&value) ? ElementToWrite(locals, localCount, ip) : nullptr;
    if (element == nullptr)
        goto* kOps[ip->single];
    CLEAR_READ_FLAGS();
    PlainCopy(element, &value);
    sp += 16;
    ip = ip->next;
    DISPATCH();
}

op_store_local_element : {
    // Local slot a's value goes into the element.
    const bool plain = static_cast<uint32_t>(ip->a) < localCount && IsPlain(&locals[ip->a]);
    ScriptValue* element = plain ? ElementToWrite(locals, localCount, ip) : nullptr;
    if (element == nullptr)
        goto* kOps[ip->single];
    CLEAR_READ_FLAGS();
    PlainCopy(element, &locals[ip->a]);
    ip = ip->next;
    DISPATCH();
}

op_element_arith_store : {
    // Numbers on both sides, into a local slot that holds no storage.
    ScriptValue* element = ElementToRead(locals, localCount, ip);
    if (element == nullptr || element->kind != KIND_NUMBER || static_cast<uint32_t>(ip->a) >= localCount ||
        locals[ip->a].kind != KIND_NUMBER || static_cast<uint32_t>(ip->y) >= localCount ||
        ValueHoldsStorage(&locals[ip->y]))
        goto* kOps[ip->single];
    ClaimArray(&locals[ip->z]);
    VariableMissingTarget = false;
    ArrayIndexError.pending = false;
    WriteNumber(&locals[ip->y], Arith(ip->arith, locals[ip->a].real, element->real));
    ip = ip->next;
    DISPATCH();
}

op_compare : {
    double right;
    double left;
    const uint8_t* leftEntry = sp + Bytecode_EntrySize(ip->rightType);
    if (Stack_PlainNumber(ip->rightType, sp, &right) && Stack_PlainNumber(ip->leftType, leftEntry, &left)) {
        sp = const_cast<uint8_t*>(leftEntry) + Bytecode_EntrySize(ip->leftType) - 4;
        Stack_Write<int32_t>(sp, Operator_Decide(ip->arith, left - right, Math_Epsilon) ? 1 : 0);
        NEXT();
    }
    goto op_generic;
}

op_branch:
    COUNT_BRANCH(ip);
    ip = ip->jump;
    DISPATCH();

op_branch_true : {
    COUNT_BRANCH(ip);
    const bool jump = Stack_Read<int32_t>(sp) != 0;
    sp += 4;
    ip = jump ? ip->jump : ip + 1;
    DISPATCH();
}

op_branch_false : {
    COUNT_BRANCH(ip);
    const bool jump = Stack_Read<int32_t>(sp) == 0;
    sp += 4;
    ip = jump ? ip->jump : ip + 1;
    DISPATCH();
}

op_return_value:
    // From a script call: the caller continues with the value, which keeps
    // its references, where the call's arguments began. The entry is moved
    // as its two words (LoadWord).
    if (frame->callDepth > 0) {
        returnPayload = LoadWord(sp);
        returnTail = LoadWord(sp + 8);
        // An unset value is returned as undefined.
        if ((static_cast<uint32_t>(returnTail >> 32) & KIND_MASK) == KIND_UNSET) {
            returnPayload = 0;
            returnTail = static_cast<uint64_t>(KIND_UNDEFINED) << 32;
        }
        goto return_words;
    }
    goto op_generic;

op_push_member:
    // The object value on top becomes its member's value.
    if (ip->a >= 0) {
        ScriptValue target;
        GetWords(sp, &target);
        NBObjectBase* owner = nullptr;
        ScriptValue* slot = (target.kind & KIND_MASK) == KIND_OBJECT && target.obj != nullptr
                                ? Object_FindSetMember(target.obj, ip->a, &owner)
                                : nullptr;
        if (slot != nullptr && CopiesPlainly(slot)) {
            VariableMissingTarget = false;
            ArrayIndexError.pending = false;
            PushPlainCopy(sp, slot);
            NEXT();
        }
    }
    goto op_generic;

op_pop_member:
    // The object value on top, the value to store under it: an own writable
    // data member that holds nothing to release takes a plain value in
    // place, keeping its flags.
    if (ip->a >= 0) {
        ScriptValue target;
        ScriptValue value;
        GetWords(sp, &target);
        GetWords(sp + 16, &value);
        NBObjectBase* owner = nullptr;
        ScriptValue* slot = (target.kind & KIND_MASK) == KIND_OBJECT && target.obj != nullptr && IsPlain(&value)
                                ? Object_FindSetMember(target.obj, ip->a, &owner)
                                : nullptr;
        if (slot != nullptr && owner == target.obj && IsPlain(slot) && (slot->flags & 4) != 0) {
            ArrayIndexError.pending = false;
            slot->bits = value.bits;
            slot->kind = value.kind;
            sp += 32;
            NEXT();
        }
    }
    goto op_generic;

op_push_element : {
    // The array object on top, the number key under it.
    ScriptValue target;
    ScriptValue key;
    GetWords(sp, &target);
    GetWords(sp + 16, &key);
    ScriptValue* element = ArrayElement(&target, &key);
    if (element != nullptr && IsPlain(element)) {
        VariableMissingTarget = false;
        ArrayIndexError.pending = false;
        sp += 16;
        PushPlainCopy(sp, element);
        NEXT();
    }
    goto op_generic;
}

op_pop_element : {
    // The array object on top, the key under it, then the value: a stored
    // element of an extensible array takes a plain value (flags 7, as a
    // stored element has); a locked one refuses it.
    ScriptValue target;
    ScriptValue key;
    ScriptValue value;
    GetWords(sp, &target);
    GetWords(sp + 16, &key);
    GetWords(sp + 32, &value);
    ScriptValue* element = IsPlain(&value) ? ArrayElement(&target, &key) : nullptr;
    if (element != nullptr && IsPlain(element) && (element->flags & 4) != 0 && target.obj->IsExtensible()) {
        ArrayIndexError.pending = false;
        element->bits = value.bits;
        element->kind = value.kind;
        sp += 48;
        NEXT();
    }
    // A stored data element that is not writable (a frozen array's) refuses
    // the store silently, as an assignment's [[Put]] does.
    if (element != nullptr && element->flags != 0 && (element->flags & 4) == 0 && CopiesPlainly(element)) {
        ArrayIndexError.pending = false;
        sp += 48;
        NEXT();
    }
    goto op_generic;
}

op_return_arg:
    if (frame->callDepth > 0 && ip->a < VM_CurrentArgCount && IsPlain(&VM_CurrentArgs[ip->a])) {
        const ScriptValue& arg = VM_CurrentArgs[ip->a];
        VariableMissingTarget = false;
        ArrayIndexError.pending = false;
        returnPayload = arg.bits;
        returnTail = static_cast<uint64_t>(arg.flags & ~FLAG_OWNS_POINTER) | (static_cast<uint64_t>(arg.kind) << 32);
        goto return_words;
    }
    goto* kOps[ip->single];

op_arith_return:
    if (frame->callDepth > 0 && Stack_Read<uint32_t>(sp + 12) == KIND_NUMBER &&
        Stack_Read<uint32_t>(sp + 28) == KIND_NUMBER) {
        const double number = Arith(ip->arith, Stack_Read<double>(sp + 16), Stack_Read<double>(sp));
        memcpy(&returnPayload, &number, 8);
        returnTail = static_cast<uint64_t>(KIND_NUMBER) << 32;
        goto return_words;
    }
    goto* kOps[ip->single];

return_words : {
    ip = frame->callRecord->returnRecord;
    // The value goes onto the caller's stack as it is, with its references.
    sp = VM_PopCall(frame) - 16;
    memcpy(sp, &returnPayload, 8);
    memcpy(sp + 8, &returnTail, 8);
    stale = true;
    LOAD_LOCALS();
    DISPATCH();
}

op_call_script : {
    // A prepared script is entered here; everything else (no script, no
    // code, code still to be checked, the trace) takes the handler's path.
    // The call site remembers the code it last entered, so a repeated call
    // does not look the script up again.
    CCode* code = ip->calleeCode;
    if (ip->calleeGeneration != Script_Generation || VM_TraceScripts) {
        CScript* script = Script_Get(ip->a);
        code = script != nullptr ? script->GetCode() : nullptr;
        const VMBuffer* found = code != nullptr ? code->buffer : nullptr;
        if (found != nullptr && found->handlers != nullptr && found->length != 0 && !VM_TraceScripts) {
            ip->calleeCode = code;
            ip->calleeGeneration = Script_Generation;
            goto push_script;
        }
        SYNC();
        frame->currentPc = ip->offset;
        frame->pc = ip[1].offset;
        frame->nextHandler = static_cast<int32_t>(ip - frame->buffer->instructions) + 1;
        VM_BranchCount = branches;
        sp = VM_CallScript(script, static_cast<int32_t>(ip->word & 0xFFFF), sp, frame, nullptr, nullptr);
        goto after_handler;
    }
push_script:
    const VMBuffer* callee = code->buffer;
    if (frame->codeEntry->lineTable != nullptr) {
        SYNC();
        frame->currentPc = ip->offset;
        VM_NoteLine(frame);
    }
    // The call's record is followed by the one it returns to.
    sp = VM_PushCall(code, static_cast<int32_t>(ip->word & 0xFFFF), sp, frame, ip->target, ip + 1);
    stale = true;
    // The callee's locals are on the stack, or it has none, or (past the
    // stack's limit) they are an object the handlers reach.
    ip = callee->instructions + callee->startIndex;
    locals = frame->stackLocals;
    localCount = static_cast<uint32_t>(frame->stackLocalCount);
    DISPATCH();
}

// The superinstructions, one body per pair of operand sources. A source
// that is not a number sends the group to its first instruction alone.
#define LOAD_L(v, out)                                                                                                 \
    if (static_cast<uint32_t>(v) >= localCount || locals[v].kind != KIND_NUMBER)                                       \
        goto* kOps[ip->single];                                                                                        \
    out = locals[v].real
#define LOAD_A(v, out)                                                                                                 \
    if ((v) >= VM_CurrentArgCount || VM_CurrentArgs[v].kind != KIND_NUMBER)                                            \
        goto* kOps[ip->single];                                                                                        \
    out = VM_CurrentArgs[v].real
#define LOAD_I(v, out) out = (v)
#define COMPARE_BRANCH(XS, YS, NAME, HOLDS)                                                                            \
    op_##NAME##_branch_##XS##YS:                                                                                       \
    {                                                                                                                  \
        double x;                                                                                                      \
        double y;                                                                                                      \
        LOAD_##XS(ip->x, x);                                                                                           \
        LOAD_##YS(ip->y, y);                                                                                           \
        CLEAR_READ_FLAGS();                                                                                            \
        /* The branch is the group's last instruction: its count and pump. */                                          \
        COUNT_BRANCH(ip + 3);                                                                                          \
        const double d = x - y;                                                                                        \
        const double e = Math_Epsilon;                                                                                 \
        ip = (HOLDS) ? ip->jump : ip->next;                                                                            \
        DISPATCH();                                                                                                    \
    }
#define GROUP_OPS(XS, YS)                                                                                              \
    op_arith_push_##XS##YS:                                                                                            \
    {                                                                                                                  \
        double x;                                                                                                      \
        double y;                                                                                                      \
        LOAD_##XS(ip->x, x);                                                                                           \
        LOAD_##YS(ip->y, y);                                                                                           \
        CLEAR_READ_FLAGS();                                                                                            \
        sp -= 16;                                                                                                      \
        PutNumber(sp, Arith(ip->arith, x, y));                                                                         \
        ip = ip->next;                                                                                                 \
        DISPATCH();                                                                                                    \
    }                                                                                                                  \
    op_arith_store_##XS##YS:                                                                                           \
    {                                                                                                                  \
        double x;                                                                                                      \
        double y;                                                                                                      \
        LOAD_##XS(ip->x, x);                                                                                           \
        LOAD_##YS(ip->y, y);                                                                                           \
        if (static_cast<uint32_t>(ip->z) >= localCount || ValueHoldsStorage(&locals[ip->z]))                           \
            goto* kOps[ip->single];                                                                                    \
        CLEAR_READ_FLAGS();                                                                                            \
        WriteNumber(&locals[ip->z], Arith(ip->arith, x, y));                                                           \
        if (ip->jumpAfter) {                                                                                           \
            COUNT_BRANCH(ip + 4);                                                                                      \
            ip = ip->jump;                                                                                             \
        } else {                                                                                                       \
            ip = ip->next;                                                                                             \
        }                                                                                                              \
        DISPATCH();                                                                                                    \
    }                                                                                                                  \
    /* The comparisons of Operator_Decide, one body per kind. */                                                       \
    COMPARE_BRANCH(XS, YS, lt, d < -e)                                                                                 \
    COMPARE_BRANCH(XS, YS, le, d <= e)                                                                                 \
    COMPARE_BRANCH(XS, YS, eq, -e <= d && d <= e)                                                                      \
    COMPARE_BRANCH(XS, YS, ne, d<-e || d> e)                                                                           \
    COMPARE_BRANCH(XS, YS, ge, d >= -e)                                                                                \
    COMPARE_BRANCH(XS, YS, gt, d > e)

    GROUP_OPS(L, L)
    GROUP_OPS(L, A)
    GROUP_OPS(L, I)
    GROUP_OPS(A, L)
    GROUP_OPS(A, A)
    GROUP_OPS(A, I)
    GROUP_OPS(I, L)
    GROUP_OPS(I, A)
#undef GROUP_OPS
#undef COMPARE_BRANCH
#undef CLEAR_READ_FLAGS
#undef LOAD_L
#undef LOAD_A
#undef LOAD_I

op_end:
    SYNC();
    frame->pc = frame->codeLength;
end_of_code:
    VM_BranchCount = branches;
    if (frame->callDepth > 0) {
        sp = VM_ReturnThroughEnd(sp, frame);
        goto reload;
    }
#undef DISPATCH
#undef NEXT
#undef SYNC
#undef COUNT_BRANCH
#undef LOAD_LOCALS

    VM_FinishLoop(frame, sp, result, savedArgCount);
    if (frame->localsBorrowed == 0 && frame->locals != nullptr)
        VM_FreeOwnLocals(frame, true);
}
