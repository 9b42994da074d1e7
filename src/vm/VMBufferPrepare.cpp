// VMBuffer_Prepare: the checks a code buffer passes before it runs, and its
// pre-resolved handler tables.
//
// The walk follows every path from the entry's start: fall-through, both
// edges of bt, bf, pushenv and popenv, the target of b. Each instruction is
// reached with a stack shape (a chain of ShapeNodes); an instruction's input
// shape is recorded on its first visit, and every later arrival must bring
// the same entry classes in the same order (4-byte scalars match 4-byte
// scalars, 8-byte ones match 8-byte ones; variables, strings and with
// records match only themselves). Instructions that end the code (ret, exit,
// b to the end) and those after which the handler can only fail have no
// successors. A call of "@@try_hook@@" opens a try block whose catch and
// finally code the object runtime resumes at with the stack empty but for the
// exception value: its two arguments must be constants (push.i, converted to
// values), and the walk goes on at each handler entry they name.
#include "vm/Code.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "vm/BuiltinFunction.h"
#include "vm/Bytecode.h"
#include "vm/VMCalls.h"
#include "vm/FastCode.h"
#include "vm/VMOperators.h"
#include "vm/ScriptString.h"
#include "vm/Stack.h"
#include "vm/VMVarAccess.h"
#include "vm/With.h"

namespace {

constexpr int32_t kUnvisited = -2;
constexpr int32_t kEmpty = -1;
// handlerIndex of a word that is an operand, not an instruction.
constexpr int32_t kNotInstruction = -1;
// A shape node whose entry is no known int32 constant.
constexpr int64_t kNoConstant = INT64_MIN;

// What an entry counts as where paths meet and where it is taken.
enum EntryKind { KIND_S4, KIND_S8, KIND_VAR, KIND_STR, KIND_WITH, KIND_NONE };

EntryKind KindOf(uint32_t entryClass)
{
    switch (entryClass) {
    case DT_FLOAT:
    case DT_INT32:
    case DT_BOOL:
        return KIND_S4;
    case DT_DOUBLE:
    case DT_INT64:
        return KIND_S8;
    case DT_VARIABLE:
        return KIND_VAR;
    case DT_STRING:
    case DT_DEBUG_STRING:
        return KIND_STR;
    case STACK_ENTRY_WITH:
        return KIND_WITH;
    default:
        return KIND_NONE;
    }
}

// The class of the entry a type pushes (the debugger's strings are strings).
uint8_t EntryClassOf(uint32_t type)
{
    return type == DT_DEBUG_STRING ? static_cast<uint8_t>(DT_STRING) : static_cast<uint8_t>(type);
}

class Walk {
public:
    Walk(VMBuffer* buffer, const char* name) : m_buffer(buffer), m_name(name != nullptr ? name : "<unnamed>") {}
    ~Walk()
    {
        MemFree(m_nodes);
        MemFree(m_constants);
        MemFree(m_work);
        MemFree(m_offsets);
    }

    bool Run();

private:
    bool Refuse(int32_t offset, const char* format, ...) __attribute__((format(printf, 3, 4)));
    bool Decode();
    bool Step(int32_t index);
    bool Flow(int32_t fromOffset, int32_t targetOffset, int32_t node);
    bool FlowIndex(int32_t fromOffset, int32_t index, int32_t node);
    bool SameShape(int32_t a, int32_t b) const;
    int32_t PushEntry(int32_t node, uint32_t entryClass);
    // The same for an entry whose value is the constant.
    int32_t PushConstant(int32_t node, uint32_t entryClass, int64_t constant);
    // The handler entries of a try block opened at offset by "@@try_hook@@"
    // with the two arguments on top of node.
    bool TryHandlers(int32_t offset, int32_t node);
    // Takes the top entry when it is of the expected kind; false (and the
    // refusal) otherwise.
    bool Take(int32_t offset, int32_t* node, uint32_t expected, const char* what);
    bool TakeCount(int32_t offset, int32_t* node, uint32_t expected, int64_t count, const char* what);
    bool CheckLocal(int32_t offset, int32_t id);
    // Takes what a variable reference reads from the stack (its index, a
    // target value) and checks a local's id.
    bool TakeReference(int32_t offset, uint32_t word, const VariableReference& r, int32_t* node);
    bool BranchTarget(int32_t offset, uint32_t word, int32_t* target);
    bool PushVariable(int32_t offset, uint32_t word, int32_t* node);
    bool PopVariable(int32_t offset, uint32_t word, int32_t* node, bool* next);

