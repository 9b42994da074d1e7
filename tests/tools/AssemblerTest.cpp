// The bytecode assembler: the words of every instruction form, labels,
// entries, the string table, errors with their lines, linking of named
// references, the round trip through the disassembler, and arbitrary input.
#include "asm/Assembler.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ConsoleTestSupport.h"
#include "console/Console.h"
#include "vm/BuiltinFunction.h"
#include "vm/Bytecode.h"
#include "vm/VarId.h"

namespace {

// The tests assemble short sources and compare the resulting 32-bit words, entries, strings,
// references or error texts with values written out by hand. Linking runs as a second step on an
// assembled program: a resolver supplies the ids, and these are written into words the assembler
// has already laid out. The round trip adds the disassembler, which prints the linked words
// through the runtime's name and string tables. The last test drops exact values and checks only
// what must hold for every input, whether it assembles or not.
std::vector<uint32_t> Words(const AsmProgram& program)
{
    // The program's length is in bytes and each word takes 4. An empty program has no code to copy
    // from, hence the check before memcpy.
    std::vector<uint32_t> words(static_cast<size_t>(program.length) / 4);
    if (!words.empty())
        memcpy(words.data(), program.code, words.size() * 4);
    return words;
}

// Returns the lower half of the double's bits, copied with memcpy because reading a double through
// an integer pointer is undefined. For 2.5, whose bits are 0x4004000000000000, this is 0 and High
// gives 0x40040000.
uint32_t Low(double d)
{
    uint64_t bits;
    memcpy(&bits, &d, 8);
    return static_cast<uint32_t>(bits);
}

uint32_t High(double d)
{
    uint64_t bits;
    memcpy(&bits, &d, 8);
    return static_cast<uint32_t>(bits >> 32);
}

// On a failed assembly the program is empty, so the caller gets no words and its size check fails
// after the error text has been reported here.
std::vector<uint32_t> AssembleWords(const std::string& source)
{
    AsmProgram program;
    AsmError error;
    EXPECT_TRUE(Asm_Assemble(source.c_str(), &program, &error)) << error.text;
    return Words(program);
}

TEST(AssemblerEncoding, EveryInstructionFormGivesItsDocumentedBits)
{
    struct Case {
        const char* source;
        // The instruction word comes first and its operand words follow. Eight-byte operands put
        // the lower half first: push.l -2 gives 0xFFFFFFFE and then 0xFFFFFFFF.
        std::vector<uint32_t> words;
    };
    // The top byte is the operation, and the two suffixes fill the nibbles below it, the first one
    // in the lower nibble: conv.i.v has i = 2 and v = 5, so 0x0752. The low 16 bits hold a small
    // value, a target, or a mode or comparison in their upper byte. Jump distances use the low 23
    // bits, so -1 is 0x7FFFFF and the range ends at 4194303. An instance id such as 100005 is
    // stored as 5 with bit 30 set in the reference word.
    const Case cases[] = {
        // push of constants: the operand as type 1 names it.
        {"push.d 2.5", {0xC0000000, Low(2.5), High(2.5)}},
        {"push.d -1e300", {0xC0000000, Low(-1e300), High(-1e300)}},
        {"push.f 0.5", {0xC0010000, 0x3F000000}},
        {"push.i -7", {0xC0020000, 0xFFFFFFF9}},
        {"push.i 0x7fffffff", {0xC0020000, 0x7FFFFFFF}},
        {"push.l -2", {0xC0030000, 0xFFFFFFFE, 0xFFFFFFFF}},
        {"push.b true", {0xC0040000, 1}},
        {"push.b false", {0xC0040000, 0}},
        {"push.ds 3", {0xC0070000, 3}},
        {"push.~", {0xC0080000}},
        {"push.u", {0xC0090000}},
        {"push.e -2", {0xC00FFFFE}},
        // Variables: target in bits 0-15, reference bits 31 (no index), 29
        // (target in the word), 30 (instance id), 28 (pop's clear flag).
        {"push.v self.x", {0xC005FFFF, 0xA0000000}},
        {"push.v other.#100002", {0xC005FFFE, 0xA00186A2}},
        {"push.v global.#100001[]", {0xC005FFFB, 0x200186A1}},
        {"push.v 12.#100001", {0xC005000C, 0xA00186A1}},
        {"push.v 100005.#100003", {0xC0050005, 0xE00186A3}},
        {"push.v [stack].#100003", {0xC0050000, 0x800186A3}},
        {"push.v [stack].#100003[]", {0xC0050000, 0x000186A3}},
        {"push.v member.#100001", {0xC005FFF7, 0xA00186A1}},
        {"push.v keyed.#100001", {0xC005FFF6, 0xA00186A1}},
        {"push.v scope.#100001", {0xC005FFF5, 0xA00186A1}},
        {"push.v outer.#100001", {0xC005FFF4, 0xA00186A1}},
        {"push.v arg.#0x0102", {0xC005FFF3, 0xA0000102}},
        {"push.v -8.#100001", {0xC005FFF8, 0xA00186A1}},
        {"push.v unset.#5", {0xC005FFF2, 0xA0000005}},
        {"pushv.v other", {0x8005FFFE}},
        {"push.l.v local.#100002", {0xC105FFF9, 0xA00186A2}},
        {"push.g.v global.#100001", {0xC205FFFB, 0xA00186A1}},
        {"push.b.v builtin.#12", {0xC305FFFA, 0xA000000C}},
        {"push.i.i 300", {0x8402012C}},
        {"push.i.e -1", {0x840FFFFF}},
        // pop: type 1 the destination, type 2 the stored value.
        {"pop.v.i self.#100001", {0x4525FFFF, 0xA00186A1}},
        {"pop.i.v [stack].#100001[]", {0x45520000, 0x000186A1}},
        {"pop.v.v global.#100000 clearflag", {0x4555FFFB, 0xB00186A0}},
        {"pop.e.v 3 -1", {0x455FFF03}},
        {"pop.e.i -128, 127", {0x452F7F80}},
        {"popv.v.v self", {0x0555FFFF}},
        // dup: count, one entry at a position, or the swap form.
        {"dup.v 0", {0x86050000}},
        {"dup.i 2", {0x86020002}},
        {"dup.v at 2", {0x86058002}},
        {"dup.v swap 1 2", {0x86050112}},
        // Types and modes.
        {"conv.i.v", {0x07520000}},
        {"conv.v.b mode=1", {0x07450100}},
        {"mul.d.d", {0x08000000}},
        {"div.d.i", {0x09200000}},
        {"rem.i.i", {0x0A220000}},
        {"mod.l.l", {0x0B330000}},
        {"add.s.s", {0x0C660000}},
        {"sub.v.v mode=2", {0x0D550200}},
        {"and.b.b", {0x0E440000}},
        {"or.b.b", {0x0F440000}},
        {"xor.i.i", {0x10220000}},
        {"neg.v.v", {0x11550000}},
        {"not.b.b", {0x12440000}},
        {"shl.i.i", {0x13220000}},
        {"shr.i.i mode=0x80", {0x14228000}},
        {"set.i.i lt", {0x15220100}},
        {"set.d.d gt", {0x15000600}},
        {"set.v.v strict_ne", {0x15550F00}},
        {"set.v.v in", {0x15550B00}},
        {"set.d.d 3", {0x15000300}},
        // Jumps by a signed count of words.
        {"b -1", {0xB67FFFFF}},
        {"bt +2", {0xB7000002}},
        {"bf 0", {0xB8000000}},
        {"b 4194303", {0xB63FFFFF}},
        {"b -4194304", {0xB6400000}},
        {"pushenv 1", {0xBA000001}},
        {"pushenv object 1", {0xBA800001}},
        {"popenv -1", {0xBB7FFFFF}},
        {"popenv leave", {0xBBF00000}},
        // Calls: a function id with a count, or a count alone (method value).
        {"call.i 45 2", {0xD9020002, 45}},
        {"call.i 100003, 0", {0xD9020000, 100003}},
        {"call.v 3", {0x99050003}},
        {"ret.v", {0x9C050000}},
        {"exit.i", {0x9D020000}},
        {"popz.v", {0x9E050000}},
        {"popz.s", {0x9E060000}},
        {"break chkindex", {0xFFFFFFFF}},
        {"break debug", {0xFFFF0000}},
        {"break 5", {0xFFFF0005}},
        {".word 0x81000000 -1 7", {0x81000000, 0xFFFFFFFF, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        std::vector<uint32_t> words = AssembleWords(c.source);
        // The sizes must agree before the loop indexes both lists. A mismatch ends the whole test,
        // so later cases are not tried.
        ASSERT_EQ(words.size(), c.words.size());
        for (size_t i = 0; i < words.size(); ++i)
            EXPECT_EQ(words[i], c.words[i]) << "word " << i << ": 0x" << std::hex << words[i];
    }
}

TEST(AssemblerLabels, ForwardAndBackwardJumpsCountWordsFromTheJump)
{
    // Labels and .entry lines produce no words, so offsets grow only with instructions. A label
    // may share its line with an instruction, as "done:" does, or stand alone and name the next
    // one.
    const char* source = R"(
.entry main
top:                ; 0
    push.i.i 1      ; 0
    bt done         ; 4: forward to 24
    b top           ; 8: back to 0
    push.d 1.0      ; 12, 12 bytes
done: exit.i        ; 24
    push.i.i -3     ; 28
    pushenv after   ; 32: forward to its popenv at 44
body:
    push.e 1        ; 36
    popz.i          ; 40
after:
    popenv body     ; 44: back to 36
    b after         ; 48: back to 44
    b here          ; 52: to itself
here: exit.i        ; 56
)";
    AsmProgram program;
    AsmError error;
    ASSERT_TRUE(Asm_Assemble(source, &program, &error)) << error.text;
    std::vector<uint32_t> words = Words(program);
    // A word's index is its offset divided by 4. push.d fills words 3 to 5, so the exit.i at
    // offset 24 is word 6. The last instruction at 56 makes the length 60.
    ASSERT_EQ(program.length, 60);
    EXPECT_EQ(words[1], 0xB7000005u);   // (24 - 4) / 4
    // A backward distance is stored as 23-bit two's complement: -2 becomes 0x7FFFFE, below the
    // operation byte 0xB6.
    EXPECT_EQ(words[2], 0xB67FFFFEu);   // (0 - 8) / 4 = -2
    EXPECT_EQ(words[8], 0xBA000003u);   // (44 - 32) / 4
    EXPECT_EQ(words[11], 0xBB7FFFFEu);  // (36 - 44) / 4
    EXPECT_EQ(words[12], 0xB67FFFFFu);  // (44 - 48) / 4
    EXPECT_EQ(words[13], 0xB6000001u);  // (56 - 52) / 4
    EXPECT_EQ(words[6], 0x9D020000u);   // the instruction after "done:" on its line
}

TEST(AssemblerEntries, EntriesShareOneBlockAndKeepTheirStartsAndWords)
{
    const char* source = R"(
.entry first locals=2 args=3 flags=5
    push.i.i 1
    ret.i
.entry second
    exit.i
.entry third flags=7 args=8191 locals=65535
)";
    AsmProgram program;
    AsmError error;
    ASSERT_TRUE(Asm_Assemble(source, &program, &error)) << error.text;
    ASSERT_EQ(program.entryCount, 3);
    struct Expected {
        const char* name;
        // Byte offset of the entry's first instruction in the shared block. The first entry holds
        // two 4-byte instructions, so the second starts at 8. The third has no code and starts at
        // 12, which equals the program's length.
        int32_t start;
        uint16_t locals;
        // The argument count takes the low 13 bits and the flags the 3 bits above. 3 arguments
        // with flags 5 give 0xA003. The largest values, 8191 and 7, fill the word as 0xFFFF, so
        // neither field runs into the other.
        uint16_t argWord;
    };
    const Expected expected[] = {
        {"first", 0, 2, 3 | (5 << 13)},
        {"second", 8, 0, 0},
        {"third", 12, 65535, 0xFFFF},
    };
    for (const Expected& e : expected) {
        const AsmEntry* entry = Asm_FindEntry(&program, e.name);
        ASSERT_NE(entry, nullptr) << e.name;
        EXPECT_EQ(entry->startOffset, e.start) << e.name;
        EXPECT_EQ(entry->localCount, e.locals) << e.name;
        EXPECT_EQ(entry->argWord, e.argWord) << e.name;
    }
    // A name that was not declared gives null rather than some default entry.
    EXPECT_EQ(Asm_FindEntry(&program, "fourth"), nullptr);
    EXPECT_EQ(program.length, 12);

    // Code before any .entry forms the entry "main".
    ASSERT_TRUE(Asm_Assemble("exit.i\n", &program, &error)) << error.text;
    // The program still held three entries from the assembly above. A count of 1 shows that a new
    // assembly replaces the old contents instead of adding to them.
    ASSERT_EQ(program.entryCount, 1);
    EXPECT_STREQ(program.entries[0].name, "main");
    EXPECT_EQ(program.entries[0].startOffset, 0);

    // Nothing to assemble gives an empty program.
    ASSERT_TRUE(Asm_Assemble("  ; only a comment\n\n", &program, &error)) << error.text;
    EXPECT_EQ(program.entryCount, 0);
    EXPECT_EQ(program.length, 0);
}

TEST(AssemblerStrings, EqualTextsShareAnIndexAndEscapesAreDecoded)
{
    // In a raw string the backslashes reach the assembler as written, so it is the assembler that
    // decodes them. The comma and semicolon inside quotes must not act as a separator or start a
    // comment.
    const char* source = R"(
push.s "alpha"
push.s "beta, with; punctuation"
push.s "alpha"
push.s "tab\t quote\" backslash\\ hex\x41 nl\n"
push.s ""
)";
    AsmProgram program;
    AsmError error;
    ASSERT_TRUE(Asm_Assemble(source, &program, &error)) << error.text;
    std::vector<uint32_t> words = Words(program);
    // Five pushes take two words each, with the string index in the odd words. The third push gets
    // index 0 again, so later strings are numbered 2 and 3 and the table holds four texts. The
    // empty string gets an entry of its own.
    ASSERT_EQ(words.size(), 10u);
    EXPECT_EQ(words[0], 0xC0060000u);
    EXPECT_EQ(words[1], 0u);
    EXPECT_EQ(words[3], 1u);
    EXPECT_EQ(words[5], 0u);
    EXPECT_EQ(words[7], 2u);
    EXPECT_EQ(words[9], 3u);
    ASSERT_EQ(program.stringCount, 4);
    EXPECT_STREQ(program.strings[0], "alpha");
    EXPECT_STREQ(program.strings[1], "beta, with; punctuation");
    EXPECT_STREQ(program.strings[2], "tab\t quote\" backslash\\ hexA nl\n");
    EXPECT_STREQ(program.strings[3], "");
}

