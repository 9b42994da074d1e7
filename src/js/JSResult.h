// Setting a native routine's result slot: the old content is released and
// the flags become 0.
#pragma once

#include "vm/ScriptValue.h"

class NBObjectBase;

inline void JS_ResultNumber(ScriptValue* result, double number)
{
    ReleaseValue(result);
    result->real = number;
    result->flags = 0;
    result->kind = KIND_NUMBER;
}

inline void JS_ResultBool(ScriptValue* result, bool truth)
{
    ReleaseValue(result);
    result->real = truth ? 1.0 : 0.0;
    result->flags = 0;
    result->kind = KIND_BOOL;
}

inline void JS_ResultObject(ScriptValue* result, NBObjectBase* object)
{
    ReleaseValue(result);
    result->obj = object;
    result->flags = 0;
    result->kind = KIND_OBJECT;
}
