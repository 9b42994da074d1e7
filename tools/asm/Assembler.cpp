// The assembler: a line scanner and tokenizer, the mnemonic table (taken from
// the disassembler's own names so the two cannot drift apart), one encoder
// per instruction form, labels with their fix-ups, and the linker.
#include "asm/Assembler.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "vm/Bytecode.h"
#include "vm/MemoryManager.h"

namespace {

// A jump reaches 2^22 words either way; code beyond 16 MB could not be
// jumped across, so larger sources are refused.
constexpr int32_t kMaxCodeBytes = 1 << 24;
// Counts the label, the mnemonic or directive and its operands together, so one .word line holds
// up to seven values, or six behind a label.
constexpr int kMaxTokens = 8;
// Longest piece of an offending token quoted in a message.
constexpr int kQuoteLimit = 64;

// The precision that quotes at most kQuoteLimit characters of a text that
// may run on past its length (tokens are not zero-terminated).
int Quote(int32_t length)
{
    // A 200-character token is quoted as its first 64 characters, and a 5-character one with
    // precision 5, so printf does not read on into the rest of the source line.
    return length < kQuoteLimit ? length : kQuoteLimit;
}

// A growing array of trivially copyable records on the memory manager.
template <typename T>
class Growable {
    // MEM_REALLOC moves the elements as plain bytes and no destructor runs on them, so a type that
    // needs either would break here.
    static_assert(std::is_trivially_copyable_v<T>);

public:
    Growable() = default;
    Growable(const Growable&) = delete;
    Growable& operator=(const Growable&) = delete;
    // Frees the block alone. Text that the elements point to belongs to whoever owns the array;
    // see ~Assembler.
    ~Growable() { MemFree(m_items); }