TEST(AssemblerErrors, BadInputNamesItsLineAndLeavesNoProgram)
{
    struct Case {
        const char* source;
        const char* error;
    };
    const Case cases[] = {
        {"pushx", "line 1: unknown mnemonic 'pushx'"},
        {"exit.i\n\n; comment\n  pushx.v self.x", "line 4: unknown mnemonic 'pushx.v'"},
        {"add.i", "line 1: 'add' takes two type suffixes"},
        {"ret", "line 1: 'ret' takes one type suffix"},
        {"b.i top", "line 1: 'b' takes no type suffix"},
        {"push.q 1", "line 1: unknown type suffix '.q'"},
        {"push.d abc", "line 1: bad number 'abc'"},
        {"push.d", "line 1: 'push.d' needs an operand"},
        {"push.i 99999999999", "line 1: 99999999999 out of range for an int32 (-2147483648 to 2147483647)"},
        {"push.i.i 40000", "line 1: 40000 out of range for push.i (-32768 to 32767)"},
        {"push.s hello", "line 1: 'push.s' needs a string in double quotes"},
        {"push.s \"abc", "line 1: unterminated string"},
        {"push.s \"a\\qb\"", "line 1: unknown escape '\\q' in string"},
        {"push.s \"a\\x00\"", "line 1: bad escape in string (\\xHH with HH not 00)"},
        {"push.v self", "line 1: expected target.name, found 'self'"},
        {"push.v nobody.x", "line 1: unknown target 'nobody'"},
        {"push.v 50000.x", "line 1: target 50000 does not fit an instruction word"},
        {"push.v self.9x", "line 1: bad variable name in 'self.9x'"},
        {"push.v [stack]x", "line 1: expected '.name' after [stack] in '[stack]x'"},
        {"pushv.v 100005", "line 1: 'pushv.v' holds no instance id; use a variable operand"},
        {"pop.d.v self.x", "line 1: pop stores through .v or .i, or swaps with .e"},
        {"pop.e.v 1", "line 1: 'pop.e.v' needs two counts"},
        {"dup.v swap 16 1", "line 1: 16 out of range for a count (0 to 15)"},
        {"set.i.i", "line 1: 'set.i.i' needs a comparison kind"},
        {"set.i.i nearly", "line 1: bad number 'nearly' for a comparison kind"},
        {"ret.v 1", "line 1: unexpected '1' after 'ret.v'"},
        {"call.i", "line 1: 'call.i' needs a function and an argument count"},
        {"call.v f 2", "line 1: a call of a named function takes .i"},
        {"call.i f 70000", "line 1: 70000 out of range for an argument count (0 to 65535)"},
        {"b nowhere", "line 1: unknown label 'nowhere'"},
        {"exit.i\nb 4194304", "line 2: 4194304 out of range for a jump distance in words (-4194304 to 4194303)"},
        {"x:\nx: exit.i", "line 2: label 'x' defined twice"},
        {"9lab: exit.i", "line 1: bad label name '9lab'"},
        {".entry a\n.entry a", "line 2: entry 'a' defined twice"},
        {".entry", "line 1: '.entry' needs a name"},
        {".entry a locals=70000", "line 1: 70000 out of range for locals (0 to 65535)"},
        {".entry a speed=3", "line 1: expected locals=N, args=N or flags=N, found 'speed=3'"},
        {".foo", "line 1: unknown directive '.foo'"},
        {".word", "line 1: '.word' needs at least one value"},
        {".word 0x100000000", "line 1: 0x100000000 out of range for a 32-bit word (-2147483648 to 4294967295)"},
        {"\"text\" exit.i", "line 1: a line cannot start with a string"},
        {"exit.i 1 2 3 4 5 6 7 8", "line 1: too many operands"},
        {"conv.i.v mode=256", "line 1: 256 out of range for mode (0 to 255)"},
        {"break sometimes", "line 1: bad number 'sometimes' for break"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        AsmProgram program;
        AsmError error;
        // A program from an earlier assembly is emptied by the failure.
        ASSERT_TRUE(Asm_Assemble("exit.i", &program, &error));
        EXPECT_FALSE(Asm_Assemble(c.source, &program, &error));
        // The whole message is compared, so any change in the assembler's wording has to be made
        // here too.
        EXPECT_STREQ(error.text, c.error);
        EXPECT_EQ(program.code, nullptr);
        EXPECT_EQ(program.length, 0);
        EXPECT_EQ(program.entryCount, 0);
        EXPECT_EQ(program.stringCount, 0);
        EXPECT_EQ(program.referenceCount, 0);
    }
}

TEST(AssemblerErrors, LongTokensAreQuotedShort)
{
    std::string mnemonic(500, 'q');
    AsmProgram program;
    AsmError error;
    EXPECT_FALSE(Asm_Assemble(mnemonic.c_str(), &program, &error));
    // The quoted token is cut to its first 64 characters, and the closing quote still follows, so
    // the message stays short however long the input is.
    EXPECT_EQ(std::string(error.text), "line 1: unknown mnemonic '" + std::string(64, 'q') + "'");
}

// Resolves names from two small tables.
class TableResolver : public IAsmResolver {
public:
    std::map<std::string, int32_t> variables;
    std::map<std::string, int32_t> functions;
    // Names in the order they were asked for, including those that were not found. This lets a
    // test see where the link stopped.
    std::vector<std::string> asked;

    // An unknown name returns false and leaves id unwritten, so the linker must not use the id
    // after a false result.
    bool ResolveVariable(const AsmReference& reference, int32_t* id) override
    {
        asked.push_back(reference.name);
        auto it = variables.find(reference.name);
        if (it == variables.end())
            return false;
        *id = it->second;
        return true;
    }
    bool ResolveFunction(const AsmReference& reference, int32_t* id) override
    {
        asked.push_back(reference.name);
        auto it = functions.find(reference.name);
        if (it == functions.end())
            return false;
        *id = it->second;
        return true;
    }
};

const char* kLinkSource = R"(
.entry main
    push.v self.hp
    push.v global.score[]
    call.i show_message 2
    pop.v.v [stack].hp clearflag
    push.v 12.hp
)";

