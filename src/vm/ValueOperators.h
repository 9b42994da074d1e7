// The arithmetic of the compiled game code on whole values: the compound
// assignments and postfix steps declared on ScriptValue, the binary
// operators below, and the type error they report.
//
// Unlike the interpreter's operators, the left value's kind decides: a
// number or bool stays what it is and takes the right operand as a number;
// an int32 or int64 stays an integer with an integer right operand and
// becomes a number with a number; a string joins strings (+=) or reads as a
// number (-=, /=, ++, --); a number or integer times a string repeats the
// text. Kinds the operator has no rule for are reported with both operands'
// text forms and leave the left value unchanged. Integer arithmetic wraps
// and never traps: an integer divided by an integer 0 is reported as
// "DoDiv :: Divide by zero" and leaves the left value unchanged.
//
// Binary operators return a new value (the caller releases it) and leave
// their operands unchanged.
#pragma once

#include "vm/ScriptValue.h"

ScriptValue operator+(const ScriptValue& left, const ScriptValue& right);
ScriptValue operator+(const ScriptValue& left, int right);
ScriptValue operator+(const ScriptValue& left, double right);
ScriptValue operator+(double left, const ScriptValue& right);
ScriptValue operator-(const ScriptValue& left, const ScriptValue& right);
ScriptValue operator-(const ScriptValue& left, int right);
ScriptValue operator-(double left, const ScriptValue& right);
ScriptValue operator-(int left, const ScriptValue& right);
ScriptValue operator*(const ScriptValue& left, const ScriptValue& right);
ScriptValue operator*(const ScriptValue& left, double right);
ScriptValue operator*(const ScriptValue& left, int right);
ScriptValue operator*(int left, const ScriptValue& right);
ScriptValue operator*(double left, const ScriptValue& right);
ScriptValue operator/(const ScriptValue& left, const ScriptValue& right);
ScriptValue operator/(const ScriptValue& left, double right);

// Reports "invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)" with the
// operator's text and each operand's text form and kind number.
void ReportOperatorTypeError(const char* op, const ScriptValue* left, const ScriptValue* right);
