// Operator handlers and the stack effect of operator words.
#include "vm/Operators.h"

#include <cstring>

#include "vm/Bytecode.h"
#include "vm/ScriptString.h"
#include "vm/StringHandles.h"
#include "vm/VMStack.h"

// Runs operator words on a stack that grows downward: the right operand lies at sp, the left one
// just above it, and a handler returns the new top. DoAdd and DoSet read both entries into Operand
// records, work out a result, release the operand values and push the result where the operands
// were. Operator_StackEffect tells from the word alone how many entries are taken and what type is
// left, and shares TypedBinaryResult with DoAdd so that both agree on result types. The epsilon
// here is the tolerance of DoSet: differences up to 1e-10 either way count as equal.
double Math_Epsilon = 1e-10;

namespace {

// Working types of the typed operators.
enum Working : int32_t { W_DOUBLE, W_INT32, W_INT64, W_STRING, W_BOOL, W_FLOAT, W_UNDEFINED, W_NONE };

constexpr int32_t kTypedMode = 0;

bool IsVariable(uint32_t type)
{
    return type == DT_VARIABLE;
}

Working RawWorking(uint32_t type)
{
    // A variable entry gives W_NONE here, because its working type depends on the kind it holds at
    // run time; VariableWorking supplies that.
    switch (type) {
    case DT_DOUBLE:
        return W_DOUBLE;
    case DT_INT32:
        return W_INT32;
    case DT_INT64:
        return W_INT64;
    case DT_STRING:
        return W_STRING;
    case DT_BOOL:
        return W_BOOL;
    case DT_FLOAT:
        return W_FLOAT;
    default:
        return W_NONE;
    }
}

// The result class of two numeric working types: double wins, then int64.
int32_t NumericResult(Working left, Working right)
{
    // Both sides must already have passed IsNumeric, since any pair without a double or an int64
    // comes out as int32. For example, int32 with int64 gives int64.
    if (left == W_DOUBLE || right == W_DOUBLE)
        return DT_DOUBLE;
    if (left == W_INT64 || right == W_INT64)
        return DT_INT64;
    return DT_INT32;
}

bool IsNumeric(Working w)
{
    // Raw bools and floats do not count as numeric, so typed pairs holding them give -1 unless an
    // operator handles them explicitly.
    return w == W_DOUBLE || w == W_INT32 || w == W_INT64;
}

// The raw (non-variable) result class of a typed binary operator, or -1 for
// an unhandled pair.
int32_t TypedBinaryResult(uint32_t opcode, Working left, Working right)
{
    // Outside add and mul a string takes part as a double: sub of a string and an int32 becomes
    // double with int32 and gives DT_DOUBLE. Add and mul must see the string itself, because it
    // selects their result class.
    const bool convertsStrings = opcode != OP_ADD && opcode != OP_MUL;
    if (convertsStrings) {
        if (left == W_STRING)
            left = W_DOUBLE;
        if (right == W_STRING)
            right = W_DOUBLE;
    }
    switch (opcode) {
    case OP_ADD:
        if (left == W_STRING && right == W_STRING)
            return DT_STRING;
        // The order of operands matters: int32 plus string keeps the class of the left side,
        // DT_INT32, while string plus int32 drops to the next line, fails IsNumeric and gives -1.
        if (IsNumeric(left) && right == W_STRING)
            return static_cast<int32_t>(left == W_DOUBLE ? DT_DOUBLE : left == W_INT32 ? DT_INT32 : DT_INT64);
        return IsNumeric(left) && IsNumeric(right) ? NumericResult(left, right) : -1;
    case OP_MUL:
        // Only a double or int32 on the left pairs with a string on the right. With the string on
        // the left and a number on the right, the numeric test below gives -1.
        if (right == W_STRING)
            return left == W_DOUBLE || left == W_INT32 ? static_cast<int32_t>(DT_STRING) : -1;
        return IsNumeric(left) && IsNumeric(right) ? NumericResult(left, right) : -1;
    case OP_REM:
        if (!IsNumeric(left) || !IsNumeric(right))
            return -1;
        // An exception to double wins: double rem int64 gives int64, whereas int64 rem double
        // still gives double.
        if (left == W_DOUBLE && right == W_INT64)
            return DT_INT64;
        return NumericResult(left, right);
    case OP_AND:
    case OP_OR:
    case OP_XOR:
        if (left == W_BOOL && right == W_BOOL)
            return DT_BOOL;
        // Strings have become doubles by now, so a string with a bool also lands here: double for
        // and and or, -1 for xor.
        if ((left == W_BOOL && right == W_DOUBLE) || (left == W_DOUBLE && right == W_BOOL))
            return opcode == OP_XOR ? -1 : static_cast<int32_t>(DT_DOUBLE);
        return IsNumeric(left) && IsNumeric(right) ? NumericResult(left, right) : -1;
    default:  // sub, div, mod, shl, shr
        return IsNumeric(left) && IsNumeric(right) ? NumericResult(left, right) : -1;
    }
}

// The working type of a variable entry for the arithmetic operators, or
// W_NONE for a kind that is an error there.
Working VariableWorking(const ScriptValue& value)
{
    // A bool kept in a variable stores its payload as a real, as PushResult writes it, so it works
    // as a double. Undefined has its own working type because DoSet can compare it while DoAdd
    // reports it as an error.
    switch (value.kind) {
    case KIND_NUMBER:
    case KIND_BOOL:
        return W_DOUBLE;
    case KIND_INT32:
        return W_INT32;
    case KIND_INT64:
        return W_INT64;
    case KIND_STRING:
        return W_STRING;
    case KIND_UNDEFINED:
        return W_UNDEFINED;
    default:
        return W_NONE;
    }
}

// One operand of a typed operator, read from its entry.
struct Operand {
    Working working;
    uint32_t type;
    // Bytes the entry occupies on the stack; the handlers add it to sp to reach the next operand.
    int32_t size;
    // Filled for double working types and raw floats; otherwise it stays 0.
    double real;
    // Filled for int32, int64 and raw bool entries. DoSet also puts the low payload bits of
    // arrays, pointers, objects and undefined here.
    int64_t integer;
    ScriptValue value;  // a variable entry, or a string entry as a value (owning)
};

// Reads the entry without moving the stack pointer, so the caller steps over it by size.
// Afterwards the operand may own a value, and each path out of the caller has to release it.
void ReadOperand(uint32_t type, const uint8_t* entry, Operand* operand)
{
    operand->type = type;
    operand->size = Bytecode_EntrySize(type);
    operand->real = 0;
    operand->integer = 0;
    SetValueUndefined(&operand->value);
    if (IsVariable(type)) {
        Stack_ReadValue(&operand->value, entry);
        // The working type follows the kind found in the entry, so the same operator word can take
        // a different branch on each run.
        operand->working = VariableWorking(operand->value);
        if (operand->working == W_DOUBLE)
            operand->real = operand->value.real;
        else if (operand->working == W_INT32)
            operand->integer = operand->value.i32;
        else if (operand->working == W_INT64)
            operand->integer = operand->value.i64;
        return;
    }
    operand->working = RawWorking(type);
    switch (type) {
    case DT_DOUBLE:
        operand->real = Stack_ReadDouble(entry);
        break;
    case DT_INT32:
    case DT_BOOL:
        operand->integer = Stack_ReadInt32(entry);
        break;
    case DT_INT64:
        operand->integer = Stack_ReadInt64(entry);
        break;
    case DT_FLOAT:
        operand->real = Stack_ReadFloat(entry);
        break;
    case DT_STRING:
        VM_TakeEntryValue(&operand->value, DT_STRING, entry);
        break;
    default:
        break;
    }
}

// The variable-kind error of an operand: "<name> :n: ..." texts.
bool OperandKindError(VMFrame* frame, const char* name, int32_t position, const Operand& operand)
{
    // Lets through raw operands and variables with a usable working type; only variables that are
    // W_NONE or W_UNDEFINED go on to the message. An undefined right operand of DoAdd, for
    // example, reports "DoAdd :1: undefined value", position 1 being the top of the stack.
    if (!IsVariable(operand.type) || operand.working != W_NONE) {
        if (!(IsVariable(operand.type) && operand.working == W_UNDEFINED))
            return false;
    }
    const char* what = "Malformed variable";
    switch (operand.value.kind) {
    case KIND_PTR:
        what = "illegal pointer use";
        break;
    case KIND_UNDEFINED:
        what = "undefined value";
        break;
    case KIND_ARRAY:
        what = "illegal array use";
        break;
    default:
        break;
    }
    VMError(frame, "%s :%d: %s", name, position, what);
    return true;
}

double AsDouble(const Operand& operand)
{
    // An int64 beyond 2^53 in magnitude may be rounded by this conversion.
    return operand.working == W_DOUBLE ? operand.real : static_cast<double>(operand.integer);
}

const char* OperandText(const Operand& operand)
{
    // The empty string stands in for null because strlen and strcmp need a real pointer. Callers
    // finish with the text before they release the operand's value.
    const char* text = StringValueText(&operand.value);
    return text != nullptr ? text : "";
}

// Pushes a typed result in place of both operands at `base` (the address
// past the left operand).
uint8_t* PushResult(uint8_t* base, bool asVariable, int32_t resultClass, double real, int64_t integer,
                    ScriptString* string)
{
    // The entry is written downward from base, so base must first move by the size of the result:
    // 16 bytes for a variable, 8 for a double or int64, 4 for the rest. Adding two int32 entries
    // at address 100 gives base 108 and a result at 104.
    if (asVariable) {
        ScriptValue value;
        value.flags = 0;
        switch (resultClass) {
        case DT_DOUBLE:
            value.real = real;
            value.kind = KIND_NUMBER;
            break;
        case DT_INT32:
            // The int32 covers only half of the payload, so the whole of it is cleared first to
            // leave no stray bits in the other half.
            value.bits = 0;
            value.i32 = static_cast<int32_t>(integer);
            value.kind = KIND_INT32;
            break;
        case DT_INT64:
            value.i64 = integer;
            value.kind = KIND_INT64;
            break;
        case DT_STRING:
            value.bits = 0;
            value.str = string;
            value.kind = KIND_STRING;
            break;
        default:
            // A bool in a variable is stored as the real 0 or 1, which is what lets
            // VariableWorking treat it as a double.
            value.real = static_cast<double>(integer);
            value.kind = KIND_BOOL;
            break;
        }
        base -= 16;
        Stack_WriteValue(base, &value);
        return base;
    }
    switch (resultClass) {
    case DT_DOUBLE:
        base -= 8;
        Stack_WriteDouble(base, real);
        return base;
    case DT_INT64:
        base -= 8;
        Stack_WriteInt64(base, integer);
        return base;
    case DT_STRING: {
        base -= 4;
        // A raw string entry is 4 bytes and holds a handle to the record rather than its pointer.
        uint32_t handle = StringHandle_Make(string);
        memcpy(base, &handle, 4);
        return base;
    }
    default:
        base -= 4;
        Stack_WriteInt32(base, static_cast<int32_t>(integer));
        return base;
    }
}

ScriptString* Concatenate(const char* left, const char* right)
{
    const size_t leftLength = strlen(left);
    const size_t rightLength = strlen(right);
    // The length passed leaves out the terminator, which is still written at the end: "ab" and
    // "cde" give length 5 and a zero at text[5]. The record's buffer must therefore hold one byte
    // more than its length.
    auto* record = new ScriptString(static_cast<int32_t>(leftLength + rightLength));
    char* text = record->MutableText();
    memcpy(text, left, leftLength);
    memcpy(text + leftLength, right, rightLength);
    text[leftLength + rightLength] = '\0';
    return record;
}

// The unhandled-pair error of an operator not yet built beyond its typed
// pairs.
uint8_t* Unhandled(VMFrame* frame, const char* text, uint8_t* sp)
{
    // The text goes in as an argument, so a percent sign in it is not read as a format. The stack
    // pointer comes back as given, which leaves it to the caller to decide whether the operands
    // are dropped.
    VMError(frame, "%s", text);
    return sp;
}

}  // namespace

