// The bytecode format: the fields of the 32-bit instruction word, the data
// types with their operand and stack-entry sizes, the opcodes and their
// mnemonics, the variable-reference bits, the string tables that string
// operands index, the conversion of a typed stack entry into a value, the
// source-line lookup of error reports and the debugger, the disassembler, and
// three tests on numeric text.
//
// Invariants:
// - Code is a run of little-endian 32-bit words, each optionally followed by
//   one operand (operand flag, bit 30) whose size is the operand size of the
//   word's type 1. Every reader here is bounded by the code length: an
//   instruction whose operand runs past the end is never read past the end.
// - Only the opcode (bits 24-28) and the operand flag decide how code runs
//   and is stepped over; the whole top byte is what names an instruction.
// - A string entry on the value stack is a 4-byte handle (StringHandles.h).
#pragma once

#include <cstdint>
#include <cstring>

struct ScriptValue;
class tagIConsole;

// Opcodes (bits 24-28 of the instruction word).
enum BytecodeOpcode : uint32_t {
    OP_PUSH = 0,
    OP_PUSH_LOCAL = 1,
    OP_PUSH_GLOBAL = 2,
    OP_PUSH_BUILTIN = 3,
    OP_PUSH_I = 4,
    OP_POP = 5,
    OP_DUP = 6,
    OP_CONV = 7,
    OP_MUL = 8,
    OP_DIV = 9,
    OP_REM = 10,
    OP_MOD = 11,
    OP_ADD = 12,
    OP_SUB = 13,
    OP_AND = 14,
    OP_OR = 15,
    OP_XOR = 16,
    OP_NEG = 17,
    OP_NOT = 18,
    OP_SHL = 19,
    OP_SHR = 20,
    OP_SET = 21,
    OP_B = 22,
    OP_BT = 23,
    OP_BF = 24,
    OP_CALL = 25,
    OP_PUSHENV = 26,
    OP_POPENV = 27,
    OP_RET = 28,
    OP_EXIT = 29,
    OP_POPZ = 30,
    OP_BREAK = 31,
};

// Data types (type 1 in bits 16-19, type 2 in bits 20-23). Codes 10-14 have
// no suffix, no operand and no stack entry.
enum BytecodeType : uint32_t {
    DT_DOUBLE = 0,
    DT_FLOAT = 1,
    DT_INT32 = 2,
    DT_INT64 = 3,
    DT_BOOL = 4,
    DT_VARIABLE = 5,
    DT_STRING = 6,
    DT_DEBUG_STRING = 7,
    DT_DELETE = 8,
    DT_UNDEFINED = 9,
    DT_IMMEDIATE = 15,
};

// Class bits of the top byte.
constexpr uint32_t BC_STACK_CLASS = 0x80000000u;   // bit 31
constexpr uint32_t BC_OPERAND_FLAG = 0x40000000u;  // bit 30
constexpr uint32_t BC_JUMP_CLASS = 0x20000000u;    // bit 29

// The canonical top bytes (opcode with its class bits) as the encoder sets
// them; every other top byte names itself "unknown".
constexpr uint8_t TB_PUSH = 0xC0, TB_PUSHV = 0x80, TB_PUSH_LOCAL = 0xC1, TB_PUSH_GLOBAL = 0xC2, TB_PUSH_BUILTIN = 0xC3,
                  TB_PUSH_I = 0x84, TB_POP = 0x45, TB_POPV = 0x05, TB_DUP = 0x86, TB_CONV = 0x07, TB_B = 0xB6,
                  TB_BT = 0xB7, TB_BF = 0xB8, TB_CALLV = 0x99, TB_CALL = 0xD9, TB_PUSHENV = 0xBA, TB_POPENV = 0xBB,
                  TB_RET = 0x9C, TB_EXIT = 0x9D, TB_POPZ = 0x9E, TB_BREAK = 0xFF;
// The operators mul (0x08) to set (0x15) have their opcode as top byte.

