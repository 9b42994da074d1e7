// The bytecode interpreter's core: the frame of one run, the call record a
// script call leaves on the value stack, the interpreter's globals, RunCode
// with its two dispatch loops, stack growth, the return from a script and the
// run-time error of bytecode.
//
// The value stack of a run is one block that grows downward from its end.
// Entries have the size their data type gives them (8, 4 or 16 bytes; a
// string entry is a 4-byte handle, StringHandles.h), so an entry is not
// necessarily aligned for its native type: handlers read and write entries
// with the Stack_ helpers of Stack.h, never through a typed pointer. Two
// things on the stack are always 8-aligned and read natively: call records
// and the arguments of a script call or a run (the call moves a misaligned
// block of arguments down by 4 bytes before it uses them).
//
// Invariants:
// - Pointers into a stack block that must survive its growth are distances
//   from the end of the block (VMCallRecord's offsets, PendingException).
// - Every code buffer that runs has passed VMBuffer_Prepare's checks: its
//   instructions decode inside the code, its jumps land on instructions, and
//   no path pops more than its code pushed or pushes past the depth the
//   buffer records. A run or script call makes room for that depth before
//   its first instruction, so pushes between calls need no check.
// - VM_CurrentFrame is the innermost frame of a running run, null between
//   runs; frames of nested runs are chained through parent and child.
#pragma once

#include <cstdint>

#include "vm/CallStack.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptValue.h"

class CCode;
class VMBuffer;
class CInstance;
class NBObjectBase;
struct BuiltinFunction;
struct LineTableEntry;
struct VMFrame;
struct VMInstruction;

// An instruction handler: (instruction word, stack pointer, the operand that
// follows the word, frame) -> the new stack pointer. Handlers that move pc
// also set nextHandler from the frame's handlerIndex.
using VMHandler = uint8_t* (*)(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);

// A try record of the script object runtime, pushed and popped by its try
// hooks on the innermost call record (catch and finally offsets, -1 none).
// The call record owns the chain: a script's return frees what is left.
struct TryRecord {
    TryRecord* previous;
    int32_t catchOffset;
    int32_t finallyOffset;
};

// The record a script call writes just below its arguments, and the cleared
// bottom record of every run (savedCode null). Always 8-aligned. The
// caller's buffer, line table, source text and name are those of its code
// entry, so the record keeps only the entry.
struct VMCallRecord {
    // The called script's entry on the script call stack; its previous link
    // is the caller's entry.
    CallStackFrame callFrame;
    CInstance* savedSelf;
    CInstance* savedOther;
    const CCode* savedCode;  // the caller's code entry
    TryRecord* tryRecord;
    NBObjectBase* savedLocals;
    const VMInstruction* returnRecord;  // the caller's record after the call (null in a bottom record)
    int32_t returnIndex;                // its index in the caller's records (FastCode.h)
    int32_t savedArgCount;              // the caller's VM_CurrentArgCount
    int32_t previousRecordOffset;       // the caller's record, as distance from the block end; -1 none
    int32_t savedArgsOffset;            // the caller's VM_CurrentArgs, as distance from the block end
    int32_t callerTopOffset;            // where the call's arguments began: the caller's stack top after return
    // The caller's locals: the count of its slots on the stack (>= 0; they
    // lie just below the caller's own record), else -1 - localsBorrowed.
    int32_t savedLocalsState;
};
static_assert(sizeof(VMCallRecord) % 8 == 0, "call records keep the stack 8-aligned below them");

// The record of one run of bytecode. The view of the running code (code,
// buffer, name, lineTable, sourceText, codeLength, handlers, handlerIndex
// and callFrame, with pc, nextHandler and currentPc) is what codeEntry and
// the innermost call record give (VM_SyncCode, ScriptCall.h); ExecuteFast
// brings it up to date only before code that reads it runs.
struct VMFrame {
    VMFrame* child;          // frame of a nested run started while this one is current
    VMFrame* parent;         // frame that was current when this run began
    uint8_t* stackBlock;     // start of the value stack block
    const CCode* codeEntry;  // the running code entry (its buffer is buffer)
    int32_t localsBorrowed;  // 1: locals belong to someone else (or none); 0: this frame frees them
    NBObjectBase* locals;
    // A script call keeps its locals on the value stack, just below its call
    // record, until a reference to them must outlive that place
    // (VM_FrameLocals then makes the locals object): while stackLocals is
    // set, locals is null and the call's stackLocalCount slots are there.
    ScriptValue* stackLocals;
    int32_t stackLocalCount;
    CInstance* self;  // may be any object (a with over an object value, a method's self)
    CInstance* other;
    ScriptValue* args;  // the run's own arguments, on the stack
    int32_t argCount;
    const uint8_t* code;       // instruction bytes of the running code
    VMCallRecord* callRecord;  // innermost call record (the bottom record when no script call is active)
    VMBuffer* buffer;          // code buffer of the running code
    const char* name;          // name of the running code entry
    VMBuffer* lineTable;       // the entry's line table (pairs in code, byte count in length), or null
    const char* sourceText;    // the entry's source text, or null
    int32_t stackSize;         // bytes of the stack block
    int32_t pc;                // offset of the next instruction
    int32_t nextHandler;       // index of the next pre-resolved handler (ExecuteFast)
    int32_t callDepth;         // script calls active inside this run
    int32_t codeLength;
    int32_t currentPc;  // offset of the instruction being executed
    const VMHandler* handlers;
    const int32_t* handlerIndex;
    // Set by VMError when it returns: the run stops at the next loop test and
    // unwinds its script calls without running any more of their code.
    bool aborted;
    // Set by ret and exit when they end the run: the stack holds just the
    // run's result (or nothing).
    bool finished;
    // The run's own entry on the script call stack, and the entry of the code
    // that runs now (this one, or a called script's in its call record).
    CallStackFrame runCallFrame;
    CallStackFrame* callFrame;
};

