// Bytecode tables, typed stack entries, string tables, source lines of line
// tables, the disassembler and the numeric text tests.
#include "vm/Bytecode.h"

#include <cinttypes>
#include <cstring>

#include "console/Console.h"
#include "vm/BuiltinFunction.h"
#include "vm/HexDigit.h"
#include "vm/MemoryManager.h"
#include "vm/TextBuffer.h"
#include "vm/VarId.h"

namespace {

// Turns bytecode and its tables into something people can read. The disassembler decodes one
// instruction, builds its line in a TextBuffer and returns the offset of the next, which the loop
// over a whole code block feeds back in. For source positions, a search of the line table gives an
// entry, and a walk over the source text turns the entry's character position into a line number
// or the line's text. String operands come from two static tables, which have to be set before any
// text can be shown.
constexpr const char* kTypeSuffixes[16] = {
    ".d", ".f", ".i", ".l", ".b", ".v", ".s", ".ds", ".~", ".u", "", "", "", "", "", ".e",
};

// Borrowed, not owned: only the pointer is kept, so the texts must stay valid as long as the table
// is set.
struct StringTable {
    const char* const* texts = nullptr;
    int32_t count = 0;
};

StringTable s_stringTables[2];

// The byte length of the UTF-8 character at p (at least 1, never past end).
// A malformed or cut sequence counts as one character of one byte.
int Utf8CharLength(const unsigned char* p, const unsigned char* end)
{
    unsigned char lead = *p;
    // The top bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4 is
    // 14, so three; 0xF0 >> 3 is 30, so four. A stray continuation byte such as 0x80 falls through
    // to one.
    int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
    if (end - p < length)
        return 1;
    for (int i = 1; i < length; ++i) {
        // Continuation bytes start with the bits 10. Any other byte breaks the sequence, and the
        // caller then goes on with the byte right after the lead.
        if ((p[i] & 0xC0) != 0x80)
            return 1;
    }
    return length;
}

int32_t Utf8Length(const unsigned char* p, const unsigned char* end)
{
    int32_t count = 0;
    // Each step moves at least one byte and never past end, so the loop stops exactly at end.
    while (p < end) {
        p += Utf8CharLength(p, end);
        ++count;
    }
    return count;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}
bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool EqualsIgnoringCase(const char* text, const char* lowerWord)
{
    for (; *lowerWord != '\0'; ++text, ++lowerWord) {
        char c = *text;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        // The terminator of a shorter text is a mismatch too, so text is never read beyond it.
        // Only text is folded, so lowerWord must be in lower case.
        if (c != *lowerWord)
            return false;
    }
    return *text == '\0';
}

// A "#line <name> <number>" directive at the start of line: the name's
// bounds and the number. False for any other line, and for a directive
// without a number or with one that does not fit 32 bits.
bool ParseLineDirective(const char* line, const char** name, int32_t* nameLength, int32_t* number)
{
    static constexpr char kDirective[] = "#line ";
    // sizeof counts the closing zero, hence the minus 1: six characters are compared, the space
    // included.
    if (strncmp(line, kDirective, sizeof kDirective - 1) != 0)
        return false;
    const char* p = line + sizeof kDirective - 1;
    const char* start = p;
    while (*p != '\0' && !IsWhiteSpace(*p))
        ++p;
    const char* nameEnd = p;
    // Line breaks are not skipped, so a directive without a number cannot take digits from the
    // next line.
    while (IsBlank(*p))
        ++p;
    if (!IsDecimalDigit(*p))
        return false;
    int64_t value = 0;
    for (; IsDecimalDigit(*p); ++p) {
        value = value * 10 + (*p - '0');
        // Tested after each digit, so value is at most INT32_MAX before it is multiplied by 10 and
        // the 64-bit sum cannot overflow.
        if (value > INT32_MAX)
            return false;
    }
    *name = start;
    *nameLength = static_cast<int32_t>(nameEnd - start);
    *number = static_cast<int32_t>(value);
    return true;
}

// How many characters of the source text a pair's position covers: the
// position, or the text's length minus 1 when the text is shorter.
int32_t CharactersBefore(const LineTableEntry* pair, const unsigned char* text, const unsigned char* end)
{
    int64_t count = pair->position;
    int32_t length = Utf8Length(text, end);
    // Position 50 in a text of 10 characters gives 9. An empty text gives -1 for any position
    // above 0, which the callers must cope with.
    if (length < count)
        count = static_cast<int64_t>(length) - 1;
    return static_cast<int32_t>(count);
}

void AppendOperand(TextBuffer& out, const char* codeName, uint32_t word, const uint8_t* operand)
{
    switch (Bytecode_Type1(word)) {
    case DT_DOUBLE: {
        double d;
        // Operands lie at any byte address in the code, so they are copied out instead of being
        // read through a cast pointer.
        memcpy(&d, operand, sizeof d);
        out.AppendFormat("%f", d);
        break;
    }
    case DT_FLOAT: {
        float f;
        memcpy(&f, operand, sizeof f);
        out.AppendFormat("%f", static_cast<double>(f));
        break;
    }
    case DT_INT32: {
        int32_t i;
        memcpy(&i, operand, sizeof i);
        const char* name = nullptr;
        // Only a call's number can name a built-in. Ids from 100000 on are printed as numbers, and
        // so is an index without a record, since the lookup then leaves name null.
        if (Bytecode_TopByte(word) == TB_CALL && i < FUNCTION_ID_SCRIPT_BASE) {
            BuiltinRoutine routine = nullptr;
            int32_t argCount = 0;
            int32_t flag = 0;
            BuiltinFunction_GetInfo(i, &name, &routine, &argCount, &flag);
        }
        if (name != nullptr)
            out.AppendFormat("%s", name);
        else
            out.AppendFormat("%d", i);
        break;
    }
    case DT_INT64: {
        int64_t l;
        memcpy(&l, operand, sizeof l);
        out.AppendFormat("%lld", static_cast<long long>(l));
        break;
    }
    case DT_BOOL: {
        int32_t b;
        memcpy(&b, operand, sizeof b);
        out.AppendFormat("%s", b == 1 ? "true" : "false");
        break;
    }
    case DT_VARIABLE: {
        uint32_t reference = Bytecode_WordAt(operand);
        const char* name = nullptr;
        if ((reference & VARREF_TARGET_IN_WORD) != 0) {
            // The instruction's own immediate holds the target. With the instance flag it is an
            // instance id stored less 100000, so 5 stands for 100005. When the target is not in
            // the word, no lookup is made and the name prints as unknown.
            int32_t target = Bytecode_Immediate(word) + ((reference & VARREF_INSTANCE_ID) != 0 ? 100000 : 0);
            name = VarId_GetName(codeName, target, static_cast<int32_t>(reference & VARREF_ID_MASK));
        }
        out.AppendFormat("$%s$", name != nullptr ? name : "unknown");
        break;
    }
    case DT_STRING:
    case DT_DEBUG_STRING: {
        int32_t index;
        memcpy(&index, operand, sizeof index);
        BytecodeStringTable table = Bytecode_Type1(word) == DT_STRING ? STRINGS_CODE : STRINGS_DEBUGGER;
        const char* text = Bytecode_String(table, index);
        // Null for an index outside the table or an empty slot in it; the index is printed
        // instead.
        if (text != nullptr)
            out.AppendFormat("\"%s\"", text);
        else
            out.AppendFormat("<no string %d>", index);
        break;
    }
    case DT_IMMEDIATE:
        out.AppendFormat("%d", Bytecode_Immediate(word));
        break;
    default:
        break;
    }
}

void PadTo(TextBuffer& out, int* column, int target)
{
    if (*column < target) {
        // An empty string printed with a width gives that many spaces. Text already at or past the
        // target gets none.
        out.AppendFormat("%*s", target - *column, "");
        *column = target;
    }
}

}  // namespace