TEST(AssemblerLink, ReferencesAreRecordedAndPatchedKeepingTheReferenceBits)
{
    AsmProgram program;
    AsmError error;
    ASSERT_TRUE(Asm_Assemble(kLinkSource, &program, &error)) << error.text;
    ASSERT_EQ(program.referenceCount, 5);
    struct Expected {
        // Offset of the instruction word. The id goes into the word after it, so the reference at
        // offset 8 is patched in word 3.
        int32_t offset;
        int32_t line;
        AsmReferenceKind kind;
        // The target as the instruction word holds it: -1 for self, -5 for global, or the object
        // number itself, such as 12. It is 0 for a function and for a target taken from the stack.
        int32_t target;
        bool onStack;
        const char* name;
    };
    const Expected expected[] = {
        {0, 3, ASM_REF_VARIABLE, -1, false, "hp"},           {8, 4, ASM_REF_VARIABLE, -5, false, "score"},
        {16, 5, ASM_REF_FUNCTION, 0, false, "show_message"}, {24, 6, ASM_REF_VARIABLE, 0, true, "hp"},
        {32, 7, ASM_REF_VARIABLE, 12, false, "hp"},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const AsmReference& reference = program.references[i];
        EXPECT_EQ(reference.offset, expected[i].offset);
        EXPECT_EQ(reference.line, expected[i].line);
        EXPECT_EQ(reference.kind, expected[i].kind);
        EXPECT_EQ(reference.target, expected[i].target);
        EXPECT_EQ(reference.targetOnStack, expected[i].onStack);
        EXPECT_STREQ(reference.name, expected[i].name);
    }

    TableResolver resolver;
    resolver.variables = {{"hp", 100003}, {"score", 100000}};
    resolver.functions = {{"show_message", 7}};
    ASSERT_TRUE(Asm_Link(&program, &resolver, &error)) << error.text;
    std::vector<uint32_t> words = Words(program);
    // The top bits come from how the reference was written and must survive the patch. A plain
    // reference has bits 31 and 29 (0xA). Adding [] drops bit 31 (0x2). [stack] with clearflag
    // drops bit 29 and adds bit 28 (0x9).
    EXPECT_EQ(words[1], 0xA0000000u | 100003);
    EXPECT_EQ(words[3], 0x20000000u | 100000);
    EXPECT_EQ(words[5], 7u);
    EXPECT_EQ(words[7], 0x90000000u | 100003);
    EXPECT_EQ(words[9], 0xA0000000u | 100003);
    // The instruction words are untouched.
    EXPECT_EQ(words[0], 0xC005FFFFu);
    EXPECT_EQ(words[4], 0xD9020002u);

    // Linking again with other ids replaces the ids, not the bits around them.
    resolver.variables["hp"] = 100009;
    ASSERT_TRUE(Asm_Link(&program, &resolver, &error)) << error.text;
    EXPECT_EQ(Words(program)[7], 0x90000000u | 100009);
}

