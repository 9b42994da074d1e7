// The conversions every built-in variable setter shares, and the value
// shapes every getter returns.
//
// Setters read "the number of the value" (a number as it is, any other kind
// through ValueToReal with its errors) and turn it into the field's type:
// rounded (nearest, halves to even, into 32 bits; out of range, infinite or
// NaN gives 0), truncated (toward zero), single (narrowed to a float), or a
// truth value by one of three rules. Getters return numbers as doubles and
// texts as new strings.
#pragma once

#include <cstdint>

struct ScriptValue;

double Var_Number(const ScriptValue* value);
int32_t Var_Round(double number);
// Narrowed to single precision first, then rounded.
int32_t Var_RoundSingle(double number);
int32_t Var_Truncate(double number);
float Var_Single(double number);
// True when the number rounded in single precision is not 0.
bool Var_TruthNonZero(double number);
// True when the rounded number is 1 or more.
bool Var_TruthAtLeastOne(double number);
// True when the number itself is above 0.5.
bool Var_TruthAboveHalf(double number);

// Getter results: the slot is released first.
void Var_ReturnNumber(ScriptValue* out, double number);
void Var_ReturnText(ScriptValue* out, const char* text);
void Var_ReturnUndefined(ScriptValue* out);
// A directory text ends with a separator: '/' is added unless it ends with
// '/' or '\'.
void Var_ReturnDirectory(ScriptValue* out, const char* text);

// The array index of a variable with elements 0 .. count - 1: any other
// index (the no-index marker included) means element 0.
int32_t Var_Element(int32_t arrayIndex, int32_t count);

class CInstance;

// The shapes of the getter and setter routines: a variable's own routines
// are named VarGet_ and VarSet_ followed by its name in CamelCase; a family
// of fields read and written alike shares a template in its group's file.
using VarGetter = bool (*)(CInstance* self, int32_t arrayIndex, ScriptValue* out);
using VarSetter = bool (*)(CInstance* self, int32_t arrayIndex, const ScriptValue* value);
