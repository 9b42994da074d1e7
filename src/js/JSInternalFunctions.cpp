// The internal built-ins of the object runtime's bytecode.
#include "js/JSInternalFunctions.h"

#include "console/Console.h"
#include "js/JSArrayObject.h"
#include "js/JSCall.h"
#include "js/JSConvert.h"
#include "js/JSElementStore.h"
#include "js/JSException.h"
#include "js/JSObject.h"
#include "js/JSPropertyIterator.h"
#include "js/JSPrototypes.h"
#include "vm/BuiltinApi.h"
#include "vm/Code.h"
#include "vm/GC.h"
#include "vm/InstanceRecord.h"
#include "vm/JSRuntime.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"
#include "vm/Script.h"
#include "vm/ScriptArray.h"
#include "vm/ScriptCall.h"
#include "vm/ScriptString.h"
#include "vm/VMCalls.h"
#include "vm/VMInterpreter.h"
#include "vm/VarId.h"
#include "vm/Variables.h"

namespace {

// Carries out the operations that the runtime's bytecode calls by name, such as typeof, new, try
// blocks, closures, literals and for-in loops. The routines read their operands from args, and a
// table at the end ties names to routines for registration. The try hooks push and pop records on
// the current call record, while the finish routines act on the pending exception. A for-in loop
// keeps its iterator in a value of kind KIND_ITERATOR, which one routine makes, a second advances
// and a third deletes.
const char* const kForInImbalance =
    "For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point";

// The iterator of a for-in value, or null after the run-time error.
JSPropertyIterator* IteratorOf(const ScriptValue* value)
{
    // The kind is what tells that ptr holds an iterator, so it is tested before the cast. Callers
    // must stop on null, since the error has been reported by then.
    if (value->Kind() != KIND_ITERATOR) {
        ReportError("%s", kForInImbalance);
        return nullptr;
    }
    return static_cast<JSPropertyIterator*>(value->ptr);
}

}  // namespace

void F_JS_Print(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // A null text prints as an empty string. The text goes through "%s", so a percent sign in a
    // script's string is printed and not taken as a format.
    const char* text = GetArgString(args, 0);
    DebugConsole->Output("%s", text != nullptr ? text : "");
}

void F_JS_Fail(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Unlike F_JS_Print, a call without arguments still has its effect: it reports an error with
    // an empty text.
    const char* text = argCount >= 1 ? GetArgString(args, 0) : nullptr;
    ReportError("%s", text != nullptr ? text : "");
}

void F_JS_TypeOf(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The answer for a call without an argument, the same as for an undefined or unset one.
    const char* name = "undefined";
    if (argCount >= 1) {
        switch (args[0].Kind()) {
        case KIND_NUMBER:
        case KIND_INT32:
        case KIND_INT64:
            name = "number";
            break;
        case KIND_STRING:
            name = "string";
            break;
        case KIND_UNDEFINED:
        case KIND_UNSET:
            name = "undefined";
            break;
        case KIND_OBJECT:
            // Script functions are stored as objects too, so the kind alone cannot tell them apart
            // and the object itself has to be asked.
            name = JS_IsScriptFunction(args[0].obj) ? "function" : "object";
            break;
        case KIND_NULL:
            // ECMAScript defines typeof null as "object".
            name = "object";
            break;
        case KIND_BOOL:
            name = "boolean";
            break;
        default:
            // Kinds that are no ordinary script values end here, for example KIND_ITERATOR or
            // KIND_ACCESSOR.
            name = "[[unknown]]";
            break;
        }
    }
    SetStringValue(result, name);
}