    // Grows by doubling from 16 slots: 16, 32, 64. The item must not refer to an element of this
    // same array, because the block may move before the item is copied. Pointers and references to
    // elements do not survive a Push for the same reason.
    void Push(const T& item)
    {
        if (m_count == m_capacity) {
            int32_t capacity = m_capacity == 0 ? 16 : m_capacity * 2;
            void* block = MEM_REALLOC(m_items, sizeof(T) * static_cast<size_t>(capacity));
            if (block == nullptr)
                FatalOutOfMemory(sizeof(T) * static_cast<size_t>(capacity));
            m_items = static_cast<T*>(block);
            m_capacity = capacity;
        }
        m_items[m_count++] = item;
    }
    int32_t Count() const { return m_count; }
    T& operator[](int32_t index) { return m_items[index]; }
    const T& operator[](int32_t index) const { return m_items[index]; }
    // Hands the block to the caller; the array is empty afterwards.
    T* Release()
    {
        // The count goes to zero along with the pointer, so a later destructor loop over this
        // array visits nothing that the caller now owns.
        T* items = m_items;
        m_items = nullptr;
        m_count = m_capacity = 0;
        return items;
    }

private:
    T* m_items = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};

// Makes a zero-terminated copy of text that need not be terminated itself. The caller owns it and
// releases it with MemFree.
char* CopyText(const char* text, size_t length)
{
    auto* copy = static_cast<char*>(MEM_ALLOC(length + 1));
    memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// A token points into the source text and is not zero-terminated, so every use has to respect its
// length.
struct Token {
    const char* text;
    int32_t length;
    bool quoted;  // a string literal; text and length cover what lies between the quotes

    bool Is(const char* word) const
    {
        // Quoted text never matches a keyword: "self" in quotes is a string, not the target self.
        return !quoted && static_cast<size_t>(length) == strlen(word) && memcmp(text, word, length) == 0;
    }
};

bool IsIdentifierStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsIdentifierChar(char c)
{
    return IsIdentifierStart(c) || (c >= '0' && c <= '9');
}

bool IsIdentifier(const char* text, int32_t length)
{
    // Digits are refused in first place, which lets JumpTarget and the call instruction tell a
    // number from a name by one character.
    if (length == 0 || !IsIdentifierStart(text[0]))
        return false;
    for (int32_t i = 1; i < length; ++i) {
        if (!IsIdentifierChar(text[i]))
            return false;
    }
    return true;
}

// A function name: an identifier, or an identifier between "@@" and "@@"
// (the object runtime's internal built-ins, "@@try_hook@@" ...).
bool IsFunctionName(const char* text, int32_t length)
{
    // The length must exceed 4 so that the two markers cannot overlap and at least one character
    // is left between them; "@@@@" goes on to the plain test and fails there.
    if (length > 4 && memcmp(text, "@@", 2) == 0 && memcmp(text + length - 2, "@@", 2) == 0)
        return IsIdentifier(text + 2, length - 4);
    return IsIdentifier(text, length);
}

// Looks at the first character alone. Text such as "12ab" counts as a number here and is then
// reported by Integer as a bad number rather than as a bad name.
bool IsNumberStart(const Token& token)
{
    if (token.quoted || token.length == 0)
        return false;
    char c = token.text[0];
    return (c >= '0' && c <= '9') || c == '-' || c == '+';
}

// A decimal or 0x-prefixed hexadecimal integer with an optional sign,
// covering the whole text.
bool ParseInteger(const char* text, int32_t length, int64_t* value)
{
    const char* p = text;
    const char* end = text + length;
    bool negative = false;
    // The sign is taken off by hand because std::from_chars does not accept a plus sign, and so
    // that the magnitude can be read as unsigned.
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    int base = 10;
    // At least one character must follow the prefix. A bare "0x" is therefore read as decimal,
    // stops at the x and fails the check for full coverage.
    if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    // Refuses a second sign, as in "--5", and a sign behind the prefix, as in "0x-5".
    if (p == end || *p == '+' || *p == '-')
        return false;
    uint64_t magnitude = 0;
    auto result = std::from_chars(p, end, magnitude, base);
    // A negative number may reach a magnitude of 2^63, one more than a positive one; the positive
    // branch below applies the tighter limit.
    if (result.ec != std::errc() || result.ptr != end || magnitude > (uint64_t{1} << 63))
        return false;
    // 2^63 has no positive int64_t counterpart to negate, so INT64_MIN is written directly.
    if (negative) {
        *value = magnitude == (uint64_t{1} << 63) ? INT64_MIN : -static_cast<int64_t>(magnitude);
    } else {
        if (magnitude > static_cast<uint64_t>(INT64_MAX))
            return false;
        *value = static_cast<int64_t>(magnitude);
    }
    return true;
}

// A real number in the C locale's form ("1.5", "-2e3", "inf", "nan"),
// covering the whole text.
bool ParseReal(const char* text, int32_t length, double* value)
{
    const char* p = text;
    const char* end = text + length;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // With one sign already consumed, this keeps from_chars from accepting a minus of its own, as
    // in "+-1".
    if (p == end || *p == '+' || *p == '-')
        return false;
    auto result = std::from_chars(p, end, *value, std::chars_format::general);
    // A value outside the range of a double is an error too, as from_chars reports it through ec.
    if (result.ec != std::errc() || result.ptr != end)
        return false;
    if (negative)
        *value = -*value;
    return true;
}

// The name is not copied: it is the pointer that Bytecode_Mnemonic returned.
struct Mnemonic {
    const char* name;
    uint8_t topByte;
};

// Every named top byte, by the disassembler's names; call names both 0x99
// and 0xD9 and is entered once (the form with a function picks 0xD9).
const Growable<Mnemonic>& Mnemonics()
{
    static Growable<Mnemonic> table;
    // Filled once, under the guard of a local static's initialisation.
    static const bool filled = [] {
        // Walks all 256 values of the top byte and skips those the disassembler calls "unknown".
        for (uint32_t topByte = 0; topByte < 256; ++topByte) {
            const char* name = Bytecode_Mnemonic(topByte);
            if (strcmp(name, "unknown") != 0 && topByte != TB_CALL)
                table.Push({name, static_cast<uint8_t>(topByte)});
        }
        return true;
    }();
    (void)filled;
    return table;
}

// Compares by length first, since the text is a slice of a longer token. When several top bytes
// share a name, the lowest one is found, because the table was filled in ascending order.
bool FindMnemonic(const char* text, int32_t length, uint8_t* topByte)
{
    const Growable<Mnemonic>& table = Mnemonics();
    for (int32_t i = 0; i < table.Count(); ++i) {
        if (strlen(table[i].name) == static_cast<size_t>(length) && memcmp(table[i].name, text, length) == 0) {
            *topByte = table[i].topByte;
            return true;
        }
    }
    return false;
}

// How many type suffixes a top byte's text carries: one for the stack class,
// two for neither class, none for the jump class.
int SuffixCount(uint8_t topByte)
{
    uint32_t word = static_cast<uint32_t>(topByte) << 24;
    // The jump class has to be tested first: its words use the bits of the type fields for the
    // distance, so there is nothing to write as a suffix.
    if (Bytecode_IsJumpClass(word))
        return 0;
    return Bytecode_IsStackClass(word) ? 1 : 2;
}

bool FindType(const char* text, int32_t length, uint32_t* type)
{
    for (uint32_t t = 0; t < 16; ++t) {
        const char* suffix = Bytecode_TypeSuffix(t);
        // Suffixes from the disassembler begin with a dot, which the caller has already split off,
        // so the comparison starts one character in. Type codes with an empty suffix cannot be
        // written.
        if (suffix[0] != '\0' && strlen(suffix + 1) == static_cast<size_t>(length) &&
            memcmp(suffix + 1, text, length) == 0) {
            *type = t;
            return true;
        }
    }
    return false;
}

struct NamedValue {
    const char* name;
    int32_t value;
};

// Each target has a number that fits the 16 signed bits of the word, so self.x and -1.x assemble
// alike: both store 0xFFFF.
constexpr NamedValue kTargets[] = {
    {"self", -1},    {"other", -2},  {"all", -3},         {"noone", -4},  {"global", -5},
    {"builtin", -6}, {"local", -7},  {"localorself", -8}, {"member", -9}, {"keyed", -10},
    {"scope", -11},  {"outer", -12}, {"arg", -13},        {"unset", -14},
};

// The values go into bits 8-15 of a comparison word; "ge" gives 0x0500 there. A kind without a
// name can be written as a number.
constexpr NamedValue kComparisons[] = {
    {"lt", 1},  {"le", 2},     {"eq", 3},     {"ne", 4},         {"ge", 5},
    {"gt", 6},  {"js_lt", 7},  {"js_gt", 8},  {"js_le", 9},      {"js_ge", 10},
    {"in", 11}, {"js_eq", 12}, {"js_ne", 13}, {"strict_eq", 14}, {"strict_ne", 15},
};

constexpr NamedValue kBreaks[] = {{"chkindex", -1}, {"debug", 0}};

template <size_t N>
bool FindNamed(const NamedValue (&table)[N], const Token& token, int32_t* value)
{
    // The value is written on a match and left alone otherwise, so callers can try a number next.
    for (const NamedValue& entry : table) {
        if (token.Is(entry.name)) {
            *value = entry.value;
            return true;
        }
    }
    return false;
}

// A variable operand as written: target.name, [stack].name, with "[]" when
// an array index is on the stack.
struct VariableText {
    // Excludes target: when the instance is on the stack, target stays 0 and must not be read as
    // an instance.
    bool onStack;
    int32_t target;
    bool hasIndex;
    // Points into the source token and is not terminated; Record copies it before the line goes
    // away.
    const char* name;  // null for a raw id
    int32_t nameLength;
    int32_t rawId;
};

// The offset is in bytes and names the next word to be emitted after the label, so several labels
// may share one offset.
struct Label {
    char* name;
    int32_t offset;
};

struct Fixup {
    int32_t offset;  // of the jump word, or of the operand word of an address
    // Kept because labels are looked up after the last line, when the line counter no longer tells
    // where the jump stands.
    int32_t line;
    char* label;
    // The label's byte offset in the shared code replaces the operand word
    // (push.i @label), instead of a word distance in the jump word.
    bool address = false;
};

// Run feeds the source through Line, which tokenizes and hands each statement to Directive or
// Instruction; these append to the growing arrays. Jumps to labels are completed at the end, so
// forward references work. MoveInto is meant for a successful Run; after a failed one the
// destructor releases what was gathered.
class Assembler {
public:
    explicit Assembler(AsmError* error) : m_error(error) {}
    ~Assembler();

    bool Run(const char* source);
    void MoveInto(AsmProgram* program);

private:
    // The hidden this pointer is argument 1 for the attribute, so the format is argument 2 and the
    // values start at 3.
    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool Tokenize(const char* start, const char* end);
    bool Line(const char* start, const char* end);
    bool Directive();
    bool Instruction();
    bool EnsureEntry();
    bool ResolveFixups();

    bool ExpectCount(int count, const char* what);
    bool Integer(const Token& token, int64_t min, int64_t max, const char* what, int64_t* value);
    bool Target(const Token& token, int32_t* target);
    bool Variable(const Token& token, VariableText* variable);
    bool JumpTarget(const Token& token, uint32_t* word);
    bool StringIndex(const Token& token, int32_t* index);

    void Emit(uint32_t word);
    void Emit64(uint64_t value);
    void PatchWord(int32_t offset, uint32_t word);
    uint32_t WordAt(int32_t offset) const;
    bool EmitOperandByType(uint32_t word, const Token* operand);
    bool EmitVariable(uint32_t word, const Token& token, bool clearFlag);
    void Record(AsmReferenceKind kind, int32_t offset, const VariableText* variable, const Token* function);

    AsmError* m_error;
    // Starts at 1 for the first line; 0 marks an error that belongs to no line, and Fail then
    // leaves out the prefix.
    int32_t m_line = 0;
    // Overwritten by the next Tokenize, with the pointers still into the source, which must stay
    // valid during Run.
    Token m_tokens[kMaxTokens];
    int m_count = 0;
    // The mnemonic as written, with its suffixes, which ExpectCount and EmitOperandByType quote in
    // their messages.
    Token m_mnemonicToken{};

    Growable<uint8_t> m_code;
    Growable<AsmEntry> m_entries;
    Growable<char*> m_strings;
    Growable<AsmReference> m_references;
    Growable<Label> m_labels;
    Growable<Fixup> m_fixups;
};

Assembler::~Assembler()
{
    // Frees the texts before the arrays that point to them: the members are destroyed after this
    // body has run. Arrays handed over by MoveInto are empty by now and contribute nothing, while
    // labels and fix-ups are released here on success as well.
    for (int32_t i = 0; i < m_entries.Count(); ++i)
        MemFree(m_entries[i].name);
    for (int32_t i = 0; i < m_strings.Count(); ++i)
        MemFree(m_strings[i]);
    for (int32_t i = 0; i < m_references.Count(); ++i)
        MemFree(m_references[i].name);
    for (int32_t i = 0; i < m_labels.Count(); ++i)
        MemFree(m_labels[i].name);
    for (int32_t i = 0; i < m_fixups.Count(); ++i)
        MemFree(m_fixups[i].label);
}

bool Assembler::Fail(const char* format, ...)
{
    // The message is built on its own first so that the line number can be put in front. Both
    // steps cut off text that is too long.
    char message[200];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    m_error->line = m_line;
    if (m_line > 0)
        snprintf(m_error->text, sizeof m_error->text, "line %d: %s", m_line, message);
    else
        snprintf(m_error->text, sizeof m_error->text, "%s", message);
    // The constant result lets callers report and leave in one statement, return Fail(...).
    return false;
}

bool Assembler::Run(const char* source)
{
    // A null source is handled like an empty one: it succeeds and yields no code and no entries.
    const char* p = source != nullptr ? source : "";
    while (*p != '\0') {
        const char* end = strchr(p, '\n');
        if (end == nullptr)
            end = p + strlen(p);
        if (m_line == INT32_MAX)
            return Fail("too many lines");
        ++m_line;
        if (!Line(p, end))
            return false;
        // Steps over the newline, or stays on the terminator so that the loop ends when the last
        // line has no newline.
        p = *end == '\n' ? end + 1 : end;
    }
    // Cleared before the fix-ups, which set the line of the jump they are working on.
    m_line = 0;
    return ResolveFixups();
}

void Assembler::MoveInto(AsmProgram* program)
{
    // Each count is read before its Release, which resets it to zero. The target must not own
    // anything at this point, since its fields are overwritten; Asm_Assemble empties it first.
    program->length = m_code.Count();
    program->code = m_code.Release();
    program->entryCount = m_entries.Count();
    program->entries = m_entries.Release();
    program->stringCount = m_strings.Count();
    program->strings = m_strings.Release();
    program->referenceCount = m_references.Count();
    program->references = m_references.Release();
}

bool Assembler::Tokenize(const char* start, const char* end)
{
    m_count = 0;
    const char* p = start;
    while (p < end) {
        char c = *p;
        // A comma is plain white space, so "call.i f, 2" and "call.i f 2" give the same tokens.
        // The carriage return is skipped for sources with CRLF line ends.
        if (c == ' ' || c == '\t' || c == '\r' || c == ',') {
            ++p;
            continue;
        }
        // A semicolon inside quotes does not get here, because the string branch below consumes
        // the literal whole.
        if (c == ';')
            break;
        if (m_count == kMaxTokens)
            return Fail("too many operands");
        Token& token = m_tokens[m_count++];
        if (c == '"') {
            const char* q = p + 1;
            while (q < end && *q != '"') {
                // Skips the character after a backslash, so \" does not end the literal. It also
                // guarantees that a backslash in a finished token has a character behind it, which
                // StringIndex relies on.
                if (*q == '\\' && q + 1 < end)
                    ++q;
                ++q;
            }
            if (q >= end)
                return Fail("unterminated string");
            // Quotes are left out and escapes stay undecoded. An empty literal gives a token of
            // length 0, which an unquoted token cannot have.
            token = {p + 1, static_cast<int32_t>(q - p - 1), true};
            p = q + 1;
            continue;
        }
        const char* q = p;
        // A quote also ends a bare token, so ab"cd" becomes a bare token and a string.
        while (q < end && *q != ' ' && *q != '\t' && *q != '\r' && *q != ',' && *q != ';' && *q != '"')
            ++q;
        token = {p, static_cast<int32_t>(q - p), false};
        p = q;
    }
    return true;
}

bool Assembler::Line(const char* start, const char* end)
{
    if (!Tokenize(start, end))
        return false;
    int first = 0;
    if (m_count > 0 && !m_tokens[0].quoted && m_tokens[0].length > 0 &&
        m_tokens[0].text[m_tokens[0].length - 1] == ':') {
        const Token& label = m_tokens[0];
        // Drops the colon; a lone ":" leaves length 0 and is refused as a bad name.
        int32_t length = label.length - 1;
        if (!IsIdentifier(label.text, length))
            return Fail("bad label name '%.*s'", Quote(length), label.text);
        for (int32_t i = 0; i < m_labels.Count(); ++i) {
            if (strlen(m_labels[i].name) == static_cast<size_t>(length) &&
                memcmp(m_labels[i].name, label.text, length) == 0)
                return Fail("label '%.*s' defined twice", Quote(length), label.text);
        }
        // The label is recorded before the rest of the line is assembled, so a jump on the same
        // line can target itself.
        m_labels.Push({CopyText(label.text, static_cast<size_t>(length)), m_code.Count()});
        first = 1;
    }
    // Reached with nothing left for blank lines, comments and lines with just a label.
    if (first == m_count)
        return true;
    // The statement's tokens without the label.
    for (int i = first; i < m_count; ++i)
        m_tokens[i - first] = m_tokens[i];
    // From here on token 0 is the mnemonic or directive, which Directive, Instruction and
    // ExpectCount take for granted.
    m_count -= first;
    if (m_tokens[0].quoted)
        return Fail("a line cannot start with a string");
    if (m_tokens[0].text[0] == '.')
        return Directive();
    return Instruction();
}

// Called before code is emitted. Code in front of any .entry line gets an entry named "main" at
// offset 0 with no locals, arguments or flags; an .entry main further down is then refused as a
// duplicate.
bool Assembler::EnsureEntry()
{
    if (m_entries.Count() == 0)
        m_entries.Push({CopyText("main", 4), 0, 0, 0});
    if (m_code.Count() > kMaxCodeBytes)
        return Fail("code larger than %d bytes", kMaxCodeBytes);
    return true;
}

bool Assembler::Directive()
{
    const Token& directive = m_tokens[0];
    if (directive.Is(".word")) {
        if (m_count < 2)
            return Fail("'.word' needs at least one value");
        if (!EnsureEntry())
            return false;
        for (int i = 1; i < m_count; ++i) {
            int64_t value;
            // The range joins the signed and unsigned views of a word, so -1 and 4294967295 both
            // emit 0xFFFFFFFF.
            if (!Integer(m_tokens[i], INT32_MIN, UINT32_MAX, "a 32-bit word", &value))
                return false;
            Emit(static_cast<uint32_t>(value));
        }
        return true;
    }
    if (!directive.Is(".entry"))
        return Fail("unknown directive '%.*s'", Quote(directive.length), directive.text);
    if (m_count < 2 || m_tokens[1].quoted || !IsIdentifier(m_tokens[1].text, m_tokens[1].length))
        return Fail("'.entry' needs a name");
    const Token& name = m_tokens[1];
    for (int32_t i = 0; i < m_entries.Count(); ++i) {
        if (strlen(m_entries[i].name) == static_cast<size_t>(name.length) &&
            memcmp(m_entries[i].name, name.text, name.length) == 0)
            return Fail("entry '%.*s' defined twice", Quote(name.length), name.text);
    }
    // Options that are not given stay 0, and they may come in any order.
    int64_t locals = 0;
    int64_t args = 0;
    int64_t flags = 0;
    for (int i = 2; i < m_count; ++i) {
        const Token& token = m_tokens[i];
        const char* equals = token.quoted ? nullptr : static_cast<const char*>(memchr(token.text, '=', token.length));
        if (equals == nullptr)
            return Fail("expected locals=N, args=N or flags=N, found '%.*s'", Quote(token.length), token.text);
        // "locals=4" is one token, since the tokenizer does not split at the equals sign; key and
        // value become slices of it. "locals=" leaves an empty value, which Integer refuses.
        Token key{token.text, static_cast<int32_t>(equals - token.text), false};
        Token value{equals + 1, static_cast<int32_t>(token.text + token.length - equals - 1), false};
        if (key.Is("locals")) {
            if (!Integer(value, 0, 0xFFFF, "locals", &locals))
                return false;
        } else if (key.Is("args")) {
            if (!Integer(value, 0, 0x1FFF, "args", &args))
                return false;
        } else if (key.Is("flags")) {
            if (!Integer(value, 0, 7, "flags", &flags))
                return false;
        } else {
            return Fail("expected locals=N, args=N or flags=N, found '%.*s'", Quote(token.length), token.text);
        }
    }
    // Arguments take the low 13 bits and flags the top 3 of one 16-bit field: args=2 flags=1 is
    // stored as 0x2002. The limits 0x1FFF and 7 above keep the two from overlapping.
    m_entries.Push({CopyText(name.text, static_cast<size_t>(name.length)), m_code.Count(),
                    static_cast<uint16_t>(locals), static_cast<uint16_t>(args | (flags << 13))});
    return true;
}

bool Assembler::ExpectCount(int count, const char* what)
{
    // The mnemonic is token 0, hence the minus one. A success here is what permits the callers to
    // read that many operands.
    if (m_count - 1 < count)
        return Fail("'%.*s' needs %s", Quote(m_mnemonicToken.length), m_mnemonicToken.text, what);
    // Token count + 1 is the first surplus one, and that is what the message names.
    if (m_count - 1 > count)
        return Fail("unexpected '%.*s' after '%.*s'", Quote(m_tokens[count + 1].length), m_tokens[count + 1].text,
                    Quote(m_mnemonicToken.length), m_mnemonicToken.text);
    return true;
}

bool Assembler::Integer(const Token& token, int64_t min, int64_t max, const char* what, int64_t* value)
{
    // The result is stored before the range check, so after a failure the value must not be used;
    // callers give up at once.
    if (token.quoted || !ParseInteger(token.text, token.length, value))
        return Fail("bad number '%.*s' for %s", Quote(token.length), token.text, what);
    if (*value < min || *value > max)
        return Fail("%.*s out of range for %s (%lld to %lld)", Quote(token.length), token.text, what,
                    static_cast<long long>(min), static_cast<long long>(max));
    return true;
}

bool Assembler::Target(const Token& token, int32_t* target)
{
    // Names go first; whatever is not a known name has to be a number.
    if (FindNamed(kTargets, token, target))
        return true;
    int64_t value;
    if (!ParseInteger(token.text, token.length, &value))
        return Fail("unknown target '%.*s'", Quote(token.length), token.text);
    // The word holds 16 signed bits; instance ids 100000 and above are stored
    // less 100000 with the reference's instance-id bit.
    if (!((value >= INT16_MIN && value <= INT16_MAX) || (value >= 100000 && value <= 100000 + INT16_MAX)))
        return Fail("target %.*s does not fit an instruction word", Quote(token.length), token.text);
    *target = static_cast<int32_t>(value);
    return true;
}

bool Assembler::Variable(const Token& token, VariableText* variable)
{
    if (token.quoted)
        return Fail("expected a variable, found a string");
    static constexpr char kStack[] = "[stack]";
    const char* p = token.text;
    const char* end = token.text + token.length;
    *variable = {};
    const char* dot;
    // The bracketed form is tested first, as its text would otherwise go through the target lookup
    // and be reported as unknown.
    if (token.length >= 7 && memcmp(p, kStack, 7) == 0) {
        variable->onStack = true;
        dot = p + 7;
        if (dot == end || *dot != '.')
            return Fail("expected '.name' after [stack] in '%.*s'", Quote(token.length), token.text);
    } else {
        // The target ends at the first dot after its first character (a
        // target may be a negative number).
        dot = p + 1 < end ? static_cast<const char*>(memchr(p + 1, '.', end - p - 1)) : nullptr;
        if (dot == nullptr)
            return Fail("expected target.name, found '%.*s'", Quote(token.length), token.text);
        if (!Target({p, static_cast<int32_t>(dot - p), false}, &variable->target))
            return false;
    }
    const char* name = dot + 1;
    const char* nameEnd = end;
    // Cuts "[]" off the end before the name is checked, so self.list[] yields the name "list" with
    // hasIndex set.
    if (end - name >= 2 && end[-2] == '[' && end[-1] == ']') {
        variable->hasIndex = true;
        nameEnd = end - 2;
    }
    int32_t nameLength = static_cast<int32_t>(nameEnd - name);
    // "#12" gives the id directly. The name stays null, so EmitVariable records no reference and
    // Asm_Link does not touch the operand.
    if (nameLength > 0 && name[0] == '#') {
        int64_t id;
        if (!Integer({name + 1, nameLength - 1, false}, 0, VARREF_ID_MASK, "a variable id", &id))
            return false;
        variable->rawId = static_cast<int32_t>(id);
        return true;
    }
    if (!IsIdentifier(name, nameLength))
        return Fail("bad variable name in '%.*s'", Quote(token.length), token.text);
    variable->name = name;
    variable->nameLength = nameLength;
    return true;
}

// Must run before the jump word is emitted, because the fix-up takes the current code size as the
// offset of that word. A number is merged into the word at once; for a label the low 23 bits stay
// zero until ResolveFixups fills them.
bool Assembler::JumpTarget(const Token& token, uint32_t* word)
{
    if (IsNumberStart(token)) {
        int64_t words;
        // The distance is a signed 23-bit field: -1 becomes 0x7FFFFF and the largest forward jump
        // is 0x3FFFFF words.
        if (!Integer(token, -(1 << 22), (1 << 22) - 1, "a jump distance in words", &words))
            return false;
        *word |= static_cast<uint32_t>(words) & 0x7FFFFFu;
        return true;
    }
    if (token.quoted || !IsIdentifier(token.text, token.length))
        return Fail("expected a label, found '%.*s'", Quote(token.length), token.text);
    m_fixups.Push({m_code.Count(), m_line, CopyText(token.text, static_cast<size_t>(token.length))});
    return true;
}

// Decodes the escapes of a string literal and returns its index in the
// string table, adding it when the table does not hold an equal text.
bool Assembler::StringIndex(const Token& token, int32_t* index)
{
    // Decoding never lengthens the text, so the token's length plus the terminator is enough room.
    auto* text = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(token.length) + 1));
    int32_t length = 0;
    for (int32_t i = 0; i < token.length; ++i) {
        char c = token.text[i];
        if (c == '\\') {
            char e = token.text[++i];
            switch (e) {
            case 'n':
                c = '\n';
                break;
            case 't':
                c = '\t';
                break;
            case 'r':
                c = '\r';
                break;
            case '"':
                c = '"';
                break;
            case '\\':
                c = '\\';
                break;
            case 'x': {
                // Exactly two hexadecimal digits, not 00: texts end at a zero byte.
                int64_t code = 0;
                // Puts the two digits behind a "0x" so that ParseInteger does the checking: \x41
                // is parsed as "0x41" and gives 'A'. With fewer than two characters left,
                // digits[2] stays zero and the escape is refused.
                char digits[5] = {'0', 'x', 0, 0, 0};
                if (i + 2 < token.length) {
                    digits[2] = token.text[i + 1];
                    digits[3] = token.text[i + 2];
                }
                if (digits[2] == 0 || !ParseInteger(digits, 4, &code) || code == 0) {
                    MemFree(text);
                    return Fail("bad escape in string (\\xHH with HH not 00)");
                }
                c = static_cast<char>(code);
                // Skips the two digits; the loop's own increment then moves to the next character.
                i += 2;
                break;
            }
            default:
                MemFree(text);
                return Fail("unknown escape '\\%c' in string", e);
            }
        }
        text[length++] = c;
    }
    text[length] = '\0';
    // Compares decoded texts, so "A" and "\x41" share one index. The fresh copy is freed on a
    // match and otherwise passes to the table.
    for (int32_t i = 0; i < m_strings.Count(); ++i) {
        if (strcmp(m_strings[i], text) == 0) {
            MemFree(text);
            *index = i;
            return true;
        }
    }
    *index = m_strings.Count();
    m_strings.Push(text);
    return true;
}