// Bits of a variable reference (the 32-bit operand of push, push.l, push.g,
// push.b and pop).
constexpr uint32_t VARREF_NO_INDEX = 0x80000000u;        // no array index on the stack
constexpr uint32_t VARREF_INSTANCE_ID = 0x40000000u;     // add 100000 to the word's target
constexpr uint32_t VARREF_TARGET_IN_WORD = 0x20000000u;  // target in bits 0-15 of the word, else on the stack
constexpr uint32_t VARREF_CLEAR_FLAG = 0x10000000u;      // pop: clear bit 1 of the stored value's flags
constexpr uint32_t VARREF_ID_MASK = 0x0FFFFFFFu;

// Bits 16-23 of popenv's word in its leave form; bit 23 of pushenv's word in
// its object-value form.
constexpr uint32_t BC_POPENV_LEAVE = 0xF0u;
constexpr uint32_t BC_PUSHENV_OBJECT = 0x00800000u;

// The code word at a place of a code block, and a word written there (the
// debugger's patches), in the block's own byte order.
inline uint32_t Bytecode_WordAt(const uint8_t* at)
{
    uint32_t word;
    memcpy(&word, at, sizeof word);
    return word;
}
inline void Bytecode_PutWord(uint8_t* at, uint32_t word)
{
    memcpy(at, &word, sizeof word);
}

// Instruction-word fields.
// clang-format off
inline uint32_t Bytecode_Opcode(uint32_t word) { return (word >> 24) & 0x1Fu; }
inline uint32_t Bytecode_TopByte(uint32_t word) { return word >> 24; }
inline bool Bytecode_HasOperand(uint32_t word) { return (word & BC_OPERAND_FLAG) != 0; }
inline bool Bytecode_IsJumpClass(uint32_t word) { return (word & BC_JUMP_CLASS) != 0; }
inline bool Bytecode_IsStackClass(uint32_t word) { return (word & BC_STACK_CLASS) != 0; }
inline uint32_t Bytecode_Type1(uint32_t word) { return (word >> 16) & 0xFu; }
inline uint32_t Bytecode_Type2(uint32_t word) { return (word >> 20) & 0xFu; }
// Bits 16-23: both types as one byte (dup and popenv test it whole).
inline uint32_t Bytecode_Types(uint32_t word) { return (word >> 16) & 0xFFu; }
// Bits 8-15 (dup's swap selector); bits 8-11 are the operator mode and the
// comparison kind of set.
inline uint32_t Bytecode_Mode(uint32_t word) { return (word >> 8) & 0xFFu; }
inline uint32_t Bytecode_OperatorMode(uint32_t word) { return (word >> 8) & 0xFu; }
// Bits 0-15 as a signed number: push.i's value, push's and pop's target,
// call's argument count (read unsigned there), break's sub-operation.
inline int32_t Bytecode_Immediate(uint32_t word) { return static_cast<int16_t>(word & 0xFFFFu); }
// clang-format on
// Bits 0-22 sign-extended: a jump's distance in 32-bit words.
inline int32_t Bytecode_BranchOffset(uint32_t word)
{
    return static_cast<int32_t>((word & 0x7FFFFFu) << 9) >> 9;
}

// A push or pop's variable reference, decoded. A word without an operand
// names its target in bits 0-15, with the id -1 and no index.
struct VariableReference {
    int32_t id;
    int32_t target;
    bool hasIndex;
    bool targetInWord;
    bool clearFlag;
};

inline VariableReference Bytecode_DecodeVarRef(uint32_t word, const uint8_t* operand)
{
    VariableReference r{};
    if (!Bytecode_HasOperand(word)) {
        r.id = -1;
        r.target = Bytecode_Immediate(word);
        r.targetInWord = true;
        return r;
    }
    uint32_t bits;
    memcpy(&bits, operand, sizeof bits);
    r.id = static_cast<int32_t>(bits & VARREF_ID_MASK);
    r.hasIndex = (bits & VARREF_NO_INDEX) == 0;
    r.targetInWord = (bits & VARREF_TARGET_IN_WORD) != 0;
    r.clearFlag = (bits & VARREF_CLEAR_FLAG) != 0;
    r.target = Bytecode_Immediate(word) + ((bits & VARREF_INSTANCE_ID) != 0 ? 100000 : 0);
    return r;
}