void F_JS_New(ScriptValue* result, CInstance*, CInstance* other, int argCount, ScriptValue* args)
{
    // Argument 0 is the constructor and the rest are its own arguments. For new F(1, 2) argCount
    // is 3, and the constructor gets 2 arguments starting at args + 1.
    if (argCount > 0 && args[0].Kind() == KIND_OBJECT && args[0].obj != nullptr) {
        NBObjectBase* constructor = args[0].obj;
        // The object kind must be tested before the cast below, because m_construct is read
        // through CScriptRef.
        if (constructor->m_objectKind != OBJECT_KIND_SCRIPT_REF) {
            JS_ThrowTypeError("Trying to construct something that isn't a function");
            return;
        }
        auto* function = static_cast<CScriptRef*>(constructor);
        if (function->m_construct == nullptr) {
            JS_ThrowTypeError("Trying to construct something that does not have a constructor");
            return;
        }
        // The constructor stays rooted while it runs, since the code it calls may allocate and
        // start a collection.
        GC_PushRoot(constructor);
        function->m_construct(result, constructor, Instance_Object(other), argCount - 1, args + 1);
        GC_PopRoot();
        return;
    }
    // An unset operand is a name that was never given a value, hence the ReferenceError. Other
    // operands that are not objects, and an object value with a null pointer, give the TypeError.
    if (argCount < 1 || args[0].Kind() == KIND_UNSET)
        JS_ThrowReferenceError("Trying to find a constructor which does not exist");
    else
        JS_ThrowTypeError("Trying to construct something which isn't an object");
}

void F_JS_Delete(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1) {
        ReleaseValue(&args[0]);
        SetValueUndefined(&args[0]);
    }
    ReleaseValue(result);
    SetValueUndefined(result);
}

void F_JS_TryHook(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Without a frame or a call record there is nowhere to keep a try record, so the hook does
    // nothing.
    VMFrame* frame = VM_CurrentFrame;
    if (frame == nullptr || frame->callRecord == nullptr || argCount < 2)
        return;
    const int32_t catchOffset = GetArgInt32(args, 0);
    const int32_t finallyOffset = GetArgInt32(args, 1);
    // Only the entries the code's check walked may be resumed at.
    const VMBuffer* buffer = frame->codeEntry->buffer;
    // An offset of -1 means that the block has no such handler: a try with only a catch passes -1
    // as its finally offset. Both offsets are tested before the record is allocated, so a refused
    // hook leaves the chain of records as it was.
    if ((catchOffset != -1 && !VMBuffer_IsHandlerEntry(buffer, catchOffset)) ||
        (finallyOffset != -1 && !VMBuffer_IsHandlerEntry(buffer, finallyOffset))) {
        VMError(frame, "@@try_hook@@ :: handler offsets %d and %d are not handler entries of %s", catchOffset,
                finallyOffset, frame->name != nullptr ? frame->name : "<unknown>");
        return;
    }
    auto* record = static_cast<TryRecord*>(MEM_ALLOC(sizeof(TryRecord)));
    if (record == nullptr)
        FatalOutOfMemory(sizeof(TryRecord));
    // Records form a stack with the innermost try block at its head. For a try inside another, the
    // inner record's previous is the outer record, which becomes the head again when the inner one
    // is unhooked.
    record->previous = frame->callRecord->tryRecord;
    record->catchOffset = catchOffset;
    record->finallyOffset = finallyOffset;
    frame->callRecord->tryRecord = record;
}

void F_JS_TryUnhook(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    VMFrame* frame = VM_CurrentFrame;
    if (frame == nullptr || frame->callRecord == nullptr || frame->callRecord->tryRecord == nullptr)
        return;
    // Takes off the innermost record, so hooks and unhooks must pair up in nesting order. The head
    // moves to the previous record before the memory goes, as the link is stored in the record
    // being freed.
    TryRecord* record = frame->callRecord->tryRecord;
    frame->callRecord->tryRecord = record->previous;
    MemFree(record);
}

void F_JS_Throw(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // A throw without an argument throws undefined.
    ScriptValue undefined;
    SetValueUndefined(&undefined);
    JS_Throw(argCount >= 1 ? &args[0] : &undefined);
}

void F_JS_FinishCatch(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    // The exception counts as handled from here on. F_JS_FinishFinally tests this flag, so a
    // finally block that ends after a finished catch does not start another search for a handler.
    JS_CurrentException.exceptionPending = false;
    PendingException.handlerFrame = nullptr;
}

void F_JS_FinishFinally(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    // The end of a finally block is reached with or without an exception. With none pending,
    // execution simply goes on after the block; otherwise no catch has finished with the
    // exception, and the search for a handler is made again.
    if (!JS_CurrentException.exceptionPending)
        return;
    JS_FindExceptionHandler();
    *result = PendingException.value;
}