void Assembler::Emit(uint32_t word)
{
    // Lowest byte first, whatever the host's byte order: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        m_code.Push(static_cast<uint8_t>(word >> (8 * i)));
}

void Assembler::Emit64(uint64_t value)
{
    // The low half comes first, which keeps the whole 64-bit value little-endian.
    Emit(static_cast<uint32_t>(value));
    Emit(static_cast<uint32_t>(value >> 32));
}

uint32_t Assembler::WordAt(int32_t offset) const
{
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
        word |= static_cast<uint32_t>(m_code[offset + i]) << (8 * i);
    return word;
}

void Assembler::PatchWord(int32_t offset, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        m_code[offset + i] = static_cast<uint8_t>(word >> (8 * i));
}

void Assembler::Record(AsmReferenceKind kind, int32_t offset, const VariableText* variable, const Token* function)
{
    AsmReference reference{};
    reference.offset = offset;
    reference.line = m_line;
    reference.kind = kind;
    if (variable != nullptr) {
        // The target is kept as written, with instance ids not reduced by 100000, so the resolver
        // sees the full number; 0 stands in when the instance is on the stack.
        reference.target = variable->onStack ? 0 : variable->target;
        reference.targetOnStack = variable->onStack;
        reference.name = CopyText(variable->name, static_cast<size_t>(variable->nameLength));
    } else {
        reference.name = CopyText(function->text, static_cast<size_t>(function->length));
    }
    m_references.Push(reference);
}