// The stack blocks of runs: 32 KB blocks, 31 to a 1 MB page.
constexpr int32_t VM_STACK_BLOCK_SIZE = 32768;
constexpr int32_t VM_STACK_GROWTH = 16384;
// The most a run's value stack grows to (some five thousand nested script
// calls): script recursion past it is a stack overflow, not an ever larger
// block.
constexpr int32_t VM_STACK_CALL_LIMIT = 1024 * 1024;
// The native stack a nested run leaves for what runs below the next one:
// a run that would start with less than this left is a stack overflow.
constexpr int32_t VM_NATIVE_STACK_RESERVE = 256 * 1024;
// Room kept free below the stack top at every script call besides the
// callee's own needs.
constexpr int32_t VM_STACK_MARGIN = 1024;
// The most stack a run grows to; code whose own entries alone would go
// deeper is refused when it is prepared.
constexpr int32_t VM_STACK_LIMIT = 1 << 30;
extern CBucket<32768, 1048576, 0> VM_StackPool;

// Fills value from a stack entry of the given type and returns the address
// just past the entry. Scalars write payload and kind only (the flags word
// stays as the caller set it); a variable entry is copied whole, with no
// reference-count change; a string entry's handle gives a string value
// borrowing the handle's record (no count change); undefined consumes
// nothing; any other type writes and consumes nothing.
const uint8_t* VM_OperandToValue(ScriptValue* value, uint32_t type, const uint8_t* entry);

// The line-table pair of the instruction being executed, or null when the
// code has no line table.
const LineTableEntry* VM_CurrentLineEntry(const VMFrame* frame);
// Records the running code's current source line in its call-stack entry,
// so that a report made inside a call names the line of the call.
void VM_NoteLine(VMFrame* frame);
inline void VM_NoteCallerLine(VMFrame* frame)
{
    if (frame->lineTable != nullptr)
        VM_NoteLine(frame);
}

// The innermost active frame; null when no run is active.
extern VMFrame* VM_CurrentFrame;
// The arguments of the code that runs now (the run's own, or a called
// script's on the stack) and their number.
extern ScriptValue* VM_CurrentArgs;
extern int32_t VM_CurrentArgCount;
// The registry record of the built-in being called, which argument errors
// quote; null outside built-in calls.
extern const BuiltinFunction* VM_CurrentBuiltin;

// "-trace" (and the options file's "Trace"): every run prints "script = "
// and every script call "script call = " with the name of the code it enters,
// on the debug console.
extern bool VM_TraceScripts;
// "-vmtrace" and debug_event's "VMTraceOn" and "VMTraceOff": every run lists
// its code (the disassembly) on the debug console before it runs it.
extern bool VM_TraceCode;

// Counters: runs started, script returns, branch instructions executed, and
// the debugger's instruction counter.
extern int64_t VM_RunCount;
extern int64_t VM_ReturnCount;
extern uint32_t VM_BranchCount;
// Every this many branch instructions the window messages are pumped.
constexpr uint32_t VM_PUMP_INTERVAL = 4096;
extern int32_t VM_DebugInstructionCount;

// The error flag is the error reporter's ErrorCaptured (RuntimeError.h):
// VMError sets it, Code_Execute clears it at its start. While ErrorCapture
// is set (the debugger evaluating an expression) VMError only ends the run.

// The exception state of the script object runtime. pending is set while an
// exception unwinds towards its handler: the frame whose code holds it, the
// distance from the end of that frame's block of the call record that holds
// the try record, and the offset of the catch (or finally) code. value is
// the current exception, kept (with its references) until the next throw.
// The loops pick the unwinding up after each instruction (VM_UnwindException).
struct PendingExceptionState {
    bool pending;
    VMFrame* handlerFrame;
    int32_t resumeOffset;
    int32_t handlerPc;
    ScriptValue value;
};
extern PendingExceptionState PendingException;
// Forgets the exception: none unwinding, none current (unset), the value's
// references given up.
void VM_ClearPendingException();

