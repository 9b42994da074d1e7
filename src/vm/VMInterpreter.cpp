// The interpreter core: RunCode, the two dispatch loops, stack growth, the
// return from a script, the end of a run and VMError.
#include "vm/VMInterpreter.h"

#include <pthread.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vm/Bytecode.h"
#include "vm/ScratchStrings.h"
#include "vm/VMCalls.h"
#include "console/Console.h"
#include "vm/Code.h"
#include "vm/DebugLink.h"
#include "vm/GC.h"
#include "vm/GameEnd.h"
#include "vm/InstanceRecord.h"
#include "vm/MainLoop.h"
#include "vm/ObjectBase.h"
#include "vm/Profiler.h"
#include "vm/VMOperators.h"
#include "vm/RunnerState.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptCall.h"
#include "vm/ScriptString.h"
#include "vm/ScopedRestore.h"
#include "vm/StringHandles.h"
#include "vm/Timing.h"
#include "vm/Stack.h"
#include "vm/VMVarAccess.h"
#include "vm/VmServices.h"
#include "vm/With.h"

CBucket<32768, 1048576, 0> VM_StackPool;
VMFrame* VM_CurrentFrame = nullptr;
ScriptValue* VM_CurrentArgs = nullptr;
int32_t VM_CurrentArgCount = 0;
const BuiltinFunction* VM_CurrentBuiltin = nullptr;
int64_t VM_RunCount = 0;
int64_t VM_ReturnCount = 0;
uint32_t VM_BranchCount = 0;
int32_t VM_DebugInstructionCount = 0;
PendingExceptionState PendingException;
int32_t VM_MaxLocalCount = 0;
bool VM_TraceScripts = false;
bool VM_TraceCode = false;

void VM_ClearPendingException()
{
    ReleaseValue(&PendingException.value);
    SetValueUnset(&PendingException.value);
    PendingException.pending = false;
    PendingException.handlerFrame = nullptr;
}

const VMHandler VM_OpcodeHandlers[32] = {
    Push,          DoPushLocal, DoPushGlobal, DoPushBuiltin, DoPushI, Pop,    DoDup,     DoConv,
    DoMul,         DoDiv,       DoRem,        DoMod,         DoAdd,   DoSub,  DoAnd,     DoOr,
    DoXor,         DoNeg,       DoNot,        DoShl,         DoShr,   DoSet,  DoBranch,  DoBranchTrue,
    DoBranchFalse, DoCall,      DoPushEnv,    DoPopEnv,      DoRet,   DoExit, DoPopNull, DoPopNull,
};

namespace {

// The running thread's stack: its lowest address (its end, as it grows down)
// and its size, found once per thread; both 0 when the system does not say.
struct NativeStack {
    uintptr_t end = 0;
    size_t size = 0;
};

const NativeStack& ThisNativeStack()
{
    thread_local NativeStack stack;
    thread_local bool found = false;
    if (!found) {
        found = true;
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            void* base = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attributes, &base, &size) == 0 && base != nullptr)
                stack = {reinterpret_cast<uintptr_t>(base), size};
            pthread_attr_destroy(&attributes);
        }
    }
    return stack;
}

// The lowest address of the running thread's stack a run may start at
// (VM_NATIVE_STACK_RESERVE above the stack's end; a quarter of a small
// stack); 0 when the system does not say.
uintptr_t NativeStackFloor()
{
    thread_local uintptr_t floor = UINTPTR_MAX;
    if (floor == UINTPTR_MAX) {
        const NativeStack& stack = ThisNativeStack();
        const size_t reserve = stack.size / 4 < VM_NATIVE_STACK_RESERVE ? stack.size / 4 : VM_NATIVE_STACK_RESERVE;
        floor = stack.end != 0 ? stack.end + reserve : 0;
    }
    return floor;
}

// The break word the step and pause checks put in place of the word read.
constexpr uint32_t kInjectedBreakWord = 0xFF0F0000u;

// The total a run's block needs: the unused top, the arguments, the bottom
// record, the code's deepest stack and the margin.
int64_t RunStackNeed(int32_t argCount, int32_t maxDepth)
{
    return 16 + 16 * static_cast<int64_t>(argCount) + static_cast<int64_t>(sizeof(VMCallRecord)) + maxDepth +
           VM_STACK_MARGIN;
}

