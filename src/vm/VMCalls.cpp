// Branches, calls, returns, exit and break.
#include "vm/VMCalls.h"

#include <cstdio>
#include <cstring>

#include "console/Console.h"
#include "vm/BuiltinFunction.h"
#include "vm/Bytecode.h"
#include "vm/CallStack.h"
#include "vm/Code.h"
#include "vm/DebugLink.h"
#include "vm/Profiler.h"
#include "vm/VmServices.h"
#include "vm/GC.h"
#include "vm/InstanceRecord.h"
#include "vm/MainLoop.h"
#include "vm/ObjectBase.h"
#include "vm/JSRuntime.h"
#include "vm/RuntimeError.h"
#include "vm/ScratchStrings.h"
#include "vm/ScopedRestore.h"
#include "vm/Script.h"
#include "vm/ScriptCall.h"
#include "vm/ScriptString.h"
#include "vm/Stack.h"
#include "vm/ValueConvert.h"
#include "vm/VMVarAccess.h"
#include "vm/VarId.h"
#include "vm/VmServices.h"

// Runs the control-flow instructions of the bytecode interpreter: a handler gets the instruction
// word, stack top, operand and frame, and returns the new stack top. The stack grows downwards,
// the first argument lies at the lowest address, and a call's result takes the highest argument
// slot. Built-in, extension and native calls finish inside the handler, while a script call only
// switches the frame to the callee, whose value comes back later through DoRet or DoExit. The
// built-in and native method paths test PendingException once the routine returns. VM_CallBuiltin
// and the value makers at the end work without the interpreter stack.
int32_t VM_InstanceVariableCount = 0;