// A word with a variable reference operand: the word's bits 0-15 take the
// target, the reference its bits and the id (0 for a name, patched by
// Asm_Link).
bool Assembler::EmitVariable(uint32_t word, const Token& token, bool clearFlag)
{
    VariableText variable;
    if (!Variable(token, &variable))
        return false;
    // For a named variable rawId is 0, which leaves the id bits free for Asm_Link; the flags set
    // below survive linking.
    uint32_t reference = static_cast<uint32_t>(variable.rawId);
    if (!variable.hasIndex)
        reference |= VARREF_NO_INDEX;
    if (clearFlag)
        reference |= VARREF_CLEAR_FLAG;
    if (!variable.onStack) {
        int32_t target = variable.target;
        reference |= VARREF_TARGET_IN_WORD;
        // Instance 100005 is stored as 5 plus the flag, since the full number does not fit into 16
        // bits.
        if (target >= 100000) {
            reference |= VARREF_INSTANCE_ID;
            target -= 100000;
        }
        word |= static_cast<uint32_t>(target) & 0xFFFFu;
    }
    // The reference stores the offset of the instruction word; its operand lies 4 bytes further
    // on, where Asm_Link patches it.
    int32_t offset = m_code.Count();
    Emit(word);
    Emit(reference);
    if (variable.name != nullptr)
        Record(ASM_REF_VARIABLE, offset, &variable, nullptr);
    return true;
}

