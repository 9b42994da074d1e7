// The bytecode format: type tables, mnemonics, instruction sizes, typed stack
// entries as values, line-table lookups and source lines, the disassembly
// line, and the numeric text tests.
#include "vm/Bytecode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ConsoleTestSupport.h"
#include "console/Console.h"
#include "vm/BuiltinFunction.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"
#include "vm/ScriptValue.h"
#include "vm/StringHandles.h"
#include "vm/VMInterpreter.h"
#include "vm/VarId.h"

namespace {

// Code bytes from words (little-endian, as the host stores them).
std::vector<uint8_t> Code(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes(words.size() * 4);
    size_t i = 0;
    for (uint32_t word : words) {
        memcpy(&bytes[i], &word, 4);
        i += 4;
    }
    return bytes;
}

// The low half of the bit pattern, which comes first in a little-endian operand. For 2.5 the
// pattern is 0x4004000000000000, so this gives 0 and DoubleHigh gives 0x40040000.
uint32_t DoubleLow(double d)
{
    uint64_t bits;
    // memcpy reads the bits without breaking the aliasing rules, as a cast of the pointer would.
    memcpy(&bits, &d, 8);
    return static_cast<uint32_t>(bits);
}

uint32_t DoubleHigh(double d)
{
    uint64_t bits;
    memcpy(&bits, &d, 8);
    return static_cast<uint32_t>(bits >> 32);
}

// The disassembly of one instruction without its "[address] " column.
std::string DisassembleAt(const std::vector<uint8_t>& code, int32_t offset, int32_t* next = nullptr)
{
    CaptureConsole console;
    int32_t after = Bytecode_DisassembleOne("test", code.data(), static_cast<int32_t>(code.size()), offset, &console);
    if (next != nullptr)
        *next = after;
    const std::string& line = console.text;
    // "[" 16 hex digits "] "
    EXPECT_GE(line.size(), 19u);
    EXPECT_EQ(line[0], '[');
    // The closing bracket stands at column 17, after the opening one and 16 digits. With the space
    // that makes the 19 characters cut off below.
    EXPECT_EQ(line.compare(17, 2, "] "), 0) << line;
    return line.size() >= 19 ? line.substr(19) : line;
}

// The text from the mnemonic column (36 characters after the address) on.
std::string MnemonicAndOperand(const std::vector<uint8_t>& code)
{
    std::string line = DisassembleAt(code, 0);
    // The 36 characters are 8 digits of offset, 3 for " : ", 24 for the hex digits of a 12-byte
    // instruction and one space.
    return line.size() > 36 ? line.substr(36) : line;
}

TEST(BytecodeTypes, SizesAndSuffixesOfEveryCode)
{
    struct Case {
        uint32_t type;
        int32_t operand;
        int32_t entry;
        const char* suffix;
    };
    // operand counts the bytes that follow the instruction word in the code, entry the bytes on
    // the stack. They differ for a variable: 4 bytes in the code, but a whole 16-byte value on the
    // stack. Codes without a type give 0 and an empty suffix, even 0xFFFFFFFF, which lies far
    // outside a table.
    const Case cases[] = {
        {DT_DOUBLE, 8, 8, ".d"},
        {DT_FLOAT, 4, 4, ".f"},
        {DT_INT32, 4, 4, ".i"},
        {DT_INT64, 8, 8, ".l"},
        {DT_BOOL, 4, 4, ".b"},
        {DT_VARIABLE, 4, 16, ".v"},
        {DT_STRING, 4, 4, ".s"},
        {DT_DEBUG_STRING, 4, 0, ".ds"},
        {DT_DELETE, 0, 0, ".~"},
        {DT_UNDEFINED, 0, 0, ".u"},
        {10, 0, 0, ""},
        {14, 0, 0, ""},
        {DT_IMMEDIATE, 0, 0, ".e"},
        {16, 0, 0, ""},
        {0xFFFFFFFF, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(Bytecode_OperandSize(c.type), c.operand);
        EXPECT_EQ(Bytecode_EntrySize(c.type), c.entry);
        EXPECT_STREQ(Bytecode_TypeSuffix(c.type), c.suffix);
    }
}

TEST(BytecodeMnemonics, CanonicalTopBytesAreNamedAndOthersAreUnknown)
{
    struct Case {
        uint32_t topByte;
        const char* name;
    };
    // The low five bits of the top byte are the opcode and 0x40 marks an operand. So 0x99 and 0xD9
    // are the same opcode 25 without and with an operand, and both are named call. For add the
    // canonical byte is 0x0C, so 0x4C has no name.
    const Case cases[] = {
        {0xC0, "push"},
        {0x80, "pushv"},
        {0xC1, "push.l"},
        {0xC2, "push.g"},
        {0xC3, "push.b"},
        {0x84, "push.i"},
        {0x45, "pop"},
        {0x05, "popv"},
        {0x86, "dup"},
        {0x07, "conv"},
        {0x08, "mul"},
        {0x0A, "rem"},
        {0x0E, "and"},
        {0x14, "shr"},
        {0x15, "set"},
        {0xB6, "b"},
        {0xB7, "bt"},
        {0xB8, "bf"},
        {0x99, "call"},
        {0xD9, "call"},
        {0xBA, "pushenv"},
        {0xBB, "popenv"},
        {0x9C, "ret"},
        {0x9D, "exit"},
        {0x9E, "popz"},
        {0xFF, "break"},
        // Opcode 1 runs as push.l, but only its canonical top byte has the name.
        {0x81, "unknown"},
        {0x00, "unknown"},
        {0x06, "unknown"},
        {0x16, "unknown"},
        {0x1F, "unknown"},
        {0x9F, "unknown"},
        {0x4C, "unknown"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(Bytecode_Mnemonic(c.topByte), c.name) << std::hex << c.topByte;
}

TEST(BytecodeWord, FieldsAndInstructionSize)
{
    // An operand flag with type 15 adds no operand: the next word follows at once.
    EXPECT_EQ(Bytecode_InstructionSize(0xC00F0005), 4);
    // The size is 4 for the word plus the operand size of the first type if the operand flag is
    // set: 4 + 8 = 12 for a double.
    EXPECT_EQ(Bytecode_InstructionSize(0xC0000000), 12);  // push.d
    EXPECT_EQ(Bytecode_InstructionSize(0xC0020000), 8);   // push.i
    EXPECT_EQ(Bytecode_InstructionSize(0x80020000), 4);   // no operand flag
    EXPECT_EQ(Bytecode_InstructionSize(0xFFFF0000), 4);   // break
    EXPECT_EQ(Bytecode_InstructionSize(0x45550000), 8);   // pop.v.v

    // The offset is the low 23 bits, sign extended and counted in words. 0x7FFFFF is therefore -1,
    // 0x400000 the lowest value and 0x3FFFFF the highest.
    EXPECT_EQ(Bytecode_BranchOffset(0xB67FFFFF), -1);
    EXPECT_EQ(Bytecode_BranchOffset(0xB6400000), -(1 << 22));
    EXPECT_EQ(Bytecode_BranchOffset(0xB63FFFFF), (1 << 22) - 1);
    // The immediate is the low 16 bits as a signed number, so 0xFFFE reads as -2.
    EXPECT_EQ(Bytecode_Immediate(0x8402FFFE), -2);
    EXPECT_EQ(Bytecode_Opcode(0xFF0F0000), 31u);
    // Both types share the second byte, the first type in its low four bits and the second in its
    // high four: 0x52 holds 2 and 5.
    EXPECT_EQ(Bytecode_Type1(0x07520000), 2u);
    EXPECT_EQ(Bytecode_Type2(0x07520000), 5u);
}

TEST(OperandToValue, EachTypeFillsPayloadAndKindAndConsumesItsEntry)
{
    struct Case {
        uint32_t type;
        std::vector<uint8_t> entry;
        uint32_t kind;  // KIND_UNSET: nothing may be written
        double real;
        ptrdiff_t consumed;
    };
    auto bytes = [](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        return std::vector<uint8_t>(b, b + n);
    };
    double d = -2.75;
    float f = 1.5f;
    int32_t i = -7;
    // 2 to the power 40 needs more than 32 bits, so a read of just half the entry would show, and
    // it is still exact as a double.
    int64_t l = int64_t{1} << 40;
    int32_t one = 1;
    const Case cases[] = {
        {DT_DOUBLE, bytes(&d, 8), KIND_NUMBER, -2.75, 8}, {DT_FLOAT, bytes(&f, 4), KIND_NUMBER, 1.5, 4},
        {DT_INT32, bytes(&i, 4), KIND_NUMBER, -7.0, 4},   {DT_INT64, bytes(&l, 8), KIND_NUMBER, 1099511627776.0, 8},
        {DT_BOOL, bytes(&one, 4), KIND_BOOL, 1.0, 4},     {DT_UNDEFINED, {}, KIND_UNDEFINED, 0.0, 0},
        {DT_DELETE, bytes(&i, 4), KIND_UNSET, 0.0, 0},    {DT_DEBUG_STRING, bytes(&i, 4), KIND_UNSET, 0.0, 0},
        {DT_IMMEDIATE, bytes(&i, 4), KIND_UNSET, 0.0, 0}, {12, bytes(&i, 4), KIND_UNSET, 0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ScriptValue value;
        // Recognisable fill for the payload and flags, so that a write to a field that must stay
        // alone is noticed.
        value.bits = 0x5555555555555555u;
        value.flags = 0x77;
        std::vector<uint8_t> entry = c.entry;
        // Padded to 16 bytes, the largest entry size, so that data() points at real storage even
        // for the type with an empty entry.
        entry.resize(16);
        const uint8_t* end = VM_OperandToValue(&value, c.type, entry.data());
        EXPECT_EQ(end - entry.data(), c.consumed);
        EXPECT_EQ(value.flags, 0x77u) << "the flags word is the caller's";
        EXPECT_EQ(value.kind, c.kind);
        // KIND_UNSET in the table means that the value was left alone, so the fill must still be
        // there. In the other cases the payload is compared as a real, also for a bool, which is
        // held as 1.0.
        if (c.kind == KIND_UNSET)
            EXPECT_EQ(value.bits, 0x5555555555555555u);
        else
            EXPECT_EQ(value.real, c.real);
    }
}

TEST(OperandToValue, VariableIsCopiedWholeAndStringBorrowsTheHandlesRecord)
{
    auto* record = new ScriptString("text");
    ScriptValue source;
    source.str = record;
    source.flags = 3;
    source.kind = KIND_STRING;
    uint8_t entry[16];
    memcpy(entry, &source, 16);
    ScriptValue value;
    EXPECT_EQ(VM_OperandToValue(&value, DT_VARIABLE, entry), entry + 16);
    EXPECT_EQ(memcmp(&value, &source, 16), 0);
    // Still 1: copying the 16 bytes takes no reference, so source and value share the one that
    // exists.
    EXPECT_EQ(record->RefCount(), 1);

    // Making the handle and reading it back leave the count at 1. The value merely borrows the
    // record, so it must not be used once the handle is released.
    uint32_t handle = StringHandle_Make(record);
    memcpy(entry, &handle, 4);
    ScriptValue fromHandle;
    EXPECT_EQ(VM_OperandToValue(&fromHandle, DT_STRING, entry), entry + 4);
    EXPECT_EQ(fromHandle.kind, KIND_STRING);
    EXPECT_EQ(fromHandle.str, record);
    EXPECT_EQ(record->RefCount(), 1);

    // Handle 0 stands for no string. fromHandle still points at the record from the read above, so
    // the null must really be written.
    uint32_t null = 0;
    memcpy(entry, &null, 4);
    VM_OperandToValue(&fromHandle, DT_STRING, entry);
    EXPECT_EQ(fromHandle.str, nullptr);
    StringHandle_Release(handle);
}

TEST(LineTable, FindsTheLastPairAtOrBelowTheOffset)
{
    // A pair holds a code offset and then a position in the source text, and the pairs are sorted
    // by offset.
    const LineTableEntry fromZero[] = {{0, 0}, {8, 5}, {20, 12}};
    const LineTableEntry fromFour[] = {{4, 0}, {12, 3}};
    // The length is given in bytes, not pairs. At 8 bytes a pair, 24 bytes are three pairs, 20
    // hold two whole ones and 7 hold none.
    const int32_t size3 = sizeof fromZero;
    struct Case {
        const LineTableEntry* pairs;
        int32_t byteLength;
        int32_t offset;
        const LineTableEntry* expected;
    };
    const Case cases[] = {
        {fromZero, size3, 0, &fromZero[0]},
        {fromZero, size3, 7, &fromZero[0]},
        {fromZero, size3, 8, &fromZero[1]},
        {fromZero, size3, 19, &fromZero[1]},
        {fromZero, size3, 20, &fromZero[2]},
        {fromZero, size3, 100000, &fromZero[2]},
        {fromZero, size3, -4, nullptr},
        // The first pair lies beyond the offset.
        {fromFour, sizeof fromFour, 0, nullptr},
        {fromFour, sizeof fromFour, 4, &fromFour[0]},
        // A byte size that ends inside a pair ignores that pair.
        {fromZero, 20, 100, &fromZero[1]},
        {fromZero, 7, 0, nullptr},
        {nullptr, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        // Compares addresses, not contents: the result points into the caller's array.
        EXPECT_EQ(Bytecode_FindLineEntry(c.pairs, c.byteLength, c.offset), c.expected);
    }
}

TEST(SourceLine, CountsLineBreaksInCharactersUpToThePosition)
{
    struct Case {
        const char* text;
        uint32_t position;
        int32_t line;
    };
    const Case cases[] = {
        {"a = 1;\nb = 2;\nc = 3;", 0, 1},
        {"a = 1;\nb = 2;\nc = 3;", 6, 1},  // on the first line break
        {"a = 1;\nb = 2;\nc = 3;", 7, 2},
        {"a = 1;\nb = 2;\nc = 3;", 14, 3},
        // Beyond the text: its last character.
        {"a\nb\nc", 1000, 3},
        {"a\n", 1000, 1},
        // Positions count characters, not bytes: "é" is one.
        {"\xC3\xA9\xC3\xA9\nb", 3, 2},
        {"\xC3\xA9\xC3\xA9\nb", 2, 1},
        // An empty text: position 0 is line 1; beyond it there is no
        // character to point at.
        {"", 0, 1},
        {"", 5, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SCOPED_TRACE(c.position);
        LineTableEntry pair{0, c.position};
        EXPECT_EQ(Bytecode_SourceLine(&pair, c.text, nullptr), c.line);
    }
    // A null pair is what Bytecode_FindLineEntry gives when nothing matches, so its result can be
    // passed on without a test.
    EXPECT_EQ(Bytecode_SourceLine(nullptr, "a\nb", nullptr), -1);
}

TEST(SourceLine, LineDirectiveRenumbersTheLinesAfterItAndNamesThem)
{
    const char* text = "first\n#line scr_move 40\nx = 1;\ny = 2;\n#line scr_jump 7\nz = 3;";
    // Character positions of x, y, z and of the first line.
    const uint32_t x = static_cast<uint32_t>(strstr(text, "x =") - text);
    // The byte distance serves as a character position because this text is plain ASCII.
    const uint32_t y = static_cast<uint32_t>(strstr(text, "y =") - text);
    const uint32_t z = static_cast<uint32_t>(strstr(text, "z =") - text);
    struct Case {
        uint32_t position;
        int32_t line;
        const char* name;
    };
    const Case cases[] = {
        {0, 1, nullptr},
        {x, 40, "scr_move"},
        {y, 41, "scr_move"},
        {z, 7, "scr_jump"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        LineTableEntry pair{0, c.position};
        char* name = nullptr;
        EXPECT_EQ(Bytecode_SourceLine(&pair, text, &name), c.line);
        if (c.name == nullptr) {
            EXPECT_EQ(name, nullptr);
        } else {
            ASSERT_NE(name, nullptr);
            EXPECT_STREQ(name, c.name);
        }
        // The name belongs to the caller and is freed with MemFree; in the first case the pointer
        // is still null.
        MemFree(name);
    }

    // A directive on the first line counts too; one without a number is an
    // ordinary line.
    struct Second {
        const char* text;
        int32_t line;
    };
    const Second seconds[] = {
        {"#line a 10\nb", 10},
        {"#line a xx\nb", 2},
        {"#line a\nb", 2},
        {"#line a 99999999999\nb", 2},
    };
    for (const Second& c : seconds) {
        // One past the first line break, which is the position of b in each of these texts.
        LineTableEntry second{0, static_cast<uint32_t>(strchr(c.text, '\n') - c.text + 1)};
        EXPECT_EQ(Bytecode_SourceLine(&second, c.text, nullptr), c.line) << c.text;
    }
}

TEST(SourceLineText, TheWholeLineHoldingThePosition)
{
    const char* text = "first\nsecond line\nthird";
    struct Case {
        uint32_t position;
        const char* line;
    };
    // The break at 5 still belongs to "first", and 6 starts the second line. A position past the
    // end gives the last line.
    const Case cases[] = {
        {0, "first"}, {5, "first"}, {6, "second line"}, {12, "second line"}, {18, "third"}, {500, "third"},
    };
    for (const Case& c : cases) {
        LineTableEntry pair{0, c.position};
        EXPECT_STREQ(Bytecode_SourceLineText(&pair, text), c.line) << c.position;
    }
    EXPECT_STREQ(Bytecode_SourceLineText(nullptr, text), "<unknown source line>");
}

TEST(SourceLineText, LongLineIsCutAt255BytesOnACharacterBoundary)
{
    std::string text = "x\n";
    for (int i = 0; i < 200; ++i)
        text += "\xC3\xA9";
    // Positions 0 and 1 are the x and its break, so 3 is the second character of the long line.
    LineTableEntry pair{0, 3};
    const char* line = Bytecode_SourceLineText(&pair, text.c_str());
    // The line has 200 characters of two bytes. A cut at 255 would split the 128th, so 127 whole
    // ones remain, which is 254 bytes.
    EXPECT_EQ(strlen(line), 254u);
    EXPECT_EQ(std::string(line), text.substr(2, 254));
}

TEST(Disassembly, LineLayoutOfOperandJumpAndBareWords)
{
    std::vector<uint8_t> code = Code({
        0xC0000000, DoubleLow(2.5), DoubleHigh(2.5),  // push.d 2.5
        0x07520000,                                   // conv.i.v
        0xB67FFFFF,                                   // b back one word
        0xC00F0005,                                   // push.e 5 (operand flag, no operand)
        0x9C050000,                                   // ret.v
    });
    struct Line {
        int32_t offset;
        const char* text;
        int32_t next;
    };
    // The hex column shows the bytes in memory order, so the word 0xC0000000 appears as 000000c0,
    // and short instructions are padded to 24 digits. The branch at offset 16 goes back one word
    // of 4 bytes, to 12 or 0x0c.
    const Line lines[] = {
        {0, "00000000 : 000000c00000000000000440 push.d    2.500000\n", 12},
        {12, "0000000c : 00005207                 conv.i.v  \n", 16},
        {16, "00000010 : ffff7fb6                 b         0x0000000c\n", 20},
        {20, "00000014 : 05000fc0                 push.e    5\n", 24},
        {24, "00000018 : 0000059c                 ret.v     \n", 28},
    };
    for (const Line& line : lines) {
        int32_t next = 0;
        EXPECT_EQ(DisassembleAt(code, line.offset, &next), line.text);
        EXPECT_EQ(next, line.next);
    }

    CaptureConsole all;
    Bytecode_DisassembleAll("test", code.data(), static_cast<int32_t>(code.size()), &all);
    // One line for each of the five instructions: the two operand words of push.d must not be
    // listed as instructions of their own.
    EXPECT_EQ(std::count(all.text.begin(), all.text.end(), '\n'), 5);
}

TEST(Disassembly, OperandTextByType)
{
    int32_t builtin = 0;
    // No routine is needed, since the disassembler takes just the name from the record.
    BuiltinFunction_Register("show_message", nullptr, 1, 0);
    // The id is read from the count rather than fixed at 0, so the test also works if the table
    // already holds records.
    builtin = BuiltinFunctionCount - 1;
    // hp gets id 3 for target -1 and score id 0 for target -5. The operands below carry these ids
    // plus 100000, with flag bits above them.
    VarId_Define("hp", -1, 3);
    VarId_Define("score", -5, 0);
    const char* strings[] = {"hello", "two words"};
    Bytecode_SetStringTable(STRINGS_CODE, strings, 2);

    float half = 0.5f;
    uint32_t halfBits;
    memcpy(&halfBits, &half, 4);
    struct Case {
        std::vector<uint8_t> code;
        const char* text;
    };
    // The operand of push.l has its low word first, so 0 and 1 make 4294967296. For a bool just 1
    // prints as true, and 2 prints as false. pushenv jumps 3 words, which is 12 bytes or 0x0c. The
    // call without the operand flag has no id to print.
    const Case cases[] = {
        {Code({0xC0010000, halfBits}), "push.f    0.500000\n"},
        {Code({0xC0020000, 0xFFFFFFF9}), "push.i    -7\n"},
        {Code({0xC0030000, 0, 1}), "push.l    4294967296\n"},
        {Code({0xC0040000, 1}), "push.b    true\n"},
        {Code({0xC0040000, 2}), "push.b    false\n"},
        {Code({0xC0060000, 1}), "push.s    \"two words\"\n"},
        {Code({0xC0060000, 7}), "push.s    <no string 7>\n"},
        // A call below 100000 names the built-in; other ids print as numbers.
        {Code({0xD9020001, static_cast<uint32_t>(builtin)}), "call.i    show_message\n"},
        {Code({0xD9020001, 100004}), "call.i    100004\n"},
        {Code({0x99050002}), "call.v    \n"},
        // Variables: the target in the word names the table.
        {Code({0xC005FFFF, 0xA0000000 | 100003}), "push.v    $hp$\n"},
        {Code({0xC005FFFB, 0xA0000000 | 100000}), "push.v    $score$\n"},
        {Code({0xC0050005, 0xE0000000 | 100003}), "push.v    $hp$\n"},  // instance id 100005
        {Code({0x4555FFFF, 0x20000000 | 100003}), "pop.v.v   $hp$\n"},
        // A target from the stack gives no name.
        {Code({0xC0050000, 0x80000000 | 100003}), "push.v    $unknown$\n"},
        {Code({0xFFFF0000}), "break     0\n"},
        {Code({0xFFFFFFFF}), "break     -1\n"},
        {Code({0xBA000003}), "pushenv   0x0000000c\n"},
        {Code({0x81000000}), "unknown.d \n"},
        {Code({0x0C220000}), "add.i.i   \n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MnemonicAndOperand(c.code), c.text);
    // The string table and the built-ins are global, so they are cleared to keep these entries out
    // of later tests.
    Bytecode_SetStringTable(STRINGS_CODE, nullptr, 0);
    BuiltinFunction_FreeAll();
}

TEST(Disassembly, TruncatedOperandIsNotReadPastTheEnd)
{
    // push.d whose operand has only four of its eight bytes, in a heap block
    // of exactly that size, so that a read past it is caught.
    std::vector<uint8_t> words = Code({0xC0000000, 0x11111111});
    std::unique_ptr<uint8_t[]> code(new uint8_t[words.size()]);
    memcpy(code.get(), words.data(), words.size());
    CaptureConsole console;
    // The full instruction would end at 12, but the returned offset stops at the code length 8, so
    // a walk over the code ends there.
    EXPECT_EQ(Bytecode_DisassembleOne("test", code.get(), 8, 0, &console), 8);
    EXPECT_EQ(console.text.substr(19), "00000000 : 000000c011111111         push.d    <truncated>\n");

    // A word cut short.
    console.text.clear();
    // The two bytes present are both 0 and the rest of the word reads as 0, hence opcode name
    // "unknown" and type .d twice. That name is 11 characters long and fills its 10-character
    // column, so no space precedes the operand text.
    EXPECT_EQ(Bytecode_DisassembleOne("test", code.get(), 2, 0, &console), 2);
    EXPECT_EQ(console.text.substr(19), "00000000 : 0000                     unknown.d.d<truncated>\n");

    // Offsets outside the code print nothing and end a walk.
    console.text.clear();
    EXPECT_EQ(Bytecode_DisassembleOne("test", code.get(), 8, 8, &console), 8);
    EXPECT_EQ(Bytecode_DisassembleOne("test", code.get(), 8, -4, &console), 8);
    EXPECT_EQ(console.text, "");
}

TEST(Disassembly, ArbitraryBytesAreListedWithinTheirLength)
{
    // A fixed seed gives the same bytes on each run, so a failing round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 500; ++round) {
        // Lengths run from 0 to 63 and need not be multiples of 4, so empty code and words cut
        // short occur as well.
        size_t length = random() % 64;
        std::unique_ptr<uint8_t[]> code(new uint8_t[length + 1]);
        for (size_t i = 0; i < length; ++i)
            code[i] = static_cast<uint8_t>(random());
        CaptureConsole console;
        Bytecode_DisassembleAll("test", code.get(), static_cast<int32_t>(length), &console);
        // Every line accounts for its bytes: together they are the code.
        std::string hex;
        size_t start = 0;
        for (size_t end; (end = console.text.find('\n', start)) != std::string::npos; start = end + 1) {
            // Skips the 19 characters of the address and the 11 of the offset with " : ". The hex
            // digits start there and end at the next space.
            size_t column = start + 19 + 11;
            hex += console.text.substr(column, console.text.find(' ', column) - column);
        }
        std::string expected;
        for (size_t i = 0; i < length; ++i) {
            char pair[3];
            snprintf(pair, sizeof pair, "%02x", code[i]);
            expected += pair;
        }
        // Equality shows that the walk neither skips a byte nor lists one twice, whatever
        // instruction sizes the random words ask for.
        EXPECT_EQ(hex, expected);
    }
}

TEST(NumericText, PrefixTests)
{
    struct Case {
        const char* text;
        bool numericPrefix;
        bool signedDigit;
        bool numberText;
    };
    // The tests differ on two kinds of text. ".5" passes all but the signed digit test, while
    // "-.5" fails all three, since a sign must be followed by a digit. The words true and false
    // pass just the prefix test, in either case of letters, and must be the whole text: "true "
    // and "truex" fail. Leading spaces are not skipped.
    const Case cases[] = {
        {"12", true, true, true},       {"0x1F", true, true, true},     {"-3", true, true, true},
        {"+7", true, true, true},       {".5", true, false, true},      {"-.5", false, false, false},
        {".", false, false, false},     {"+x", false, false, false},    {"+", false, false, false},
        {"-", false, false, false},     {"", false, false, false},      {"abc", false, false, false},
        {"TRUE", true, false, false},   {"true", true, false, false},   {"False", true, false, false},
        {"true ", false, false, false}, {"truex", false, false, false}, {"tru", false, false, false},
        {" 1", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsNumericPrefix(c.text), c.numericPrefix);
        EXPECT_EQ(IsSignedDigitStart(c.text), c.signedDigit);
        EXPECT_EQ(IsNumberText(c.text), c.numberText);
    }
    // A null text must give false like an empty one, so callers need no test of their own.
    EXPECT_FALSE(IsNumericPrefix(nullptr));
    EXPECT_FALSE(IsSignedDigitStart(nullptr));
    EXPECT_FALSE(IsNumberText(nullptr));
}

}  // namespace
