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

void F_ArrayLength1D(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_ArrayLength2D(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_ArrayHeight2D(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_ArrayGet(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_ArraySet(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_ArraySetPre(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_ArraySetPost(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_ArrayGet2D(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_ArraySet2D(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_ArraySet2DPre(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_ArraySet2DPost(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_ArrayEquals(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_ArrayCreate(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);
void F_ArrayCopy(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args);