    VMBuffer* m_buffer;
    const char* m_name;
    int32_t* m_offsets = nullptr;  // offset of instruction i
    ShapeNode* m_nodes = nullptr;
    int64_t* m_constants = nullptr;  // beside m_nodes: the constant of each entry, or kNoConstant
    int32_t m_tryHookId = -2;        // the registry index of "@@try_hook@@" (-1 none), looked up once
    int32_t m_nodeCount = 0;
    int32_t m_nodeCapacity = 0;
    int32_t* m_work = nullptr;
    int32_t m_workCount = 0;
    int32_t m_maxDepth = 0;
    // The walk's shape nodes are bounded by the entry's size, so that a
    // forged entry cannot make the check itself take unbounded memory.
    int64_t m_nodeBudget = 0;
    // The deepest stack one path may build, also bounded by the size: a deep
    // path is refused when it passes it, not when the nodes of every path
    // have used up the budget.
    int64_t m_depthBudget = 0;
    // Set when a push would pass the stack limit or the node budget; the
    // step that did it is refused.
    const char* m_overflow = nullptr;
};

bool Walk::Refuse(int32_t offset, const char* format, ...)
{
    char reason[256];
    va_list args;
    va_start(args, format);
    vsnprintf(reason, sizeof(reason), format, args);
    va_end(args);
    char text[512];
    snprintf(text, sizeof(text), "Bad code in %s at offset %d: %s", m_name, offset, reason);
    MemFree(m_buffer->refusal);
    m_buffer->refusal = VM_StrDup(text);
    return false;
}

bool Walk::Decode()
{
    VMBuffer* b = m_buffer;
    const int32_t words = b->length / 4 + 1;
    b->handlerIndex = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * static_cast<size_t>(words)));
    m_offsets = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * static_cast<size_t>(words)));
    if (b->handlerIndex == nullptr || m_offsets == nullptr)
        FatalOutOfMemory(sizeof(int32_t) * static_cast<size_t>(words));
    for (int32_t i = 0; i < words; ++i)
        b->handlerIndex[i] = kNotInstruction;
    int32_t count = 0;
    int32_t offset = 0;
    while (offset < b->length) {
        if (b->length - offset < 4)
            return Refuse(offset, "instruction word cut off by the end of the code");
        const uint32_t word = Stack_Read<uint32_t>(b->code + offset);
        const int32_t size = Bytecode_InstructionSize(word);
        if (size > b->length - offset)
            return Refuse(offset, "operand runs past the end of the code");
        b->handlerIndex[offset / 4] = count;
        m_offsets[count++] = offset;
        offset += size;
    }
    b->handlerIndex[b->length / 4] = count;
    m_offsets[count] = b->length;
    b->instructionCount = count;
    return true;
}

bool Walk::SameShape(int32_t a, int32_t b) const
{
    while (a != b) {
        if (a < 0 || b < 0)
            return false;
        if (m_nodes[a].depth != m_nodes[b].depth || KindOf(m_nodes[a].entryClass) != KindOf(m_nodes[b].entryClass))
            return false;
        a = m_nodes[a].below;
        b = m_nodes[b].below;
    }
    return true;
}

