// The internal built-ins the bytecode of the object runtime calls: the
// test hooks, typeof, new, delete, the try blocks and throw, closures,
// instanceof, this, null, other, the global scope, the literals of arrays,
// objects and accessor properties, and the for-in iterator.
#pragma once

struct ScriptValue;
class CInstance;

// Registers them, in the order of their table.
void JS_RegisterInternalFunctions();

void F_JS_Print(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_JS_Fail(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_JS_TypeOf(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_JS_New(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_JS_Delete(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_JS_TryHook(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_JS_TryUnhook(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_JS_Throw(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_JS_FinishCatch(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_JS_FinishFinally(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
// "@@script_ref@@" (argument 0: a script function id): a new script function
// that captures the running code's locals.
void F_JS_ScriptRef(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_JS_InstanceOf(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_JS_This(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_JS_Null(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_JS_Other(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_JS_GlobalScope(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_JS_NewVTLArray(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_JS_NewArray(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_JS_NewObject(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_JS_NewProperty(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_JS_ForInIterator(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_JS_ForInIteratorGetNext(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_JS_ForInIteratorDelete(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
