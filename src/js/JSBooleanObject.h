// The Boolean constructor, Boolean objects and the Boolean prototype's
// toString and valueOf.
#pragma once

#include "vm/ObjectBase.h"

// Gives Boolean.prototype its members and the global object "Boolean".
void JS_InitBoolean();
// result becomes a new Boolean object holding the truth.
NBObjectBase* JS_NewBooleanObject(ScriptValue* result, bool truth);

void JS_BooleanCall(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_BooleanConstruct(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_BooleanToString(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_BooleanValueOf(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
