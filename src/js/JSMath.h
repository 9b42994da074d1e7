// The Math object: its constants and functions.
#pragma once

#include "vm/ObjectBase.h"

// Builds Math and defines it on the global object.
void JS_InitMath();

// Rounding to the nearest integer, ties to even; 0 for NaN, the infinities
// and results outside the 32-bit signed range.
double JS_MathRound(double value);
// Math.pow with ECMAScript's special cases.
double JS_MathPow(double x, double y);