int32_t Walk::PushEntry(int32_t node, uint32_t entryClass)
{
    const int64_t depth =
        static_cast<int64_t>(node >= 0 ? m_nodes[node].depth : 0) + Stack_EntrySize(static_cast<uint8_t>(entryClass));
    if (depth > VM_STACK_LIMIT || depth > m_depthBudget || m_nodeCount >= m_nodeBudget) {
        if (m_overflow == nullptr)
            m_overflow = depth > VM_STACK_LIMIT ? "the stack grows past the interpreter's limit"
                                                : "the stack grows beyond what an entry of this size can hold";
        return node;
    }
    if (m_nodeCount == m_nodeCapacity) {
        // Doubling, but never past the budget: the last growth of a forged
        // entry's walk would otherwise take up to twice what it may use.
        const int64_t doubled = m_nodeCapacity > 0 ? int64_t{m_nodeCapacity} * 2 : 64;
        const auto capacity = static_cast<int32_t>(doubled < m_nodeBudget ? doubled : m_nodeBudget);
        size_t size = sizeof(ShapeNode) * static_cast<size_t>(capacity);
        if (MEM_REALLOC_PTR(m_nodes, size) == nullptr)
            FatalOutOfMemory(size);
        if (MEM_REALLOC_PTR(m_constants, sizeof(int64_t) * static_cast<size_t>(capacity)) == nullptr)
            FatalOutOfMemory(sizeof(int64_t) * static_cast<size_t>(capacity));
        m_nodeCapacity = capacity;
    }
    m_constants[m_nodeCount] = kNoConstant;
    ShapeNode& entry = m_nodes[m_nodeCount];
    entry.below = node;
    entry.entryClass = static_cast<uint8_t>(entryClass);
    entry.depth = static_cast<int32_t>(depth);
    if (entry.depth > m_maxDepth)
        m_maxDepth = entry.depth;
    return m_nodeCount++;
}

int32_t Walk::PushConstant(int32_t node, uint32_t entryClass, int64_t constant)
{
    const int32_t pushed = PushEntry(node, entryClass);
    if (pushed >= 0 && pushed != node)
        m_constants[pushed] = constant;
    return pushed;
}

bool Walk::TryHandlers(int32_t offset, int32_t node)
{
    int32_t walk = node;
    for (int32_t argument = 0; argument < 2; ++argument, walk = m_nodes[walk].below) {
        const int64_t target = walk >= 0 ? m_constants[walk] : kNoConstant;
        if (target == kNoConstant)
            return Refuse(offset, "a try block's handler offsets must be constants");
        if (target == -1)
            continue;
        if (target < 0 || target >= m_buffer->length || (target & 3) != 0 ||
            m_buffer->handlerIndex[target / 4] == kNotInstruction)
            return Refuse(offset, "a try block's handler at offset %lld is not an instruction",
                          static_cast<long long>(target));
        if (!Flow(offset, static_cast<int32_t>(target), PushEntry(kEmpty, DT_VARIABLE)))
            return false;
    }
    return true;
}

bool Walk::Take(int32_t offset, int32_t* node, uint32_t expected, const char* what)
{
    if (*node < 0)
        return Refuse(offset, "stack underflow taking %s", what);
    const ShapeNode& top = m_nodes[*node];
    if (KindOf(top.entryClass) != KindOf(expected))
        return Refuse(offset, "%s expected on the stack, found an entry of type %d", what, top.entryClass);
    *node = top.below;
    return true;
}

bool Walk::TakeCount(int32_t offset, int32_t* node, uint32_t expected, int64_t count, const char* what)
{
    for (int64_t i = 0; i < count; ++i) {
        if (!Take(offset, node, expected, what))
            return false;
    }
    return true;
}

bool Walk::CheckLocal(int32_t offset, int32_t id)
{
    const int32_t slot = id - 100000;
    if (slot < 0 || slot >= m_buffer->localCount)
        return Refuse(offset, "local variable id %d outside the entry's %d locals", id, m_buffer->localCount);
    return true;
}