const char* Bytecode_TypeSuffix(uint32_t type)
{
    // Types 10 to 14 have an empty suffix; the bound keeps larger values from reading past the
    // table.
    return type < 16 ? kTypeSuffixes[type] : "";
}

const char* Bytecode_Mnemonic(uint32_t topByte)
{
    static constexpr const char* kOperators[] = {"conv", "mul", "div", "rem", "mod", "add", "sub", "and",
                                                 "or",   "xor", "neg", "not", "shl", "shr", "set"};
    // The operator codes run without a gap from TB_CONV to 0x15, so the distance from TB_CONV
    // picks the name. The array has to keep the order of the codes.
    if (topByte >= TB_CONV && topByte <= 0x15)
        return kOperators[topByte - TB_CONV];
    switch (topByte) {
    case TB_PUSH:
        return "push";
    case TB_PUSHV:
        return "pushv";
    case TB_PUSH_LOCAL:
        return "push.l";
    case TB_PUSH_GLOBAL:
        return "push.g";
    case TB_PUSH_BUILTIN:
        return "push.b";
    case TB_PUSH_I:
        return "push.i";
    case TB_POP:
        return "pop";
    case TB_POPV:
        return "popv";
    case TB_DUP:
        return "dup";
    case TB_B:
        return "b";
    case TB_BT:
        return "bt";
    case TB_BF:
        return "bf";
    case TB_CALLV:
    case TB_CALL:
        return "call";
    case TB_PUSHENV:
        return "pushenv";
    case TB_POPENV:
        return "popenv";
    case TB_RET:
        return "ret";
    case TB_EXIT:
        return "exit";
    case TB_POPZ:
        return "popz";
    case TB_BREAK:
        return "break";
    default:
        return "unknown";
    }
}

