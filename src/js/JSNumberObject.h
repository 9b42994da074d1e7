// Number objects: the Number constructor with its constants and
// Number.prototype's formatting methods.
#pragma once

#include "vm/ObjectBase.h"

// Builds Number.prototype and the constructor and defines "Number" on the
// global object.
void JS_InitNumber();

// new Number(value): a Number object holding +0, or the first argument as a
// number. Also the wrapper F_JS_ToObject makes of a number.
void JS_Number_Construct(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
// Number(value) called as a function.
void JS_NumberCall(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);

void JS_NumberToString(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_NumberToLocaleString(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount,
                             ScriptValue* args);
void JS_NumberValueOf(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_NumberToFixed(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
void JS_NumberToExponential(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount,
                            ScriptValue* args);
void JS_NumberToPrecision(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount,
                          ScriptValue* args);