// Works without running the operator or touching a stack. A false return means that no result type
// can be told from the word; leaves is -1 when nothing is left or the type is unknown.
bool Operator_StackEffect(uint32_t word, OperatorEffect* effect)
{
    const uint32_t opcode = Bytecode_Opcode(word);
    const uint32_t type1 = Bytecode_Type1(word);
    const uint32_t type2 = Bytecode_Type2(word);
    const int32_t mode = static_cast<int32_t>(Bytecode_OperatorMode(word));
    // Type codes above DT_STRING are taken not to name a stack entry, so this test depends on the
    // order of the DT_ values.
    const bool entry1 = type1 <= DT_STRING;
    const bool entry2 = type2 <= DT_STRING;
    effect->takes = 0;
    effect->leaves = -1;
    switch (opcode) {
    case OP_CONV:
        effect->takes = entry1 ? 1 : 0;
        // In a nonzero mode the low bit picks the result: mode 3 leaves a bool, mode 2 a variable.
        if (mode != 0) {
            effect->leaves = static_cast<int32_t>((mode & 1) != 0 ? DT_BOOL : DT_VARIABLE);
            return entry1;
        }
        effect->leaves = entry2 ? static_cast<int32_t>(type2) : -1;
        return true;
    case OP_NEG:
    case OP_NOT:
        if (!entry1)
            return true;  // nothing happens
        effect->takes = 1;
        // Modes 1 and 2 leave a variable, except that not in mode 1 leaves a bool. In other modes
        // the operand's type is kept, apart from a string, which becomes a variable.
        if (mode == 1 || mode == 2)
            effect->leaves = static_cast<int32_t>(opcode == OP_NOT && mode == 1 ? DT_BOOL : DT_VARIABLE);
        else
            effect->leaves = type1 == DT_STRING ? static_cast<int32_t>(DT_VARIABLE) : static_cast<int32_t>(type1);
        return true;
    case OP_SET:
        if (!entry1 || !entry2)
            return false;
        effect->takes = 2;
        // The comparison kind does not affect the type, since each of them ends in a truth value.
        effect->leaves = DT_BOOL;
        return true;
    default:
        break;
    }
    if (!entry1 || !entry2)
        return false;
    effect->takes = 2;
    // Decides which modes force a variable result even for two raw operands. Mode 2 does so for
    // add but not for sub, rem has no such mode, and for and, or, xor and the shifts any nonzero
    // mode does.
    const bool runtimeMode = (opcode == OP_ADD || opcode == OP_NEG) ? (mode == 1 || mode == 2)
                             : opcode == OP_REM                     ? false
                             : (opcode == OP_SUB || opcode == OP_MUL || opcode == OP_DIV || opcode == OP_MOD)
                                 ? mode == 1
                                 : mode != kTypedMode;
    if (runtimeMode || IsVariable(type1) || IsVariable(type2)) {
        effect->leaves = DT_VARIABLE;
        return true;
    }
    // Type 1 describes the top of the stack, which is the right operand, so the two are passed in
    // swapped order. Type 1 string with type 2 int32 is int32 plus string and leaves DT_INT32.
    effect->leaves = TypedBinaryResult(opcode, RawWorking(type2), RawWorking(type1));
    return effect->leaves >= 0;
}