void Bytecode_SetStringTable(BytecodeStringTable table, const char* const* texts, int32_t count)
{
    StringTable& entry = s_stringTables[table == STRINGS_DEBUGGER ? 1 : 0];
    // Null texts or a count of 0 or less empties the table, so the range test in Bytecode_String
    // is enough to guard the array.
    bool empty = texts == nullptr || count <= 0;
    entry.texts = empty ? nullptr : texts;
    entry.count = empty ? 0 : count;
}

const char* Bytecode_String(BytecodeStringTable table, int32_t index)
{
    const StringTable& entry = s_stringTables[table == STRINGS_DEBUGGER ? 1 : 0];
    if (index < 0 || index >= entry.count)
        return nullptr;
    return entry.texts[index];
}

const LineTableEntry* Bytecode_FindLineEntry(const LineTableEntry* pairs, int32_t byteLength, int32_t offset)
{
    if (pairs == nullptr || byteLength < static_cast<int32_t>(sizeof(LineTableEntry)) || offset < 0)
        return nullptr;
    // Bytes left over after the last whole pair are ignored.
    int32_t count = byteLength / static_cast<int32_t>(sizeof(LineTableEntry));
    // The first pair beyond the offset, by binary search over the ascending
    // offsets; the pair before it is the answer.
    int32_t low = 0;
    int32_t high = count;
    while (low < high) {
        int32_t middle = low + (high - low) / 2;
        if (pairs[middle].offset <= static_cast<uint32_t>(offset))
            low = middle + 1;
        else
            high = middle;
    }
    // With pairs at 0, 8 and 20 and offset 10, low ends at 2 and the pair at 8 is returned. An
    // offset before the first pair leaves low at 0, so there is none.
    return low == 0 ? nullptr : &pairs[low - 1];
}

// Walks the text from its start to the pair's position, counting line breaks and following
// directives. The name is written only if a directive was met on the way; it is then a new block
// from the memory manager that the caller owns. Pass null to do without it.
int32_t Bytecode_SourceLine(const LineTableEntry* pair, const char* sourceText, char** name)
{
    if (pair == nullptr)
        return -1;
    const char* text = sourceText != nullptr ? sourceText : "";
    auto* p = reinterpret_cast<const unsigned char*>(text);
    auto* end = p + strlen(text);
    int32_t count = CharactersBefore(pair, p, end);
    if (count < 0)
        return -1;

    // The number of the line being walked. A directive line takes the number
    // before its own, so that the line after it gets the directive's number.
    int64_t line = 1;
    const char* directiveName = nullptr;
    int32_t directiveNameLength = 0;
    auto startLine = [&](const unsigned char* at) {
        const char* found;
        int32_t length;
        int32_t number;
        if (ParseLineDirective(reinterpret_cast<const char*>(at), &found, &length, &number)) {
            line = static_cast<int64_t>(number) - 1;
            directiveName = found;
            directiveNameLength = length;
        }
    };
    // No line break comes before the first line, so its directive has to be looked for here.
    startLine(p);
    for (int32_t i = 0; i < count; ++i) {
        // Noted before p moves on, because startLine needs the first character of the new line.
        // Only characters before the position are walked, so a position on a line break still
        // belongs to the line it ends.
        bool lineBreak = *p == '\n';
        p += Utf8CharLength(p, end);
        if (lineBreak) {
            ++line;
            startLine(p);
        }
    }

    if (directiveName != nullptr && name != nullptr) {
        auto* copy = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(directiveNameLength) + 1));
        memcpy(copy, directiveName, static_cast<size_t>(directiveNameLength));
        copy[directiveNameLength] = '\0';
        *name = copy;
    }
    // Line breaks after a directive with a number near INT32_MAX can carry the 64-bit count past
    // 32 bits.
    if (line > INT32_MAX)
        return INT32_MAX;
    return static_cast<int32_t>(line < -1 ? -1 : line);
}

const char* Bytecode_SourceLineText(const LineTableEntry* pair, const char* sourceText)
{
    // One buffer for all calls: the next call overwrites the text, so a caller that keeps it has
    // to copy it.
    static char s_line[256];
    if (pair == nullptr)
        return "<unknown source line>";
    const char* text = sourceText != nullptr ? sourceText : "";
    auto* p = reinterpret_cast<const unsigned char*>(text);
    auto* end = p + strlen(text);
    int32_t count = CharactersBefore(pair, p, end);

    const unsigned char* lineStart = p;
    // A count of -1, from an empty text, runs no step and the result is an empty line.
    for (int32_t i = 0; i < count; ++i) {
        bool lineBreak = *p == '\n';
        p += Utf8CharLength(p, end);
        if (lineBreak)
            lineStart = p;
    }
    size_t length = 0;
    for (const unsigned char* q = lineStart; q < end && *q != '\n';) {
        int charLength = Utf8CharLength(q, end);
        // Cuts between characters, never inside one, and leaves a byte for the terminator: with
        // 254 bytes used, a two-byte character no longer fits.
        if (length + static_cast<size_t>(charLength) > sizeof s_line - 1)
            break;
        memcpy(s_line + length, q, static_cast<size_t>(charLength));
        length += static_cast<size_t>(charLength);
        q += charLength;
    }
    s_line[length] = '\0';
    return s_line;
}

