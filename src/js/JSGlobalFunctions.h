// The members of the global object: undefined, NaN, Infinity, the global
// functions and the self-reference "global".
#pragma once

#include "vm/ObjectBase.h"

// Makes the global instance an object of the runtime (class "Object",
// extensible, the default routines, prototype Object.prototype) and fills it.
void JS_InitGlobalFunctions();

void JS_IsNaN(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_IsFinite(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
// The functions the runtime does not implement: ReferenceError
// "unimplemented function".
void JS_Unimplemented(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
