// Operator handlers and the stack effect of operator words.
#include "vm/VMOperators.h"

#include <cinttypes>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "vm/Bytecode.h"
#include "vm/Int64Math.h"
#include "vm/ScriptString.h"
#include "vm/StringHandles.h"
#include "vm/Stack.h"
#include "vm/VMObjectOperators.h"
#include "vm/ValueConvert.h"

// Runs the arithmetic, bitwise, shift, unary, comparison and conversion opcodes on a stack that
// grows towards lower addresses, and tells beforehand what such a word takes and leaves. The right
// operand lies at sp and is described by type1; the left lies past it, described by type2. Binary
// handlers share TypedBinary: a fast path for numbers, then the object runtime if the mode asks
// for it, else reading, TypedResult, computing, releasing and pushing. VM_OperatorStackEffect asks
// the same TypedResult, so a change there moves prediction and execution together. Math_Epsilon is
// the tolerance DoSet passes to Operator_Decide.
double Math_Epsilon = 1e-10;

namespace {

// ---------------------------------------------------------------------------
// Working types and operands

// Working types of the typed operators. Bool and float are raw entries only:
// a variable holding a bool works as a double.
enum Working : uint8_t { W_DOUBLE, W_INT32, W_INT64, W_STRING, W_BOOL, W_FLOAT, W_UNDEFINED, W_NONE };

// A variable has no entry here, because its working type depends on the kind it holds at run time;
// it gives W_NONE, which TypedResult refuses.
Working RawWorking(uint32_t type)
{
    switch (type) {
    case DT_DOUBLE:
        return W_DOUBLE;
    case DT_FLOAT:
        return W_FLOAT;
    case DT_INT32:
        return W_INT32;
    case DT_INT64:
        return W_INT64;
    case DT_BOOL:
        return W_BOOL;
    case DT_STRING:
        return W_STRING;
    default:
        return W_NONE;
    }
}

// Raw bools and floats do not count, so a pair with either of them reaches a result only through a
// rule of its own in TypedResult. A raw float plus a double, for example, is unhandled.
bool IsNumeric(Working w)
{
    return w == W_DOUBLE || w == W_INT32 || w == W_INT64;
}

// The result class of two numeric working types: double wins, then int64.
int32_t NumericResult(Working left, Working right)
{
    if (left == W_DOUBLE || right == W_DOUBLE)
        return DT_DOUBLE;
    if (left == W_INT64 || right == W_INT64)
        return DT_INT64;
    return DT_INT32;
}

// The data type of a typed binary operator's result from the working types
// of its operands (strings already read as doubles where the operator does
// that), or -1 for an unhandled pair.
int32_t TypedResult(uint32_t opcode, Working left, Working right)
{
    // The rules are not symmetric: type1 and type2 cannot be swapped freely. A number plus a
    // string takes the number's type, so int32 1 + "5" is the int32 6, while "5" + 1 falls through
    // to the numeric test and gives -1.
    switch (opcode) {
    case OP_ADD:
        if (left == W_STRING && right == W_STRING)
            return DT_STRING;
        if (right == W_STRING)
            return left == W_DOUBLE  ? static_cast<int32_t>(DT_DOUBLE)
                   : left == W_INT32 ? static_cast<int32_t>(DT_INT32)
                   : left == W_INT64 ? static_cast<int32_t>(DT_INT64)
                                     : -1;
        break;
    case OP_MUL:
        // A number times a string repeats the string. The count must be a double or an int32; an
        // int64 count, or the string on the left, is unhandled.
        if (right == W_STRING)
            return left == W_DOUBLE || left == W_INT32 ? static_cast<int32_t>(DT_STRING) : -1;
        break;
    case OP_REM:
        // This pair departs from NumericResult, which would give a double. The opposite pair,
        // int64 by double, has no rule here and does give a double.
        if (left == W_DOUBLE && right == W_INT64)
            return DT_INT64;
        break;
    case OP_AND:
    case OP_OR:
    case OP_XOR:
        if (left == W_BOOL && right == W_BOOL)
            return DT_BOOL;
        // A raw bool mixes with a double for and and or, but not for xor. Beside an int32 or int64
        // it fails the numeric test below for all three.
        if ((left == W_BOOL && right == W_DOUBLE) || (left == W_DOUBLE && right == W_BOOL))
            return opcode == OP_XOR ? -1 : static_cast<int32_t>(DT_DOUBLE);
        break;
    default:
        break;
    }
    // This is the common exit for strings left as texts, floats, raw bools and W_NONE that no rule
    // above accepted.
    if (!IsNumeric(left) || !IsNumeric(right))
        return -1;
    return NumericResult(left, right);
}

// Add and mul need the text itself, to concatenate or repeat it, so ReadOperand must leave their
// strings alone. For the other operators a string has become a double before TypedResult sees it.
bool ConvertsStrings(uint32_t opcode)
{
    return opcode != OP_ADD && opcode != OP_MUL;
}

// Whether the operator mode of a word selects the object runtime.
bool IsObjectRuntimeMode(uint32_t opcode, uint32_t mode)
{
    // Both the handlers and VM_OperatorStackEffect ask this, so that the predicted entry matches
    // what is run. A mode that is neither 0 nor accepted here, such as 3 for add, runs the typed
    // operator without the NumberArithmetic shortcut.
    switch (opcode) {
    case OP_ADD:
    case OP_NEG:
    case OP_NOT:
        return mode == 1 || mode == 2;
    case OP_SUB:
    case OP_MUL:
    case OP_DIV:
    case OP_MOD:
        return mode == 1;
    case OP_REM:
        return false;
    case OP_CONV:
        // Either of the two low bits selects the runtime; bit 0 further makes the result a bool
        // instead of a variable, as VM_OperatorStackEffect reports.
        return (mode & 3) != 0;
    default:  // and, or, xor, shl, shr; set's kinds are tested apart
        return mode != 0;
    }
}

// One operand of a typed operator.
struct Operand {
    Working working;
    // One variable operand is enough to make a binary result a variable. It stays set when a
    // string variable is turned into a double.
    bool variable;
    double real;        // double, float and strings read as numbers
    int64_t integer;    // int32 and raw bool sign-extended, int64
    // ClearOperand makes this undefined first, so the handlers can pass it to ReleaseValue
    // whatever type the entry had.
    ScriptValue value;  // what the entry owned: a variable's value or a string
};

double AsDouble(const Operand& o)
{
    // An int64 beyond 2^53 is rounded here: 9007199254740993 becomes 9007199254740992. Must not be
    // used for a string operand, whose integer is just the 0 from ClearOperand.
    return o.working == W_DOUBLE || o.working == W_FLOAT ? o.real : static_cast<double>(o.integer);
}

const char* OperandText(const Operand& o)
{
    // Serves raw strings and string variables alike, since ReadRaw puts a raw string into value
    // too. The text has to be used before value is released.
    return StringValueText(&o.value);
}

// Releases what a stack entry of the type owns without reading it further.
void ReleaseEntry(uint32_t type, const uint8_t* entry)
{
    // For an entry that was not read into an Operand, such as the left one after the right one
    // failed. Once an entry has been read, its Operand is what must be released; doing both would
    // drop the reference twice.
    if (type == DT_VARIABLE) {
        ScriptValue value;
        Stack_ReadValue(&value, entry);
        ReleaseValue(&value);
    } else if (type == DT_STRING) {
        StringHandle_Release(Stack_Read<uint32_t>(entry));
    }
}

// Reads a raw entry of types 0-4 and 6 into the operand.
void ReadRaw(uint32_t type, const uint8_t* entry, Operand* o)
{
    // The caller runs ClearOperand first, because only the field that belongs to the type is
    // written here. A string fills value alone and leaves real and integer at 0.
    o->working = RawWorking(type);
    switch (type) {
    case DT_DOUBLE:
        o->real = Stack_Read<double>(entry);
        break;
    case DT_FLOAT:
        o->real = Stack_Read<float>(entry);
        break;
    case DT_INT32:
    case DT_BOOL:
        o->integer = Stack_Read<int32_t>(entry);
        break;
    case DT_INT64:
        o->integer = Stack_Read<int64_t>(entry);
        break;
    case DT_STRING:
        VM_TakeEntryValue(&o->value, DT_STRING, entry);
        break;
    default:
        break;
    }
}

void ClearOperand(Operand* o, uint32_t type)
{
    // The working type is not set here. It stays indeterminate when reading a variable fails, so
    // callers must not look at it after a false return.
    o->variable = type == DT_VARIABLE;
    o->real = 0;
    o->integer = 0;
    SetValueUndefined(&o->value);
}

// The messages of one arithmetic or bitwise handler.
enum KindError { ERR_PTR, ERR_UNDEFINED, ERR_ARRAY, ERR_MALFORMED };
// KindError is the index into right and left, so its enumerators and the four texts of each table
// have to keep the same order.
struct OperatorTexts {
    const char* right[4];  // a right variable of kind ptr, undefined, array, other
    const char* left[4];
    const char* string;               // a string whose text does not start a number
    const char* stringRightVariable;  // the same held by the right variable, when it differs
    const char* unhandled;
    // Null where the operator raises no such error; ComputeDiv, ComputeRem and ComputeMod are its
    // readers.
    const char* divideByZero;
};

// The prefix is joined to each text by literal concatenation, so it must be a string literal. The
// four texts follow the order of KindError.
#define KIND_TEXTS(prefix)                                                                                             \
    {                                                                                                                  \
        prefix "illegal pointer use", prefix "undefined value", prefix "illegal array use",                            \
            prefix "Malformed variable"                                                                                \
    }
#define STRING_TEXT(name) name " :: Execution Engine - Cannot operate on string type"

// The string texts are null because mul does not read strings as numbers, so ReadOperand does not
// get as far as choosing one. The same holds for add.
const OperatorTexts kMulTexts = {
    {"illegal pointer use", "undefined value", "illegal array use", "Variable is malformed"},
    {"illegal pointer use", "undefined value", "Variable is malformed", "Variable is malformed"},
    nullptr,
    nullptr,
    "DoMul :: Execution Error",
    nullptr};
// The stringRightVariable text is used when the right operand is a string variable; a raw string
// on the right, or any string on the left, gets the plain text.
const OperatorTexts kDivTexts = {
    KIND_TEXTS("DoDiv :1: "),   KIND_TEXTS("DoDiv :2: "),
    STRING_TEXT("DoDiv"),       "DoDiv :1: Execution Engine - Cannot operate on string type",
    "DoDiv :: Execution Error", "DoDiv :: Divide by zero"};
const OperatorTexts kRemTexts = {
    KIND_TEXTS("DoRem :1: "),   KIND_TEXTS("DoRem :2: "),
    STRING_TEXT("DoRem"),       "DoRem :1: Execution Engine - Cannot operate on string type",
    "DoRem :: Execution Error", "DoRem :: Divide by zero"};
const OperatorTexts kModTexts = {KIND_TEXTS("DoMod :1: "),   KIND_TEXTS("DoMod :2: "), STRING_TEXT("DoMod"), nullptr,
                                 "DoMod :: Execution Error", "DoMod :: Divide by zero"};
const OperatorTexts kAddTexts = {
    KIND_TEXTS("DoAdd :1: "), KIND_TEXTS("DoAdd :2: "), nullptr, nullptr, "DoAdd :: Execution Error", nullptr};
const OperatorTexts kSubTexts = {KIND_TEXTS("DoSub :1: "),  KIND_TEXTS("DoSub :2: "),
                                 STRING_TEXT("DoSub"),      nullptr,
                                 "DoSub:: Execution Error", nullptr};
const OperatorTexts kAndTexts = {KIND_TEXTS("DoAnd :1: "),   KIND_TEXTS("DoAnd :2: "),
                                 STRING_TEXT("DoAnd"),       nullptr,
                                 "DoAnd :: Execution Error", nullptr};
const OperatorTexts kOrTexts = {
    KIND_TEXTS("DoOr :1: "), KIND_TEXTS("DoOr :2: "), STRING_TEXT("DoOr"), nullptr, "DoOr :: Execution Error", nullptr};
const OperatorTexts kXorTexts = {KIND_TEXTS("DoXor :1: "),   KIND_TEXTS("DoXor :2: "),
                                 STRING_TEXT("DoXor"),       nullptr,
                                 "DoXor :: Execution Error", nullptr};
const OperatorTexts kShlTexts = {KIND_TEXTS("DoShl :: "),    KIND_TEXTS("DoShl :2: "),
                                 STRING_TEXT("DoShl"),       nullptr,
                                 "DoShl :: Execution Error", nullptr};
const OperatorTexts kShrTexts = {KIND_TEXTS("DoShr :1: "),   KIND_TEXTS("DoShr :2: "),
                                 STRING_TEXT("DoShr"),       nullptr,
                                 "DoShr :: Execution Error", nullptr};

#undef KIND_TEXTS
#undef STRING_TEXT

// Reads the operand of an arithmetic or bitwise handler at its entry: a
// variable's kind decides its working type, and strings become doubles where
// the operator reads them as numbers. False once an error was raised; the
// operand's value then holds what the entry owned, for the caller to
// release.
bool ReadOperand(uint32_t type, const uint8_t* entry, bool right, bool convertStrings, const OperatorTexts& texts,
                 VMFrame* frame, Operand* o)
{
    // On success the operand is ready for TypedResult: working says which of real, integer and
    // value counts. The entry's ownership has passed to the operand, and the bytes on the stack
    // are merely stale.
    ClearOperand(o, type);
    if (o->variable) {
        Stack_ReadValue(&o->value, entry);
        KindError error;
        // The kind word is compared whole: upper bits make it malformed.
        switch (o->value.kind) {
        // A bool variable keeps its truth as a double, 1.0 or 0.0 as DoConv writes it, so it can
        // be read just like a number.
        case KIND_NUMBER:
        case KIND_BOOL:
            o->working = W_DOUBLE;
            o->real = o->value.real;
            break;
        case KIND_INT32:
            o->working = W_INT32;
            o->integer = o->value.i32;
            break;
        case KIND_INT64:
            o->working = W_INT64;
            o->integer = o->value.i64;
            break;
        case KIND_STRING:
            o->working = W_STRING;
            break;
        default:
            // Null, object and unset values are not named, so they count as malformed here,
            // although DoConv and ReadCompared treat some of them apart.
            error = o->value.kind == KIND_PTR         ? ERR_PTR
                    : o->value.kind == KIND_UNDEFINED ? ERR_UNDEFINED
                    : o->value.kind == KIND_ARRAY     ? ERR_ARRAY
                                                      : ERR_MALFORMED;
            VMError(frame, "%s", (right ? texts.right : texts.left)[error]);
            return false;
        }
    } else {
        ReadRaw(type, entry, o);
    }
    if (o->working == W_STRING && convertStrings) {
        bool failed;
        // With false the reader leaves the failure to the caller, which lets the message name the
        // operator. Where true is passed, as in ComputeAdd, the caller goes on with whatever
        // number came back.
        const double number = ParseReal(OperandText(*o), false, &failed);
        if (failed) {
            const char* text =
                o->variable && right && texts.stringRightVariable != nullptr ? texts.stringRightVariable : texts.string;
            VMError(frame, "%s", text);
            return false;
        }
        // Only the working type changes; value still holds the string for the later release. The
        // variable "12" minus a raw int32 2 therefore computes in doubles and is pushed as the
        // number variable 10.
        o->working = W_DOUBLE;
        o->real = number;
    }
    return true;
}

// The produced value of a binary operator.
struct Result {
    // Used for a DT_DOUBLE result; integer serves int32, int64 and bool, and string serves
    // DT_STRING. The result type chosen by TypedResult tells PlaceResult which one to read.
    double real;
    int64_t integer;
    ScriptString* string;  // the result's reference
};

// Pushes the result in place of both operands; base is the address past the
// left operand. A variable result is a whole new value with flags 0.
uint8_t* PlaceResult(uint8_t* base, bool asVariable, int32_t type, const Result& result)
{
    // The result fits into the space of the operands. One variable among them already gives the 16
    // bytes needed, and the tightest raw case, two raw strings subtracted, frees 4 + 4 bytes for
    // an 8-byte double.
    if (asVariable) {
        ScriptValue value;
        value.flags = 0;
        switch (type) {
        case DT_DOUBLE:
            value.real = result.real;
            value.kind = KIND_NUMBER;
            break;
        case DT_INT32:
            // Clears the whole payload before its low half is set, because all 16 bytes are
            // written to the stack and the upper half would otherwise be indeterminate.
            value.bits = 0;
            value.i32 = static_cast<int32_t>(result.integer);
            value.kind = KIND_INT32;
            break;
        case DT_INT64:
            value.i64 = result.integer;
            value.kind = KIND_INT64;
            break;
        default:  // DT_STRING: a bool pair has no variable operand
            value.bits = 0;
            value.str = result.string;
            value.kind = KIND_STRING;
            break;
        }
        base -= 16;
        Stack_WriteValue(base, &value);
        return base;
    }
    switch (type) {
    case DT_DOUBLE:
        base -= 8;
        Stack_Write<double>(base, result.real);
        return base;
    case DT_INT64:
        base -= 8;
        Stack_Write<int64_t>(base, result.integer);
        return base;
    case DT_STRING:
        base -= 4;
        // A raw string entry is a 4-byte handle and not a pointer, so the record is exchanged for
        // one. The result's reference goes with it.
        Stack_Write<int32_t>(base, static_cast<int32_t>(StringHandle_Make(result.string)));
        return base;
    default:  // int32, bool
        base -= 4;
        Stack_Write<int32_t>(base, static_cast<int32_t>(result.integer));
        return base;
    }
}

// ---------------------------------------------------------------------------
// Integer arithmetic that wraps and never traps

int32_t Wrap32(int64_t v)
{
    // Keeps the low 32 bits: 2147483647 + 1 is 2147483648 in 64 bits and comes back as
    // -2147483648.
    return Low32(v);
}
// The 32-bit quotient and remainder follow the 64-bit rule of Int64Math.h.
int32_t Div32(int32_t a, int32_t b)
{
    // The lowest int32 divided by -1 does not fit and is undefined in C++. Negated in 64 bits it
    // is 2147483648, which wraps to -2147483648. The caller must have ruled out b == 0.
    return b == -1 ? Wrap32(-static_cast<int64_t>(a)) : a / b;
}
int32_t Rem32(int32_t a, int32_t b)
{
    // Any value modulo -1 is 0, and answering so avoids the same undefined division for the lowest
    // int32. b must not be 0 here either.
    return b == -1 ? 0 : a % b;
}

// ---------------------------------------------------------------------------
// The operations, by result type. Each returns false after raising an error.

ScriptString* Concatenate(const char* left, const char* right)
{
    if (left == nullptr)
        left = "";
    if (right == nullptr)
        right = "";
    const size_t leftLength = strlen(left);
    const size_t rightLength = strlen(right);
    // The record takes its length as an int32, and the limit keeps one more byte free for the
    // terminator.
    if (leftLength + rightLength > static_cast<size_t>(INT32_MAX) - 1)
        FatalOutOfMemory(leftLength + rightLength + 1);
    auto* record = new ScriptString(static_cast<int32_t>(leftLength + rightLength));
    char* text = record->MutableText();
    memcpy(text, left, leftLength);
    memcpy(text + leftLength, right, rightLength);
    // The terminator is needed because texts are measured with strlen and compared with strcmp
    // elsewhere.
    text[leftLength + rightLength] = '\0';
    return record;
}

// Relies on TypedResult having accepted the pair: a string on the right beside a number on the
// left is the one mixed case that arrives, so r alone is tested for it. The function itself never
// fails.
bool ComputeAdd(const Operand& l, const Operand& r, int32_t type, Result* out)
{
    if (type == DT_STRING) {
        out->string = Concatenate(OperandText(l), OperandText(r));
        return true;
    }
    if (r.working == W_STRING) {
        // A text added to a number is read as the left operand's kind; for a
        // double the real reading is cut to a 32-bit integer first.
        bool failed;
        // The double 2.5 plus "3.9" is 2.5 + 3 = 5.5. In the int32 branch the text is read as a
        // 64-bit integer, cut to its low 32 bits, and the sum is wrapped again.
        if (l.working == W_DOUBLE)
            out->real = l.real + Trunc32(ParseReal(OperandText(r), true, &failed));
        else if (l.working == W_INT32)
            out->integer = Wrap32(l.integer + Low32(ParseInt64(OperandText(r), true, &failed)));
        else
            out->integer = Add64(l.integer, ParseInt64(OperandText(r), true, &failed));
        return true;
    }
    // The type is a double as soon as one side is, and AsDouble lifts the other. Two int32 values
    // are added in 64 bits, where they cannot overflow, and then wrapped.
    if (type == DT_DOUBLE)
        out->real = AsDouble(l) + AsDouble(r);
    else if (type == DT_INT64)
        out->integer = Add64(l.integer, r.integer);
    else
        out->integer = Wrap32(Add64(l.integer, r.integer));
    return true;
}

bool ComputeSub(const Operand& l, const Operand& r, int32_t type, Result* out)
{
    // Strings have already become doubles, so "9" - 4 takes this branch and gives 5.0 even though
    // the other side is an int32.
    if (type == DT_DOUBLE)
        out->real = AsDouble(l) - AsDouble(r);
    else if (type == DT_INT64)
        out->integer = Sub64(l.integer, r.integer);
    else
        out->integer = Wrap32(Sub64(l.integer, r.integer));
    return true;
}

bool ComputeMul(const Operand& l, const Operand& r, int32_t type, Result* out)
{
    // The left operand is the count and the right one the text. A double count is truncated, so
    // 3.7 asks for 3.
    if (type == DT_STRING) {
        ScriptValue count;
        count.bits = 0;
        count.i32 = l.working == W_DOUBLE ? Trunc32(l.real) : static_cast<int32_t>(l.integer);
        count.kind = KIND_INT32;
        RepeatString(&count, &r.value);
        // RepeatString leaves its result in count itself, replacing the int32. That reference
        // moves to the result, so count is not released here.
        out->string = count.str;
        return true;
    }
    if (type == DT_DOUBLE)
        out->real = AsDouble(l) * AsDouble(r);
    else if (type == DT_INT64)
        out->integer = Mul64(l.integer, r.integer);
    else
        out->integer = Wrap32(Mul64(l.integer, r.integer));
    return true;
}

bool ComputeDiv(const Operand& l, const Operand& r, int32_t type, Result* out, const OperatorTexts& texts,
                VMFrame* frame)
{
    // Double division is not checked for zero and follows IEEE rules: 1.0 / 0 gives infinity, and
    // 0.0 / 0 a NaN. A single double operand is enough to take this path.
    if (type == DT_DOUBLE) {
        out->real = AsDouble(l) / AsDouble(r);
        return true;
    }
    // Both operands are integers here, and C++ leaves integer division by zero undefined, so this
    // test has to come before Div64 and Div32. The int32 pair 7 / 2 gives 3.
    if (r.integer == 0) {
        VMError(frame, "%s", texts.divideByZero);
        return false;
    }
    if (type == DT_INT64)
        out->integer = Div64(l.integer, r.integer);
    else
        out->integer = Div32(static_cast<int32_t>(l.integer), static_cast<int32_t>(r.integer));
    return true;
}

// rem is the truncated quotient. A double divisor counts as zero when its
// magnitude is below 1; doubles take part as 64-bit integers, except that an
// int32 dividend divides by a double cut to 32 bits.
bool ComputeRem(const Operand& l, const Operand& r, int32_t type, Result* out, const OperatorTexts& texts,
                VMFrame* frame)
{
    // A divisor of 0.5 or -0.9 would truncate to 0 and end in an integer division by zero, so it
    // is refused although it is not zero.
    const bool zero = r.working == W_DOUBLE ? Trunc32(std::fabs(r.real)) == 0 : r.integer == 0;
    if (zero) {
        VMError(frame, "%s", texts.divideByZero);
        return false;
    }
    // An int32 7 by the double 2.9 cuts the divisor to 2 and gives 3; as one side is a double, the
    // 3 is pushed as 3.0. An int64 divisor goes on to the 64-bit path.
    if (l.working == W_INT32 && r.working != W_INT64) {
        const int32_t divisor = r.working == W_DOUBLE ? Trunc32(r.real) : static_cast<int32_t>(r.integer);
        const int32_t quotient = Div32(static_cast<int32_t>(l.integer), divisor);
        if (type == DT_DOUBLE)
            out->real = quotient;
        else
            out->integer = quotient;
        return true;
    }
    // Each double is truncated before the division, not after it: 7.9 by 2.5 is 7 / 2 = 3. With an
    // int64 divisor the result type is int64, and the quotient stays an integer.
    const int64_t dividend = l.working == W_DOUBLE ? Trunc64(l.real) : l.integer;
    const int64_t divisor = r.working == W_DOUBLE ? Trunc64(r.real) : r.integer;
    const int64_t quotient = Div64(dividend, divisor);
    if (type == DT_DOUBLE)
        out->real = static_cast<double>(quotient);
    else
        out->integer = quotient;
    return true;
}

// mod is the remainder whose sign follows the dividend. A double divisor
// counts as zero below 1e-10, a fixed limit apart from the comparison
// epsilon.
bool ComputeMod(const Operand& l, const Operand& r, int32_t type, Result* out, const OperatorTexts& texts,
                VMFrame* frame)
{
    // A divisor of 0.5 passes here, unlike in ComputeRem. An integer divisor of 0 is an error even
    // under a double dividend, whereas ComputeDiv lets that pair through.
    const bool zero = r.working == W_DOUBLE ? std::fabs(r.real) < 1e-10 : r.integer == 0;
    if (zero) {
        VMError(frame, "%s", texts.divideByZero);
        return false;
    }
    // Double operands keep their fraction: 5.5 mod 2 is 1.5, and -7.0 mod 3 is -1. The integer
    // pairs use Rem64 and Rem32, which rely on the zero test above.
    if (type == DT_DOUBLE)
        out->real = std::fmod(AsDouble(l), AsDouble(r));
    else if (type == DT_INT64)
        out->integer = Rem64(l.integer, r.integer);
    else
        out->integer = Rem32(static_cast<int32_t>(l.integer), static_cast<int32_t>(r.integer));
    return true;
}

// The 64-bit integer an operand of and, or and xor takes part as. A raw bool
// beside a double is its stored integer for and, and 1 only when it is
// exactly 1 for or.
int64_t BitwiseInteger(const Operand& o, uint32_t opcode)
{
    // A double loses its fraction first, so 6.9 takes part as 6. A raw bool meets a double here
    // for and and or alone, since TypedResult refuses that pair for xor.
    if (o.working == W_DOUBLE)
        return Trunc64(o.real);
    if (o.working == W_BOOL && opcode == OP_OR)
        return o.integer == 1 ? 1 : 0;
    return o.integer;
}

bool ComputeBitwise(uint32_t opcode, const Operand& l, const Operand& r, int32_t type, Result* out)
{
    // Two raw bools combine by truth and not by bits. The stored values 2 and 1 are both true and
    // give 1 for and, while 2 & 1 would be 0.
    if (type == DT_BOOL) {
        const bool a = l.integer != 0;
        const bool b = r.integer != 0;
        out->integer = opcode == OP_AND ? (a && b) : opcode == OP_OR ? (a || b) : (a != b);
        return true;
    }
    const int64_t a = BitwiseInteger(l, opcode);
    const int64_t b = BitwiseInteger(r, opcode);
    const int64_t v = opcode == OP_AND ? (a & b) : opcode == OP_OR ? (a | b) : (a ^ b);
    if (type == DT_DOUBLE)
        out->real = static_cast<double>(v);
    else if (type == DT_INT64)
        out->integer = v;
    else
        out->integer = Wrap32(v);
    return true;
}

// shl and shr. An int32 shifted by an int32 or a double count shifts in 32
// bits by the count modulo 32; everything else shifts in 64 bits by the
// count's low 8 bits, 64 and above shifting every bit out. The unsigned flag
// of shr clears the sign bit of the arithmetic shift's result. A double
// result of shr reads the shifted bits as unsigned.
bool ComputeShift(uint32_t opcode, uint32_t word, const Operand& l, const Operand& r, int32_t type, Result* out)
{
    const bool clearSign = opcode == OP_SHR && (word & 0x8000u) != 0;
    // Reduced to 32 bits without harm, because no more than the low 5 or low 8 bits of the count
    // are used below.
    const uint32_t count =
        r.working == W_DOUBLE ? static_cast<uint32_t>(Trunc64(r.real)) : static_cast<uint32_t>(r.integer);
    // A count of 33 shifts by 1 here. With an int64 count the same int32 value takes the 64-bit
    // path, where 33 means 33.
    if (l.working == W_INT32 && r.working != W_INT64) {
        const uint32_t places = count & 31;
        const auto value = static_cast<int32_t>(l.integer);
        // The left shift works on the unsigned value so that bits may pass through the sign bit.
        // The right shift works on the signed value and copies the sign in.
        uint32_t bits =
            opcode == OP_SHL ? static_cast<uint32_t>(value) << places : static_cast<uint32_t>(value >> places);
        // With the flag set, -8 shifted right by 1 is first -4, or 0xFFFFFFFC, and then 0x7FFFFFFC
        // = 2147483644. This differs from a logical shift as soon as more than one place is
        // shifted.
        if (clearSign)
            bits &= 0x7FFFFFFFu;
        // The result is a double when the count was one. Without the flag, -8 shr 1.0 gives
        // 4294967292.0, whereas 1 shl 31.0 gives -2147483648.0, since shl reads its bits as
        // signed.
        if (type == DT_DOUBLE)
            out->real = opcode == OP_SHL ? static_cast<double>(static_cast<int32_t>(bits)) : static_cast<double>(bits);
        else
            out->integer = static_cast<int32_t>(bits);
        return true;
    }
    const int64_t value = l.working == W_DOUBLE ? Trunc64(l.real) : l.integer;
    // A count of 256 becomes 0 and leaves the value as it is, while -1 becomes 255 and shifts
    // everything out.
    const uint32_t places = count & 0xFF;
    uint64_t bits;
    // C++ leaves shifts by 64 or more undefined, so those counts are answered by hand: 0 for shl,
    // and for shr a word full of the sign.
    if (opcode == OP_SHL)
        bits = places < 64 ? static_cast<uint64_t>(value) << places : 0;
    else
        bits = static_cast<uint64_t>(places < 64 ? value >> places : (value < 0 ? -1 : 0));
    if (clearSign)
        bits &= 0x7FFFFFFFFFFFFFFFull;
    if (type == DT_DOUBLE)
        out->real = opcode == OP_SHL ? static_cast<double>(static_cast<int64_t>(bits)) : static_cast<double>(bits);
    else
        out->integer = static_cast<int64_t>(bits);
    return true;
}

// add, sub, mul and div of a number value with a number: the double cell of
// their tables, pushed as a number value. False when the operands are not
// of that shape.
bool NumberArithmetic(uint32_t opcode, uint32_t type1, uint32_t type2, uint8_t* sp, uint8_t** result)
{
    // The result is written as a number variable, which is right only if one operand was a
    // variable. Two raw numbers must give a raw result and so take the general path.
    if (type1 != DT_VARIABLE && type2 != DT_VARIABLE)
        return false;
    double right;
    double left;
    uint8_t* const leftEntry = sp + Bytecode_EntrySize(type1);
    // Nothing has been written yet when this gives up, so TypedBinary can start again from the
    // same entries. Plain numbers own nothing, which is why the shortcut releases nothing.
    if (!Stack_PlainNumber(type1, sp, &right) || !Stack_PlainNumber(type2, leftEntry, &left))
        return false;
    double value;
    switch (opcode) {
    case OP_ADD:
        value = left + right;
        break;
    case OP_SUB:
        value = left - right;
        break;
    case OP_MUL:
        value = left * right;
        break;
    case OP_DIV:
        value = left / right;
        break;
    // The remaining binary operators truncate, test for zero or work on bits, and are left to the
    // general path.
    default:
        return false;
    }
    // This is the address past both operands less the 16 bytes of a variable, the same place
    // PlaceResult would use.
    uint8_t* const top = leftEntry + Bytecode_EntrySize(type2) - 16;
    Stack_WriteNumber(top, value);
    *result = top;
    return true;
}

const OperatorTexts& TextsOf(uint32_t opcode)
{
    switch (opcode) {
    case OP_MUL:
        return kMulTexts;
    case OP_DIV:
        return kDivTexts;
    case OP_REM:
        return kRemTexts;
    case OP_MOD:
        return kModTexts;
    case OP_ADD:
        return kAddTexts;
    case OP_SUB:
        return kSubTexts;
    case OP_AND:
        return kAndTexts;
    case OP_OR:
        return kOrTexts;
    case OP_XOR:
        return kXorTexts;
    case OP_SHL:
        return kShlTexts;
    // Shr shares the default, so any opcode that is not a binary operator would get the texts of
    // shr.
    default:
        return kShrTexts;
    }
}

// The common frame of the typed binary operators.
uint8_t* TypedBinary(uint32_t opcode, uint32_t word, uint8_t* sp, VMFrame* frame)
{
    const uint32_t type1 = Bytecode_Type1(word);
    const uint32_t type2 = Bytecode_Type2(word);
    uint8_t* fast;
    // Has to be limited to mode 0, because in another mode the same two numbers may belong to the
    // object runtime.
    if (Bytecode_OperatorMode(word) == 0 && NumberArithmetic(opcode, type1, type2, sp, &fast))
        return fast;
    const OperatorTexts& texts = TextsOf(opcode);
    // The size of an entry of unknown type cannot be told, so sp comes back unchanged. The errors
    // further down return base instead, with both operands popped.
    if (type1 > DT_STRING || type2 > DT_STRING) {
        VMError(frame, "%s", texts.unhandled);
        return sp;
    }
    uint8_t* const leftEntry = sp + Bytecode_EntrySize(type1);
    uint8_t* const base = leftEntry + Bytecode_EntrySize(type2);
    // The entries have not been touched at this point, so the runtime receives sp with both
    // operands in place and returns the new top itself.
    if (IsObjectRuntimeMode(opcode, Bytecode_OperatorMode(word)))
        return VM_ObjectRuntimeOperator(opcode, word, sp, frame);
    const bool convert = ConvertsStrings(opcode);
    Operand right;
    Operand left;
    // The right operand is read first, so when both are bad its error is the one raised. The left
    // entry has not been read then and is released straight from the stack.
    if (!ReadOperand(type1, sp, true, convert, texts, frame, &right)) {
        ReleaseValue(&right.value);
        ReleaseEntry(type2, leftEntry);
        return base;
    }
    bool ok = ReadOperand(type2, leftEntry, false, convert, texts, frame, &left);
    // The left working type may be unset after a failed read, hence the test of ok before it is
    // used.
    const int32_t type = ok ? TypedResult(opcode, left.working, right.working) : -1;
    Result result{};
    if (ok && type < 0) {
        VMError(frame, "%s", texts.unhandled);
        ok = false;
    }
    if (ok) {
        switch (opcode) {
        case OP_ADD:
            ok = ComputeAdd(left, right, type, &result);
            break;
        case OP_SUB:
            ok = ComputeSub(left, right, type, &result);
            break;
        case OP_MUL:
            ok = ComputeMul(left, right, type, &result);
            break;
        case OP_DIV:
            ok = ComputeDiv(left, right, type, &result, texts, frame);
            break;
        case OP_REM:
            ok = ComputeRem(left, right, type, &result, texts, frame);
            break;
        case OP_MOD:
            ok = ComputeMod(left, right, type, &result, texts, frame);
            break;
        case OP_SHL:
        case OP_SHR:
            ok = ComputeShift(opcode, word, left, right, type, &result);
            break;
        default:
            ok = ComputeBitwise(opcode, left, right, type, &result);
            break;
        }
    }
    // Released after computing, because add and mul read the texts, and before the result is
    // placed. A result string has a reference of its own and is not affected.
    ReleaseValue(&right.value);
    ReleaseValue(&left.value);
    if (!ok)
        return base;
    return PlaceResult(base, left.variable || right.variable, type, result);
}

// ---------------------------------------------------------------------------
// neg and not

enum class Unary { Negate, Complement };

// The number a unary operator gives: negation or the complement of the
// 64-bit truncation.
double UnaryOfDouble(Unary op, double d)
{
    // The complement of 5.7 is ~5 = -6, given back as -6.0.
    return op == Unary::Negate ? -d : static_cast<double>(~Trunc64(d));
}

// A raw string entry read as a number becomes a 16-byte number 12 bytes
// lower; a text that does not start a number is the handler's error.
uint8_t* UnaryOfRawString(Unary op, uint8_t* sp, VMFrame* frame, const char* message)
{
    // Taking the handle makes the record this function's to release, and that is done before the
    // failure test so that both ways out are covered.
    ScriptString* record = StringHandle_Take(Stack_Read<uint32_t>(sp));
    bool failed;
    const double number = ParseReal(record != nullptr ? record->Text() : nullptr, false, &failed);
    ScriptString::ReleaseCopy(record);
    if (failed) {
        VMError(frame, "%s", message);
        return sp + 4;
    }
    ScriptValue value;
    value.real = UnaryOfDouble(op, number);
    value.flags = 0;
    value.kind = KIND_NUMBER;
    // The 4-byte handle gives way to 16 bytes, so the stack grows although nothing was pushed.
    // VM_OperatorStackEffect reports a variable for this case.
    sp -= 12;
    Stack_WriteValue(sp, &value);
    return sp;
}

uint8_t* TypedUnary(uint32_t opcode, uint32_t word, uint8_t* sp, VMFrame* frame)
{
    const Unary op = opcode == OP_NEG ? Unary::Negate : Unary::Complement;
    const uint32_t type = Bytecode_Type1(word);
    if (type > DT_STRING)
        return sp;  // nothing happens
    if (IsObjectRuntimeMode(opcode, Bytecode_OperatorMode(word)))
        return VM_ObjectRuntimeOperator(opcode, word, sp, frame);
    const char* stringMessage = op == Unary::Negate ? "DoNeg :: Execution Engine - Cannot operate on string type"
                                                    : "DoNot :: Execution Engine - Cannot operate on string type";
    switch (type) {
    case DT_DOUBLE:
        Stack_Write<double>(sp, UnaryOfDouble(op, Stack_Read<double>(sp)));
        return sp;
    case DT_FLOAT: {
        const float f = Stack_Read<float>(sp);
        // A float is truncated to 32 bits where a double uses 64: the complement of 2.5f is ~2 =
        // -3, stored as -3.0f.
        const float changed = op == Unary::Negate ? -f : static_cast<float>(~Trunc32(f));
        memcpy(sp, &changed, 4);
        return sp;
    }
    case DT_INT32: {
        const int32_t v = Stack_Read<int32_t>(sp);
        // Negating in 64 bits and wrapping gives the lowest int32 itself back; negating it
        // directly would overflow.
        Stack_Write<int32_t>(sp, op == Unary::Negate ? Wrap32(-static_cast<int64_t>(v)) : ~v);
        return sp;
    }
    case DT_BOOL: {
        // Negation keeps the bool type with -1 for true; not is the logical
        // not of a comparison's result.
        const int32_t v = Stack_Read<int32_t>(sp);
        Stack_Write<int32_t>(sp, op == Unary::Negate ? Wrap32(-static_cast<int64_t>(v)) : (v == 0 ? 1 : 0));
        return sp;
    }
    case DT_INT64: {
        const int64_t v = Stack_Read<int64_t>(sp);
        // Subtracting from 0 with Sub64 wraps for the lowest int64, which has no positive
        // counterpart.
        Stack_Write<int64_t>(sp, op == Unary::Negate ? Sub64(0, v) : ~v);
        return sp;
    }
    case DT_STRING:
        return UnaryOfRawString(op, sp, frame, stringMessage);
    default:
        break;
    }
    // A variable changes in place and keeps its kind, except that a string
    // becomes a number.
    ScriptValue value;
    Stack_ReadValue(&value, sp);
    const char* error = nullptr;
    switch (value.kind) {
    case KIND_NUMBER:
    case KIND_BOOL:
        // A bool variable is treated as the double it holds and not as a truth value: the
        // complement of 1.0 is -2.0. The logical not above applies to raw bools.
        value.real = UnaryOfDouble(op, value.real);
        break;
    case KIND_INT32:
        value.i32 = op == Unary::Negate ? Wrap32(-static_cast<int64_t>(value.i32)) : ~value.i32;
        break;
    case KIND_INT64:
        value.i64 = op == Unary::Negate ? Sub64(0, value.i64) : ~value.i64;
        break;
    case KIND_STRING: {
        bool failed;
        const double number = ParseReal(StringValueText(&value), false, &failed);
        if (failed) {
            error = stringMessage;
            break;
        }
        // The string must be released before real is written, since both share the payload and the
        // reference would be lost. The number has been parsed from the text by then.
        ReleaseValue(&value);
        value.real = UnaryOfDouble(op, number);
        value.kind = KIND_NUMBER;
        break;
    }
    case KIND_ARRAY:
        error = op == Unary::Negate ? "DoNeg :1: illegal array use" : "DoNot :: illegal array use";
        break;
    case KIND_PTR:
        error = op == Unary::Negate ? "DoNeg :1: illegal pointer use" : "DoNot :: Malformed variable";
        break;
    case KIND_UNDEFINED:
        error = op == Unary::Negate ? "DoNeg :1: undefined value" : "DoNot :: Malformed variable";
        break;
    default:
        error = op == Unary::Negate ? "DoNeg :1: Malformed variable" : "DoNot :: Malformed variable";
        break;
    }
    // The errors gathered in the switch meet here: what the variable owned is released and its 16
    // bytes are popped. Success writes the changed value back to the same place.
    if (error != nullptr) {
        ReleaseValue(&value);
        VMError(frame, "%s", error);
        return sp + 16;
    }
    Stack_WriteValue(sp, &value);
    return sp;
}

// ---------------------------------------------------------------------------
// set

// Reads an operand of the typed comparison. Arrays, pointers and objects
// compare by the low 32 bits of their address as int32; undefined values
// compare with each other by their low payload word.
bool ReadCompared(uint32_t type, const uint8_t* entry, bool right, VMFrame* frame, Operand* o)
{
    // Unlike ReadOperand, this leaves strings as texts for Compare to pair up. Arrays, pointers,
    // objects and undefined values are accepted too.
    ClearOperand(o, type);
    if (!o->variable) {
        ReadRaw(type, entry, o);
        return true;
    }
    Stack_ReadValue(&o->value, entry);
    switch (o->value.kind) {
    case KIND_NUMBER:
    case KIND_BOOL:
        o->working = W_DOUBLE;
        o->real = o->value.real;
        return true;
    case KIND_STRING:
        o->working = W_STRING;
        return true;
    case KIND_INT32:
    case KIND_ARRAY:
    case KIND_PTR:
    case KIND_OBJECT:
        o->working = W_INT32;
        o->integer = static_cast<int32_t>(static_cast<uint32_t>(o->value.bits));
        return true;
    case KIND_INT64:
        o->working = W_INT64;
        o->integer = o->value.i64;
        return true;
    case KIND_UNDEFINED:
        o->working = W_UNDEFINED;
        o->integer = static_cast<int32_t>(static_cast<uint32_t>(o->value.bits));
        return true;
    default:
        // Null and unset values end here, along with unknown kinds. The number in the message is 1
        // for the right operand and 2 for the left.
        VMError(frame, "DoSet :%d: Malformed variable", right ? 1 : 2);
        return false;
    }
}

double Sign(int64_t a, int64_t b)
{
    return a < b ? -1.0 : a > b ? 1.0 : 0.0;
}

// Byte order of two texts; a missing text reads as the empty text.
double CompareTexts(const char* a, const char* b)
{
    // The sign alone is kept because strcmp promises no more than that, and a full 1 or -1 stands
    // well clear of the epsilon.
    const int c = strcmp(a != nullptr ? a : "", b != nullptr ? b : "");
    return c < 0 ? -1.0 : c > 0 ? 1.0 : 0.0;
}

bool IsIntegral(Working w)
{
    return w == W_INT32 || w == W_INT64;
}

// Difference means that d holds left minus right. The other two have no difference to judge, and
// DoSet then makes != true and every other kind false.
enum class Compared { Difference, Different, Unparsed };

// A number against a text: the text is read as the number's working type.
// A text that does not read is Unparsed for equality; an ordering reports it
// and compares with 0.
Compared CompareWithText(const Operand& number, const char* text, bool textOnRight, bool ordering, double* d)
{
    bool failed = false;
    // Holds number minus text and is negated at the end if the text was on the left. The text "3"
    // against the number 5 gives 5 - 3 = 2, returned as -2, so d stays left minus right.
    double difference;
    switch (number.working) {
    case W_DOUBLE:
    case W_FLOAT:
        difference = number.real - ParseReal(text, ordering, &failed);
        break;
    case W_BOOL:
        // The text is read as a bool, and a number of 1 or 0 is subtracted from the stored
        // integer.
        difference = static_cast<double>(number.integer - (ParseBool(text, ordering, &failed) ? 1 : 0));
        break;
    default:
        difference = Sign(number.integer, ParseInt64(text, ordering, &failed));
        break;
    }
    // For equality a failure is an answer, not an error. For an ordering the reader has been told
    // to report it, and the comparison goes on with the number it returned.
    if (failed && !ordering)
        return Compared::Unparsed;
    *d = textOnRight ? difference : -difference;
    return Compared::Difference;
}

Compared Compare(const Operand& l, const Operand& r, bool ordering, double* d)
{
    const Working a = l.working;
    const Working b = r.working;
    const bool aInt = a == W_INT32 || a == W_BOOL;
    const bool bInt = b == W_INT32 || b == W_BOOL;
    if (a == W_STRING && b == W_STRING) {
        *d = CompareTexts(OperandText(l), OperandText(r));
        return Compared::Difference;
    }
    if ((a == W_DOUBLE && (b == W_DOUBLE || IsIntegral(b))) || (b == W_DOUBLE && IsIntegral(a))) {
        *d = AsDouble(l) - AsDouble(r);
        return Compared::Difference;
    }
    // Both values come from 32 bits, so their 64-bit difference cannot overflow, and a double
    // holds it exactly.
    if (aInt && bInt) {
        *d = static_cast<double>(l.integer - r.integer);
        return Compared::Difference;
    }
    if (IsIntegral(a) && IsIntegral(b)) {
        // Compared directly: a wrapped 64-bit difference would put the most
        // negative value above 1.
        *d = Sign(l.integer, r.integer);
        return Compared::Difference;
    }
    // The difference is cut to an integer, so a raw true equals every double more than 0 and less
    // than 2: 1.5 - 1 = 0.5 becomes 0.
    if ((a == W_DOUBLE && b == W_BOOL) || (a == W_BOOL && b == W_DOUBLE)) {
        *d = Trunc32(AsDouble(l) - AsDouble(r));
        return Compared::Difference;
    }
    const bool aNumber = a == W_DOUBLE || a == W_FLOAT || a == W_INT32 || a == W_INT64 || a == W_BOOL;
    const bool bNumber = b == W_DOUBLE || b == W_FLOAT || b == W_INT32 || b == W_INT64 || b == W_BOOL;
    if (aNumber && b == W_STRING)
        return CompareWithText(l, OperandText(r), true, ordering, d);
    if (a == W_STRING && bNumber)
        return CompareWithText(r, OperandText(l), false, ordering, d);
    if (a == W_UNDEFINED && b == W_UNDEFINED) {
        *d = static_cast<double>(l.integer - r.integer);
        return Compared::Difference;
    }
    // Pairs without a rule end here, such as an undefined value against a number, or an int64
    // against a raw bool.
    return Compared::Different;
}

// ---------------------------------------------------------------------------
// conv

// A double narrowed to single precision; beyond the single range the result
// is the infinity of its sign (C++ leaves that narrowing undefined).
float ToFloat(double d)
{
    // Infinities and NaN are let through to the cast, which represents them as they are. A finite
    // 1e39 becomes infinity.
    if (std::isfinite(d) && std::fabs(d) > 3.4028234663852886e38)
        return d > 0 ? INFINITY : -INFINITY;
    return static_cast<float>(d);
}

// Declared apart from its definition to carry the attribute, which lets the compiler check the
// arguments against the format.
ScriptString* FormattedString(const char* format, ...) __attribute__((format(printf, 1, 2)));
ScriptString* FormattedString(const char* format, ...)
{
    // Enough for the callers in DoConv, which format one number each; the longest int64 has 20
    // characters. Anything longer would be cut by vsnprintf.
    char text[64];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return new ScriptString(text);
}

}  // namespace

