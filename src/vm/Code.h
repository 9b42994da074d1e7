// Code objects: a code entry (an event, a creation code, a time line moment,
// a script) bound either to a compiled routine of the game or to bytecode
// held in a VMBuffer; the buffer's preparation for the interpreter (the
// checks every code entry passes before it runs and the pre-resolved
// handler tables); Code_Execute, which runs a code object; the code entries
// of the loaded data file and the compiled code's interface record that code
// objects bind to; and the code table of rooms' and placed instances' code.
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
//   in handlers, instructions and stackShape; stackShape gives, for every instruction the
//   walk reached, the stack entries in front of it (ShapeNode chain, -1 the
//   empty stack), from which returns release what a path leaves behind.
#pragma once

#include <cstdint>

#include "vm/VMInterpreter.h"
#include "vm/ScriptValue.h"

class CInstance;
struct LineTableEntry;
struct VMInstruction;

// The stack entry classes of the walk: the data types with a stack entry
// (double 0 ... string 6) and the with record.
constexpr uint8_t STACK_ENTRY_WITH = 16;
// Bytes of a with record: {mode, cursor, list, saved other, saved self}.
constexpr int32_t VM_WITH_RECORD_SIZE = 40;

// One stack entry in a chain of entries: its class, the entry below it
// (-1 none) and the stack's depth in bytes with it.
struct ShapeNode {
    int32_t below;
    int32_t depth;
    uint8_t entryClass;
};

class VMBuffer {
public:
    // A buffer holding a copy of the bytes (its own block), or, with borrow,
    // running the bytes where they lie: the loaded data file's bytecode,
    // which outlives every code object made over it and which the loader
    // patches after some code objects exist.
    VMBuffer(const uint8_t* bytes, int32_t length, int32_t localCount, uint32_t argWord, int32_t startOffset,
             bool borrow = false);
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
    // The decoded records ExecuteFast runs (FastCode.h), one per instruction
    // plus the end of the code.
    VMInstruction* instructions = nullptr;
    // Set when preparation refused the code: what and where.
    char* refusal = nullptr;
    // What a script call of the code needs, set when it is prepared: how it
    // keeps its locals (VM_CALL_LOCALS_*, from localCount and the argument
    // word's flags), the local slots it keeps on the value stack, the stack
    // bytes it must find free below its arguments, and the record
    // (instructions) it starts at.
    uint8_t callLocals = 0;
    int32_t callSlots = 0;
    int32_t callStackNeed = 0;
    int32_t startIndex = 0;

private:
    bool m_ownsCode;
};

// Prepares the buffer once (later calls answer at once): true when the code
// passed the checks and its tables are built, false when it was refused
// (buffer->refusal says why, naming the entry and the offset).
bool VMBuffer_PrepareOnce(VMBuffer* buffer, const char* entryName);
inline bool VMBuffer_Prepare(VMBuffer* buffer, const char* entryName)
{
    return buffer->handlers != nullptr || VMBuffer_PrepareOnce(buffer, entryName);
}

// The stack shape in front of the instruction at offset (the end of the code
// for offset == length).
int32_t VMBuffer_ShapeAt(const VMBuffer* buffer, int32_t offset);
// True when the prepared buffer's walk reached the offset as a try block's
// handler entry (the stack empty but for the exception value).
bool VMBuffer_IsHandlerEntry(const VMBuffer* buffer, int32_t offset);

// A compiled routine of the game and its name: an event or code entry runs
// with (self, other), a script with its result and arguments too.
using CompiledScriptRoutine = void (*)(CInstance* self, CInstance* other, ScriptValue* result, int argCount,
                                       ScriptValue** args);
struct CompiledCodeEntry {
    const char* name;
    void (*routine)(CInstance* self, CInstance* other);
    CompiledScriptRoutine scriptRoutine;
};

// The names the compiled game code refers to; the loader writes each name's
// variable id or built-in index into the entry. Both lists end with a null
// name.
struct CompiledVariableName {
    const char* name;
    int32_t slot;
};
struct CompiledBuiltinName {
    const char* name;
    int32_t index;
};