bool Walk::BranchTarget(int32_t offset, uint32_t word, int32_t* target)
{
    const int64_t to = static_cast<int64_t>(offset) + 4 * static_cast<int64_t>(Bytecode_BranchOffset(word));
    if (to < 0 || to > m_buffer->length)
        return Refuse(offset, "jump to offset %lld outside the code", static_cast<long long>(to));
    if (m_buffer->handlerIndex[to / 4] == kNotInstruction)
        return Refuse(offset, "jump to offset %lld inside an instruction", static_cast<long long>(to));
    *target = static_cast<int32_t>(to);
    return true;
}

bool Walk::FlowIndex(int32_t fromOffset, int32_t index, int32_t node)
{
    int32_t& state = m_buffer->stackShape[index];
    if (state == kUnvisited) {
        state = node;
        m_work[m_workCount++] = index;
        return true;
    }
    if (!SameShape(state, node))
        return Refuse(fromOffset, "the stack differs where paths meet at offset %d", m_offsets[index]);
    return true;
}

bool Walk::Flow(int32_t fromOffset, int32_t targetOffset, int32_t node)
{
    return FlowIndex(fromOffset, m_buffer->handlerIndex[targetOffset / 4], node);
}

bool Walk::TakeReference(int32_t offset, uint32_t word, const VariableReference& r, int32_t* node)
{
    if (r.hasIndex && !Take(offset, node, DT_INT32, "an array index"))
        return false;
    if (!r.targetInWord && !Take(offset, node, DT_INT32, "an instance target"))
        return false;
    if (r.targetInWord && r.target == -7 && Bytecode_HasOperand(word) && !CheckLocal(offset, r.id))
        return false;
    if (r.targetInWord && r.target == -9 && !Take(offset, node, DT_VARIABLE, "the target value"))
        return false;
    if (r.targetInWord && r.target == -10 && !TakeCount(offset, node, DT_VARIABLE, 2, "the target value and its key"))
        return false;
    return true;
}

bool Walk::PushVariable(int32_t offset, uint32_t word, int32_t* node)
{
    const VariableReference r = Bytecode_DecodeVarRef(word, m_buffer->code + offset + 4);
    if (!TakeReference(offset, word, r, node))
        return false;
    *node = PushEntry(*node, DT_VARIABLE);
    return true;
}

bool Walk::PopVariable(int32_t offset, uint32_t word, int32_t* node, bool* next)
{
    const uint32_t type1 = Bytecode_Type1(word);
    const uint32_t type2 = Bytecode_Type2(word);
    if (type1 == DT_IMMEDIATE) {
        // The swap form: the top entry goes under the m bytes below it, then
        // k bytes are dropped from the top.
        const int32_t n = Bytecode_EntrySize(type2);
        const int32_t m = 4 * static_cast<int8_t>(word & 0xFF);
        const int32_t k = 4 * static_cast<int8_t>((word >> 8) & 0xFF);
        if (n <= 0 || m < 0 || k < 0)
            return Refuse(offset, "malformed swap (entry %d, move %d, drop %d bytes)", n, m, k);
        if (*node < 0 || Stack_EntrySize(m_nodes[*node].entryClass) != n)
            return Refuse(offset, "the swapped entry is not a %d-byte entry", n);
        const uint8_t moved = m_nodes[*node].entryClass;
        int32_t walk = m_nodes[*node].below;
        uint8_t over[64];
        int32_t overCount = 0;
        int32_t bytes = 0;
        while (bytes < m) {
            if (walk < 0 || overCount == 64)
                return Refuse(offset, "swap past the entries on the stack");
            over[overCount++] = m_nodes[walk].entryClass;
            bytes += Stack_EntrySize(m_nodes[walk].entryClass);
            walk = m_nodes[walk].below;
        }
        if (bytes != m)
            return Refuse(offset, "swap splits a stack entry");
        walk = PushEntry(walk, moved);
        for (int32_t i = overCount - 1; i >= 0; --i)
            walk = PushEntry(walk, over[i]);
        bytes = 0;
        while (bytes < k) {
            if (walk < 0)
                return Refuse(offset, "stack underflow dropping %d bytes", k);
            bytes += Stack_EntrySize(m_nodes[walk].entryClass);
            walk = m_nodes[walk].below;
        }
        if (bytes != k)
            return Refuse(offset, "drop splits a stack entry");
        *node = walk;
        return true;
    }
    if (type1 != DT_INT32 && type1 != DT_VARIABLE)
        return Refuse(offset, "Pop :: Execution Error - Instruction malformed");
    const bool valueFirst = type1 == DT_INT32;
    const bool valueTypeOk = type2 == DT_DOUBLE || type2 == DT_INT32 || type2 == DT_INT64 || type2 == DT_BOOL ||
                             type2 == DT_VARIABLE || type2 == DT_STRING ||
                             (!valueFirst && (type2 == DT_DELETE || type2 == DT_UNDEFINED));
    if (!valueTypeOk)
        return Refuse(offset, "Pop :: Execution Engine (value type %u)", type2);
    const VariableReference r = Bytecode_DecodeVarRef(word, m_buffer->code + offset + 4);
    if (valueFirst && !Take(offset, node, type2, "the value to store"))
        return false;
    if (!TakeReference(offset, word, r, node))
        return false;
    if (!valueFirst && type2 != DT_DELETE && type2 != DT_UNDEFINED && !Take(offset, node, type2, "the value to store"))
        return false;
    if (type2 == DT_DELETE) {
        if (!r.targetInWord)
            return Refuse(offset, "delete through a target taken from the stack");
        const int32_t t = r.target;
        if (t == -7 || t == -9 || t == -10 || t == -11 || t == -12 || t == -13)
            *node = PushEntry(*node, DT_VARIABLE);
    }
    *next = true;
    return true;
}