void GiveBackBlock(uint8_t* block)
{
    if (!VM_StackPool.Free(block))
        MemFree(block);
}

// Gives a run's value stack block back when the run is left before it
// finishes: a fatal error unwinds the native stack past it (a finished run
// has given its block back and cleared it). Without it every failed game
// would keep a block of the pool.
struct UnfinishedRunBlock {
    VMFrame* frame;
    ~UnfinishedRunBlock()
    {
        if (frame->stackBlock != nullptr)
            GiveBackBlock(frame->stackBlock);
    }
};

}  // namespace

void VM_FreeLocalsObject(VMFrame* frame, bool keepMap)
{
    // A locals object has no methods: no dispose to look up.
    NBObjectBase::FreeWithoutDispose(frame->locals, keepMap);
    frame->locals = nullptr;
}

// The code has run off its end (or a branch reached the end) inside a script
// call: release what the path left, return, and push the number 0.
uint8_t* VM_ReturnThroughEnd(uint8_t* sp, VMFrame* frame)
{
    if (!frame->aborted)
        VM_ReleaseEntries(sp, frame->buffer, VMBuffer_ShapeAt(frame->buffer, frame->codeLength), -1);
    sp = VM_ReturnFromScript(sp, frame);
    if (frame->aborted) {
        // Nothing more of an aborted run is executed.
        frame->pc = frame->codeLength;
        return sp;
    }
    sp -= 16;
    Stack_WriteNumber(sp, 0.0);
    return sp;
}

// After the loop: the result, the stack block, the arguments count. A run
// that ran off its end still holds what its last path left (the end's
// shape); ret and exit have already left just their result.
void VM_FinishLoop(VMFrame* frame, uint8_t* sp, ScriptValue* result, int32_t savedArgCount)
{
    VM_CurrentArgCount = savedArgCount;
    if (!frame->aborted && !frame->finished)
        sp = VM_FinishRun(sp, frame, VMBuffer_ShapeAt(frame->buffer, frame->codeLength), true);
    if (!frame->aborted && sp < reinterpret_cast<uint8_t*>(frame->callRecord)) {
        ScriptValue value;
        Stack_ReadValue(&value, sp);
        if (result != nullptr) {
            ReleaseValue(result);
            memcpy(static_cast<void*>(result), static_cast<const void*>(&value), sizeof(ScriptValue));
        } else {
            ReleaseValue(&value);
        }
    }
    GiveBackBlock(frame->stackBlock);
    frame->stackBlock = nullptr;
}

namespace {

// The step and pause checks of ExecuteLoop: true when the instruction just
// read is to be replaced by a break.
bool DebuggerWantsBreak(VMFrame* frame)
{
    if (MainLoopRunning && ++VM_DebugInstructionCount > 20000) {
        VM_DebugInstructionCount = 0;
        if (Timing_Time() - DebugLastTickTime > 500000)
            DebugLink.tick();
    }
    bool wantBreak = false;
    DebugStepStateRecord& step = DebugStepState;
    if (step.mode >= 0 && step.mode <= 2 && frame->codeEntry != nullptr) {
        int32_t line = Bytecode_SourceLine(VM_CurrentLineEntry(frame), frame->sourceText, nullptr);
        int32_t depth = 0;
        for (VMFrame* walk = VM_CurrentFrame; walk != nullptr; walk = walk->parent)
            depth += walk->callDepth + 1;
        bool sameSpot = frame->codeEntry == step.code && line == step.line;
        if (!sameSpot) {
            if (step.mode == 0)
                wantBreak = true;
            else if (step.mode == 2)
                wantBreak = depth <= step.depth && frame->codeEntry != step.code;
            else
                wantBreak = depth <= step.depth;
        }
    }
    if (step.pauseRequested)
        wantBreak = true;
    if (wantBreak) {
        step.pauseRequested = false;
        step.mode = -1;
    }
    return wantBreak;
}

}  // namespace