// The operand of push (and push.l, push.g, push.b) as its type 1 names it.
bool Assembler::EmitOperandByType(uint32_t word, const Token* operand)
{
    uint32_t type = Bytecode_Type1(word);
    bool takesOperand = Bytecode_OperandSize(type) > 0 || type == DT_IMMEDIATE;
    // Until this succeeds, operand may point at a stale token; the cases below read it on the
    // strength of this count.
    if (!ExpectCount(takesOperand ? 1 : 0, "an operand"))
        return false;
    switch (type) {
    case DT_DOUBLE:
    case DT_FLOAT: {
        double value;
        if (operand->quoted || !ParseReal(operand->text, operand->length, &value))
            return Fail("bad number '%.*s'", Quote(operand->length), operand->text);
        Emit(word);
        if (type == DT_DOUBLE) {
            uint64_t bits;
            // Copies the bit pattern; a cast would convert the number to an integer instead.
            memcpy(&bits, &value, sizeof bits);
            Emit64(bits);
        } else {
            // Parsed as a double and then narrowed, so the operand takes one word rather than two.
            float single = static_cast<float>(value);
            uint32_t bits;
            memcpy(&bits, &single, sizeof bits);
            Emit(bits);
        }
        return true;
    }
    case DT_INT32:
    case DT_DEBUG_STRING: {
        // A lone "@" is too short for this form and goes on to Integer, which reports it as a bad
        // number.
        if (type == DT_INT32 && !operand->quoted && operand->length > 1 && operand->text[0] == '@') {
            // A label's offset in the shared code: where a try block's catch
            // or finally code begins.
            if (!IsIdentifier(operand->text + 1, operand->length - 1))
                return Fail("expected a label after '@', found '%.*s'", Quote(operand->length), operand->text);
            // The word goes out first, so the current code size in the fix-up is the offset of the
            // operand, unlike in JumpTarget. The zero that follows reserves the place.
            Emit(word);
            m_fixups.Push(
                {m_code.Count(), m_line, CopyText(operand->text + 1, static_cast<size_t>(operand->length - 1)), true});
            Emit(0);
            return true;
        }
        int64_t value;
        // An int32 may be negative; a debug string operand may not.
        if (!Integer(*operand, type == DT_INT32 ? INT32_MIN : 0, INT32_MAX, "an int32", &value))
            return false;
        Emit(word);
        Emit(static_cast<uint32_t>(value));
        return true;
    }
    case DT_INT64: {
        int64_t value;
        if (!Integer(*operand, INT64_MIN, INT64_MAX, "an int64", &value))
            return false;
        Emit(word);
        Emit64(static_cast<uint64_t>(value));
        return true;
    }
    case DT_BOOL: {
        int64_t value;
        if (operand->Is("true"))
            value = 1;
        else if (operand->Is("false"))
            value = 0;
        else if (!Integer(*operand, INT32_MIN, INT32_MAX, "a bool", &value))
            return false;
        Emit(word);
        Emit(static_cast<uint32_t>(value));
        return true;
    }
    case DT_VARIABLE:
        return EmitVariable(word, *operand, false);
    case DT_STRING: {
        if (!operand->quoted)
            return Fail("'%.*s' needs a string in double quotes", Quote(m_mnemonicToken.length), m_mnemonicToken.text);
        int32_t index = 0;
        if (!StringIndex(*operand, &index))
            return false;
        Emit(word);
        Emit(static_cast<uint32_t>(index));
        return true;
    }
    case DT_IMMEDIATE: {
        int64_t value;
        if (!Integer(*operand, INT16_MIN, INT16_MAX, "a 16-bit immediate", &value))
            return false;
        // The value travels in the low half of the word, with no operand word behind it: -1
        // becomes 0xFFFF.
        Emit(word | (static_cast<uint32_t>(value) & 0xFFFFu));
        return true;
    }
    default:
        Emit(word);
        return true;
    }
}