bool Walk::Step(int32_t index)
{
    VMBuffer* b = m_buffer;
    const int32_t offset = m_offsets[index];
    const int32_t nextOffset = m_offsets[index + 1];
    const uint32_t word = Stack_Read<uint32_t>(b->code + offset);
    const uint32_t opcode = Bytecode_Opcode(word);
    const uint32_t type1 = Bytecode_Type1(word);
    const uint32_t type2 = Bytecode_Type2(word);
    int32_t node = b->stackShape[index];
    bool next = true;

    switch (opcode) {
    case OP_PUSH:
        if (type1 == DT_VARIABLE) {
            if (!PushVariable(offset, word, &node))
                return false;
        } else if (type1 <= DT_BOOL || type1 == DT_STRING || type1 == DT_DEBUG_STRING) {
            if (!Bytecode_HasOperand(word))
                return Refuse(offset, "push without its operand");
            if (type1 == DT_INT32)
                node = PushConstant(node, DT_INT32, Stack_Read<int32_t>(b->code + offset + 4));
            else
                node = PushEntry(node, EntryClassOf(type1));
        } else if (type1 == DT_IMMEDIATE) {
            node = PushEntry(node, DT_INT32);
        }
        break;
    case OP_PUSH_LOCAL:
    case OP_PUSH_GLOBAL:
    case OP_PUSH_BUILTIN:
        if (!Bytecode_HasOperand(word) || Bytecode_OperandSize(type1) < 4)
            return Refuse(offset, "variable push without its variable reference");
        if (opcode == OP_PUSH_LOCAL && !CheckLocal(offset, Bytecode_DecodeVarRef(word, b->code + offset + 4).id))
            return false;
        node = PushEntry(node, DT_VARIABLE);
        break;
    case OP_PUSH_I:
        node = PushConstant(node, DT_INT32, Bytecode_Immediate(word));
        break;
    case OP_POP:
        if (!PopVariable(offset, word, &node, &next))
            return false;
        break;
    case OP_DUP: {
        const uint32_t types = Bytecode_Types(word);
        if (Dup_IsSwap(word)) {
            if (types != DT_VARIABLE)
                break;  // nothing moves (the handler reports types 0-6)
            const int32_t a = static_cast<int32_t>((word >> 4) & 0xF);
            const int32_t bCount = static_cast<int32_t>(word & 0xF);
            int32_t walk = node;
            if (!TakeCount(offset, &walk, DT_VARIABLE, a + bCount, "a value to swap"))
                return false;
            break;
        }
        if (types > DT_STRING)
            break;
        const bool one = (word & 0x8000) != 0;
        const int32_t position = static_cast<int32_t>(word & 0x7FFF);
        const int32_t count = one ? 1 : position + 1;
        const int32_t span = one ? position + 1 : count;
        const int32_t size = Bytecode_EntrySize(types);
        if (types == DT_VARIABLE || types == DT_STRING) {
            int32_t walk = node;
            if (!TakeCount(offset, &walk, types, span, "an entry to duplicate"))
                return false;
        } else {
            const int64_t bytes = static_cast<int64_t>(span) * size;
            if ((node < 0 ? 0 : m_nodes[node].depth) < bytes)
                return Refuse(offset, "stack underflow duplicating %lld bytes", static_cast<long long>(bytes));
        }
        for (int32_t i = 0; i < count; ++i)
            node = PushEntry(node, types);
        break;
    }
    case OP_CONV:
    case OP_MUL:
    case OP_DIV:
    case OP_REM:
    case OP_MOD:
    case OP_ADD:
    case OP_SUB:
    case OP_AND:
    case OP_OR:
    case OP_XOR:
    case OP_NEG:
    case OP_NOT:
    case OP_SHL:
    case OP_SHR:
    case OP_SET: {
        OperatorEffect effect{};
        const bool handled = VM_OperatorStackEffect(word, &effect);
        // An int32 constant made a value stays a known constant.
        const int64_t carried = opcode == OP_CONV && Bytecode_OperatorMode(word) == 0 && type1 == DT_INT32 &&
                                        type2 == DT_VARIABLE && node >= 0
                                    ? m_constants[node]
                                    : kNoConstant;
        if (effect.takes >= 1 && !Take(offset, &node, type1, "an operand"))
            return false;
        if (effect.takes >= 2 && !Take(offset, &node, type2, "an operand"))
            return false;
        if (!handled) {
            next = false;  // the handler reports the pair and the run stops
            break;
        }
        if (effect.leaves >= 0)
            node = PushConstant(node, static_cast<uint32_t>(effect.leaves), carried);
        break;
    }
    case OP_B: {
        int32_t target = 0;
        if (!BranchTarget(offset, word, &target) || !Flow(offset, target, node))
            return false;
        next = false;
        break;
    }
    case OP_BT:
    case OP_BF: {
        int32_t target = 0;
        if (!BranchTarget(offset, word, &target) || !Take(offset, &node, DT_BOOL, "a 4-byte condition") ||
            !Flow(offset, target, node))
            return false;
        break;
    }
    case OP_CALL: {
        const int64_t argCount = word & 0xFFFF;
        if (type1 == DT_INT32) {
            if (!Bytecode_HasOperand(word))
                return Refuse(offset, "call without its function id");
            if (m_tryHookId == -2 && !BuiltinFunction_FindByName("@@try_hook@@", &m_tryHookId))
                m_tryHookId = -1;
            if (argCount == 2 && m_tryHookId >= 0 && Stack_Read<int32_t>(b->code + offset + 4) == m_tryHookId &&
                !TryHandlers(offset, node))
                return false;
        } else if (type1 == DT_VARIABLE) {
            if (!TakeCount(offset, &node, DT_VARIABLE, 2, "the method and self values"))
                return false;
        } else {
            return Refuse(offset, "DoCall :: Execution Engine type error");
        }
        if (!TakeCount(offset, &node, DT_VARIABLE, argCount, "an argument"))
            return false;
        node = PushEntry(node, DT_VARIABLE);
        break;
    }
    case OP_PUSHENV: {
        int32_t target = 0;
        if (!BranchTarget(offset, word, &target))
            return false;
        const bool objectForm = (word & BC_PUSHENV_OBJECT) != 0;
        if (!Take(offset, &node, objectForm ? DT_VARIABLE : DT_INT32, "the with target"))
            return false;
        node = PushEntry(node, STACK_ENTRY_WITH);
        if (!Flow(offset, target, node))
            return false;
        break;
    }
    case OP_POPENV: {
        if (node < 0 || m_nodes[node].entryClass != STACK_ENTRY_WITH)
            return Refuse(offset, "popenv without its with record on top of the stack");
        if (Bytecode_Types(word) != BC_POPENV_LEAVE) {
            int32_t target = 0;
            if (!BranchTarget(offset, word, &target) || !Flow(offset, target, node))
                return false;
        }
        node = m_nodes[node].below;
        break;
    }
    case OP_RET:
        if (type1 != DT_IMMEDIATE && Bytecode_EntrySize(type1) > 0 && !Take(offset, &node, type1, "the return value"))
            return false;
        next = false;
        break;
    case OP_EXIT:
        next = false;
        break;
    case OP_POPZ:
    case OP_BREAK:
        if (Bytecode_TopByte(word) == 0xFF) {
            if (Bytecode_Immediate(word) == -1) {
                int32_t walk = node;
                if (!Take(offset, &walk, DT_INT32, "the array index to check"))
                    return false;
            }
        } else if (Bytecode_EntrySize(type1) > 0 && type1 <= DT_STRING) {
            if (!Take(offset, &node, type1, "the entry to discard"))
                return false;
        }
        break;
    default:
        break;
    }
    if (next && !FlowIndex(offset, index + 1, node))
        return false;
    (void)nextOffset;
    return true;
}

