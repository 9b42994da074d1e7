// The array built-ins: create, measure, read, write, copy and compare the
// shared array record an argument points at. Writes go to that record for
// every value sharing it (no copy-on-write); indices are flat (row * 32000 +
// column) or row and column. Function_Math_Init registers them.
//
// Every complaint is a fatal report (ReportError); the checks run before any
// write, so a wrong count or kind leaves every array untouched.
#pragma once

class CInstance;
struct ScriptValue;

#define ARRAY_BUILTIN(name) \
    void name(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args)

ARRAY_BUILTIN(F_ArrayLength1D);
ARRAY_BUILTIN(F_ArrayLength2D);
ARRAY_BUILTIN(F_ArrayHeight2D);
ARRAY_BUILTIN(F_ArrayGet);
ARRAY_BUILTIN(F_ArraySet);
ARRAY_BUILTIN(F_ArraySetPre);
ARRAY_BUILTIN(F_ArraySetPost);
ARRAY_BUILTIN(F_ArrayGet2D);
ARRAY_BUILTIN(F_ArraySet2D);
ARRAY_BUILTIN(F_ArraySet2DPre);
ARRAY_BUILTIN(F_ArraySet2DPost);
ARRAY_BUILTIN(F_ArrayEquals);
ARRAY_BUILTIN(F_ArrayCreate);
ARRAY_BUILTIN(F_ArrayCopy);

#undef ARRAY_BUILTIN