bool Assembler::Instruction()
{
    if (!EnsureEntry())
        return false;
    m_mnemonicToken = m_tokens[0];
    const char* text = m_tokens[0].text;
    const char* end = text + m_tokens[0].length;

    // The components between dots: a mnemonic of one or two components (push.l
    // and its kind), then the type suffixes.
    const char* parts[4];
    int32_t lengths[4];
    int partCount = 0;
    for (const char* p = text;;) {
        const char* dot = static_cast<const char*>(memchr(p, '.', end - p));
        const char* partEnd = dot != nullptr ? dot : end;
        // Two components of name and two type suffixes are the most that can occur, which also
        // bounds both arrays.
        if (partCount == 4)
            return Fail("unknown mnemonic '%.*s'", Quote(m_tokens[0].length), text);
        parts[partCount] = p;
        lengths[partCount++] = static_cast<int32_t>(partEnd - p);
        if (dot == nullptr)
            break;
        p = dot + 1;
    }
    uint8_t topByte = 0;
    int baseParts = 0;
    const char* countError = nullptr;
    int32_t countErrorLength = 0;
    // Tries the longer name first. With three components, the first two are looked up as a name
    // with one suffix left, then the first alone with two left. A candidate counts when its number
    // of suffixes fits exactly; the first one that misfits is remembered just for the error
    // message.
    for (int candidate = partCount >= 2 ? 2 : 1; candidate >= 1 && baseParts == 0; --candidate) {
        int32_t length = static_cast<int32_t>(parts[candidate - 1] + lengths[candidate - 1] - text);
        uint8_t found;
        if (!FindMnemonic(text, length, &found))
            continue;
        if (SuffixCount(found) == partCount - candidate) {
            topByte = found;
            baseParts = candidate;
        } else if (countError == nullptr) {
            countError = text;
            countErrorLength = length;
            topByte = found;
        }
    }
    if (baseParts == 0) {
        if (countError == nullptr)
            return Fail("unknown mnemonic '%.*s'", Quote(m_tokens[0].length), text);
        static constexpr const char* kCounts[] = {"no type suffix", "one type suffix", "two type suffixes"};
        return Fail("'%.*s' takes %s", Quote(countErrorLength), countError, kCounts[SuffixCount(topByte)]);
    }
    uint32_t types[2] = {0, 0};
    for (int i = baseParts; i < partCount; ++i) {
        if (!FindType(parts[i], lengths[i], &types[i - baseParts]))
            return Fail("unknown type suffix '.%.*s'", Quote(lengths[i]), parts[i]);
    }

    // The first suffix goes to bits 16-19 and the second to bits 20-23. Both are zero for jumps,
    // whose distance takes over those bits.
    uint32_t word = (static_cast<uint32_t>(topByte) << 24) | (types[1] << 20) | (types[0] << 16);
    const Token* operands = m_tokens + 1;
    int operandCount = m_count - 1;
    int32_t offset = m_code.Count();

    switch (topByte) {
    case TB_PUSH:
    case TB_PUSH_LOCAL:
    case TB_PUSH_GLOBAL:
    case TB_PUSH_BUILTIN:
        return EmitOperandByType(word, operands);
    case TB_PUSHV:
    case TB_POPV: {
        int32_t target;
        if (!ExpectCount(1, "a target") || !Target(operands[0], &target))
            return false;
        // This form has no reference word that could carry the instance-id flag, so the reduced
        // number would be taken for a different target.
        if (target >= 100000)
            return Fail("'%.*s' holds no instance id; use a variable operand", Quote(m_tokens[0].length), text);
        Emit(word | (static_cast<uint32_t>(target) & 0xFFFFu));
        return true;
    }
    case TB_PUSH_I: {
        int64_t value;
        if (!ExpectCount(1, "a number") || !Integer(operands[0], INT16_MIN, INT16_MAX, "push.i", &value))
            return false;
        Emit(word | (static_cast<uint32_t>(value) & 0xFFFFu));
        return true;
    }
    case TB_POP: {
        if (types[0] == DT_IMMEDIATE) {
            // Swap form: bits 0-7 and 8-15 are two signed counts of 4-byte units.
            int64_t moved;
            int64_t step;
            if (!ExpectCount(2, "two counts") || !Integer(operands[0], INT8_MIN, INT8_MAX, "a count", &moved) ||
                !Integer(operands[1], INT8_MIN, INT8_MAX, "a count", &step))
                return false;
            // Both counts are masked to a byte so that a negative one does not spill over: pop.e
            // with 5 and -1 gives 0xFF05 in the low half.
            Emit(word | (static_cast<uint32_t>(moved) & 0xFFu) | ((static_cast<uint32_t>(step) & 0xFFu) << 8));
            return true;
        }
        if (types[0] != DT_VARIABLE && types[0] != DT_INT32)
            return Fail("pop stores through .v or .i, or swaps with .e");
        // Recognised in second place of exactly two operands; any other second word is reported by
        // ExpectCount as unexpected.
        bool clearFlag = operandCount == 2 && operands[1].Is("clearflag");
        if (!ExpectCount(clearFlag ? 2 : 1, "a variable"))
            return false;
        return EmitVariable(word, operands[0], clearFlag);
    }
    case TB_DUP: {
        int64_t a;
        int64_t b;
        if (operandCount >= 1 && operands[0].Is("swap")) {
            // Mode 1 in bits 8-15 selects the swap form; a in bits 4-7, b in 0-3.
            if (!ExpectCount(3, "two counts after swap") || !Integer(operands[1], 0, 15, "a count", &a) ||
                !Integer(operands[2], 0, 15, "a count", &b))
                return false;
            // Counts 2 and 3 give 0x100 | 0x20 | 3 = 0x123.
            Emit(word | 0x100u | (static_cast<uint32_t>(a) << 4) | static_cast<uint32_t>(b));
            return true;
        }
        if (operandCount >= 1 && operands[0].Is("at")) {
            if (!ExpectCount(2, "a position after at") || !Integer(operands[1], 0, 0x7FFF, "a position", &a))
                return false;
            // Bit 15 marks this form, which is why positions and plain counts stop at 0x7FFF: "at
            // 3" gives 0x8003, a plain 3 gives 0x0003.
            Emit(word | 0x8000u | static_cast<uint32_t>(a));
            return true;
        }
        if (!ExpectCount(1, "a count") || !Integer(operands[0], 0, 0x7FFF, "a count", &a))
            return false;
        Emit(word | static_cast<uint32_t>(a));
        return true;
    }
    case TB_B:
    case TB_BT:
    case TB_BF:
        if (!ExpectCount(1, "a label") || !JumpTarget(operands[0], &word))
            return false;
        Emit(word);
        return true;
    case TB_PUSHENV: {
        // The word object in first place is read as the keyword, so a label of that name cannot
        // stand there alone.
        bool object = operandCount >= 1 && operands[0].Is("object");
        if (!ExpectCount(object ? 2 : 1, "a label") || !JumpTarget(operands[object ? 1 : 0], &word))
            return false;
        // The flag is added after JumpTarget; a later fix-up merges its distance into the stored
        // word and leaves the flag standing.
        Emit(word | (object ? BC_PUSHENV_OBJECT : 0));
        return true;
    }
    case TB_POPENV:
        // This form carries no distance, so no fix-up is pushed. It takes precedence over a label
        // named leave.
        if (operandCount >= 1 && operands[0].Is("leave")) {
            if (!ExpectCount(1, "nothing after leave"))
                return false;
            Emit(word | (BC_POPENV_LEAVE << 16));
            return true;
        }
        if (!ExpectCount(1, "a label") || !JumpTarget(operands[0], &word))
            return false;
        Emit(word);
        return true;
    case TB_CALLV: {
        // call with a function and a count (0xD9, the id as operand), or a
        // count alone (0x99, a method value on the stack).
        int64_t count;
        // One operand means the count alone; the table entry's top byte is already the right one
        // for that.
        if (operandCount == 1) {
            if (!Integer(operands[0], 0, 0xFFFF, "an argument count", &count))
                return false;
            Emit(word | static_cast<uint32_t>(count));
            return true;
        }
        if (!ExpectCount(2, "a function and an argument count") ||
            !Integer(operands[1], 0, 0xFFFF, "an argument count", &count))
            return false;
        if (types[0] != DT_INT32)
            return Fail("a call of a named function takes .i");
        // Swaps the top byte and keeps the type bits. The low 16 bits are still zero, so the count
        // can be merged in directly.
        word = (word & 0x00FFFFFFu) | (static_cast<uint32_t>(TB_CALL) << 24) | static_cast<uint32_t>(count);
        const Token& function = operands[0];
        if (IsNumberStart(function)) {
            int64_t id;
            if (!Integer(function, INT32_MIN, INT32_MAX, "a function id", &id))
                return false;
            Emit(word);
            Emit(static_cast<uint32_t>(id));
            return true;
        }
        if (function.quoted || !IsFunctionName(function.text, function.length))
            return Fail("bad function name '%.*s'", Quote(function.length), function.text);
        Emit(word);
        Emit(0);
        // Recorded against the offset taken before the word was emitted. Asm_Link overwrites the
        // zero operand with the resolved id; a numeric id needs no such record.
        Record(ASM_REF_FUNCTION, offset, nullptr, &function);
        return true;
    }
    case TB_BREAK: {
        // Both types 15: the operand flag of the top byte then adds no operand.
        int32_t operation;
        int64_t value;
        if (!ExpectCount(1, "a sub-operation"))
            return false;
        if (FindNamed(kBreaks, operands[0], &operation))
            value = operation;
        else if (!Integer(operands[0], INT16_MIN, INT16_MAX, "break", &value))
            return false;
        // Names and numbers end up in the low 16 bits: chkindex is -1 and gives 0xFFFF.
        Emit(word | 0x00FF0000u | (static_cast<uint32_t>(value) & 0xFFFFu));
        return true;
    }
    case 0x15: {
        int32_t kind;
        int64_t value;
        if (!ExpectCount(1, "a comparison kind"))
            return false;
        if (FindNamed(kComparisons, operands[0], &kind))
            value = kind;
        else if (!Integer(operands[0], 0, 0xFF, "a comparison kind", &value))
            return false;
        Emit(word | (static_cast<uint32_t>(value) << 8));
        return true;
    }
    default: {
        // conv, the arithmetic and bitwise operators (with an optional
        // mode=N for bits 8-15), ret, exit and popz.
        bool takesMode = topByte >= TB_CONV && topByte < 0x15;
        // "mode=2" is a single token; its number lands in bits 8-15 as 0x0200. A bare "mode=" is
        // too short and is reported as an unexpected operand.
        if (takesMode && operandCount == 1 && !operands[0].quoted && operands[0].length > 5 &&
            memcmp(operands[0].text, "mode=", 5) == 0) {
            int64_t mode;
            if (!Integer({operands[0].text + 5, operands[0].length - 5, false}, 0, 0xFF, "mode", &mode))
                return false;
            Emit(word | (static_cast<uint32_t>(mode) << 8));
            return true;
        }
        if (!ExpectCount(0, "no operand"))
            return false;
        Emit(word);
        return true;
    }
    }
}