const char* VM_OperatorName(uint32_t opcode)
{
    // The names stand in opcode order counted from OP_CONV, so the opcode must lie between OP_CONV
    // and OP_SET, and a new operator needs its name at the matching place.
    static const char* const names[] = {"DoConv", "DoMul", "DoDiv", "DoRem", "DoMod", "DoAdd", "DoSub", "DoAnd",
                                        "DoOr",   "DoXor", "DoNeg", "DoNot", "DoShl", "DoShr", "DoSet"};
    return names[opcode - OP_CONV];
}

// ---------------------------------------------------------------------------
// Stack effects

bool VM_OperatorStackEffect(uint32_t word, OperatorEffect* effect)
{
    // A false result means the handler would raise an error for these types. In that case takes
    // still tells how many entries are popped, and leaves may stay -1 for nothing pushed.
    const uint32_t opcode = Bytecode_Opcode(word);
    const uint32_t type1 = Bytecode_Type1(word);
    const uint32_t type2 = Bytecode_Type2(word);
    const uint32_t mode = Bytecode_OperatorMode(word);
    const bool entry1 = type1 <= DT_STRING;
    const bool entry2 = type2 <= DT_STRING;
    effect->takes = 0;
    effect->leaves = -1;
    switch (opcode) {
    case OP_CONV:
        // Counted before the target type is checked, because DoConv pops a valid source even when
        // the target is not valid.
        effect->takes = entry1 ? 1 : 0;
        if (IsObjectRuntimeMode(opcode, mode)) {
            // In these modes type2 plays no part in the answer, so it is not checked before this
            // point.
            effect->leaves = static_cast<int32_t>((mode & 1) != 0 ? DT_BOOL : DT_VARIABLE);
            return entry1;
        }
        if (!entry1 || !entry2)
            return false;
        effect->leaves = static_cast<int32_t>(type2);
        return true;
    case OP_NEG:
    case OP_NOT:
        if (!entry1)
            return true;  // nothing happens
        effect->takes = 1;
        // Not in mode 1 is the one unary case that leaves a bool. In the typed modes an entry
        // keeps its type, except that a raw string becomes a number variable.
        if (IsObjectRuntimeMode(opcode, mode))
            effect->leaves = static_cast<int32_t>(opcode == OP_NOT && mode == 1 ? DT_BOOL : DT_VARIABLE);
        else
            effect->leaves = static_cast<int32_t>(type1 == DT_STRING ? DT_VARIABLE : type1);
        return true;
    case OP_SET:
        if (!entry1 || !entry2)
            return false;
        effect->takes = 2;
        effect->leaves = DT_BOOL;
        return true;
    default:
        break;
    }
    if (!entry1 || !entry2)
        return false;
    // Set before the pair is judged, since TypedBinary pops both operands even when it finds no
    // result type for them.
    effect->takes = 2;
    if (IsObjectRuntimeMode(opcode, mode)) {
        effect->leaves = DT_VARIABLE;
        return true;
    }
    // A variable may work as any of these; the pair is handled when one of
    // the choices is.
    static constexpr Working kVariableWorkings[] = {W_DOUBLE, W_INT32, W_INT64, W_STRING};
    // Strings are turned into doubles below exactly where ReadOperand would do it; the two must
    // agree, or valid pairs would be refused.
    const bool convert = ConvertsStrings(opcode);
    auto choices = [&](uint32_t type, Working* out) {
        if (type == DT_VARIABLE) {
            for (int i = 0; i < 4; ++i)
                out[i] = kVariableWorkings[i];
        } else {
            // A raw type has one working type, repeated four times so that the loops below need no
            // special case.
            for (int i = 0; i < 4; ++i)
                out[i] = RawWorking(type);
        }
        if (convert) {
            for (int i = 0; i < 4; ++i) {
                if (out[i] == W_STRING)
                    out[i] = W_DOUBLE;
            }
        }
    };
    Working lefts[4];
    Working rights[4];
    // The left operand is type2 and the right one type1, in line with their places on the stack.
    choices(type2, lefts);
    choices(type1, rights);
    int32_t raw = -1;
    for (const Working left : lefts) {
        for (const Working right : rights) {
            // Acceptance means that some kind of variable works, not that each does. A raw bool
            // and a variable pass for and because the variable may hold a double, yet an int32 in
            // it would raise an error at run time.
            const int32_t result = TypedResult(opcode, left, right);
            if (result >= 0)
                raw = result;
        }
    }
    if (raw < 0)
        return false;
    // Which match came last does not matter: two raw types offer a single pair, and with a
    // variable the result is a variable in any case.
    effect->leaves = type1 == DT_VARIABLE || type2 == DT_VARIABLE ? static_cast<int32_t>(DT_VARIABLE) : raw;
    return true;
}