namespace {

// Lets messages be processed during long script loops. The branch handlers call this before they
// test their condition, so a branch that is not taken counts too.
void CountBranch()
{
    if (VM_CountBranchPumps())
        ProcessMessages();
}

// Releases n 16-byte values from p up and returns the address past them.
uint8_t* ReleaseValues(uint8_t* p, int32_t count)
{
    for (int32_t i = 0; i < count; ++i, p += 16) {
        ScriptValue value;
        Stack_ReadValue(&value, p);
        ReleaseValue(&value);
    }
    // With a count of 0 this is the p that came in, which ReturnZero relies on for a call without
    // arguments.
    return p;
}

// The arguments may come back at another address than args. Callers therefore release them through
// the returned pointer, but work out the result's slot from the address they had before.
ScriptValue* AlignArguments(uint8_t* args, int32_t count)
{
    return reinterpret_cast<ScriptValue*>(VM_AlignArguments(args, count));
}

// The built-in path of call: the routine runs with the arguments on the
// stack; the arguments are released and the result takes their place.
uint8_t* CallBuiltin(int32_t id, int32_t argCount, uint8_t* sp, VMFrame* frame)
{
    // The error exit leaves the arguments on the stack and returns sp unchanged.
    if (id < 0 || id >= BuiltinFunctionCount || BuiltinFunctions[id].routine == nullptr) {
        VMError(frame, "DoCall :: built-in function id %d is not registered", id);
        return sp;
    }
    const BuiltinFunction* record = &BuiltinFunctions[id];
    // A routine that leaves its result alone yields the number 0 here, while VM_CallBuiltin starts
    // from undefined.
    ScriptValue result;
    result.real = 0.0;
    result.kind = KIND_NUMBER;
    // Taken before the alignment, so it marks where the caller's entries begin. With sp at 1000
    // and two arguments it is 1032: the result goes to 1016, or with an exception pending 1032
    // itself is returned and no result is pushed.
    uint8_t* const argsEnd = sp + 16 * static_cast<ptrdiff_t>(argCount);
    ScriptValue* args = AlignArguments(sp, argCount);
    VM_NoteCallerLine(frame);
    // This record lives in the C++ frame and is linked into a global list, so both exits below
    // must unlink it before returning or CallStackTop would point at dead storage.
    CallStackFrame callFrame{CallStackTop, record->name, -1};
    CallStackTop = &callFrame;
    const BuiltinFunction* savedBuiltin = VM_CurrentBuiltin;
    VM_CurrentBuiltin = record;
    GC_PushRoot(nullptr);
    // Read once, so that Push and Pop stay paired even if the routine switches profiling on or
    // off.
    const bool profiled = ProfilingActive;
    if (profiled)
        Profiler.Push(PROFILE_BUILTIN, id);
    record->routine(&result, frame->self, frame->other, argCount, args);
    if (profiled)
        Profiler.Pop();
    GC_PopRoot();
    VM_CurrentBuiltin = savedBuiltin;
    // Set again in case the routine ran other code that pointed it at another frame.
    VM_CurrentFrame = frame;
    ScratchStrings_Reset();
    ReleaseValues(reinterpret_cast<uint8_t*>(args), argCount);
    if (PendingException.pending) {
        // The call has taken its arguments; the exception unwinds from here.
        CallStackTop = callFrame.previous;
        ReleaseValue(&result);
        return argsEnd;
    }
    // Without arguments this lies 16 bytes below the incoming sp, so the call pushes one new
    // entry.
    uint8_t* top = argsEnd - 16;
    Stack_PutValue(top, &result);
    CallStackTop = callFrame.previous;
    return top;
}

// Follows CallBuiltin in its stack handling, with the number 0 as the default result and the
// result in the last argument's slot, but keeps no call stack record, profiler entry or current
// built-in.
uint8_t* CallExtension(int32_t index, int32_t argCount, uint8_t* sp, VMFrame* frame)
{
    ScriptValue result;
    result.real = 0.0;
    result.kind = KIND_NUMBER;
    uint8_t* const argsEnd = sp + 16 * static_cast<ptrdiff_t>(argCount);
    ScriptValue* args = AlignArguments(sp, argCount);
    g_VmServices.callExtension(index, argCount, args, &result);
    VM_CurrentFrame = frame;
    ReleaseValues(reinterpret_cast<uint8_t*>(args), argCount);
    uint8_t* top = argsEnd - 16;
    Stack_PutValue(top, &result);
    return top;
}

// The result of a call that runs nothing: the arguments go, the number 0
// takes their place.
uint8_t* ReturnZero(uint8_t* sp, int32_t argCount)
{
    // With two arguments at 1000 the release ends at 1032 and the zero goes to 1016; with none it
    // is pushed at sp - 16.
    uint8_t* top = ReleaseValues(sp, argCount) - 16;
    Stack_WriteNumber(top, 0.0);
    return top;
}

// A function's declared "length" (its own member, whose id is looked up
// once), else the property along its chain; a copy.
void DeclaredLength(CScriptRef* function, ScriptValue* length)
{
    // Shared by all calls and kept once found; while the name has no id the lookup is repeated on
    // each call.
    static int32_t lengthId = -1;
    if (lengthId < 0)
        lengthId = VarId_Find(function, "length");
    const int index =
        lengthId >= 0 && function->m_memberMap != nullptr ? function->m_memberMap->FindIndex(lengthId) : -1;
    // Only an own member that holds a number is taken directly. A plain assignment is enough for
    // it, as a number refers to nothing that needs counting.
    if (index >= 0 && function->m_memberMap->Entries()[index].value->Kind() == KIND_NUMBER) {
        *length = *function->m_memberMap->Entries()[index].value;
        return;
    }
    JSRuntime_GetProperty(function, length, "length");
}

// The bound arguments of a bound function (its "[[BoundArgs]]" array
// object) are copied in front of the call's arguments at args, which move
// down; returns where the arguments now begin, with the count grown.
uint8_t* InsertBoundArguments(CScriptRef* function, uint8_t* args, int32_t* argCount, VMFrame* frame)
{
    const ScriptValue* bound = function->m_memberMap != nullptr ? function->FindMemberByName("[[BoundArgs]]") : nullptr;
    if (bound == nullptr || bound->Kind() != KIND_OBJECT || bound->obj == nullptr)
        return args;
    NBObjectBase* store = bound->obj->ElementStore();
    if (store == nullptr)
        return args;
    // An empty, missing or inconsistent element store counts as no bound arguments: args and
    // argCount stay as they were.
    const int32_t count = store->m_slotCount;
    if (count <= 0 || store->m_slots == nullptr || count > store->m_slotCapacity)
        return args;
    // Growing the stack can replace the block, which would leave args dangling. The distance from
    // the high end survives that, so args is rebuilt from it afterwards.
    const int32_t fromEnd = VM_DistanceFromEnd(frame, args);
    VM_GrowStack(args, frame, 16 * count + VM_STACK_MARGIN);
    args = frame->stackBlock + frame->stackSize - fromEnd;
    // The call's own arguments stay where they are and the bound ones go below them. With args at
    // 1000 and two bound values, these land at 968 and 984, and 968 is returned. This may
    // overwrite the method and self entries, which CallMethod has read by then.
    uint8_t* moved = args - 16 * static_cast<ptrdiff_t>(count);
    for (int32_t i = 0; i < count; ++i) {
        ScriptValue copy = store->m_slots[i];
        // An element that was never set reaches the callee as undefined, not as an unset value.
        if (copy.Kind() == KIND_UNSET)
            SetValueUndefined(&copy);
        Stack_WriteValue(moved + 16 * static_cast<ptrdiff_t>(i), &copy);
    }
    *argCount += count;
    return moved;
}

// callv: the method value on top, the self value under it, then the
// arguments.
uint8_t* CallMethod(int32_t argCount, uint8_t* sp, VMFrame* frame)
{
    ScriptValue method;
    Stack_ReadValue(&method, sp);
    const bool callable = method.Kind() == KIND_OBJECT && JS_IsScriptFunction(method.obj);
    // A call that throws pops the method value; the exception's unwinding
    // releases the self value and the arguments.
    auto fail = [&](VMErrorKind kind, const char* text) {
        VM_ThrowError(frame, kind, text);
        // If the error left no exception pending, nothing is popped and the method value stays on
        // the stack.
        if (!PendingException.pending)
            return sp;
        ReleaseValue(&method);
        return sp + 16;
    };
    if (!callable) {
        // An unset method is an error even when VM_IgnoreBadReferences is set; the setting only
        // excuses values of other kinds that cannot be called.
        if (method.Kind() == KIND_UNSET)
            return fail(VMErrorKind::Reference, "Invalid callv target");
        if (!VM_IgnoreBadReferences)
            return fail(VMErrorKind::Type, "Invalid callv target #2");
        // Bad references ignored: the call yields undefined.
        ReleaseValue(&method);
        // Releases the self value along with the arguments, hence argCount + 1. With sp at 1000
        // and two arguments, the entries at 1016, 1032 and 1048 go and undefined is written at
        // 1048, the slot a completed call would have used.
        uint8_t* top = ReleaseValues(sp + 16, argCount + 1) - 16;
        ScriptValue undefined;
        SetValueUndefined(&undefined);
        Stack_WriteValue(top, &undefined);
        return top;
    }
    auto* ref = static_cast<CScriptRef*>(method.obj);
    if (ref->m_script == nullptr && ref->m_nativeRoutine == nullptr)
        return fail(VMErrorKind::Type, "Invalid callv target #1");
    // The callee's self: the bound self, else the self value; a primitive
    // self is called on its wrapper object in the object runtime.
    ScriptValue selfValue;
    Stack_ReadValue(&selfValue, sp + 16);
    NBObjectBase* self = nullptr;
    // The bound self wins over whatever self value the call site pushed.
    if (ref->m_boundSelf.Kind() == KIND_OBJECT && ref->m_boundSelf.obj != nullptr) {
        self = ref->m_boundSelf.obj;
    } else if (selfValue.Kind() == KIND_OBJECT) {
        self = selfValue.obj;
    } else if (selfValue.Kind() == KIND_PTR) {
        self = static_cast<NBObjectBase*>(selfValue.ptr);
    } else {
        ScriptValue wrapper;
        SetValueUnset(&wrapper);
        // Only the object runtime wraps primitives, and toObject reports success with 0. The kind
        // and pointer are tested as well, since self must end up as an object.
        if (VM_ObjectRuntimeMode() && g_JsServices.toObject(&wrapper, &selfValue) == 0 &&
            wrapper.Kind() == KIND_OBJECT && wrapper.obj != nullptr) {
            self = wrapper.obj;
        } else {
            ReleaseValue(&wrapper);
            char text[64];
            snprintf(text, sizeof(text), "could not convert rvalue of kind=%u to object", selfValue.Kind());
            if (VM_ObjectRuntimeMode())
                return fail(VMErrorKind::Type, text);
            // Outside the object runtime this is a plain VM error, and all entries stay on the
            // stack.
            VMError(frame, "%s", text);
            return sp;
        }
    }
    // Reached only once self is settled. The failing exits above leave the self entry on the
    // stack, so releasing it earlier would release it twice during unwinding.
    ReleaseValue(&selfValue);
    // Skips the method value and the self value, 16 bytes each.
    uint8_t* args = sp + 32;
    // A bound function's bound arguments come before the call's own.
    args = InsertBoundArguments(ref, args, &argCount, frame);

    if (ref->m_script == nullptr) {
        ScriptValue result;
        SetValueUndefined(&result);
        // argCount includes any bound arguments by now and args has moved down by as much, so this
        // is still the end of the caller's own arguments.
        uint8_t* const argsEnd = args + 16 * static_cast<ptrdiff_t>(argCount);
        ScriptValue* aligned = AlignArguments(args, argCount);
        GC_PushRoot(nullptr);
        ref->m_nativeRoutine(&result, self, Instance_Object(frame->other), argCount, aligned);
        GC_PopRoot();
        VM_CurrentFrame = frame;
        ReleaseValues(reinterpret_cast<uint8_t*>(aligned), argCount);
        if (PendingException.pending) {
            // The call has taken its entries; the exception unwinds from here.
            ReleaseValue(&result);
            return argsEnd;
        }
        uint8_t* top = argsEnd - 16;
        Stack_PutValue(top, &result);
        return top;
    }

    // A method with a declared length longer than the call's arguments gets
    // the missing ones as undefined, after the given ones; its arguments
    // object still counts the passed ones.
    const int32_t passedCount = argCount;
    // The count saved above was taken after the bound arguments were added, so the arguments
    // object includes them but not the undefined padding added here.
    ScriptValue length;
    DeclaredLength(ref, &length);
    // The upper limit keeps a script-defined length from demanding an enormous stack. A fraction
    // is cut off: a length of 2.5 with two arguments gives wanted 2 and missing 0, so nothing is
    // added.
    if (length.Kind() == KIND_NUMBER && length.real > argCount && length.real <= 0xFFFF) {
        const int32_t wanted = static_cast<int32_t>(length.real);
        const int32_t missing = wanted - argCount;
        const ptrdiff_t argsOffset = args - frame->stackBlock;
        // The block may be replaced here, so only the returned address is valid from now on.
        args = VM_GrowStack(args, frame, 16 * missing + VM_STACK_MARGIN);
        (void)argsOffset;
        uint8_t* moved = args - 16 * static_cast<ptrdiff_t>(missing);
        // The given arguments slide down and the gap above them is filled, leaving the end in
        // place. With one argument at 1000 and a length of 3, it moves to 968 and undefined goes
        // to 984 and 1000. The ranges can overlap, which is why this is memmove.
        memmove(moved, args, 16 * static_cast<size_t>(argCount));
        ScriptValue undefined;
        SetValueUndefined(&undefined);
        for (int32_t i = argCount; i < wanted; ++i)
            Stack_WriteValue(moved + 16 * static_cast<ptrdiff_t>(i), &undefined);
        args = moved;
        argCount = wanted;
    }
    ReleaseValue(&length);

    CCode* code = ref->m_script->GetCode();
    NBObjectBase* locals = nullptr;
    // A locals object is made for the call only where its scope chain or its
    // arguments object needs one; otherwise the callee keeps its locals on
    // the stack.
    if (code != nullptr && (code->flags & CODE_FLAG_NO_LOCALS) == 0 &&
        (ref->m_capturedScope.Kind() == KIND_OBJECT || (code->flags & CODE_FLAG_ARGUMENTS_OBJECT) != 0)) {
        // The larger of the two counts, so the object has room for every local the code declares.
        int32_t slots = VM_MaxLocalCount > code->localCount ? VM_MaxLocalCount : code->localCount;
        locals = CreateLocalsObject(slots);
        if (ref->m_capturedScope.Kind() == KIND_OBJECT)
            locals->m_scope = ref->m_capturedScope.obj;
    }
    // Code that reads its arguments object gets one for the call.
    ScriptValue arguments;
    NBObjectBase* argumentsObject = nullptr;
    if (code != nullptr && (code->flags & CODE_FLAG_ARGUMENTS_OBJECT) != 0) {
        // createArgumentsObject reads the arguments as an array of ScriptValue, so they are
        // aligned first. The new address is kept because VM_CallScript must find them there too.
        args = VM_AlignArguments(args, argCount);
        g_JsServices.createArgumentsObject(&arguments, ref, passedCount, reinterpret_cast<const ScriptValue*>(args),
                                           false);
        argumentsObject = arguments.obj;
    }
    // VM_CallScript's return value does not tell whether the callee was entered; a changed
    // callDepth does.
    const int32_t depthBefore = frame->callDepth;
    // Roots the arguments object while the callee is being entered, before anything else is sure
    // to refer to it.
    GC_PushRoot(argumentsObject);
    uint8_t* result = VM_CallScript(ref->m_script, argCount, args, frame, locals, argumentsObject);
    GC_PopRoot();
    if (frame->callDepth == depthBefore) {
        // No call was made: the locals object is nobody's.
        if (locals != nullptr)
            NBObjectBase::Free(locals, false);
        return result;
    }
    // code needs no null test here, because locals is only created when code is not null.
    if (locals != nullptr && (code->flags & CODE_FLAG_KEEP_LOCALS) == 0)
        frame->localsBorrowed = 0;
    // Set after the entry, when the frame already describes the callee. The early return above
    // leaves the caller's self alone when no call was made.
    frame->self = Object_AsSelf(self);
    return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// Branches

uint8_t* DoBranch(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame)
{
    (void)operand;
    CountBranch();
    // The offset counts 4-byte words from the branch instruction itself, not from the next one: at
    // pc 40 an offset of -3 jumps to 28.
    VM_JumpTo(frame, frame->currentPc + 4 * Bytecode_BranchOffset(word));
    return sp;
}

// The condition is a 4-byte integer rather than a 16-byte value, and it is popped whether or not
// the branch is taken.
uint8_t* DoBranchTrue(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame)
{
    (void)operand;
    CountBranch();
    if (Stack_Read<int32_t>(sp) != 0)
        VM_JumpTo(frame, frame->currentPc + 4 * Bytecode_BranchOffset(word));
    return sp + 4;
}

// The mirror of DoBranchTrue: zero jumps, and the 4-byte condition is popped either way.
uint8_t* DoBranchFalse(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame)
{
    (void)operand;
    CountBranch();
    if (Stack_Read<int32_t>(sp) == 0)
        VM_JumpTo(frame, frame->currentPc + 4 * Bytecode_BranchOffset(word));
    return sp + 4;
}

// ---------------------------------------------------------------------------
// Calls

uint8_t* VM_CallScript(CScript* script, int32_t argCount, uint8_t* sp, VMFrame* frame, NBObjectBase* locals,
                       NBObjectBase* argumentsObject)
{
    // Both error exits of this function return sp with the arguments still there. Code that is
    // merely absent or empty is no error: the call yields the number 0.
    if (script == nullptr) {
        VMError(frame, "call to non-existent script\n");
        return sp;
    }
    CCode* code = script->GetCode();
    if (code == nullptr || code->buffer == nullptr || code->buffer->length == 0)
        return ReturnZero(sp, argCount);
    if (VM_TraceScripts)
        DebugConsole->Output("script call = %s\n", script->name != nullptr ? script->name : "");
    VMBuffer* buffer = code->buffer;
    // Must succeed before the frame is touched, so that a refused buffer leaves the caller's state
    // intact. The refusal text goes through "%s" so that a percent sign in it is not read as a
    // format.
    if (!VMBuffer_Prepare(buffer, code->name)) {
        VMError(frame, "%s", buffer->refusal);
        return sp;
    }
    // From here on the frame belongs to the callee. Its instructions have not run yet; the
    // interpreter goes on with them after the handler returns.
    sp = VM_EnterScript(code, argCount, sp, frame);
    if (locals != nullptr && (code->flags & CODE_FLAG_NO_LOCALS) == 0) {
        // The slots kept for the callee's locals on the stack stay unused.
        frame->locals = locals;
        frame->stackLocals = nullptr;
        frame->stackLocalCount = 0;
    }
    // Only done when the frame really took over this locals object, which code flagged
    // CODE_FLAG_NO_LOCALS does not.
    if (GC_Enabled() && locals != nullptr && frame->locals == locals)
        VM_SetArgumentsSlot(locals, argumentsObject);
    return sp;
}

// Sorts calls by operand type and then by id range. A variable operand means the method is on the
// stack; an integer operand is an id, with built-ins lowest, scripts in the middle and extensions
// from FUNCTION_ID_EXTENSION_BASE up.
uint8_t* DoCall(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame)
{
    const int32_t argCount = static_cast<int32_t>(word & 0xFFFF);
    const uint32_t type = Bytecode_Type1(word);
    if (type == DT_VARIABLE)
        return CallMethod(argCount, sp, frame);
    if (type != DT_INT32) {
        VMError(frame, "DoCall :: Execution Engine type error");
        return sp;
    }
    const int32_t id = Stack_Read<int32_t>(operand);
    if (id < FUNCTION_ID_SCRIPT_BASE)
        return CallBuiltin(id, argCount, sp, frame);
    if (id >= FUNCTION_ID_EXTENSION_BASE)
        return CallExtension(id - FUNCTION_ID_EXTENSION_BASE, argCount, sp, frame);
    // Has to come before the general script case below, which would otherwise take this id for a
    // script index.
    if (id == FUNCTION_ID_SCRIPT_EXECUTE) {
        if (argCount < 1) {
            VMError(frame, "script_execute called without a script");
            return sp;
        }
        ScriptValue first;
        Stack_ReadValue(&first, sp);
        const int32_t index = ValueToInt32(&first);
        ReleaseValue(&first);
        // The first argument named the script and is used up, so the callee sees the rest: three
        // arguments at 1000 become two at 1016.
        return VM_CallScript(Script_Get(index), argCount - 1, sp + 16, frame, nullptr, nullptr);
    }
    return VM_CallScript(Script_Get(id - FUNCTION_ID_SCRIPT_BASE), argCount, sp, frame, nullptr, nullptr);
}

// Goes straight to CallBuiltin without DoCall's type and range tests; CallBuiltin still rejects an
// id outside its table.
uint8_t* VM_CallBuiltinOp(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame)
{
    return CallBuiltin(Stack_Read<int32_t>(operand), static_cast<int32_t>(word & 0xFFFF), sp, frame);
}

// Subtracts the script base without sorting the id first, so it suits only instructions whose
// operand is known to be an ordinary script id.
uint8_t* VM_CallScriptById(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame)
{
    const int32_t id = Stack_Read<int32_t>(operand);
    return VM_CallScript(Script_Get(id - FUNCTION_ID_SCRIPT_BASE), static_cast<int32_t>(word & 0xFFFF), sp, frame,
                         nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// Returns

uint8_t* DoRet(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame)
{
    (void)operand;
    const uint32_t type = Bytecode_Type1(word);
    // The shape describes the entries on the stack at this instruction, as a chain linked through
    // below. It is needed because entries differ in size and cannot be walked by address alone.
    const int32_t shape = VMBuffer_ShapeAt(frame->buffer, frame->currentPc);
    // The returned entry as a whole value (a typed entry is converted, not
    // copied into part of the slot).
    ScriptValue value;
    int32_t below = shape;
    if (type == DT_IMMEDIATE || Bytecode_EntrySize(type) == 0 || type > DT_STRING) {
        if (type == DT_IMMEDIATE)
            SetValueUndefined(&value);
        else
            SetValueUnset(&value);
    } else {
        // The value is taken out before the remaining entries are released, and the shape steps
        // down by one node so that the returned entry is not released with them.
        VM_TakeEntryValue(&value, type, sp);
        sp += Bytecode_EntrySize(type);
        below = frame->buffer->shapeNodes[shape].below;
    }
    // Uses frame->buffer, so it has to run while the frame still describes the returning script,
    // before VM_ReturnFromScript.
    VM_ReleaseEntries(sp, frame->buffer, below, -1);
    if (frame->callDepth == 0) {
        uint8_t* top = reinterpret_cast<uint8_t*>(frame->callRecord);
        // The outermost run leaves no entry at all for an unset value. A nested return turns it
        // into undefined instead, because the calling code expects one result entry.
        if (value.Kind() != KIND_UNSET) {
            top -= 16;
            Stack_PutValue(top, &value);
        }
        // Moving pc to the end of the code and setting finished together end the run.
        frame->pc = frame->codeLength;
        frame->finished = true;
        return top;
    }
    sp = VM_ReturnFromScript(sp, frame);
    if (value.Kind() == KIND_UNSET)
        SetValueUndefined(&value);
    sp -= 16;
    Stack_PutValue(sp, &value);
    return sp;
}

// In a nested script this leaves only that script: its entries are released and the caller
// receives the number 0. At depth 0 it finishes the whole run.
uint8_t* DoExit(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame)
{
    (void)word;
    (void)operand;
    const int32_t shape = VMBuffer_ShapeAt(frame->buffer, frame->currentPc);
    if (frame->callDepth == 0) {
        sp = VM_FinishRun(sp, frame, shape, true);
        frame->pc = frame->codeLength;
        frame->finished = true;
        return sp;
    }
    VM_ReleaseEntries(sp, frame->buffer, shape, -1);
    sp = VM_ReturnFromScript(sp, frame) - 16;
    Stack_WriteNumber(sp, 0.0);
    return sp;
}

uint8_t* DoBreak(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame)
{
    (void)operand;
    const int32_t operation = Bytecode_Immediate(word);
    if (operation == -1) {
        // The index is only inspected and stays on the stack for the instructions that follow; 0
        // to 31999 pass.
        const int32_t index = Stack_Read<int32_t>(sp);
        if (index < 0)
            VMError(frame, "Array index must be positive");
        else if (index > 31999)
            VMError(frame, "Array index must be < %d", 32000);
        return sp;
    }
    if (operation != 0)
        return sp;
    // A debugger break: the word that the break replaced runs once the
    // debugger lets the game go on.
    frame->pc = frame->currentPc;
    // Puts the replaced words back, so the code read and run below is the script's own.
    // applyBreakpoints at the end sets the breaks again.
    DebugLink.restoreCode();
    const bool holds = DebugLink.breakHolds();
    if (holds && DebugServer != nullptr)
        DebugLink.waitWhilePaused();
    // Read back from the frame after the wait, so a pc changed in the meantime is respected.
    const int32_t pc = frame->pc;
    const uint32_t original = Stack_Read<uint32_t>(frame->code + pc);
    // Running this word would enter DoBreak again at the same place, without end.
    if (Bytecode_TopByte(original) == 0xFF && Bytecode_Immediate(original) == 0) {
        // No breakpoint holds another word here: nothing to run.
        frame->pc = pc + Bytecode_InstructionSize(original);
    } else {
        // Handlers expect currentPc at their own instruction, as the branches do when they compute
        // a target, and pc already past it. Both are set before the call so that a jump or script
        // entry can overwrite pc.
        frame->currentPc = pc;
        frame->pc = pc + Bytecode_InstructionSize(original);
        VM_CurrentFrame = frame;
        sp = VM_OpcodeHandlers[Bytecode_Opcode(original)](original, sp, frame->code + pc + 4, frame);
        VM_CurrentFrame = frame;
    }
    DebugLink.applyBreakpoints();
    return sp;
}

// ---------------------------------------------------------------------------
// The compiled code's built-in call, and value makers

ScriptValue* VM_CallBuiltin(CInstance* self, CInstance* other, ScriptValue* result, int32_t argCount, int32_t index,
                            ScriptValue** args)
{
    // Drops what the caller's result held, then presets undefined, which is also what an
    // unregistered id yields.
    ReleaseValue(result);
    SetValueUndefined(result);
    if (index < 0 || index >= BuiltinFunctionCount || BuiltinFunctions[index].routine == nullptr) {
        ReportError("VM_CallBuiltin :: built-in function id %d is not registered", index);
        return result;
    }
    if (argCount < 0)
        argCount = 0;
    // Up to 16 arguments use the local array and avoid an allocation; the 17th forces a heap
    // block, freed after the call.
    constexpr int32_t kLocalArgs = 16;
    ScriptValue local[kLocalArgs];
    ScriptValue* contiguous = local;
    if (argCount > kLocalArgs) {
        size_t size = sizeof(ScriptValue) * static_cast<size_t>(argCount);
        contiguous = static_cast<ScriptValue*>(MEM_ALLOC(size));
        if (contiguous == nullptr)
            FatalOutOfMemory(size);
    }
    // The caller passes pointers to scattered values, but routines want one array. These are
    // bitwise copies that take no references, so they are not released here and the caller keeps
    // ownership.
    for (int32_t i = 0; i < argCount; ++i)
        memcpy(static_cast<void*>(&contiguous[i]), static_cast<const void*>(args[i]), sizeof(ScriptValue));
    {
        // The block around this sets the previous built-in back when it ends, before the heap
        // block is freed.
        const ScopedRestore running(VM_CurrentBuiltin, &BuiltinFunctions[index]);
        const bool profiled = ProfilingActive;
        if (profiled)
            Profiler.Push(PROFILE_BUILTIN, index);
        BuiltinFunctions[index].routine(result, self, other, argCount, contiguous);
        if (profiled)
            Profiler.Pop();
    }
    if (contiguous != local)
        MemFree(contiguous);
    return result;
}

NBObjectBase* NewObjectValue(ScriptValue* value)
{
    NBObjectBase* object = NBObjectBase::Alloc(VM_InstanceVariableCount, KIND_UNSET, false);
    // The old content must be released before the fields are overwritten, or its reference would
    // be lost.
    ReleaseValue(value);
    value->bits = 0;
    value->obj = object;
    value->flags = 0;
    value->kind = KIND_OBJECT;
    return object;
}

// Builds the value as NewObjectValue does, around a script reference. CallMethod refuses a
// reference with neither a script nor a native routine, so one of them has to be set before the
// value is called.
CScriptRef* NewScriptRefValue(ScriptValue* value)
{
    auto* ref = new CScriptRef(VM_InstanceVariableCount, KIND_UNSET);
    ReleaseValue(value);
    value->bits = 0;
    value->obj = ref;
    value->flags = 0;
    value->kind = KIND_OBJECT;
    return ref;
}