int32_t Bytecode_DisassembleOne(const char* codeName, const uint8_t* code, int32_t length, int32_t offset,
                                tagIConsole* console)
{
    // Returning length ends the loop of Bytecode_DisassembleAll.
    if (code == nullptr || offset < 0 || offset >= length)
        return length;
    int32_t available = length - offset;
    uint32_t word = 0;
    // Near the end fewer than 4 bytes may be left; the missing ones stay zero in word and nothing
    // past the code is read.
    memcpy(&word, code + offset, static_cast<size_t>(available < 4 ? available : 4));
    int32_t size = Bytecode_InstructionSize(word);
    bool truncated = size > available;
    int32_t shown = truncated ? available : size;

    TextBuffer out;
    out.AppendFormat("[%016" PRIxPTR "] %08x : ", reinterpret_cast<uintptr_t>(code + offset),
                     static_cast<uint32_t>(offset));
    for (int32_t i = 0; i < shown; ++i)
        out.AppendFormat("%02x", code[offset + i]);
    // Columns are counted from the offset on, without the bracketed address: 8 digits and " : "
    // make 11, then two digits per byte. A 4-byte instruction ends at 19.
    int column = 11 + 2 * shown;
    if (column <= 35)
        PadTo(out, &column, 36);

    uint32_t topByte = Bytecode_TopByte(word);
    const char* mnemonic = Bytecode_Mnemonic(topByte);
    out.AppendFormat("%s", mnemonic);
    column += static_cast<int>(strlen(mnemonic));
    bool stackClass = Bytecode_IsStackClass(word);
    bool jumpClass = Bytecode_IsJumpClass(word);
    // Stack instructions show one type, jumps none and the rest two, such as .i.v.
    if (stackClass && !jumpClass) {
        out.AppendFormat("%s", Bytecode_TypeSuffix(Bytecode_Type1(word)));
        column += 2;
    } else if (!stackClass && !jumpClass) {
        out.AppendFormat("%s%s", Bytecode_TypeSuffix(Bytecode_Type1(word)), Bytecode_TypeSuffix(Bytecode_Type2(word)));
        column += 4;
    }
    PadTo(out, &column, 46);

    // Tested first, since the operand of a cut instruction would be read past the end of the code.
    if (truncated) {
        out.AppendFormat("<truncated>");
    } else if (Bytecode_HasOperand(word)) {
        AppendOperand(out, codeName, word, code + offset + 4);
    } else if (jumpClass) {
        // The branch offset counts 4-byte words from the start of this instruction: at 0x20, 3
        // leads to 0x2c and -2 to 0x18.
        int64_t target = static_cast<int64_t>(offset) + 4 * static_cast<int64_t>(Bytecode_BranchOffset(word));
        out.AppendFormat("0x%08x", static_cast<uint32_t>(target));
    }
    out.AppendFormat("\n");
    // Passed as an argument, not as the format, because a string operand may contain percent
    // signs.
    console->Output("%s", out.Text());
    return truncated ? length : offset + size;
}

void Bytecode_DisassembleAll(const char* codeName, const uint8_t* code, int32_t length, tagIConsole* console)
{
    for (int32_t offset = 0; offset < length;)
        offset = Bytecode_DisassembleOne(codeName, code, length, offset, console);
}

bool IsNumericPrefix(const char* text)
{
    if (text == nullptr)
        return false;
    // A number only has to begin the text, while true and false must be all of it: "12abc" passes,
    // "trueish" does not.
    return IsNumberText(text) || EqualsIgnoringCase(text, "true") || EqualsIgnoringCase(text, "false");
}

bool IsSignedDigitStart(const char* text)
{
    if (text == nullptr)
        return false;
    // text[1] is read only after a sign, so a lone "+" stops at its terminator and an empty text
    // is never read past.
    return IsDecimalDigit(text[0]) || ((text[0] == '+' || text[0] == '-') && IsDecimalDigit(text[1]));
}

bool IsNumberText(const char* text)
{
    if (text == nullptr)
        return false;
    // Also takes a leading point: ".5" passes, but "." and "-.5" do not.
    return IsSignedDigitStart(text) || (text[0] == '.' && IsDecimalDigit(text[1]));
}