namespace {

// A closure reads the arguments of the call that makes it (target -13 at a
// depth) through that call's arguments object, in slot 0 of its locals
// object. A call made without one (direct calls, and code that never reads
// its arguments object) gets one here, while its arguments are still there
// to copy.
void KeepCallArguments(NBObjectBase* locals)
{
    const ScriptValue* slot = locals->SlotRef(0);
    // Nothing is made when the collector is off, when the call has no arguments, or when slot 0
    // already holds an object. The last test lets a second closure made in the same call share the
    // arguments object that the first one left there.
    if (!GC_Enabled() || VM_CurrentArgCount <= 0 || (slot->Kind() == KIND_OBJECT && slot->obj != nullptr))
        return;
    ScriptValue arguments;
    JS_CreateArgumentsObject(&arguments, nullptr, VM_CurrentArgCount, VM_CurrentArgs, false);
    VM_SetArgumentsSlot(locals, arguments.obj);
}

}  // namespace

void F_JS_ScriptRef(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // The argument is a function id; taking off the base gives the script's index. An unknown
    // script leaves the result untouched.
    CScript* script = Script_Get(GetArgInt32(args, 0) - FUNCTION_ID_SCRIPT_BASE);
    if (script == nullptr)
        return;
    ReleaseValue(result);
    CScriptRef* function = JS_NewFunctionObject(result);
    // The function must outlive the allocations that follow: the arguments object, the members and
    // the prototype.
    GC_PushRoot(function);
    if (VM_CurrentFrame != nullptr) {
        // A frame without a locals object yields a closure that captures nothing; its
        // m_capturedScope is then not touched here.
        if (NBObjectBase* locals = VM_FrameLocals(VM_CurrentFrame)) {
            function->m_capturedScope.obj = locals;
            function->m_capturedScope.flags = 0;
            function->m_capturedScope.kind = KIND_OBJECT;
            // The captured scope is written field by field, so the collector has to be told
            // separately that the function now refers to the locals.
            GC_WriteBarrier(function, locals);
            // The closure keeps the locals: the collector frees them, not the
            // frame's return.
            VM_CurrentFrame->localsBorrowed = 1;
            KeepCallArguments(locals);
        }
    }
    CCode* code = script->GetCode();
    function->m_code = code;
    function->m_script = script;
    // A script without code still makes a function, with a null m_code and length 0. Otherwise
    // length is the code's argument count, so code with an argCount of 2 gives 2.
    function->AddMemberReal("length", code != nullptr ? code->argCount : 0, 0);
    // F_JS_New refuses a function whose m_construct is null; this assignment is what makes a
    // closure usable with new.
    function->m_construct = JS_ScriptFunctionConstruct;
    // Each closure gets a prototype object of its own. It points back to the function through
    // "constructor", and the function points to it, so the two form a cycle.
    NBObjectBase* prototype = NBObjectBase::Alloc(VM_InstanceVariableCount, KIND_UNSET, false);
    GC_PushRoot(prototype);
    prototype->AddMemberObject("constructor", function, PROP_CONFIGURABLE | PROP_WRITABLE);
    JS_SetPrototype(prototype, JS_Prototypes.object);
    prototype->m_className = "FunctionPrototype";
    GC_PopRoot();
    JS_SetFunctionPrototype(function, prototype, PROP_CONFIGURABLE | PROP_WRITABLE);
    GC_PopRoot();
}

void F_JS_InstanceOf(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The left operand is tested first, so when both are unset the error names the left one.
    if (argCount < 1 || args[0].Kind() == KIND_UNSET) {
        JS_ThrowReferenceError("lhs of instanceof does not exist");
        return;
    }
    if (argCount < 2 || args[1].Kind() == KIND_UNSET) {
        JS_ThrowReferenceError("rhs of instanceof does not exist");
        return;
    }
    // False is stored before the remaining tests, so the early return for a null object pointer
    // answers false without throwing.
    Result_SetBool(result, false);
    const ScriptValue& function = args[1];
    if (function.Kind() != KIND_OBJECT) {
        JS_ThrowTypeError("Trying to look for instances of something which isn't an object");
        return;
    }
    if (function.obj == nullptr)
        return;
    if (function.obj->m_objectKind != OBJECT_KIND_SCRIPT_REF) {
        JS_ThrowTypeError("Trying to find instances of something which isn't a function (2)");
        return;
    }
    auto* ref = static_cast<CScriptRef*>(function.obj);
    if (ref->m_hasInstance == nullptr) {
        JS_ThrowTypeError("Trying to find instances of something which isn't a function (1)");
        return;
    }
    // The answer has three outcomes: 1 means an instance, 2 means that the left operand is no
    // object and throws, and anything else keeps the false stored above.
    const int answer = ref->m_hasInstance(ref, &args[0]);
    if (answer == 2)
        JS_ThrowTypeError("Left-hand side of instanceof is not an object");
    else if (answer == 1)
        Result_SetBool(result, true);
}