// ---------------------------------------------------------------------------
// Handlers

uint8_t* DoAdd(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame)
{
    // The binary handlers down to DoShr differ in the opcode they pass on. That argument selects
    // the operation, while the word supplies the types, the mode and the flag of shr.
    return TypedBinary(OP_ADD, word, sp, frame);
}

uint8_t* DoSub(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame)
{
    return TypedBinary(OP_SUB, word, sp, frame);
}

uint8_t* DoMul(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame)
{
    return TypedBinary(OP_MUL, word, sp, frame);
}

uint8_t* DoDiv(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame)
{
    return TypedBinary(OP_DIV, word, sp, frame);
}

uint8_t* DoRem(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame)
{
    return TypedBinary(OP_REM, word, sp, frame);
}

uint8_t* DoMod(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame)
{
    return TypedBinary(OP_MOD, word, sp, frame);
}

uint8_t* DoAnd(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame)
{
    return TypedBinary(OP_AND, word, sp, frame);
}

uint8_t* DoOr(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame)
{
    return TypedBinary(OP_OR, word, sp, frame);
}

uint8_t* DoXor(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame)
{
    return TypedBinary(OP_XOR, word, sp, frame);
}

uint8_t* DoShl(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame)
{
    return TypedBinary(OP_SHL, word, sp, frame);
}