bool Walk::Run()
{
    VMBuffer* b = m_buffer;
    if (!Decode())
        return false;
    const int32_t count = b->instructionCount;
    if (b->startOffset < 0 || b->startOffset > b->length || b->handlerIndex[b->startOffset / 4] == kNotInstruction ||
        (b->startOffset & 3) != 0)
        return Refuse(b->startOffset, "the entry does not start on an instruction");
    b->stackShape = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * static_cast<size_t>(count + 1)));
    m_work = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * static_cast<size_t>(count + 1)));
    if (b->stackShape == nullptr || m_work == nullptr)
        FatalOutOfMemory(sizeof(int32_t) * static_cast<size_t>(count + 1));
    for (int32_t i = 0; i <= count; ++i)
        b->stackShape[i] = kUnvisited;
    if (!FlowIndex(b->startOffset, b->handlerIndex[b->startOffset / 4], kEmpty))
        return false;
    // Four shape nodes a word of code leave room for every real entry (most
    // instructions push one entry or none, taking at least a word; an
    // element access duplicates two): the walk's nodes take at most 80
    // bytes a word, 20 times the code's size.
    m_nodeBudget = 4 * (static_cast<int64_t>(b->length) / 4 + 1) + 1024;
    // Two value entries a word: code pushes at most one entry for each word
    // it takes, but for the duplicates of an element access.
    m_depthBudget = 2 * 16 * (static_cast<int64_t>(b->length) / 4 + 1) + 4096;
    while (m_workCount > 0) {
        const int32_t index = m_work[--m_workCount];
        if (index >= count)
            continue;
        const bool stepped = Step(index);
        if (m_overflow != nullptr)
            return Refuse(m_offsets[index], "%s", m_overflow);
        if (!stepped)
            return false;
    }
    b->maxDepth = m_maxDepth;
    b->shapeNodes = m_nodes;
    m_nodes = nullptr;
    return true;
}