namespace {

// The bottom of the running code's stack: below its call record (and the
// locals a script call keeps just under it).
uint8_t* CodeStackBase(const VMFrame* frame)
{
    uint8_t* base = reinterpret_cast<uint8_t*>(frame->callRecord);
    if (frame->callRecord->savedCode != nullptr)
        base -= 16 * static_cast<ptrdiff_t>(frame->buffer->callSlots);
    return base;
}

// Releases the running code's entries from sp down to its base, by the shape
// at the offset: the entries of that shape that lie below sp (an
// instruction that threw has taken its operands; a call leaves its
// arguments).
void ReleaseCodeEntries(VMFrame* frame, uint8_t* sp, int32_t offset)
{
    const int64_t depth = CodeStackBase(frame) - sp;
    int32_t node = VMBuffer_ShapeAt(frame->buffer, offset);
    while (node >= 0 && frame->buffer->shapeNodes[node].depth > depth)
        node = frame->buffer->shapeNodes[node].below;
    // Only a stack the shape describes exactly is released.
    if ((node < 0 && depth == 0) || (node >= 0 && frame->buffer->shapeNodes[node].depth == depth))
        VM_ReleaseEntries(sp, frame->buffer, node, -1);
}

}  // namespace

bool VM_UnwindException(VMFrame* frame, uint8_t** sp)
{
    // The throwing instruction's shape, then each caller's after its call.
    int32_t offset = frame->currentPc;
    for (;;) {
        ReleaseCodeEntries(frame, *sp, offset);
        const bool here = PendingException.pending && PendingException.handlerFrame == frame &&
                          VM_DistanceFromEnd(frame, frame->callRecord) == PendingException.resumeOffset;
        if (here) {
            uint8_t* resume = CodeStackBase(frame) - 16;
            // The exception stays current: the stack gets its own copy.
            ScriptValue copy = PendingException.value;
            Stack_WriteValue(resume, &copy);
            PendingException.pending = false;
            *sp = resume;
            VM_JumpTo(frame, PendingException.handlerPc);
            return true;
        }
        if (frame->callDepth <= 0)
            return false;
        *sp = VM_LeaveScript(frame);
        offset = frame->pc;
    }
}

// ---------------------------------------------------------------------------
// Stack entries

void VM_TakeEntryValue(ScriptValue* out, uint32_t entryClass, const uint8_t* entry)
{
    out->flags = 0;
    switch (entryClass) {
    case DT_VARIABLE:
        Stack_ReadValue(out, entry);
        return;
    case DT_STRING:
        out->bits = 0;
        out->str = StringHandle_Take(Stack_Read<uint32_t>(entry));
        out->kind = KIND_STRING;
        return;
    case DT_DOUBLE:
    case DT_FLOAT:
    case DT_INT32:
    case DT_INT64:
    case DT_BOOL:
        VM_OperandToValue(out, entryClass, entry);
        return;
    default:
        out->bits = 0;
        out->kind = KIND_UNDEFINED;
        return;
    }
}

uint8_t* VM_ReleaseEntries(uint8_t* sp, const VMBuffer* buffer, int32_t node, int32_t stopNode)
{
    while (node >= 0 && node != stopNode) {
        const ShapeNode& entry = buffer->shapeNodes[node];
        switch (entry.entryClass) {
        case DT_VARIABLE: {
            ScriptValue value;
            Stack_ReadValue(&value, sp);
            ReleaseValue(&value);
            break;
        }
        case DT_STRING:
            StringHandle_Release(Stack_Read<uint32_t>(sp));
            break;
        case STACK_ENTRY_WITH:
            With_ReleaseRecord(sp);
            break;
        default:
            break;
        }
        sp += Stack_EntrySize(entry.entryClass);
        node = entry.below;
    }
    return sp;
}

uint8_t* VM_FinishRun(uint8_t* sp, VMFrame* frame, int32_t shape, bool keepTop)
{
    uint8_t* base = reinterpret_cast<uint8_t*>(frame->callRecord);
    if (shape < 0 || !keepTop) {
        VM_ReleaseEntries(sp, frame->buffer, shape, -1);
        return base;
    }
    const ShapeNode& top = frame->buffer->shapeNodes[shape];
    ScriptValue result;
    if (top.entryClass == STACK_ENTRY_WITH) {
        VM_ReleaseEntries(sp, frame->buffer, shape, -1);
        return base;
    }
    VM_TakeEntryValue(&result, top.entryClass, sp);
    VM_ReleaseEntries(sp + Stack_EntrySize(top.entryClass), frame->buffer, top.below, -1);
    Stack_WriteValue(base - 16, &result);
    return base - 16;
}