// The record the compiled game code fills for the loader: its variable
// counts, its code entries (one routine per code index of the data file, in
// CODE order) and its name tables.
struct CompiledCodeInterface {
    int32_t globalCount;
    int32_t instanceCount;
    int32_t codeEntryCount;
    CompiledVariableName* variableNames;
    CompiledBuiltinName* builtinNames;
    const CompiledCodeEntry* scriptTable;
};

// The interface record of the loaded game (null before a load and after
// FreeGameData). Code objects bind to its script table when it has one.
extern CompiledCodeInterface* CompiledInterface;
// True when the interface carries a script table with entries.
bool Code_HasCompiledCode();

// One code entry of the loaded data file, as the loader checked it: the
// bytecode lies inside the loaded block and startOffset inside the bytecode.
// Entries that share bytecode point at the same bytes with their own start.
// The debug side file may give the entry its source text and line table.
struct CodeEntryInfo {
    const char* name;
    const uint8_t* bytecode;
    int32_t length;
    uint16_t localCount;
    uint16_t argWord;
    int32_t startOffset;
    const char* sourceText;
    const LineTableEntry* lineTable;
    int32_t lineTableBytes;
};

// The code entries that CCode (index, flag) reads (the loader keeps the table
// alive until it sets another; null or 0 clears it).
void Code_SetEntries(const CodeEntryInfo* entries, int32_t count);
// The number of entries of the CODE chunk (0 without one).
int32_t Code_EntryCount();
// True when the game has code entries at all: compiled routines or bytecode.
bool Code_HasAnyCode();

constexpr int32_t CODE_KIND_RUN = 1;
constexpr int32_t CODE_KIND_RUN_FLAGGED = 2;
constexpr int32_t CODE_KIND_CONSTANT = 3;

// Bits 13-15 of a code entry's argument word.
constexpr int32_t CODE_FLAG_ARGUMENTS_OBJECT = 1;
constexpr int32_t CODE_FLAG_KEEP_LOCALS = 2;
constexpr int32_t CODE_FLAG_NO_LOCALS = 4;

// How a script call keeps the callee's locals: none (CODE_FLAG_NO_LOCALS),
// on the value stack, or in a locals object (past VM_STACK_LOCALS_LIMIT).
constexpr uint8_t VM_CALL_LOCALS_NONE = 0;
constexpr uint8_t VM_CALL_LOCALS_STACK = 1;
constexpr uint8_t VM_CALL_LOCALS_OBJECT = 2;

class CCode {
public:
    // A code object running the given bytecode (copied): the entry's name
    // (copied), its local count, its argument word (argument count in bits
    // 0-12, flags in bits 13-15) and the offset it starts at.
    CCode(int32_t index, const char* name, const uint8_t* bytes, int32_t length, int32_t localCount, uint32_t argWord,
          int32_t startOffset);
    // A code object for a code index of the data file (flag 1 gives kind 2,
    // else kind 1): bound to the compiled routine of the index when the game
    // has compiled code, else to a copy of the entry's bytecode; an index
    // without either gives a code object that runs nothing.
    CCode(int32_t index, int32_t flag);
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

// "-oldexec": Code_Execute runs nothing and leaves every result as it was.
extern bool Code_OldExecution;

// Runs the code object: its compiled routine, else its bytecode (a buffer of
// length 0 runs nothing), else the constant of a constant code object into
// result. Clears the error flag first. Always true. Runs nothing once a
// fatal error has stopped the game's code (GameCodeStopped).
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, ScriptValue* result, int32_t flags);
// The same call: events, room code and the game's start and end code use the
// first, script calls the second.
bool Code_ExecuteOrReport(CInstance* self, CInstance* other, CCode* code, ScriptValue* result, int32_t flags);
bool Code_ExecuteOrDiscard(CInstance* self, CInstance* other, CCode* code, ScriptValue* result, int32_t flags);
// Deletes a code object; null is ignored.
void DeleteCodeObject(CCode* code);