void F_JS_This(ScriptValue* result, CInstance* self, CInstance*, int, ScriptValue*)
{
    Result_SetObject(result, Instance_Object(self));
}

void F_JS_Null(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    ReleaseValue(result);
    // The payload is cleared along with the flags, so nothing of the released value lingers under
    // the new kind.
    result->bits = 0;
    result->flags = 0;
    result->kind = KIND_NULL;
}

void F_JS_Other(ScriptValue* result, CInstance*, CInstance* other, int, ScriptValue*)
{
    Result_SetObject(result, Instance_Object(other));
}

void F_JS_GlobalScope(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetObject(result, GlobalObject);
}

void F_JS_NewVTLArray(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Builds the engine's own array value, whereas F_JS_NewArray builds an array object of the
    // runtime with a separate element store.
    Result_SetNewArray(result);
    for (int i = 0; i < argCount; ++i)
        ArraySetValue(result, &args[i], i);
}

void F_JS_NewArray(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    ReleaseValue(result);
    // The size asked for is never below 8: a literal of 3 elements asks for 8, one of 12 asks for
    // 12.
    NBObjectBase* array = JS_NewArrayObject(result, argCount < 8 ? 8 : argCount);
    NBObjectBase* store = JS_ElementStoreOf(array);
    // Filling the store may allocate, so it is rooted for the length of the loop.
    GC_PushRoot(store);
    for (int i = 0; i < argCount; ++i)
        JS_ElementStoreSet(store, static_cast<uint32_t>(i), &args[i]);
    GC_PopRoot();
}

void F_JS_NewObject(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    ReleaseValue(result);
    NBObjectBase* object = JS_NewPlainObjectValue(result);
    GC_PushRoot(object);
    // Arguments come as name and value pairs, and a trailing name without a value is ignored: with
    // 5 arguments the loop handles 0 to 3 and leaves argument 4.
    for (int i = 0; i + 1 < argCount; i += 2) {
        const char* name = StringValueText(&args[i]);
        ScriptValue* slot = object->GetMemberSlotDirect(VarId_FindOrAdd(object, name != nullptr ? name : ""));
        *slot = args[i + 1];
        // Set after the copy, so that the property gets the attributes of a literal's member
        // whatever flags came with the value.
        slot->flags = PROP_ATTRIBUTES;
    }
    GC_PopRoot();
}

void F_JS_NewProperty(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Both slots start out unset, which is how a missing getter or setter is represented; the loop
    // fills only the sides that were given.
    NBObjectBase* pair = NBObjectBase::Alloc(2, KIND_UNSET, false);
    pair->m_objectKind = OBJECT_KIND_ACCESSOR_PAIR;
    GC_PushRoot(pair);
    for (int side = 0; side < 2; ++side) {
        // Slot 0 is the getter, argument 1; slot 1 the setter, argument 0.
        const int argument = side == 0 ? 1 : 0;
        // An argument that is absent or not an object counts as a missing side. For a literal with
        // only a getter, argument 1 fills slot 0 and slot 1 stays unset.
        NBObjectBase* function =
            argument < argCount && args[argument].Kind() == KIND_OBJECT ? args[argument].obj : nullptr;
        // A literal with one side passes undefined for the other: that side
        // is missing (unset), as in a pair a descriptor makes.
        if (function == nullptr)
            continue;
        ScriptValue* slot = pair->NumberedSlot(side);
        slot->obj = function;
        slot->flags = 0;
        // The kind marks the slot as holding an accessor function and not an ordinary object
        // value.
        slot->kind = KIND_ACCESSOR;
        GC_WriteBarrier(pair, function);
    }
    GC_PopRoot();
    Result_SetObject(result, pair);
}

