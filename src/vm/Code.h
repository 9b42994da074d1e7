// Code objects: a code entry (an event, a creation code, a time line moment,
// a script) bound either to a compiled routine of the game or to bytecode
// held in a VMBuffer; the buffer's preparation for the interpreter (the
// checks every code entry passes before it runs and the pre-resolved
// handler tables); and Code_Execute, which runs a code object.
//
// Invariants:
// - A buffer runs only after VMBuffer_Prepare accepted it. Preparation
//   decodes every instruction inside the code, checks that every jump lands
//   on an instruction (or on the end of the code), and walks every path from
//   the entry's start with the types of the stack entries: no instruction
//   takes an entry that is not there or not of its kind, paths that meet
//   agree on what the stack holds, local slot ids lie below the entry's
//   local count, and the deepest stack any path reaches is recorded in
//   maxDepth. A refused buffer keeps its refusal text and is never run.
// - handlerIndex[offset / 4] is the index of the instruction at that offset
//   in handlers and stackShape; stackShape gives, for every instruction the
//   walk reached, the stack entries in front of it (ShapeNode chain, -1 the
//   empty stack), from which returns release what a path leaves behind.
#pragma once

#include <cstdint>

#include "vm/Interpreter.h"
#include "vm/ScriptValue.h"

class CInstance;
struct LineTableEntry;

// The stack entry classes of the walk: the data types with a stack entry
// (double 0 ... string 6) and the with record.
constexpr uint8_t STACK_ENTRY_WITH = 16;
// Bytes of a with record: {mode, cursor, list, saved other, saved self}.
constexpr int32_t VM_WITH_RECORD_SIZE = 40;
// The stack entry size of a walk class (Bytecode_EntrySize for data types).
int32_t Stack_EntrySize(uint8_t entryClass);

// One stack entry in a chain of entries: its class, the entry below it
// (-1 none) and the stack's depth in bytes with it.
struct ShapeNode {
    int32_t below;
    int32_t depth;
    uint8_t entryClass;
};

class VMBuffer {
public:
    // A buffer holding a copy of the bytes (its own block).
    VMBuffer(const uint8_t* bytes, int32_t length, int32_t localCount, uint32_t argWord, int32_t startOffset);
    virtual ~VMBuffer();
    VMBuffer(const VMBuffer&) = delete;
    VMBuffer& operator=(const VMBuffer&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    int32_t length;
    int32_t localCount;
    uint32_t argWord;
    uint8_t* code;
    VMHandler* handlers = nullptr;
    int32_t* handlerIndex = nullptr;

    int32_t startOffset;
    int32_t instructionCount = 0;
    int32_t maxDepth = 0;
    int32_t* stackShape = nullptr;  // per instruction, plus one for the end of the code
    ShapeNode* shapeNodes = nullptr;
    // Set when preparation refused the code: what and where.
    char* refusal = nullptr;
};

// Prepares the buffer once (later calls answer at once): true when the code
// passed the checks and its tables are built, false when it was refused
// (buffer->refusal says why, naming the entry and the offset).
bool VMBuffer_Prepare(VMBuffer* buffer, const char* entryName);

// The stack shape in front of the instruction at offset (the end of the code
// for offset == length).
int32_t VMBuffer_ShapeAt(const VMBuffer* buffer, int32_t offset);

// A compiled routine of the game and its name.
struct CompiledCodeEntry {
    const char* name;
    void (*routine)(CInstance* self, CInstance* other);
};

constexpr int32_t CODE_KIND_RUN = 1;
constexpr int32_t CODE_KIND_RUN_FLAGGED = 2;
constexpr int32_t CODE_KIND_CONSTANT = 3;

// Bits 13-15 of a code entry's argument word.
constexpr int32_t CODE_FLAG_ARGUMENTS_OBJECT = 1;
constexpr int32_t CODE_FLAG_KEEP_LOCALS = 2;
constexpr int32_t CODE_FLAG_NO_LOCALS = 4;

class CCode {
public:
    // A code object running the given bytecode (copied): the entry's name
    // (copied), its local count, its argument word (argument count in bits
    // 0-12, flags in bits 13-15) and the offset it starts at.
    CCode(int32_t index, const char* name, const uint8_t* bytes, int32_t length, int32_t localCount,
          uint32_t argWord, int32_t startOffset);
    // A code object bound to a compiled routine.
    CCode(int32_t index, const CompiledCodeEntry* compiled);
    virtual ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Gives the entry its line table (pairs of {offset, source position}) and
    // source text, both copied.
    void SetDebugInfo(const LineTableEntry* pairs, int32_t byteLength, const char* sourceText);

    CCode* next = nullptr;
    int32_t kind = CODE_KIND_RUN;
    uint8_t ready = 0;
    const char* sourceText = "";
    ScriptValue constant;
    VMBuffer* buffer = nullptr;
    VMBuffer* lineTable = nullptr;
    const char* frameSourceText = "";
    const char* name = nullptr;
    int32_t index;
    const CompiledCodeEntry* compiled = nullptr;
    uint8_t unlisted = 0;
    int32_t startOffset = 0;
    int32_t localCount = 0;
    int32_t argCount = 0;
    int32_t flags = 0;

private:
    char* m_ownedName = nullptr;
    char* m_ownedSource = nullptr;
};

// The code objects made with a non-negative index, newest first.
extern CCode* CodeList;
extern int32_t CodeListCount;

// Runs the code object: its compiled routine, else its bytecode (a buffer of
// length 0 runs nothing), else the constant of a constant code object into
// result. Clears the error flag first. Always true.
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, ScriptValue* result, int32_t flags);
// Deletes a code object; null is ignored.
void DeleteCodeObject(CCode* code);
