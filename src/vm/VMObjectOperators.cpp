// The object-runtime operator mode.
#include "vm/VMObjectOperators.h"

#include <cmath>
#include <cstring>

#include "vm/Bytecode.h"
#include "vm/JSRuntime.h"
#include "vm/ScriptString.h"
#include "vm/Stack.h"
#include "vm/VMOperators.h"

namespace {

// The texts of an operator's throws: the ReferenceErrors of an unset left or
// right operand and the TypeErrors of a left or right value that does not
// convert.
struct ObjectOperatorTexts {
    // A unary operator's operand sits in left, so the four fields serve unary operators too: only
    // unsetLeft and convertLeft are read for them, and the tables leave the right-hand texts null.
    const char* unsetLeft;
    const char* unsetRight;
    const char* convertLeft;
    const char* convertRight;
};

// The convert texts serve both of Add's branches: a failing toString reports the same text as a
// failing toNumber. Failures of the earlier primitive step have their own texts, kAddPrimitiveLeft
// and kAddPrimitiveRight.
const ObjectOperatorTexts kAdd = {"could not find variable before '+' operator",
                                  "could not find variable after '+' operator",
                                  "Could not convert left-hand-side of add operator to a number",
                                  "Could not convert right-hand-side of add operator to a number"};
// BinaryTexts picks this table for add in mode 2, which goes through Numeric and does not join
// strings.
const ObjectOperatorTexts kAddNumeric = {"could not find variable before '+'", "could not find variable after '+'",
                                         "Could not convert left-hand-side of add operator to a number # 2",
                                         "Could not convert right-hand-side of add operator to a number # 2"};
const ObjectOperatorTexts kSub = {"could not find variable before '-'", "could not find variable after '-'",
                                  "Could not convert left-hand-side of subtraction operator to a number",
                                  "Could not convert right-hand-side of subtraction operator to a number"};
const ObjectOperatorTexts kMul = {"could not find lhs variable on multiply", "could not find lhs variable on multiply",
                                  "Could not convert left-hand-side of '*' operator to a number",
                                  "Could not convert right-hand-side of '*' operator to a number"};
const ObjectOperatorTexts kDiv = {"could not find lhs variable on div", "could not find lhs variable on div",
                                  "Could not convert left-hand-side of '/' operator to a number",
                                  "Could not convert right-hand-side of '/' operator to a number"};
const ObjectOperatorTexts kMod = {"could not find lhs variable on mod", "could not find lhs variable on mod",
                                  "Could not convert left-hand-side of '%' operator to a number",
                                  "Could not convert right-hand-side of '%' operator to a number"};
const ObjectOperatorTexts kAnd = {"could not find variable before '&'", "could not find variable after '&'",
                                  "DoAnd - could not convert lhs expr to a number",
                                  "DoAnd - could not convert rhs expr to a number"};
const ObjectOperatorTexts kOr = {"could not find variable before '|'", "could not find variable after '|'",
                                 "DoOr - could not convert lhs expr to a number",
                                 "DoOr - could not convert rhs expr to a number"};
const ObjectOperatorTexts kXor = {"could not find variable before '^'", "could not find variable after '^'",
                                  "DoXor - could not convert lhs expr to a number",
                                  "DoXor - could not convert rhs expr to a number"};
const ObjectOperatorTexts kShl = {"could not find variable before '<<'", "could not find variable after '<<'",
                                  "DoShl - could not convert lhs expr to a number",
                                  "DoShl - could not convert rhs expr to a number"};
const ObjectOperatorTexts kShrUnsigned = {"could not find variable before '>>'", "could not find variable after '>>'",
                                          "DoShr - could not convert lhs expr to a number #1",
                                          "DoShr - could not convert rhs expr to a number #1"};
const ObjectOperatorTexts kShrSigned = {"could not find variable before '>>'", "could not find variable after '>>'",
                                        "DoShr - could not convert lhs expr to a number #2",
                                        "DoShr - could not convert rhs expr to a number #2"};
const ObjectOperatorTexts kNeg = {"could not find lhs variable in unary-", nullptr,
                                  "Unary - could not convert expr to a number", nullptr};
const ObjectOperatorTexts kPlus = {"could not find lhs variable in unary - #2", nullptr,
                                   "Unary - could not convert expr to a number", nullptr};
// Mode 1 goes through toBoolean, which reports no status here, so there is no conversion text to
// give.
const ObjectOperatorTexts kLogicalNot = {"could not find lhs variable in logical not", nullptr, nullptr, nullptr};
const ObjectOperatorTexts kBinaryNot = {"could not find lhs variable in binary not", nullptr,
                                        "Unary ~ could not convert expr to a number", nullptr};
const ObjectOperatorTexts kConv = {"could not find lhs variable on conv", nullptr,
                                   "DoConv - could not convert expr to a number", nullptr};

const char* const kAddPrimitiveLeft = "Could not convert left-hand-side of add operator to a primitive";
const char* const kAddPrimitiveRight = "Could not convert right-hand-side of add operator to a primitive";

// The values an operator works on, released together whatever happens.
struct Values {
    // left and right own the references taken from the stack entries; the converted pair receives
    // the services' results. The destructor releases all four on each return path, written or not,
    // so a default-constructed ScriptValue has to be fit for release.
    ScriptValue left;
    ScriptValue right;
    ScriptValue convertedLeft;
    ScriptValue convertedRight;