// Operand size in bytes of a type: 8 for double and int64, 4 for float,
// int32, bool, variable, string and debugger string, 0 otherwise. Inline:
// every instruction the loops step over asks it.
inline int32_t Bytecode_OperandSize(uint32_t type)
{
    static constexpr int8_t kSizes[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    return type < 16 ? kSizes[type] : 0;
}
// Stack entry size in bytes: 8 for double and int64, 16 for variable, 4 for
// float, int32, bool and string, 0 above 6.
inline int32_t Bytecode_EntrySize(uint32_t type)
{
    static constexpr int8_t kSizes[16] = {8, 4, 4, 8, 4, 16, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return type < 16 ? kSizes[type] : 0;
}
// ".d", ".f", ".i", ".l", ".b", ".v", ".s", ".ds", ".~", ".u", ".e"; "" for
// 10-14 and anything else.
const char* Bytecode_TypeSuffix(uint32_t type);
// The mnemonic of a top byte, or "unknown".
const char* Bytecode_Mnemonic(uint32_t topByte);
// 4 plus the operand when the word is flagged for one.
inline int32_t Bytecode_InstructionSize(uint32_t word)
{
    return 4 + (Bytecode_HasOperand(word) ? Bytecode_OperandSize(Bytecode_Type1(word)) : 0);
}

// The texts that string operands index: the data file's string table (or an
// assembled program's) and the table of the expression the debugger sent.
// The caller keeps the texts alive while the table is set; count 0 or a null
// table clears it.
enum BytecodeStringTable { STRINGS_CODE = 0, STRINGS_DEBUGGER = 1 };
void Bytecode_SetStringTable(BytecodeStringTable table, const char* const* texts, int32_t count);
// Entry index of the table, or null when the index lies outside it.
const char* Bytecode_String(BytecodeStringTable table, int32_t index);

// One pair of a code entry's line table: {instruction offset, character
// position in the entry's source text}; pairs are ascending by offset.
struct LineTableEntry {
    uint32_t offset;
    uint32_t position;
};

// The last pair whose offset is at or below the given offset; null without a
// table (null or shorter than one pair), for a negative offset, or when the
// first pair lies beyond it. byteLength counts the bytes of the pairs (a
// partial pair at the end is ignored).
const LineTableEntry* Bytecode_FindLineEntry(const LineTableEntry* pairs, int32_t byteLength, int32_t offset);
// The source line of a pair (1 for the first line), or -1 without a pair. A
// line "#line <name> <number>" renumbers what follows: the next line is line
// <number>, and name (when not null) receives a new copy of the last such
// name met (MemFree it); it stays untouched when no directive is met.
int32_t Bytecode_SourceLine(const LineTableEntry* pair, const char* sourceText, char** name);
// The text of the line that holds the pair's position, at most 255 bytes cut
// on a character boundary, in a shared buffer valid until the next call;
// "<unknown source line>" without a pair.
const char* Bytecode_SourceLineText(const LineTableEntry* pair, const char* sourceText);

// Prints the instruction at offset of a code entry of length bytes and
// returns the offset of the next one. The line reads
// "[address] offset : bytes  mnemonic.suffixes  operand".
int32_t Bytecode_DisassembleOne(const char* codeName, const uint8_t* code, int32_t length, int32_t offset,
                                tagIConsole* console);
// Prints every instruction of the code.
void Bytecode_DisassembleAll(const char* codeName, const uint8_t* code, int32_t length, tagIConsole* console);

// Numeric text tests on the start of a text (null is false):
// a digit, or '+', '-' or '.' before a digit, or the whole text "true" or
// "false" in any case.
bool IsNumericPrefix(const char* text);
// A digit, or '+' or '-' before a digit.
bool IsSignedDigitStart(const char* text);
// A digit, or '+', '-' or '.' before a digit.
bool IsNumberText(const char* text);