// ---------------------------------------------------------------------------
// Locals, growth, return

const uint8_t* VM_OperandToValue(ScriptValue* value, uint32_t type, const uint8_t* entry)
{
    switch (type) {
    case DT_DOUBLE:
        memcpy(&value->real, entry, 8);
        value->kind = KIND_NUMBER;
        return entry + 8;
    case DT_FLOAT: {
        float f;
        memcpy(&f, entry, sizeof f);
        value->real = f;
        value->kind = KIND_NUMBER;
        return entry + 4;
    }
    case DT_INT32:
    case DT_BOOL: {
        int32_t i;
        memcpy(&i, entry, sizeof i);
        value->real = i;
        value->kind = type == DT_BOOL ? KIND_BOOL : KIND_NUMBER;
        return entry + 4;
    }
    case DT_INT64: {
        int64_t l;
        memcpy(&l, entry, sizeof l);
        value->real = static_cast<double>(l);
        value->kind = KIND_NUMBER;
        return entry + 8;
    }
    case DT_VARIABLE:
        memcpy(static_cast<void*>(value), entry, sizeof(ScriptValue));
        return entry + sizeof(ScriptValue);
    case DT_STRING: {
        uint32_t handle = Stack_Read<uint32_t>(entry);
        value->bits = 0;
        value->str = StringHandle_Get(handle);
        value->kind = KIND_STRING;
        return entry + 4;
    }
    case DT_UNDEFINED:
        value->bits = 0;
        value->kind = KIND_UNDEFINED;
        return entry;
    default:
        return entry;
    }
}

const LineTableEntry* VM_CurrentLineEntry(const VMFrame* frame)
{
    if (frame == nullptr || frame->lineTable == nullptr)
        return nullptr;
    return Bytecode_FindLineEntry(reinterpret_cast<const LineTableEntry*>(frame->lineTable->code),
                                  frame->lineTable->length, frame->currentPc);
}

void VM_NoteLine(VMFrame* frame)
{
    frame->callFrame->line = Bytecode_SourceLine(VM_CurrentLineEntry(frame), frame->sourceText, nullptr);
}

NBObjectBase* CreateLocalsObject(int32_t slotCount)
{
    NBObjectBase* locals = NBObjectBase::Alloc(slotCount > 0 ? slotCount : 0, KIND_UNSET, true);
    locals->m_className = "Locals";
    locals->m_scope = nullptr;
    return locals;
}

namespace {

// An array whose owner was the slot `from` names `to` instead (the slot's
// value has moved there bit for bit).
void FollowOwner(const ScriptValue* from, const ScriptValue* to)
{
    if ((to->kind & KIND_MASK) != KIND_ARRAY || to->arr == nullptr)
        return;
    if (to->arr->owner.load(std::memory_order_relaxed) == from)
        to->arr->owner.store(to, std::memory_order_relaxed);
}

// A locals object holding the values of count locals kept on the stack,
// which move into it (the stack slots are left unset).
NBObjectBase* MoveLocalsToObject(ScriptValue* values, int32_t count)
{
    NBObjectBase* locals = CreateLocalsObject(count);
    for (int32_t i = 0; i < count; ++i) {
        ScriptValue* slot = locals->SlotRef(i);
        memcpy(static_cast<void*>(slot), static_cast<const void*>(&values[i]), sizeof(ScriptValue));
        FollowOwner(&values[i], slot);
        SetValueUnset(&values[i]);
    }
    return locals;
}

}  // namespace

NBObjectBase* VM_FrameLocals(VMFrame* frame)
{
    if (frame->stackLocals != nullptr) {
        frame->locals = MoveLocalsToObject(frame->stackLocals, frame->stackLocalCount);
        frame->localsBorrowed = 0;
        frame->stackLocals = nullptr;
        frame->stackLocalCount = 0;
    }
    return frame->locals;
}