    ~Values()
    {
        ReleaseValue(&left);
        ReleaseValue(&right);
        ReleaseValue(&convertedLeft);
        ReleaseValue(&convertedRight);
    }
};

// A conversion's status: true when it produced its result; a value that
// does not convert throws the text; another status is an exception already
// under way.
bool Converted(int status, const char* text)
{
    // Only status 1 throws here. Any other nonzero status means an exception is already under way,
    // and throwing again would replace it. Both cases return false, so callers need just one test
    // before they give up.
    if (status == 1)
        g_JsServices.throwTypeError(text);
    return status == 0;
}

bool ToNumberOrThrow(ScriptValue* out, const ScriptValue* value, const char* text)
{
    return Converted(g_JsServices.toNumber(out, value), text);
}

bool ToInt32OrThrow(ScriptValue* out, const ScriptValue* value, const char* text)
{
    return Converted(g_JsServices.toInt32(out, value), text);
}

bool ToUint32OrThrow(ScriptValue* out, const ScriptValue* value, const char* text)
{
    return Converted(g_JsServices.toUint32(out, value), text);
}

// base is the address just past the operands already taken. The stack grows downward, so a push
// subtracts the entry size first: 16 bytes for a whole value. The Stack_ helper is needed because
// the address may not be 8-aligned.
uint8_t* PushNumber(uint8_t* base, double number)
{
    base -= 16;
    Stack_WriteNumber(base, number);
    return base;
}

// The result is a bare 4-byte integer entry of 0 or 1, not a 16-byte value as PushNumber leaves.
// Code that follows must read it with the matching entry type, or the stack pointer drifts by 12
// bytes.
uint8_t* PushRawBool(uint8_t* base, bool truth)
{
    base -= 4;
    Stack_Write<int32_t>(base, truth ? 1 : 0);
    return base;
}

// Remainder by the ECMAScript rules, with the special operands settled before fmod is reached. The
// result takes the sign of the left operand: -7 and 3 give -1.
double EcmaRemainder(double left, double right)
{
    // This test has to come before the next one: 0 % 0 and infinity % infinity would otherwise
    // return the left operand instead of NaN. The comparison with 0.0 matches -0.0 as well.
    if (std::isnan(left) || std::isnan(right) || std::isinf(left) || right == 0.0)
        return NAN;
    // A finite left operand is its own remainder under an infinite right one, so 5 % infinity is
    // 5. A zero left operand is returned as it is, which keeps the sign of -0.0.
    if (std::isinf(right) || left == 0.0)
        return left;
    return std::fmod(left, right);
}

// add, mode 1: strings join when either primitive is a string, else numbers
// add.
uint8_t* Add(Values& v, uint8_t* base)
{
    // These two locals are outside Values, so its destructor does not cover them: each exit from
    // here on must release those that may have been filled.
    ScriptValue primitiveLeft;
    ScriptValue primitiveRight;
    // The left operand is converted completely before the right one is touched. Conversion of an
    // object can run script, so swapping the two would change which side effects and which
    // exception come first.
    if (!Converted(g_JsServices.toPrimitive(&primitiveLeft, &v.left, 0), kAddPrimitiveLeft)) {
        ReleaseValue(&primitiveLeft);
        return nullptr;
    }
    if (!Converted(g_JsServices.toPrimitive(&primitiveRight, &v.right, 0), kAddPrimitiveRight)) {
        ReleaseValue(&primitiveLeft);
        ReleaseValue(&primitiveRight);
        return nullptr;
    }
    uint8_t* top = nullptr;
    // One string is enough to make both sides go through toString: "3" + 4 joins to "34", while 3
    // + 4 takes the number branch and gives 7. The test looks at the primitives, so an object that
    // converts to a string also joins.
    if (primitiveLeft.Kind() == KIND_STRING || primitiveRight.Kind() == KIND_STRING) {
        if (Converted(g_JsServices.toString(&v.convertedLeft, &primitiveLeft), kAdd.convertLeft) &&
            Converted(g_JsServices.toString(&v.convertedRight, &primitiveRight), kAdd.convertRight)) {
            const char* a = StringValueText(&v.convertedLeft);
            const char* b = StringValueText(&v.convertedRight);
            // A string value may have no text; it joins as an empty string, since strlen must not
            // be given null.
            a = a != nullptr ? a : "";
            b = b != nullptr ? b : "";
            const size_t lengthA = strlen(a);
            const size_t lengthB = strlen(b);
            auto* joined = static_cast<char*>(MEM_ALLOC(lengthA + lengthB + 1));
            if (joined == nullptr)
                FatalOutOfMemory(lengthA + lengthB + 1);
            memcpy(joined, a, lengthA);
            // The extra byte copies b's terminator, which ends the joined text. For "ab" and "c"
            // the block is 4 bytes: 2 from a, then 2 from b at offset 2.
            memcpy(joined + lengthA, b, lengthB + 1);
            ScriptValue text;
            // joined is freed just below while text lives on in the stack entry, so the value must
            // not depend on this buffer after the call.
            MakeStringValue(&text, joined);
            text.flags = 0;
            MemFree(joined);
            top = base - 16;
            // text is not released after this: its reference passes to the stack entry, and
            // releasing it here as well would leave the entry with a string it does not own.
            Stack_WriteValue(top, &text);
        }
    } else if (ToNumberOrThrow(&v.convertedLeft, &primitiveLeft, kAdd.convertLeft) &&
               ToNumberOrThrow(&v.convertedRight, &primitiveRight, kAdd.convertRight)) {
        top = PushNumber(base, v.convertedLeft.real + v.convertedRight.real);
    }
    // Both branches meet here, also when a conversion failed and top is still null. The converted
    // values are left to the destructor of the caller's Values.
    ReleaseValue(&primitiveLeft);
    ReleaseValue(&primitiveRight);
    return top;
}

// Both operands through ToNumber, then the arithmetic.
uint8_t* Numeric(uint32_t opcode, Values& v, const ObjectOperatorTexts& texts, uint8_t* base)
{
    // The || stops at the first failure, so the right operand is not converted once the left has
    // thrown. Null tells VM_ObjectRuntimeOperator that an exception is under way and nothing was
    // pushed.
    if (!ToNumberOrThrow(&v.convertedLeft, &v.left, texts.convertLeft) ||
        !ToNumberOrThrow(&v.convertedRight, &v.right, texts.convertRight))
        return nullptr;
    const double a = v.convertedLeft.real;
    const double b = v.convertedRight.real;
    switch (opcode) {
    case OP_ADD:
        return PushNumber(base, a + b);
    case OP_SUB:
        return PushNumber(base, a - b);
    case OP_MUL:
        return PushNumber(base, a * b);
    case OP_DIV:
        // This is floating-point division, so a zero divisor is no error: 1 / 0 pushes infinity
        // and 0 / 0 pushes NaN.
        return PushNumber(base, a / b);
    default:  // OP_MOD
        return PushNumber(base, EcmaRemainder(a, b));
    }
}

// Converts both operands to 32-bit integers, works on those, and pushes the result as a number.
// The signedness of each conversion depends on the opcode and, for OP_SHR, on bit 0x8000 of the
// instruction word; BinaryTexts tests the same bit and must stay in step.
uint8_t* Bitwise(uint32_t opcode, uint32_t word, Values& v, const ObjectOperatorTexts& texts, uint8_t* base)
{
    const bool unsignedShift = opcode == OP_SHR && (word & 0x8000u) != 0;
    const bool leftUnsigned = unsignedShift;
    // The count of either right shift is read as unsigned, whatever the left side is. OP_SHL reads
    // its count as signed, but only the low five bits are used, so the shift comes out the same.
    const bool rightUnsigned = opcode == OP_SHR;
    if (!(leftUnsigned ? ToUint32OrThrow(&v.convertedLeft, &v.left, texts.convertLeft)
                       : ToInt32OrThrow(&v.convertedLeft, &v.left, texts.convertLeft)))
        return nullptr;
    if (!(rightUnsigned ? ToUint32OrThrow(&v.convertedRight, &v.right, texts.convertRight)
                        : ToInt32OrThrow(&v.convertedRight, &v.right, texts.convertRight)))
        return nullptr;
    // A 64-bit integer holds both ranges the conversions can give, signed and unsigned 32-bit.
    // With 4294967295 from ToUint32, a direct cast to int32_t would be out of range and undefined.
    const auto a = static_cast<int64_t>(v.convertedLeft.real);
    const auto b = static_cast<int64_t>(v.convertedRight.real);
    // Counts wrap at 32: a count of 33 shifts by 1 and a count of -1 shifts by 31. This also keeps
    // the C++ shifts below the width of their type, where they are defined.
    const uint32_t shift = static_cast<uint32_t>(b) & 31u;
    switch (opcode) {
    case OP_AND:
        return PushNumber(base, static_cast<int32_t>(a & b));
    case OP_OR:
        return PushNumber(base, static_cast<int32_t>(a | b));
    case OP_XOR:
        return PushNumber(base, static_cast<int32_t>(a ^ b));
    case OP_SHL:
        // The shift is done unsigned, so bits may run through the sign position without signed
        // overflow, and the cast then reads the result as signed: 1 << 31 pushes -2147483648.
        return PushNumber(base, static_cast<int32_t>(static_cast<uint32_t>(a) << shift));
    default:  // OP_SHR
        // The unsigned result goes to double without passing through int32_t, so it stays
        // positive: -8 shifted by 1 gives 2147483644. The signed form below copies the sign bit
        // and gives -4.
        if (unsignedShift)
            return PushNumber(base, static_cast<double>(static_cast<uint32_t>(a) >> shift));
        return PushNumber(base, static_cast<int32_t>(a) >> shift);
    }
}

// mode matters only for add and word only for OP_SHR. The defaults stand for one opcode each, so a
// new binary operator needs its own case here and in both dispatching switches.
const ObjectOperatorTexts& BinaryTexts(uint32_t opcode, uint32_t word, uint32_t mode)
{
    switch (opcode) {
    case OP_ADD:
        return mode == 2 ? kAddNumeric : kAdd;
    case OP_SUB:
        return kSub;
    case OP_MUL:
        return kMul;
    case OP_DIV:
        return kDiv;
    case OP_MOD:
        return kMod;
    case OP_AND:
        return kAnd;
    case OP_OR:
        return kOr;
    case OP_XOR:
        return kXor;
    case OP_SHL:
        return kShl;
    default:  // OP_SHR
        return (word & 0x8000u) != 0 ? kShrUnsigned : kShrSigned;
    }
}

const ObjectOperatorTexts& UnaryTexts(uint32_t opcode, uint32_t mode)
{
    switch (opcode) {
    case OP_NEG:
        return mode == 2 ? kPlus : kNeg;
    case OP_NOT:
        return mode == 2 ? kBinaryNot : kLogicalNot;
    default:  // OP_CONV
        return kConv;
    }
}

// out is overwritten without a release, so it must be a fresh value. The flags are cleared first
// because reading a scalar entry can leave that word untouched, as VM_OperandToValue does.
void TakeValue(ScriptValue* out, uint32_t type, const uint8_t* entry)
{
    out->flags = 0;
    VM_TakeEntryValue(out, type, entry);
}

}  // namespace

