// The Function constructor and the Function prototype's methods apply,
// call, bind and toString.
#pragma once

#include "vm/ObjectBase.h"

// Gives Function.prototype its members and the global object "Function".
// Runs first of the standard objects' builders.
void JS_InitFunction();

void JS_FunctionApply(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_FunctionCall(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_FunctionBind(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_FunctionToString(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
