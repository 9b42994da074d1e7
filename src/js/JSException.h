// Script exceptions of the object runtime. They unwind through the
// interpreter's own records, never through the host language's exceptions:
// a throw keeps the thrown value as the current exception and searches the
// interpreter's frames for the innermost try record with a catch or finally
// part; the interpreter then leaves every script call and run in between,
// releasing what they held, and resumes the handler with the exception value
// pushed (VMInterpreter.h, PendingException).
//
// The current exception value, the unwinding flag, the handler frame and
// the resume position are the interpreter's PendingException; this module
// adds the exception-pending flag, which a throw sets and only the end of a
// catch block clears (so that the end of a finally block knows to rethrow).
//
// Main thread only.
#pragma once

#include "js/JSPrototypes.h"
#include "vm/ObjectBase.h"

struct JSExceptionState {
    bool exceptionPending = false;
};
extern JSExceptionState JS_CurrentException;

// Stores the value as the current exception (references taken), sets the
// pending flag and searches a handler.
void JS_Throw(const ScriptValue* value);
// The search: the innermost try record with a catch (else a finally) part,
// from the running frame outwards; the interpreter is told where to resume.
// Without one the unwinding stops and "Unable to find a handler for
// exception %s\n%s\n" is reported (fatal unless errors are suppressed).
void JS_FindExceptionHandler();

// result becomes a new error object of the kind: message the text of
// argument 0 (empty without one), name the kind's name, callstack empty.
void JS_CreateErrorObject(const char* name, NBObjectBase* prototype, ScriptValue* result, NBObjectBase* self,
                          NBObjectBase* other, int argCount, ScriptValue* args);
// The constructor routines of the seven error kinds (called as functions and
// with new alike).
void JS_ErrorConstructor(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_EvalErrorConstructor(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount,
                             ScriptValue* args);
void JS_RangeErrorConstructor(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount,
                              ScriptValue* args);
void JS_ReferenceErrorConstructor(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount,
                                  ScriptValue* args);
void JS_SyntaxErrorConstructor(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount,
                               ScriptValue* args);
void JS_TypeErrorConstructor(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount,
                             ScriptValue* args);
void JS_URIErrorConstructor(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount,
                            ScriptValue* args);

// Make an error object of the kind with the text as message and throw it.
// The caller returns at once (native routines leave their result as it is).
void JS_ThrowTypeError(const char* text);
void JS_ThrowRangeError(const char* text);
void JS_ThrowReferenceError(const char* text);
void JS_ThrowSyntaxError(const char* text);