TEST(AssemblerLink, UnknownNameStopsTheLinkWithItsLine)
{
    AsmProgram program;
    AsmError error;
    ASSERT_TRUE(Asm_Assemble(kLinkSource, &program, &error)) << error.text;
    TableResolver resolver;
    resolver.variables = {{"hp", 100003}, {"score", 100000}};
    // The function table is empty, and references are resolved in source order: hp, score, then
    // show_message, where the link stops.
    EXPECT_FALSE(Asm_Link(&program, &resolver, &error));
    EXPECT_STREQ(error.text, "line 5: unknown function 'show_message'");
    EXPECT_EQ(error.line, 5);
    EXPECT_EQ(resolver.asked.size(), 3u) << "nothing after the unknown name is resolved";

    resolver.functions = {{"show_message", 7}};
    resolver.variables.erase("score");
    EXPECT_FALSE(Asm_Link(&program, &resolver, &error));
    EXPECT_STREQ(error.text, "line 4: unknown variable 'score'");
}

// Resolves built-in functions through the registry and instance variables
// through the variable-name tables.
class RuntimeResolver : public IAsmResolver {
public:
    // The table numbers names from 0, while variable ids in the code start at 100000, so the slot
    // is shifted. A negative slot means the name is not defined.
    bool ResolveVariable(const AsmReference& reference, int32_t* id) override
    {
        int32_t slot = VarId_Find(nullptr, reference.name);
        if (slot < 0)
            return false;
        *id = slot + 100000;
        return true;
    }
    // The registry writes the id itself and its result is passed on as it is.
    bool ResolveFunction(const AsmReference& reference, int32_t* id) override
    {
        return BuiltinFunction_FindByName(reference.name, id);
    }
};

