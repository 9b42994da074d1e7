// The members of the global object: undefined, NaN, Infinity, the global
// functions, the built-ins object "vt" and the self-reference "global".
#pragma once

#include "vm/ObjectBase.h"

// Makes the global instance an object of the runtime (class "Object",
// extensible, the default routines, prototype Object.prototype) and fills it;
// the built-ins object "vt" (every registered built-in function, the global
// variables' values at this moment, the built-in global variables as
// accessor pairs; all flags 1) becomes the global scope chain's second and
// last object.
void JS_InitGlobalFunctions();

void JS_IsNaN(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_IsFinite(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
// The functions the runtime does not implement: ReferenceError
// "unimplemented function".
void JS_Unimplemented(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