uint8_t* DoShr(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame)
{
    return TypedBinary(OP_SHR, word, sp, frame);
}

uint8_t* DoNeg(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame)
{
    return TypedUnary(OP_NEG, word, sp, frame);
}

uint8_t* DoNot(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame)
{
    return TypedUnary(OP_NOT, word, sp, frame);
}

uint8_t* DoSet(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame)
{
    const uint32_t kind = Bytecode_OperatorMode(word);
    const uint32_t type1 = Bytecode_Type1(word);
    const uint32_t type2 = Bytecode_Type2(word);
    if (type1 > DT_STRING || type2 > DT_STRING) {
        VMError(frame, "DoSet :: Execution Error");
        return sp;
    }
    uint8_t* const leftEntry = sp + Bytecode_EntrySize(type1);
    uint8_t* base = leftEntry + Bytecode_EntrySize(type2);
    // Kinds from CMP_JS_LT up belong to the object runtime, which gets both operands still in
    // place.
    if (kind >= CMP_JS_LT)
        return VM_ObjectRuntimeCompare(word, sp, frame);
    double rightNumber;
    double leftNumber;
    // Kind 0 is kept out so that it reaches the general path below and gives false there. Plain
    // numbers own nothing, so this way out releases nothing.
    if (kind != 0 && Stack_PlainNumber(type1, sp, &rightNumber) && Stack_PlainNumber(type2, leftEntry, &leftNumber)) {
        // Numbers, as the general path compares them: by their difference.
        base -= 4;
        Stack_Write<int32_t>(base, Operator_Decide(kind, leftNumber - rightNumber, Math_Epsilon) ? 1 : 0);
        return base;
    }
    Operand right;
    Operand left;
    // A failed read pops both operands and pushes no bool. The left entry is still unread here and
    // must be released from the stack.
    if (!ReadCompared(type1, sp, true, frame, &right)) {
        ReleaseValue(&right.value);
        ReleaseEntry(type2, leftEntry);
        return base;
    }
    // Both entries have been read by now, so both are released through their operands; using
    // ReleaseEntry on the left one would release it a second time.
    if (!ReadCompared(type2, leftEntry, false, frame, &left)) {
        ReleaseValue(&right.value);
        ReleaseValue(&left.value);
        return base;
    }
    bool truth = false;
    if (kind != 0) {
        // Kind 0 is no comparison; valid code never has it, and it gives
        // false.
        const bool ordering = kind != CMP_EQ && kind != CMP_NE;
        double d = 0;
        switch (Compare(left, right, ordering, &d)) {
        case Compared::Difference:
            truth = Operator_Decide(kind, d, Math_Epsilon);
            break;
        case Compared::Unparsed:
        case Compared::Different:
            // Values that cannot be compared are unequal: != is true, and ==, < and the other
            // orderings are false.
            truth = kind == CMP_NE;
            break;
        }
    }
    ReleaseValue(&right.value);
    ReleaseValue(&left.value);
    base -= 4;
    Stack_Write<int32_t>(base, truth ? 1 : 0);
    return base;
}