// ---------------------------------------------------------------------------
// add

uint8_t* DoAdd(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame)
{
    (void)operand;
    Operand right;
    Operand left;
    // The right operand has to be read first, because its size is needed to find the left one.
    ReadOperand(Bytecode_Type1(word), sp, &right);
    ReadOperand(Bytecode_Type2(word), sp + right.size, &left);
    uint8_t* const base = sp + right.size + left.size;
    // One variable operand is enough to make the result a variable entry, the same rule that
    // Operator_StackEffect applies.
    const bool asVariable = IsVariable(right.type) || IsVariable(left.type);
    auto release = [&]() {
        ReleaseValue(&right.value);
        ReleaseValue(&left.value);
    };
    // On an error both operands are gone from the stack and no result is pushed.
    if (OperandKindError(frame, "DoAdd", 1, right) || OperandKindError(frame, "DoAdd", 2, left)) {
        release();
        return base;
    }
    // Uses the working types found at run time, so two variables holding int32 values add as
    // int32.
    const int32_t result = TypedBinaryResult(OP_ADD, left.working, right.working);
    if (result == DT_STRING) {
        // The join must come before the release, because it reads the text through the operand
        // values.
        ScriptString* joined = Concatenate(OperandText(left), OperandText(right));
        release();
        return PushResult(base, asVariable, DT_STRING, 0, 0, joined);
    }
    // The string test is needed beside the sign test: a number plus a string gets a valid class
    // from TypedBinaryResult, yet the operand's numeric fields hold only 0.
    if (result < 0 || right.working == W_STRING) {
        // Numbers with strings read the text as a number: the conversion
        // routines of the operators are not here yet.
        release();
        return Unhandled(frame, "DoAdd :: Execution Error", base);
    }
    double real = 0;
    int64_t integer = 0;
    if (result == DT_DOUBLE) {
        real = AsDouble(left) + AsDouble(right);
    } else if (result == DT_INT64) {
        // Adding as unsigned makes an overflow wrap, where signed addition would be undefined
        // behaviour. In the int32 case below, 2147483647 + 1 becomes -2147483648.
        integer = static_cast<int64_t>(static_cast<uint64_t>(left.integer) + static_cast<uint64_t>(right.integer));
    } else {
        integer = static_cast<int32_t>(static_cast<uint32_t>(left.integer) + static_cast<uint32_t>(right.integer));
    }
    release();
    return PushResult(base, asVariable, result, real, integer, nullptr);
}

