// Throws, the handler search, the try built-ins and the error objects.
#include "js/JSException.h"

#include <cstring>

#include "js/JSConvert.h"
#include "js/JSObject.h"
#include "vm/Code.h"
#include "vm/GC.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptCall.h"
#include "vm/ScriptString.h"
#include "vm/VMInterpreter.h"
#include "vm/ValueConvert.h"

// Turns a throw into a resume position for the interpreter, and builds the error objects that
// native code throws. JS_Throw records the value and the pending flag, then
// JS_FindExceptionHandler walks the frames and their call records and fills PendingException.
// Nothing is unwound here: each routine returns normally and the interpreter acts on what was left
// for it. When no handler exists, the value is turned into text and reported instead.
JSExceptionState JS_CurrentException;

namespace {

// The record a try record would hang on: the innermost call record of a
// frame, or the one before it (previous distance from the block end).
VMCallRecord* PreviousRecord(VMFrame* frame, VMCallRecord* record)
{
    if (record->savedCode == nullptr)
        return nullptr;
    // The distance counts back from the end of the stack block: with a size of 1000 and a distance
    // of 200 the record lies at byte 800. Zero, a negative value or one larger than the block ends
    // the chain.
    const int32_t offset = record->previousRecordOffset;
    if (offset <= 0 || offset > frame->stackSize)
        return nullptr;
    return reinterpret_cast<VMCallRecord*>(frame->stackBlock + frame->stackSize - offset);
}

void ReportUnhandled()
{
    ScriptValue text;
    const int converted = JS_ToString(&text, &PendingException.value);
    const char* message = converted == 0 ? StringValueText(&text) : nullptr;
    // A value that cannot be turned into text is dropped without a report.
    if (message == nullptr) {
        ReleaseValue(&text);
        return;
    }
    const char* callstack = "NO CALLSTACK";
    ScriptValue member;
    SetValueUnset(&member);
    // Only objects can carry a call stack of their own; a thrown number or string is reported with
    // the fixed text.
    if (PendingException.value.Kind() == KIND_OBJECT && PendingException.value.obj != nullptr) {
        JS_GetProperty(PendingException.value.obj, &member, "callstack");
        if (const char* own = StringValueText(&member))
            callstack = own;
    }
    // Reported, it is pending no more: the report ends the game's code, and
    // a game that runs after it must not find it at its first finally.
    JS_CurrentException.exceptionPending = false;
    ReportError("Unable to find a handler for exception %s\n%s\n", message, callstack);
    ReleaseValue(&text);
}

void ThrowKind(JSErrorKind kind, const char* text)
{
    ScriptValue message;
    MakeStringValue(&message, text);
    ScriptValue error;
    JS_CreateErrorObject(JS_ErrorKindNames[kind], JS_Prototypes.error[kind], &error, nullptr, nullptr, 1, &message);
    // JS_Throw takes its own references, so the local error and message can be released right
    // after it.
    JS_Throw(&error);
    ReleaseValue(&error);
    ReleaseValue(&message);
}

}  // namespace

void JS_Throw(const ScriptValue* value)
{
    // Value and flag are set before the search, because a search without a handler reports the
    // value and clears the flag.
    PendingException.value = *value;
    JS_CurrentException.exceptionPending = true;
    JS_FindExceptionHandler();
}

void JS_FindExceptionHandler()
{
    for (VMFrame* frame = VM_CurrentFrame; frame != nullptr; frame = frame->parent) {
        // Inner records are tried before outer ones, and a whole frame before its parent, so the
        // first match is the innermost handler.
        for (VMCallRecord* record = frame->callRecord; record != nullptr; record = PreviousRecord(frame, record)) {
            const TryRecord* tryRecord = record->tryRecord;
            if (tryRecord == nullptr)
                continue;
            // An offset of -1 means the part is absent. A try with both parts resumes at its
            // catch; with catch -1 and finally 40 it resumes at 40, and with neither the search
            // goes on outwards.
            const int32_t offset = tryRecord->catchOffset != -1 ? tryRecord->catchOffset : tryRecord->finallyOffset;
            if (offset == -1)
                continue;
            PendingException.pending = true;
            PendingException.handlerFrame = frame;
            // Kept as a distance from the block end, the same measure PreviousRecord uses, and not
            // as a pointer.
            PendingException.resumeOffset = VM_DistanceFromEnd(frame, record);
            PendingException.handlerPc = offset;
            return;
        }
    }
    // Cleared before the report, so that no earlier handler frame is left for the interpreter to
    // resume.
    PendingException.pending = false;
    PendingException.handlerFrame = nullptr;
    ReportUnhandled();
}

void JS_CreateErrorObject(const char* name, NBObjectBase* prototype, ScriptValue* result, NBObjectBase*, NBObjectBase*,
                          int argCount, ScriptValue* args)
{
    const char* message = argCount >= 1 ? GetArgString(args, 0) : "";
    ReleaseValue(result);
    NBObjectBase* error = JS_NewPlainObjectValue(result);
    // The new object must survive the allocations made for its members.
    GC_PushRoot(error);
    JS_SetPrototype(error, prototype);
    // The same class for each kind; JS_ErrorToString accepts no other. The kind shows only in the
    // prototype and the name.
    error->m_className = "Error";
    error->AddMemberString("message", message != nullptr ? message : "", 0);
    error->AddMemberString("name", name, 0);
    error->AddMemberString("callstack", "", 0);
    GC_PopRoot();
}

// The seven routines differ only in the kind, which picks both the name and the prototype. The
// prototype is looked up at each call, so JS_InitErrors may fill the table after taking the
// routines' addresses.
#define ERROR_CONSTRUCTOR(routine, kind)                                                                               \
    void routine(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args)        \
    {                                                                                                                  \
        JS_CreateErrorObject(JS_ErrorKindNames[kind], JS_Prototypes.error[kind], result, self, other, argCount, args); \
    }
ERROR_CONSTRUCTOR(JS_ErrorConstructor, JS_ERROR)
ERROR_CONSTRUCTOR(JS_EvalErrorConstructor, JS_EVAL_ERROR)
ERROR_CONSTRUCTOR(JS_RangeErrorConstructor, JS_RANGE_ERROR)
ERROR_CONSTRUCTOR(JS_ReferenceErrorConstructor, JS_REFERENCE_ERROR)
ERROR_CONSTRUCTOR(JS_SyntaxErrorConstructor, JS_SYNTAX_ERROR)
ERROR_CONSTRUCTOR(JS_TypeErrorConstructor, JS_TYPE_ERROR)
ERROR_CONSTRUCTOR(JS_URIErrorConstructor, JS_URI_ERROR)
#undef ERROR_CONSTRUCTOR

void JS_ThrowTypeError(const char* text)
{
    ThrowKind(JS_TYPE_ERROR, text);
}

void JS_ThrowRangeError(const char* text)
{
    ThrowKind(JS_RANGE_ERROR, text);
}

void JS_ThrowReferenceError(const char* text)
{
    ThrowKind(JS_REFERENCE_ERROR, text);
}

void JS_ThrowSyntaxError(const char* text)
{
    ThrowKind(JS_SYNTAX_ERROR, text);
}