uint8_t* VM_IntToRealOnStack(uint32_t, uint8_t* sp, const uint8_t*, VMFrame*)
{
    // The word is not looked at, so the top entry has to be a raw int32. It is replaced by a
    // 16-byte number variable, which moves the top 12 bytes lower.
    const int32_t number = Stack_Read<int32_t>(sp);
    uint8_t* value = sp + 4 - 16;
    Stack_WriteNumber(value, number);
    return value;
}

uint8_t* DoConv(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame)
{
    const uint32_t from = Bytecode_Type1(word);
    const uint32_t to = Bytecode_Type2(word);
    const uint32_t mode = Bytecode_OperatorMode(word);
    // The size of such a source is unknown, so nothing can be popped and sp is returned as it
    // came.
    if (from > DT_STRING) {
        VMError(frame, "DoConv :: Execution Error");
        return sp;
    }
    uint8_t* const base = sp + Bytecode_EntrySize(from);
    if (IsObjectRuntimeMode(OP_CONV, mode))
        return VM_ObjectRuntimeOperator(OP_CONV, word, sp, frame);

    // The source's working type.
    Operand source;
    ClearOperand(&source, from);
    if (source.variable) {
        Stack_ReadValue(&source.value, sp);
        const char* error = nullptr;
        switch (source.value.kind) {
        case KIND_NUMBER:
        case KIND_BOOL:
            // A bool variable converts as its double, which shows in the text: a true variable
            // becomes "1", while a raw true becomes "true".
            source.working = W_DOUBLE;
            source.real = source.value.real;
            break;
        case KIND_STRING:
            source.working = W_STRING;
            break;
        case KIND_INT32:
            source.working = W_INT32;
            source.integer = source.value.i32;
            break;
        case KIND_INT64:
            source.working = W_INT64;
            source.integer = source.value.i64;
            break;
        case KIND_UNDEFINED:
        case KIND_NULL:
            // Only a truth value can be had of them: the payload's low word
            // read as a raw bool.
            source.working = W_BOOL;
            source.integer = static_cast<int32_t>(static_cast<uint32_t>(source.value.bits));
            // Any other target is refused, so further down a W_BOOL source stands for a raw bool
            // or for this truth test.
            if (to != DT_BOOL)
                error = "DoConv :1: illegal undefined/null use";
            break;
        case KIND_UNSET:
            VMError(frame, "DoConv :1: Could not find variable");
            return sp;  // the stack is left as it was
        case KIND_PTR:
            error = "DoConv :1: illegal pointer use";
            break;
        case KIND_ARRAY:
            error = "DoConv :1: illegal array use";
            break;
        default:
            error = "DoConv :1: Malformed variable";
            break;
        }
        if (error != nullptr) {
            ReleaseValue(&source.value);
            VMError(frame, "%s", error);
            return base;
        }
    } else {
        ReadRaw(from, sp, &source);
    }
    // Checked after the source has been read, so that a string or other owned value can be
    // released before the error.
    if (to > DT_STRING) {
        ReleaseValue(&source.value);
        VMError(frame, "DoConv :: Execution Error");
        return base;
    }

    const Working w = source.working;
    const char* text = w == W_STRING ? OperandText(source) : nullptr;
    bool failed;
    // Can lie below sp when the target is larger: an int32 turned into a variable has base = sp +
    // 4 and top = sp - 12. The source was copied out beforehand, so overwriting its bytes does no
    // harm.
    uint8_t* const top = base - Bytecode_EntrySize(to);
    switch (to) {
    case DT_DOUBLE: {
        // A float widens exactly.
        const double d = w == W_DOUBLE || w == W_FLOAT ? source.real
                         : w == W_BOOL                 ? (source.integer != 0 ? 1.0 : 0.0)
                         : w == W_STRING               ? ParseReal(text, true, &failed)
                                                       : static_cast<double>(source.integer);
        Stack_Write<double>(top, d);
        break;
    }
    case DT_FLOAT: {
        // An int64 passes through a double on its way to a float, so it may be rounded twice.
        const float f = w == W_DOUBLE || w == W_FLOAT ? ToFloat(source.real)
                        : w == W_BOOL                 ? (source.integer != 0 ? 1.0f : 0.0f)
                        : w == W_STRING               ? ToFloat(ParseReal(text, true, &failed))
                                                      : static_cast<float>(static_cast<double>(source.integer));
        memcpy(top, &f, 4);
        break;
    }
    case DT_INT32: {
        // A wide integer keeps its low 32 bits, so the int64 4294967297 gives 1. Texts are read as
        // 64-bit integers and cut the same way.
        const int32_t i = w == W_DOUBLE || w == W_FLOAT ? Trunc32(source.real)
                          : w == W_BOOL                 ? (source.integer != 0 ? 1 : 0)
                          : w == W_STRING               ? Low32(ParseInt64(text, true, &failed))
                                                        : Low32(source.integer);
        Stack_Write<int32_t>(top, i);
        break;
    }
    case DT_INT64: {
        const int64_t l = w == W_DOUBLE || w == W_FLOAT ? Trunc64(source.real)
                          : w == W_BOOL                 ? (source.integer != 0 ? 1 : 0)
                          : w == W_STRING               ? ParseInt64(text, true, &failed)
                                                        : source.integer;
        Stack_Write<int64_t>(top, l);
        break;
    }
    case DT_BOOL: {
        // The limits differ by source. A double or float must exceed 0.5, so 0.5 and -3.0 are
        // false; an int32 or int64 must be positive, so -1 is false; a raw bool is true for any
        // nonzero value.
        const bool b = w == W_DOUBLE || w == W_FLOAT ? source.real > 0.5
                       : w == W_BOOL                 ? source.integer != 0
                       : w == W_STRING               ? ParseBool(text, true, &failed)
                                                     : source.integer > 0;
        Stack_Write<int32_t>(top, b ? 1 : 0);
        break;
    }
    case DT_STRING: {
        ScriptString* record;
        if (w == W_STRING) {
            // The string moves on: its reference is kept, not released.
            record = source.value.str;
            SetValueUndefined(&source.value);
        } else if (w == W_DOUBLE || w == W_FLOAT) {
            // The %g format gives six significant digits and no trailing zeros: 2.0 becomes "2"
            // and 1234567.0 becomes "1.23457e+06".
            record = FormattedString("%g", source.real);
        } else if (w == W_BOOL) {
            record = new ScriptString(source.integer != 0 ? "true" : "false");
        } else if (w == W_INT32) {
            record = FormattedString("%d", static_cast<int32_t>(source.integer));
        } else {
            record = FormattedString("%" PRId64, source.integer);
        }
        Stack_Write<int32_t>(top, static_cast<int32_t>(StringHandle_Make(record)));
        break;
    }
    default: {  // DT_VARIABLE
        ScriptValue value;
        value.bits = 0;
        value.flags = 0;
        if (w == W_STRING) {
            value.str = source.value.str;
            value.kind = KIND_STRING;
            // The new variable has taken over the reference, so the source must forget it before
            // the common release at the end.
            SetValueUndefined(&source.value);
        } else if (w == W_INT64) {
            value.i64 = source.integer;
            value.kind = KIND_INT64;
        } else if (w == W_BOOL) {
            // Stored as a double under KIND_BOOL, which is the form ReadOperand and ReadCompared
            // read back.
            value.real = source.integer != 0 ? 1.0 : 0.0;
            value.kind = KIND_BOOL;
        } else {
            // Numbers, floats and int32 become number values.
            value.real = AsDouble(source);
            value.kind = KIND_NUMBER;
        }
        Stack_WriteValue(top, &value);
        break;
    }
    }
    // Comes after the switch because text still refers to the string while the cases read it. A
    // string that moved on has left an undefined value here.
    ReleaseValue(&source.value);
    return top;
}