// ---------------------------------------------------------------------------
// set

uint8_t* DoSet(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame)
{
    (void)operand;
    // The mode field carries the comparison: 1 less, 2 less or equal, 3 equal, 4 not equal, 5
    // greater or equal, 6 greater.
    const int32_t kind = static_cast<int32_t>(Bytecode_OperatorMode(word));
    Operand right;
    Operand left;
    ReadOperand(Bytecode_Type1(word), sp, &right);
    ReadOperand(Bytecode_Type2(word), sp + right.size, &left);
    uint8_t* base = sp + right.size + left.size;
    // In comparisons arrays, pointers and objects compare by address.
    for (Operand* o : {&right, &left}) {
        if (!IsVariable(o->type))
            continue;
        const uint32_t k = o->value.kind;
        if (k == KIND_ARRAY || k == KIND_PTR || k == KIND_OBJECT) {
            // ReadOperand left these kinds as W_NONE. As int32 they reach the integer branch,
            // where equal payloads give a difference of 0 and so compare equal.
            o->working = W_INT32;
            o->integer = static_cast<int32_t>(o->value.bits & 0xFFFFFFFFu);
        } else if (k == KIND_UNDEFINED) {
            // Undefined keeps its own working type, so it is comparable only with another
            // undefined.
            o->working = W_UNDEFINED;
            o->integer = static_cast<int32_t>(o->value.bits & 0xFFFFFFFFu);
        } else if (o->working == W_NONE) {
            VMError(frame, "DoSet :%d: Malformed variable", o == &right ? 1 : 2);
            ReleaseValue(&right.value);
            ReleaseValue(&left.value);
            return base;
        }
    }
    if (kind < 1 || kind > 6) {
        ReleaseValue(&right.value);
        ReleaseValue(&left.value);
        VMError(frame, "DoSet :: comparison kind %d of the object runtime is not available", kind);
        return base;
    }
    const double e = Math_Epsilon;
    bool comparable = true;
    // Each branch below reduces its pair to d, whose sign orders left against right, so the six
    // kinds need to be tested only once, at the end.
    double d = 0;
    const Working l = left.working;
    const Working r = right.working;
    const bool lInt = l == W_INT32 || l == W_BOOL;
    const bool rInt = r == W_INT32 || r == W_BOOL;
    if (l == W_STRING && r == W_STRING) {
        const int c = strcmp(OperandText(left), OperandText(right));
        // The result of strcmp is reduced to -1, 0 or 1, so unequal texts always fall outside the
        // epsilon.
        d = c < 0 ? -1.0 : c > 0 ? 1.0 : 0.0;
    } else if ((l == W_DOUBLE && IsNumeric(r)) || (r == W_DOUBLE && IsNumeric(l))) {
        d = AsDouble(left) - AsDouble(right);
    } else if (lInt && rInt) {
        // Both fields are 64 bits wide, so even -2147483648 minus 2147483647 gives -4294967295
        // without overflow.
        d = static_cast<double>(left.integer - right.integer);
    } else if ((l == W_INT32 || l == W_INT64) && (r == W_INT32 || r == W_INT64)) {
        d = static_cast<double>(
            static_cast<int64_t>(static_cast<uint64_t>(left.integer) - static_cast<uint64_t>(right.integer)));
    } else if ((l == W_DOUBLE && r == W_BOOL) || (l == W_BOOL && r == W_DOUBLE)) {
        const double difference = AsDouble(left) - AsDouble(right);
        // The difference is cut toward zero, so 1.5 against a raw true gives 0.5, then 0, and
        // counts as equal. The range test comes first because converting a double that does not
        // fit in int32 is undefined; such differences become INT32_MIN.
        d = difference > -2147483649.0 && difference < 2147483648.0 ? static_cast<int32_t>(difference) : INT32_MIN;
    } else if (l == W_UNDEFINED && r == W_UNDEFINED) {
        d = static_cast<double>(left.integer - right.integer);
    } else {
        comparable = false;
    }
    // From here on only d and comparable are needed, so the values can go before the result is
    // written.
    ReleaseValue(&right.value);
    ReleaseValue(&left.value);
    bool truth = false;
    if (!comparable) {
        // A pair with no common ground, such as a string and an int32, is simply not equal; the
        // other five kinds are false.
        truth = kind == 4;
    } else {
        // The epsilon widens equality and narrows the strict tests: d = 5e-11 makes kinds 2, 3, 4
        // and beyond see a tie, so less and greater are false while less or equal is true.
        switch (kind) {
        case 1:
            truth = d < -e;
            break;
        case 2:
            truth = d <= e;
            break;
        case 3:
            truth = -e <= d && d <= e;
            break;
        case 4:
            truth = d < -e || d > e;
            break;
        case 5:
            truth = d >= -e;
            break;
        default:
            truth = d > e;
            break;
        }
    }
    base -= 4;
    Stack_WriteInt32(base, truth ? 1 : 0);
    return base;
}

