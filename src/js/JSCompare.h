// Equality and relational comparison with ECMAScript semantics: ==, ===
// and the abstract relational comparison behind <, >, <= and >=. Values of
// the int32 and int64 kinds compare as the numbers they hold.
//
// The routines that convert return 0 done, 1 a conversion failed (its
// TypeError raised) and 2 a script exception is unwinding.
#pragma once

#include "vm/ObjectBase.h"

// result becomes a bool: x == y.
int JS_AbstractEquals(ScriptValue* result, const ScriptValue* x, const ScriptValue* y);
// x === y.
bool JS_StrictEquals(const ScriptValue* x, const ScriptValue* y);
// result becomes a bool (x < y) or undefined (a NaN was involved); the
// operands are converted to primitives in the order leftFirst gives.
int JS_RelationalCompare(ScriptValue* result, const ScriptValue* x, const ScriptValue* y, bool leftFirst);