// Pops two operands and pushes a raw bool. With two 16-byte entries at sp, base ends at sp + 32
// and the result lies at sp + 28. On failure base itself is returned: the operands are gone,
// nothing is pushed, and the dispatch loop picks up the pending exception after the instruction.
uint8_t* VM_ObjectRuntimeCompare(uint32_t word, uint8_t* sp, VMFrame* frame)
{
    const uint32_t kind = Bytecode_OperatorMode(word);
    const uint32_t type1 = Bytecode_Type1(word);
    const uint32_t type2 = Bytecode_Type2(word);
    Values v;
    // The right operand was pushed last, so it is on top and the word's first type describes it.
    // The left entry starts only after the right one's size, which is why the order of these reads
    // is fixed.
    TakeValue(&v.right, type1, sp);
    uint8_t* base = sp + Bytecode_EntrySize(type1);
    TakeValue(&v.left, type2, base);
    base += Bytecode_EntrySize(type2);
    // The operands are taken before this test, so v releases them here too. VMError can return
    // while errors are being captured; the run then ends at the next loop test.
    if (!g_JsServices.installed()) {
        VMError(frame, "%s :: mode %u of the script object runtime is not available", VM_OperatorName(OP_SET), kind);
        return base;
    }
    const char* unsetLeft = nullptr;
    const char* unsetRight = nullptr;
    switch (kind) {
    case CMP_IN:
        unsetLeft = "could not find variable before 'in'";
        unsetRight = "could not find variable after 'in'";
        break;
    case CMP_JS_EQ:
    case CMP_JS_NE:
        unsetLeft = "could not find variable before comparison";
        unsetRight = "could not find variable after comparison";
        break;
    case CMP_STRICT_EQ:
    case CMP_STRICT_NE:
        unsetLeft = "could not find variable before '==='/'!=='";
        unsetRight = "could not find variable after '==='/'!=='";
        break;
    default:  // the relational kinds
        unsetLeft = "could not find lhs variable on assignment";
        unsetRight = unsetLeft;
        break;
    }
    // Only unset is refused; undefined is an ordinary operand and goes on to the comparison. When
    // both sides are unset, the left one is reported.
    if (v.left.Kind() == KIND_UNSET) {
        g_JsServices.throwReferenceError(unsetLeft);
        return base;
    }
    if (v.right.Kind() == KIND_UNSET) {
        g_JsServices.throwReferenceError(unsetRight);
        return base;
    }
    bool truth = false;
    switch (kind) {
    case CMP_JS_LT:
    case CMP_JS_GT:
    case CMP_JS_LE:
    case CMP_JS_GE: {
        // x < y with the operands in source order for < and >=, swapped for
        // > and <=; <= and >= hold when x < y is false (not undefined).
        const bool inOrder = kind == CMP_JS_LT || kind == CMP_JS_GE;
        // For 3 <= 5 the operands are swapped: x is 5 and y is 3, 5 < 3 is false, and so the
        // result is true. inOrder is handed on as well, so that the service can tell whether x was
        // the left operand in the source.
        ScriptValue* x = inOrder ? &v.left : &v.right;
        ScriptValue* y = inOrder ? &v.right : &v.left;
        if (g_JsServices.relationalCompare(&v.convertedLeft, x, y, inOrder) != 0)
            return base;
        // Undefined is the answer when a NaN is involved, and it makes all four relations false.
        // Without this branch, <= and >= would be decided by the payload of a value that is not a
        // bool.
        if (v.convertedLeft.Kind() == KIND_UNDEFINED)
            truth = false;
        else if (kind == CMP_JS_LT || kind == CMP_JS_GT)
            truth = v.convertedLeft.real != 0.0;
        else
            truth = v.convertedLeft.real == 0.0;
        break;
    }
    case CMP_IN: {
        if (v.right.Kind() != KIND_OBJECT || v.right.obj == nullptr) {
            g_JsServices.throwTypeError("right-hand side of in operator must be an object");
            return base;
        }
        if (g_JsServices.toString(&v.convertedLeft, &v.left) != 0 || StringValueText(&v.convertedLeft) == nullptr) {
            // toString may have failed by throwing. That exception must stand, so the TypeError is
            // thrown only when none is pending.
            if (!PendingException.pending)
                g_JsServices.throwTypeError("could not convert left-hand side of in operator to a string");
            return base;
        }
        ScriptValue found;
        g_JsServices.getProperty(v.right.obj, &found, StringValueText(&v.convertedLeft));
        // Presence is judged by kind alone: a property that exists with the value undefined is
        // still found.
        truth = found.Kind() != KIND_UNSET;
        break;
    }
    case CMP_JS_EQ:
    case CMP_JS_NE:
        if (g_JsServices.abstractEquals(&v.convertedLeft, &v.left, &v.right) != 0)
            return base;
        // Comparing the answer with the wanted one covers both operators: for unequal values under
        // CMP_JS_NE, false == false gives true.
        truth = (v.convertedLeft.real != 0.0) == (kind == CMP_JS_EQ);
        break;
    default:  // CMP_STRICT_EQ, CMP_STRICT_NE
        // strictEquals hands back its answer directly, so unlike abstractEquals there is no status
        // to test first.
        truth = g_JsServices.strictEquals(&v.left, &v.right) == (kind == CMP_STRICT_EQ);
        break;
    }
    return PushRawBool(base, truth);
}