// Runs a code entry's bytecode for self and other. The returned value (the
// top stack entry when the code ends, as a whole value) replaces result's
// content when result is given and the stack is not empty. locals, when
// given, is borrowed; otherwise the run makes its own. args are copied bit
// for bit onto the stack (the run does not take their references). Runs
// nothing once a fatal error has stopped the game's code (GameCodeStopped).
void RunCode(CCode* code, CInstance* self, CInstance* other, ScriptValue* result, NBObjectBase* locals,
             int32_t argCount, ScriptValue* args, NBObjectBase* argumentsObject);

// The two dispatch loops over a frame that RunCode (or the debugger's
// expression evaluation) has set up; both give the stack block back.
// ExecuteLoop carries the debugger's checks and frees the frame's own locals
// when freeLocals is set.
void ExecuteLoop(VMFrame* frame, ScriptValue* result, bool freeLocals);
void ExecuteFast(VMFrame* frame, ScriptValue* result);

// Makes sure at least `needed` bytes (and never less than VM_STACK_MARGIN)
// lie between the stack block's start and sp, moving the stack to a larger
// block (in steps of VM_STACK_GROWTH) when they do not; returns sp, moved
// with the block.
uint8_t* VM_MoveStack(uint8_t* sp, VMFrame* frame, int32_t needed);
inline uint8_t* VM_GrowStack(uint8_t* sp, VMFrame* frame, int32_t needed)
{
    if (needed < VM_STACK_MARGIN)
        needed = VM_STACK_MARGIN;
    if (sp - frame->stackBlock >= needed)
        return sp;
    return VM_MoveStack(sp, frame, needed);
}

// Leaves the innermost script call: restores the caller's state, frees the
// callee's own locals and try records, releases the callee's arguments and
// returns the caller's stack top (where the call's arguments began). The
// caller of this routine pushes the call's result. With only the bottom
// record left it returns the address just above that record.
uint8_t* VM_ReturnFromScript(uint8_t* sp, VMFrame* frame);

// A run-time error of the running code: a fatal report naming the code and
// line, then the game's fatal end with exit code -1 (GameEnd_Fatal), which
// does not return to the run, also when another game started this one.
// While errors are captured it only ends the run.
void VMError(VMFrame* frame, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A stack overflow of the running code (script recursion past the value
// stack's limit, or nested runs that would exhaust the native stack): with
// "-headless" the report "Stack overflow detected - <name>" goes through
// ReportError, whose fatal end does not return (the game ends as after any
// fatal error); otherwise the services' stack overflow notice is shown (the
// platform's message box, captioned "Stack overflow...") and the process
// ends with exit code 1.
[[noreturn]] void VM_StackOverflow(const char* name);

// A new locals object of slotCount unset slots, class name "Locals", no
// enclosing scope.
NBObjectBase* CreateLocalsObject(int32_t slotCount);

// Puts arguments (the call's arguments object, or null) into slot 0 of
// locals, where the code's arguments reads and closures over the call find
// it; only with the collection flag.
void VM_SetArgumentsSlot(NBObjectBase* locals, NBObjectBase* arguments);

// The locals object of the running code (null when it has none), made now
// from the locals its script call kept on the stack, which move into it.
// Code that keeps a reference to the locals beyond a single slot access (a
// scope chain walk) goes through here.
NBObjectBase* VM_FrameLocals(VMFrame* frame);
// Makes the locals objects of every call of the frame whose locals are on
// the stack: the running code's and its callers'. For native code that
// looks at the frames' locals objects.
void VM_MakeLocalsObjects(VMFrame* frame);
// The same for every frame from the current one outward.
void VM_MakeAllLocalsObjects();

// The most locals a script call keeps on the value stack; code with more
// gets its locals object when it is called.
constexpr int32_t VM_STACK_LOCALS_LIMIT = 1024;

// Calls visit(values, count, record) for every block of locals the frame's
// script calls keep on its stack: the running call's (record null), then
// each caller's (record: the call record that saved them), innermost first.
template <typename Visit>
void VM_VisitStackLocals(VMFrame* frame, Visit visit)
{
    if (frame->stackLocals != nullptr)
        visit(frame->stackLocals, frame->stackLocalCount, static_cast<VMCallRecord*>(nullptr));
    uint8_t* end = frame->stackBlock + frame->stackSize;
    for (VMCallRecord* record = frame->callRecord; record != nullptr;) {
        const int32_t previousOffset = record->previousRecordOffset;
        if (record->savedCode == nullptr || previousOffset <= 0 || previousOffset > frame->stackSize)
            break;
        auto* previous = reinterpret_cast<VMCallRecord*>(end - previousOffset);
        const int32_t count = record->savedLocalsState;
        if (count >= 0)
            visit(reinterpret_cast<ScriptValue*>(previous) - count, count, record);
        record = previous;
    }
}

// The data file's largest local-variable count: the size of the locals
// object a run makes for itself.
extern int32_t VM_MaxLocalCount;