void F_JS_ForInIterator(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    ReleaseValue(result);
    SetValueUndefined(result);
    if (argCount < 1)
        return;
    const uint32_t kind = args[0].Kind();
    // These values have no properties to walk, so no iterator is made. The result stays undefined,
    // which F_JS_ForInIteratorDelete passes over without an error.
    if (kind == KIND_UNDEFINED || kind == KIND_NULL || kind == KIND_UNSET)
        return;
    ScriptValue object;
    if (F_JS_ToObject(&object, &args[0]) != 0 || object.obj == nullptr) {
        ReleaseValue(&object);
        JS_ThrowTypeError("Cannot convert argument of for-in loop to an object");
        return;
    }
    // The iterator is allocated with new and held by the result value as a bare pointer.
    // F_JS_ForInIteratorDelete must be called to free it, also when a loop is left early.
    auto* iterator = new JSPropertyIterator(object.obj);
    // A for-in loop visits inherited properties as well as the object's own.
    iterator->m_walkPrototypes = true;
    result->ptr = iterator;
    result->kind = KIND_ITERATOR;
}

void F_JS_ForInIteratorGetNext(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Undefined first, so that a loop whose iterator failed sees its end
    // whatever the result slot held.
    ReleaseValue(result);
    SetValueUndefined(result);
    if (argCount < 1)
        return;
    JSPropertyIterator* iterator = IteratorOf(&args[0]);
    if (iterator == nullptr)
        return;
    // Next answers false when no name is left. The result is then reset, so undefined marks the
    // end whatever Next wrote.
    if (!iterator->Next(result)) {
        ReleaseValue(result);
        SetValueUndefined(result);
    }
}

void F_JS_ForInIteratorDelete(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Undefined means that no iterator was made or that it has already been deleted, so neither
    // case is an imbalance.
    if (argCount < 1 || args[0].Kind() == KIND_UNDEFINED)
        return;
    JSPropertyIterator* iterator = IteratorOf(&args[0]);
    if (iterator == nullptr)
        return;
    delete iterator;
    // Emptying the slot drops the dangling address and turns a second delete of the same slot into
    // a no-op.
    args[0].ptr = nullptr;
    SetValueUndefined(&args[0]);
}

namespace {

// The internal built-ins, registered with the flag 1 in this order.
const BuiltinRow kInternalFunctions[] = {
    {"$PRINT", F_JS_Print, 1, 1},
    {"$FAIL", F_JS_Fail, 1, 1},
    {"$ERROR", F_JS_Fail, 1, 1},
    {"ERROR", F_JS_Fail, 1, 1},
    {"testFailed", F_JS_Fail, 1, 1},
    {"@@typeof@@", F_JS_TypeOf, 1, 1},
    {"@@new@@", F_JS_New, 1, 1},
    {"@@delete@@", F_JS_Delete, 1, 1},
    {"@@try_hook@@", F_JS_TryHook, 2, 1},
    {"@@try_unhook@@", F_JS_TryUnhook, 0, 1},
    {"@@throw@@", F_JS_Throw, 1, 1},
    {"@@finish_catch@@", F_JS_FinishCatch, 0, 1},
    {"@@finish_finally@@", F_JS_FinishFinally, 0, 1},
    {"@@script_ref@@", F_JS_ScriptRef, 0, 1},
    {"@@instanceof@@", F_JS_InstanceOf, 2, 1},
    {"@@This@@", F_JS_This, 0, 1},
    {"@@Null@@", F_JS_Null, 0, 1},
    {"@@Other@@", F_JS_Other, 0, 1},
    {"@@GlobalScope@@", F_JS_GlobalScope, 0, 1},
    {"@@NewVTLArray@@", F_JS_NewVTLArray, 0, 1},
    {"@@NewArray@@", F_JS_NewArray, 0, 1},
    {"@@NewObject@@", F_JS_NewObject, 0, 1},
    {"@@NewProperty@@", F_JS_NewProperty, 0, 1},
    {"@@ForInIterator@@", F_JS_ForInIterator, 0, 1},
    {"@@ForInIteratorGetNext@@", F_JS_ForInIteratorGetNext, 0, 1},
    {"@@ForInIteratorDelete@@", F_JS_ForInIteratorDelete, 0, 1},
};

}  // namespace

void JS_RegisterInternalFunctions()
{
    // The rows go over in table order, so a row inserted in the middle changes the place of those
    // after it.
    BuiltinFunction_RegisterRows(kInternalFunctions);
}