void VM_MakeLocalsObjects(VMFrame* frame)
{
    VM_FrameLocals(frame);
    VM_VisitStackLocals(frame, [](ScriptValue* values, int32_t count, VMCallRecord* record) {
        record->savedLocals = MoveLocalsToObject(values, count);
        record->savedLocalsState = -1;  // its own, freed at the return
    });
}

void VM_MakeAllLocalsObjects()
{
    for (VMFrame* frame = VM_CurrentFrame; frame != nullptr; frame = frame->parent)
        VM_MakeLocalsObjects(frame);
}

uint8_t* VM_MoveStack(uint8_t* sp, VMFrame* frame, int32_t needed)
{
    uint8_t* oldBlock = frame->stackBlock;
    const int64_t oldSize = frame->stackSize;
    const int64_t used = oldBlock + oldSize - sp;
    int64_t newSize = oldSize + VM_STACK_GROWTH;
    while (newSize - used < needed)
        newSize += VM_STACK_GROWTH;
    if (newSize > VM_STACK_CALL_LIMIT)
        VM_StackOverflow(frame->codeEntry != nullptr ? frame->codeEntry->name : frame->name);
    auto* block = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(static_cast<size_t>(newSize)));
    if (block == nullptr)
        FatalOutOfMemory(static_cast<size_t>(newSize));
    memcpy(block + (newSize - oldSize), oldBlock, static_cast<size_t>(oldSize));

    // Everything keeps its distance from the end of the block.
    const uintptr_t oldStart = reinterpret_cast<uintptr_t>(oldBlock);
    const uintptr_t oldEnd = oldStart + static_cast<uintptr_t>(oldSize);
    auto moved = [&](uintptr_t address) {
        return reinterpret_cast<uintptr_t>(block) + static_cast<uintptr_t>(newSize) - (oldEnd - address);
    };
    auto inOld = [&](const void* p) {
        uintptr_t a = reinterpret_cast<uintptr_t>(p);
        return a >= oldStart && a <= oldEnd;
    };
    frame->callRecord = reinterpret_cast<VMCallRecord*>(moved(reinterpret_cast<uintptr_t>(frame->callRecord)));
    if (inOld(VM_CurrentArgs))
        VM_CurrentArgs = reinterpret_cast<ScriptValue*>(moved(reinterpret_cast<uintptr_t>(VM_CurrentArgs)));
    if (inOld(frame->args))
        frame->args = reinterpret_cast<ScriptValue*>(moved(reinterpret_cast<uintptr_t>(frame->args)));
    // The call-stack entries of this run's script calls live in their call
    // records: the chain and the frame's current entry follow them.
    for (CallStackFrame** link = &CallStackTop; *link != nullptr; link = &(*link)->previous) {
        if (inOld(*link))
            *link = reinterpret_cast<CallStackFrame*>(moved(reinterpret_cast<uintptr_t>(*link)));
    }
    if (inOld(frame->callFrame))
        frame->callFrame = reinterpret_cast<CallStackFrame*>(moved(reinterpret_cast<uintptr_t>(frame->callFrame)));
    if (frame->stackLocals != nullptr)
        frame->stackLocals = reinterpret_cast<ScriptValue*>(moved(reinterpret_cast<uintptr_t>(frame->stackLocals)));
    uint8_t* newSp = reinterpret_cast<uint8_t*>(moved(reinterpret_cast<uintptr_t>(sp)));
    frame->stackBlock = block;
    frame->stackSize = static_cast<int32_t>(newSize);
    // Arrays owned by locals on the stack follow their slots.
    const ptrdiff_t shift = reinterpret_cast<uint8_t*>(moved(oldEnd)) - reinterpret_cast<uint8_t*>(oldEnd);
    VM_VisitStackLocals(frame, [shift](ScriptValue* values, int32_t count, VMCallRecord*) {
        for (int32_t i = 0; i < count; ++i)
            FollowOwner(reinterpret_cast<const ScriptValue*>(reinterpret_cast<uintptr_t>(&values[i]) - shift),
                        &values[i]);
    });
    GiveBackBlock(oldBlock);
    return newSp;
}

uint8_t* VM_ReturnFromScript(uint8_t* sp, VMFrame* frame)
{
    (void)sp;
    return VM_LeaveScript(frame);
}