// ---------------------------------------------------------------------------
// conv

uint8_t* VM_IntToRealOnStack(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame)
{
    (void)word;
    (void)operand;
    (void)frame;
    // The number must be read before anything is written: the 16-byte entry starts at sp - 12, so
    // its kind word at offset 12 lands exactly on the int32.
    const int32_t number = Stack_ReadInt32(sp);
    // Payload and kind are written; the flags word keeps what the stack held.
    uint8_t* value = sp + 4 - 16;
    const double real = number;
    const uint32_t kind = KIND_NUMBER;
    // Entries of 4, 8 and 16 bytes share the stack, so this address need not be a multiple of 8;
    // memcpy copes with that.
    memcpy(value, &real, 8);
    memcpy(value + 12, &kind, 4);
    return value;
}

uint8_t* DoConv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame)
{
    const uint32_t from = Bytecode_Type1(word);
    const uint32_t to = Bytecode_Type2(word);
    if (Bytecode_OperatorMode(word) == 0 && from == DT_INT32 && to == DT_VARIABLE)
        return VM_IntToRealOnStack(word, sp, operand, frame);
    // Nothing has to change, so the entry stays where it is and no value is taken or released.
    if (Bytecode_OperatorMode(word) == 0 && from == to && from <= DT_STRING)
        return sp;
    if (Bytecode_OperatorMode(word) == 0 && to == DT_VARIABLE &&
        (from == DT_DOUBLE || from == DT_INT64 || from == DT_BOOL || from == DT_STRING)) {
        ScriptValue value;
        VM_TakeEntryValue(&value, from, sp);
        // Payload and kind are set again from the entry itself, so an int64 keeps its full 64 bits
        // and its own kind.
        if (from == DT_INT64) {
            value.i64 = Stack_ReadInt64(sp);
            value.kind = KIND_INT64;
        }
        // The new entry ends where the old one ended: a double moves the top down by 8 bytes, a
        // bool or string by 12. The two overlap, so the old entry has to be read before this
        // write.
        uint8_t* top = sp + Bytecode_EntrySize(from) - 16;
        Stack_WriteValue(top, &value);
        return top;
    }
    // Other type pairs and all nonzero modes end here, with the entry left in place.
    return Unhandled(frame, "DoConv :: Execution Error", sp);
}