// Runs one unary or binary operator: takes the operands off the stack, refuses unset ones, and
// lets a helper convert, compute and push. A null top from a helper means an exception was thrown.
uint8_t* VM_ObjectRuntimeOperator(uint32_t opcode, uint32_t word, uint8_t* sp, VMFrame* frame)
{
    const uint32_t mode = Bytecode_OperatorMode(word);
    const uint32_t type1 = Bytecode_Type1(word);
    const bool unary = opcode == OP_NEG || opcode == OP_NOT || opcode == OP_CONV;
    Values v;
    TakeValue(&v.right, type1, sp);
    uint8_t* base = sp + Bytecode_EntrySize(type1);
    if (!unary) {
        const uint32_t type2 = Bytecode_Type2(word);
        TakeValue(&v.left, type2, base);
        base += Bytecode_EntrySize(type2);
    } else {
        // The single operand was read into right; its bits move to left, where the unary cases
        // look. right is then marked unset without a release, so the reference has one owner;
        // otherwise the destructor would give it up twice.
        memcpy(static_cast<void*>(&v.left), static_cast<const void*>(&v.right), sizeof(ScriptValue));
        SetValueUnset(&v.right);
    }
    if (!g_JsServices.installed()) {
        VMError(frame, "%s :: mode %u of the script object runtime is not available", VM_OperatorName(opcode), mode);
        return base;
    }
    const ObjectOperatorTexts& texts = unary ? UnaryTexts(opcode, mode) : BinaryTexts(opcode, word, mode);
    if (v.left.Kind() == KIND_UNSET) {
        g_JsServices.throwReferenceError(texts.unsetLeft);
        return base;
    }
    // For a unary operator right was made unset on purpose, so this test has to leave it out.
    if (!unary && v.right.Kind() == KIND_UNSET) {
        g_JsServices.throwReferenceError(texts.unsetRight);
        return base;
    }
    uint8_t* top = nullptr;
    switch (opcode) {
    case OP_ADD:
        // Only mode 1 may join strings. Any other mode converts both sides to numbers, so "3" + 4
        // gives 7 there.
        top = mode == 1 ? Add(v, base) : Numeric(opcode, v, texts, base);
        break;
    case OP_SUB:
    case OP_MUL:
    case OP_DIV:
    case OP_MOD:
        top = Numeric(opcode, v, texts, base);
        break;
    case OP_AND:
    case OP_OR:
    case OP_XOR:
    case OP_SHL:
    case OP_SHR:
        top = Bitwise(opcode, word, v, texts, base);
        break;
    case OP_NEG:
        // Mode 2 is unary plus: the conversion to a number is the whole operation. Negation works
        // on the double, so a zero operand becomes -0.0.
        if (ToNumberOrThrow(&v.convertedLeft, &v.left, texts.convertLeft))
            top = PushNumber(base, mode == 2 ? v.convertedLeft.real : -v.convertedLeft.real);
        break;
    case OP_NOT:
        // The two forms leave entries of different size: logical not pushes a 4-byte bool, binary
        // not a 16-byte number, for example -6 for 5.
        if (mode == 1)
            top = PushRawBool(base, !g_JsServices.toBoolean(&v.left));
        else if (ToInt32OrThrow(&v.convertedLeft, &v.left, texts.convertLeft))
            top = PushNumber(base, ~static_cast<int32_t>(v.convertedLeft.real));
        break;
    default:  // OP_CONV
        // The low bit of the mode chooses the target: set gives a raw bool, which cannot fail
        // here, clear gives a number, which can throw.
        if ((mode & 1) != 0)
            top = PushRawBool(base, g_JsServices.toBoolean(&v.left));
        else if (ToNumberOrThrow(&v.convertedLeft, &v.left, texts.convertLeft))
            top = PushNumber(base, v.convertedLeft.real);
        break;
    }
    // On failure the result is the stack with its operands popped and nothing pushed. The
    // operands' references are released by v as the function returns.
    return top != nullptr ? top : base;
}