VMHandler ResolveHandler(const uint8_t* code, int32_t offset)
{
    const uint32_t word = Stack_Read<uint32_t>(code + offset);
    const uint32_t opcode = Bytecode_Opcode(word);
    const uint32_t type1 = Bytecode_Type1(word);
    const uint32_t type2 = Bytecode_Type2(word);
    if (opcode == OP_POP && type1 == DT_VARIABLE && type2 == DT_VARIABLE && Bytecode_Immediate(word) == -7 &&
        Bytecode_HasOperand(word))
        return VM_PopLocalFast;
    if (opcode == OP_CONV && ((word >> 8) & 0xF) == 0 && type1 == DT_INT32 && type2 == DT_VARIABLE)
        return VM_IntToRealOnStack;
    if (opcode == OP_CALL && type1 == DT_INT32 && Bytecode_HasOperand(word)) {
        const int32_t id = Stack_Read<int32_t>(code + offset + 4);
        if (id >= 0 && id < 100000)
            return VM_CallBuiltinOp;
        if (id >= 100000 && id < 499999)
            return VM_CallScriptById;
        return DoCall;
    }
    return VM_OpcodeHandlers[opcode];
}

}  // namespace

bool VMBuffer_PrepareOnce(VMBuffer* buffer, const char* entryName)
{
    if (buffer->refusal != nullptr)
        return false;
    Walk walk(buffer, entryName);
    if (!walk.Run()) {
        // A refused buffer keeps only its refusal.
        MemFree(buffer->handlerIndex);
        MemFree(buffer->stackShape);
        buffer->handlerIndex = nullptr;
        buffer->stackShape = nullptr;
        return false;
    }
    const int32_t count = buffer->instructionCount;
    buffer->handlers = static_cast<VMHandler*>(MEM_ALLOC_CLEAR(sizeof(VMHandler) * static_cast<size_t>(count + 1)));
    if (buffer->handlers == nullptr)
        FatalOutOfMemory(sizeof(VMHandler) * static_cast<size_t>(count + 1));
    for (int32_t offset = 0, i = 0; offset < buffer->length; ++i) {
        buffer->handlers[i] = ResolveHandler(buffer->code, offset);
        offset += Bytecode_InstructionSize(Stack_Read<uint32_t>(buffer->code + offset));
    }
    FastCode_Build(buffer);

    const bool hasLocals = (((buffer->argWord >> 13) & 7) & CODE_FLAG_NO_LOCALS) == 0;
    const int32_t localCount = hasLocals && buffer->localCount > 0 ? buffer->localCount : 0;
    buffer->callSlots = localCount <= VM_STACK_LOCALS_LIMIT ? localCount : 0;
    buffer->callLocals = !hasLocals                           ? VM_CALL_LOCALS_NONE
                         : localCount > VM_STACK_LOCALS_LIMIT ? VM_CALL_LOCALS_OBJECT
                                                              : VM_CALL_LOCALS_STACK;
    // The alignment, the record, the locals, the deepest stack and the margin.
    buffer->callStackNeed =
        4 + static_cast<int32_t>(sizeof(VMCallRecord)) + 16 * buffer->callSlots + buffer->maxDepth + VM_STACK_MARGIN;
    buffer->startIndex = buffer->handlerIndex[buffer->startOffset / 4];
    return true;
}

bool VMBuffer_IsHandlerEntry(const VMBuffer* buffer, int32_t offset)
{
    if (buffer == nullptr || buffer->stackShape == nullptr || offset < 0 || offset >= buffer->length ||
        (offset & 3) != 0)
        return false;
    const int32_t index = buffer->handlerIndex[offset / 4];
    if (index == kNotInstruction)
        return false;
    // Reached by the walk with just the exception value on the stack.
    const int32_t node = buffer->stackShape[index];
    return node >= 0 && buffer->shapeNodes[node].below == kEmpty && buffer->shapeNodes[node].entryClass == DT_VARIABLE;
}

int32_t VMBuffer_ShapeAt(const VMBuffer* buffer, int32_t offset)
{
    if (buffer->stackShape == nullptr || offset < 0 || offset > buffer->length)
        return -1;
    int32_t index = offset == buffer->length ? buffer->instructionCount : buffer->handlerIndex[offset / 4];
    return buffer->stackShape[index];
}