// ---------------------------------------------------------------------------
// The operators whose typed pairs come with the operator set: each reports
// its unhandled-pair error for now.

uint8_t* DoMul(uint32_t, uint8_t* sp, const uint8_t*, VMFrame* frame)
{
    // The stack pointer is returned unmoved, so both operands are still on the stack after the
    // error, unlike in DoAdd, which drops them.
    return Unhandled(frame, "DoMul :: Execution Error", sp);
}

uint8_t* DoDiv(uint32_t, uint8_t* sp, const uint8_t*, VMFrame* frame)
{
    return Unhandled(frame, "DoDiv :: Execution Error", sp);
}

uint8_t* DoRem(uint32_t, uint8_t* sp, const uint8_t*, VMFrame* frame)
{
    return Unhandled(frame, "DoRem :: Execution Error", sp);
}

uint8_t* DoMod(uint32_t, uint8_t* sp, const uint8_t*, VMFrame* frame)
{
    return Unhandled(frame, "DoMod :: Execution Error", sp);
}

uint8_t* DoSub(uint32_t, uint8_t* sp, const uint8_t*, VMFrame* frame)
{
    return Unhandled(frame, "DoSub:: Execution Error", sp);
}

uint8_t* DoAnd(uint32_t, uint8_t* sp, const uint8_t*, VMFrame* frame)
{
    return Unhandled(frame, "DoAnd :: Execution Error", sp);
}

uint8_t* DoOr(uint32_t, uint8_t* sp, const uint8_t*, VMFrame* frame)
{
    return Unhandled(frame, "DoOr :: Execution Error", sp);
}

uint8_t* DoXor(uint32_t, uint8_t* sp, const uint8_t*, VMFrame* frame)
{
    return Unhandled(frame, "DoXor :: Execution Error", sp);
}

uint8_t* DoNeg(uint32_t, uint8_t* sp, const uint8_t*, VMFrame* frame)
{
    return Unhandled(frame, "DoNeg :: Execution Error", sp);
}

uint8_t* DoNot(uint32_t, uint8_t* sp, const uint8_t*, VMFrame* frame)
{
    return Unhandled(frame, "DoNot :: Execution Error", sp);
}

uint8_t* DoShl(uint32_t, uint8_t* sp, const uint8_t*, VMFrame* frame)
{
    return Unhandled(frame, "DoShl :: Execution Error", sp);
}

uint8_t* DoShr(uint32_t, uint8_t* sp, const uint8_t*, VMFrame* frame)
{
    return Unhandled(frame, "DoShr :: Execution Error", sp);
}
