// The bytecode assembler: turns assembly text (one instruction a line, in the
// mnemonics and type suffixes the disassembler prints; the syntax is in
// tools/README.md) into one block of bytecode shared by the source's code
// entries, with the entries' start offsets, a string table and the records of
// the named variables and functions the code refers to.
//
// Invariants:
// - Assembling never resolves names: a named variable or function operand is
//   written with id 0 (a variable keeps its reference bits) and recorded; a
//   later Asm_Link patches every recorded operand through the caller's
//   resolver. The records stay with the program, in code order, for the
//   data-file writer's reference chains.
// - Every block the program holds comes from the memory manager and is freed
//   by Asm_Free (or the program's destructor).
// - Bad input yields an error naming its line, never a crash; a failed
//   assembly leaves the program empty.
#pragma once

#include <cstdint>

struct AsmEntry {
    char* name;
    int32_t startOffset;  // where the entry's first instruction lies in the shared code
    uint16_t localCount;
    uint16_t argWord;  // bits 0-12 argument count, bits 13-15 flags
};

enum AsmReferenceKind : int32_t {
    ASM_REF_VARIABLE = 0,
    ASM_REF_FUNCTION = 1,
};

struct AsmReference {
    int32_t offset;  // of the instruction word; its operand word follows at offset + 4
    int32_t line;    // source line, for messages
    AsmReferenceKind kind;
    // Variables: the instance target as written (self -1, global -5, an object
    // index ...); targetOnStack when it is taken from the stack. Functions: 0.
    int32_t target;
    bool targetOnStack;
    char* name;
};

struct AsmProgram {
    uint8_t* code = nullptr;
    int32_t length = 0;
    AsmEntry* entries = nullptr;
    int32_t entryCount = 0;
    // The string table that string operands index (Bytecode_SetStringTable
    // takes it as it is).
    char** strings = nullptr;
    int32_t stringCount = 0;
    AsmReference* references = nullptr;
    int32_t referenceCount = 0;

    AsmProgram() = default;
    AsmProgram(const AsmProgram&) = delete;
    AsmProgram& operator=(const AsmProgram&) = delete;
    ~AsmProgram();
};

// The first error of an assembly or a link: "line 7: unknown mnemonic
// 'pushx'" (line 0 when the error has no line).
struct AsmError {
    int32_t line = 0;
    char text[256] = {};
};

// Resolves the names of a program's references to ids; false for an unknown
// name, which fails the link.
class IAsmResolver {
public:
    virtual ~IAsmResolver() = default;
    // The variable id (a built-in variable's index, or 100000 + a slot).
    virtual bool ResolveVariable(const AsmReference& reference, int32_t* id) = 0;
    // The function id (a registry index, 100000 + a script index, ...).
    virtual bool ResolveFunction(const AsmReference& reference, int32_t* id) = 0;
};

// Assembles the source into program (its old content is freed first). False
// with the error filled, and an empty program, for bad input.
bool Asm_Assemble(const char* source, AsmProgram* program, AsmError* error);
// Patches every recorded reference: a variable operand keeps its top four
// bits and takes the id in bits 0-27, a function operand becomes the id.
// Stops at the first name the resolver does not know (false, error filled);
// the operands patched before it stay patched.
bool Asm_Link(AsmProgram* program, IAsmResolver* resolver, AsmError* error);
// The entry of that name, or null.
const AsmEntry* Asm_FindEntry(const AsmProgram* program, const char* name);
// Frees everything the program holds and leaves it empty.
void Asm_Free(AsmProgram* program);