TEST(AssemblerRoundTrip, DisassemblyShowsTheWrittenMnemonicsAndOperands)
{
    // The names must be in the runtime tables before the link, which looks up ids there. The
    // disassembler later turns the same ids back into names.
    BuiltinFunction_Register("show_message", nullptr, 1, 0);
    BuiltinFunction_Register("draw_text", nullptr, 3, 0);
    VarId_Define("hp", -1, 4);
    const char* source = R"(
.entry main locals=1
start:
    push.d 1.25
    push.f -0.5
    push.i 123456
    push.l 5000000000
    push.b true
    push.s "quoted text"
    push.e -4
    push.v self.hp
    push.v [stack].hp[]
    push.i.i 7
    conv.i.v
    add.v.v
    set.v.v eq
    bf start
    call.i draw_text 3
    call.i show_message, 1
    call.v 2
    pop.v.v self.hp
    pushenv done
    popenv leave
done:
    popz.v
    break chkindex
    ret.v
)";
    AsmProgram program;
    AsmError error;
    ASSERT_TRUE(Asm_Assemble(source, &program, &error)) << error.text;
    RuntimeResolver resolver;
    ASSERT_TRUE(Asm_Link(&program, &resolver, &error)) << error.text;
    // The disassembler gets its string texts from this table, which is not part of the code passed
    // to it. The table is borrowed from the program, so it is taken back after the listing, before
    // the program goes away.
    Bytecode_SetStringTable(STRINGS_CODE, program.strings, program.stringCount);
    CaptureConsole console;
    Bytecode_DisassembleAll("main", program.code, program.length, &console);
    Bytecode_SetStringTable(STRINGS_CODE, nullptr, 0);

    // Each line from the mnemonic column on, without trailing blanks.
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = console.text.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = console.text.substr(start, end - start);
        // The first 19 + 36 = 55 columns come before the mnemonic and are cut off. A shorter line
        // becomes an empty entry and would show up as a difference in the list.
        line = line.size() > 19 + 36 ? line.substr(19 + 36) : "";
        // For a line of blanks only, find_last_not_of returns npos, and adding 1 wraps to 0, so
        // the whole line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    // Jumps are shown as absolute byte offsets: "start" is 0 and "done" is 0x84. In "popenv leave"
    // the 23-bit field reads 0x700000, which is -0x100000 words or -0x400000 bytes. Added to the
    // instruction's own offset 0x80, that gives 0xffc00080. The listing leaves out call argument
    // counts, comparison kinds and the operand of push.i.i, so the list does not check those.
    const std::vector<std::string> expected = {
        "push.d    1.250000",
        "push.f    -0.500000",
        "push.i    123456",
        "push.l    5000000000",
        "push.b    true",
        "push.s    \"quoted text\"",
        "push.e    -4",
        "push.v    $hp$",
        "push.v    $unknown$",
        "push.i.i",
        "conv.i.v",
        "add.v.v",
        "set.v.v",
        "bf        0x00000000",
        "call.i    draw_text",
        "call.i    show_message",
        "call.v",
        "pop.v.v   $hp$",
        "pushenv   0x00000084",
        // The leave form's 0xF0 in bits 16-23 lies inside the jump field.
        "popenv    0xffc00080",
        "popz.v",
        "break     -1",
        "ret.v",
    };
    EXPECT_EQ(lines, expected);
}