// ---------------------------------------------------------------------------
// Errors

void VMError(VMFrame* frame, const char* format, ...)
{
    ErrorCaptured = true;
    if (frame != nullptr) {
        frame->aborted = true;
    }
    if (ErrorCapture) {
        if (frame != nullptr)
            frame->pc = frame->codeLength;
        return;
    }
    char message[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    ReportRuntimeError(message, true);
    GameEnd_Fatal(-1);
    // Only a stand-in's fatal end returns: the frame stops all the same.
    if (frame != nullptr)
        frame->pc = frame->codeLength;
}

void VM_StackOverflow(const char* name)
{
    if (name == nullptr)
        name = "<unknown>";
    if (Headless)
        ReportError("Stack overflow detected - %s", name);
    else
        g_VmServices.stackOverflowNotice(name);
    exit(1);
}

void VM_SetArgumentsSlot(NBObjectBase* locals, NBObjectBase* arguments)
{
    GC_PushRoot(locals);
    ScriptValue* slot = locals->SlotRef(0);
    ReleaseValue(slot);
    slot->obj = arguments;
    slot->flags = 5;
    slot->kind = KIND_OBJECT;
    GC_WriteBarrier(locals, arguments);
    GC_PopRoot();
}

// ---------------------------------------------------------------------------
// The loops

void ExecuteLoop(VMFrame* frame, ScriptValue* result, bool freeLocals)
{
    ++VM_RunCount;
    const int32_t savedArgCount = VM_CurrentArgCount;
    uint8_t* sp = reinterpret_cast<uint8_t*>(frame->callRecord);
    for (;;) {
        while (frame->pc < frame->codeLength) {
            const int32_t pc = frame->pc;
            frame->currentPc = pc;
            uint32_t word = Stack_Read<uint32_t>(frame->code + pc);
            frame->pc = pc + 4;
            if (DebugServer != nullptr && DebuggerWantsBreak(frame))
                word = kInjectedBreakWord;
            VM_CurrentFrame = frame;
            if (Bytecode_HasOperand(word))
                frame->pc += Bytecode_OperandSize(Bytecode_Type1(word));
            // Keeps nextHandler in step for handlers that read it.
            frame->nextHandler = frame->handlerIndex[pc / 4] + 1;
            sp = VM_OpcodeHandlers[Bytecode_Opcode(word)](word, sp, frame->code + pc + 4, frame);
            VM_CurrentFrame = frame;
            if (PendingException.pending && !VM_UnwindException(frame, &sp)) {
                frame->aborted = true;
                break;
            }
        }
        if (frame->callDepth <= 0)
            break;
        sp = VM_ReturnThroughEnd(sp, frame);
    }
    VM_FinishLoop(frame, sp, result, savedArgCount);
    if (freeLocals)
        VM_FreeOwnLocals(frame, false);
}

// ---------------------------------------------------------------------------
// RunCode

void RunCode(CCode* code, CInstance* self, CInstance* other, ScriptValue* result, NBObjectBase* locals,
             int32_t argCount, ScriptValue* args, NBObjectBase* argumentsObject)
{
    if (code == nullptr || code->buffer == nullptr || GameCodeStopped)
        return;
    // Nested runs recurse on the native stack (a built-in that runs code
    // runs it from inside the caller's run): stop before it runs out.
    if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < NativeStackFloor())
        VM_StackOverflow(code->name);
    if (argCount < 0 || args == nullptr)
        argCount = 0;
    VMBuffer* buffer = code->buffer;
    const bool accepted = VMBuffer_Prepare(buffer, code->name);
    if (VM_TraceScripts)
        DebugConsole->Output("script = %s\n", code->name != nullptr ? code->name : "");
    if (VM_TraceCode && accepted)
        Bytecode_DisassembleAll(code->name, buffer->code, buffer->length, DebugConsole);

    VMFrame frame{};
    const int64_t need = RunStackNeed(argCount, accepted ? buffer->maxDepth : 0);
    if (need <= VM_STACK_BLOCK_SIZE) {
        frame.stackBlock = static_cast<uint8_t*>(VM_StackPool.Alloc(false));
        frame.stackSize = VM_STACK_BLOCK_SIZE;
    } else {
        // Too many arguments or too deep a stack for a pooled block: a plain
        // block of whole growth steps, freed at the end of the run.
        int64_t size = VM_STACK_BLOCK_SIZE;
        while (size < need)
            size += VM_STACK_GROWTH;
        if (size > VM_STACK_LIMIT)
            FatalOutOfMemory(static_cast<size_t>(size));
        frame.stackBlock = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(static_cast<size_t>(size)));
        if (frame.stackBlock == nullptr)
            FatalOutOfMemory(static_cast<size_t>(size));
        frame.stackSize = static_cast<int32_t>(size);
    }
    const UnfinishedRunBlock unfinished{&frame};
    // The interpreter's pointers, the collector's root stack and the
    // profiler's mark stack as the run found them come back when it ends, a
    // fatal error's unwind included; in between, the run, the scripts and
    // built-ins it calls set and push them as they go.
    const ScopedRestore keepFrame(VM_CurrentFrame);
    const ScopedRestore keepCallStack(CallStackTop);
    const ScopedRestore keepArgs(VM_CurrentArgs);
    const ScopedRestore keepArgCount(VM_CurrentArgCount);
    const ScopedRestore keepBuiltin(VM_CurrentBuiltin);
    const GCRootDepth keepRoots;
    const ProfilerDepth keepMarks;
    frame.codeEntry = code;
    frame.buffer = buffer;
    frame.code = buffer->code;
    frame.codeLength = buffer->length;
    frame.name = code->name;
    frame.lineTable = code->lineTable;
    frame.sourceText = code->frameSourceText;
    frame.pc = code->startOffset;
    frame.currentPc = code->startOffset;
    frame.self = self;
    frame.other = other;
    frame.callDepth = 0;

    // Arguments under the 16 unused bytes at the top, then the bottom record.
    uint8_t* end = frame.stackBlock + frame.stackSize;
    auto* argBase = reinterpret_cast<ScriptValue*>(end - 16 - 16 * static_cast<int64_t>(argCount));
    if (argCount > 0)
        memcpy(static_cast<void*>(argBase), args, sizeof(ScriptValue) * static_cast<size_t>(argCount));
    VM_CurrentArgCount = argCount;
    VM_CurrentArgs = argBase;
    frame.args = argBase;
    frame.argCount = argCount;
    auto* bottom = reinterpret_cast<VMCallRecord*>(reinterpret_cast<uint8_t*>(argBase) - sizeof(VMCallRecord));
    memset(static_cast<void*>(bottom), 0, sizeof(VMCallRecord));
    bottom->previousRecordOffset = -1;
    frame.callRecord = bottom;

    frame.runCallFrame = {CallStackTop, code->name, -1};
    frame.callFrame = &frame.runCallFrame;
    CallStackTop = &frame.runCallFrame;

    frame.parent = VM_CurrentFrame;
    if (VM_CurrentFrame != nullptr)
        VM_CurrentFrame->child = &frame;
    frame.child = nullptr;
    VM_CurrentFrame = &frame;

    frame.handlers = buffer->handlers;
    frame.handlerIndex = buffer->handlerIndex;

    if (locals != nullptr) {
        frame.locals = locals;
        frame.localsBorrowed = 1;
    } else {
        int32_t slots = VM_MaxLocalCount > code->localCount ? VM_MaxLocalCount : code->localCount;
        frame.locals = CreateLocalsObject(slots);
        frame.localsBorrowed = 0;
    }
    if (GC_Enabled() && frame.locals != nullptr)
        VM_SetArgumentsSlot(frame.locals, argumentsObject);

    if (!accepted) {
        VMError(&frame, "%s", buffer->refusal != nullptr ? buffer->refusal : "code refused");
        GiveBackBlock(frame.stackBlock);
        frame.stackBlock = nullptr;
        VM_FreeOwnLocals(&frame, false);
    } else if (DebugServer != nullptr) {
        ExecuteLoop(&frame, result, false);
    } else {
        ExecuteFast(&frame, result);
    }

    if (frame.parent != nullptr)
        frame.parent->child = nullptr;
    ScratchStrings_Reset();
    VM_FreeOwnLocals(&frame, false);
}