// Runs once after the last line, when every label is known. Names are unique by then, since Line
// refuses duplicates, so the first match is the right one.
bool Assembler::ResolveFixups()
{
    for (int32_t i = 0; i < m_fixups.Count(); ++i) {
        const Fixup& fixup = m_fixups[i];
        const Label* label = nullptr;
        for (int32_t j = 0; j < m_labels.Count() && label == nullptr; ++j) {
            if (strcmp(m_labels[j].name, fixup.label) == 0)
                label = &m_labels[j];
        }
        // Set before the check, so that an unknown label is reported at the line that uses it.
        m_line = fixup.line;
        if (label == nullptr)
            return Fail("unknown label '%.*s'", kQuoteLimit, fixup.label);
        if (fixup.address) {
            PatchWord(fixup.offset, static_cast<uint32_t>(label->offset));
            continue;
        }
        // Distances count words from the jump itself: a jump at offset 8 to a label at 0 gives -2,
        // stored as 0x7FFFFE. Code grows in whole words, so the division is exact.
        int32_t words = (label->offset - fixup.offset) / 4;
        PatchWord(fixup.offset, WordAt(fixup.offset) | (static_cast<uint32_t>(words) & 0x7FFFFFu));
    }
    m_line = 0;
    return true;
}

// Reads byte by byte, which needs no alignment and matches the order Emit writes.
uint32_t ReadOperand(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
           (static_cast<uint32_t>(at[3]) << 24);
}

