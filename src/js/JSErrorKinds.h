// The seven error kinds as standard objects: each kind's prototype with
// "name", "message" and toString, and its constructor on the global object.
#pragma once

#include "js/JSPrototypes.h"
#include "vm/ObjectBase.h"

// JS_CreateErrorKind for the seven kinds in order, each constructor defined
// on the global object under the kind's name.
void JS_InitErrors();
// Gives one kind's prototype (made over the parent when there is none yet)
// its members and makes its constructor, whose call and construct are the
// kind's error-object builder; returns the constructor.
CScriptRef* JS_CreateErrorKind(const char* name, NativeRoutine builder, NBObjectBase** prototypeSlot,
                               NBObjectBase* parent);

void JS_ErrorToString(ScriptValue* result, NBObjectBase* self, NBObjectBase* other, int argCount, ScriptValue* args);