TEST(AssemblerInput, ArbitraryTextNeverCrashesAndFailsWithALine)
{
    // Fragments of the syntax in random order, and random bytes.
    const char* pieces[] = {"push",      ".v",   ".i",     ".e",      ".s",      " ",       ",",      "self",
                            ".",         "x",    "[",      "]",       "[stack]", "\"",      "\\",     "x41",
                            ":",         "\n",   ";",      "0x",      "-",       "9",       "1e400",  "#",
                            "100005",    "swap", "at",     "b",       "lab",     "pushenv", "object", "popenv",
                            "leave",     "call", ".entry", "locals=", ".word",   "break",   "set",    "mode=",
                            "clearflag", "pop",  "dup",    "\r",      "\t",      "nan",     "inf"};
    // The fixed seed gives the same 3000 texts on each run, so a failing one can be reproduced.
    std::mt19937 random(20240611);
    for (int round = 0; round < 3000; ++round) {
        std::string source;
        int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) {
            // One round in three uses raw bytes, the others up to 39 syntax pieces, which get
            // further into the parser. Bytes run from 1 to 255, because a zero would end the C
            // string early and hide the rest.
            if (round % 3 == 0)
                source += static_cast<char>(1 + random() % 255);
            else
                source += pieces[random() % (sizeof pieces / sizeof pieces[0])];
        }
        AsmProgram program;
        AsmError error;
        // Either outcome is allowed. A failure must name a line and leave the program empty, and a
        // success must have produced whole words.
        if (!Asm_Assemble(source.c_str(), &program, &error)) {
            EXPECT_EQ(strncmp(error.text, "line ", 5), 0) << source;
            EXPECT_GT(error.line, 0) << source;
            EXPECT_EQ(program.length, 0);
        } else {
            EXPECT_EQ(program.length % 4, 0) << source;
        }
    }
}

}  // namespace