void WriteOperand(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The counterpart of Fail for linking, where no Assembler exists; as a free function it has the
// format at argument 3.
void SetError(AsmError* error, int32_t line, const char* format, ...) __attribute__((format(printf, 3, 4)));

void SetError(AsmError* error, int32_t line, const char* format, ...)
{
    char message[200];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    error->line = line;
    snprintf(error->text, sizeof error->text, "line %d: %s", line, message);
}

}  // namespace

AsmProgram::~AsmProgram()
{
    Asm_Free(this);
}

bool Asm_Assemble(const char* source, AsmProgram* program, AsmError* error)
{
    AsmError ignored;
    if (error == nullptr)
        error = &ignored;
    *error = AsmError{};
    // Old content is released before assembling, so after a failure the program is empty rather
    // than holding the previous result.
    Asm_Free(program);
    Assembler assembler(error);
    if (!assembler.Run(source))
        return false;
    assembler.MoveInto(program);
    return true;
}

// Patches the operand of every recorded reference with the id the resolver returns. The references
// are kept, so a program can be linked again against another resolver. A failure stops at once and
// leaves the operands before it already patched.
bool Asm_Link(AsmProgram* program, IAsmResolver* resolver, AsmError* error)
{
    AsmError ignored;
    if (error == nullptr)
        error = &ignored;
    *error = AsmError{};
    for (int32_t i = 0; i < program->referenceCount; ++i) {
        const AsmReference& reference = program->references[i];
        // The instruction word and its operand take 8 bytes. For code shorter than that the limit
        // is negative, and every offset is refused.
        if (reference.offset < 0 || reference.offset > program->length - 8) {
            SetError(error, reference.line, "reference to '%.*s' lies outside the code", kQuoteLimit, reference.name);
            return false;
        }
        uint8_t* operand = program->code + reference.offset + 4;
        int32_t id = 0;
        if (reference.kind == ASM_REF_FUNCTION) {
            if (!resolver->ResolveFunction(reference, &id)) {
                SetError(error, reference.line, "unknown function '%.*s'", kQuoteLimit, reference.name);
                return false;
            }
            // A function id fills the whole operand word, while a variable id below shares its
            // word with flags.
            WriteOperand(operand, static_cast<uint32_t>(id));
        } else {
            if (!resolver->ResolveVariable(reference, &id)) {
                SetError(error, reference.line, "unknown variable '%.*s'", kQuoteLimit, reference.name);
                return false;
            }
            // Replaces just the id bits, so the index, target and clear flags set by EmitVariable
            // stay, as does a repeated link's clean start: the old id is masked out first.
            uint32_t old = ReadOperand(operand);
            WriteOperand(operand, (old & ~VARREF_ID_MASK) | (static_cast<uint32_t>(id) & VARREF_ID_MASK));
        }
    }
    return true;
}

// The result points into the program's entry array and is good until the program is freed or
// assembled anew. Null comes back for a null or unknown name.
const AsmEntry* Asm_FindEntry(const AsmProgram* program, const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (int32_t i = 0; i < program->entryCount; ++i) {
        if (strcmp(program->entries[i].name, name) == 0)
            return &program->entries[i];
    }
    return nullptr;
}

void Asm_Free(AsmProgram* program)
{
    // The texts go before the arrays that hold their pointers.
    for (int32_t i = 0; i < program->entryCount; ++i)
        MemFree(program->entries[i].name);
    for (int32_t i = 0; i < program->stringCount; ++i)
        MemFree(program->strings[i]);
    for (int32_t i = 0; i < program->referenceCount; ++i)
        MemFree(program->references[i].name);
    MemFree(program->code);
    MemFree(program->entries);
    MemFree(program->strings);
    MemFree(program->references);
    // Pointers and counts are reset together, so freeing twice does no harm and the program can be
    // filled again; both the destructor and Asm_Assemble depend on this.
    program->code = nullptr;
    program->length = 0;
    program->entries = nullptr;
    program->entryCount = 0;
    program->strings = nullptr;
    program->stringCount = 0;
    program->references = nullptr;
    program->referenceCount = 0;
}
