// Maths, random and type built-ins: rounding, powers and logarithms,
// trigonometry in radians and degrees, point and vector geometry,
// aggregates, the random draws, value conversions and kind tests; the
// registrar of the maths group (which also registers the array and string
// built-ins); and the typed entries the compiled game calls directly.
//
// π here is the single-precision π widened to double (3.1415927410125732),
// in the degree conversions as everywhere. The trigonometric and geometric
// built-ins compute in single precision, and the trigonometric ones return 0
// for a result whose magnitude is below 1e-5. Every other number built-in
// computes in double. The built-ins ignore self and other; a call with fewer
// arguments than a built-in reads leaves the result as the caller preset it.
#pragma once

#include <cstdint>

#include "vm/Pi.h"

class CInstance;
struct ScriptValue;

constexpr double MATH_PI = PI_FLOAT;

// Whether (px, py) lies in the triangle: its edges from corner 1 count as
// inside, the far edge from corner 2 to corner 3 as outside. A triangle
// without area holds no point.
bool PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3);

// The maths group's three runs of rows; the array and string groups take
// their ids between them (platform/Builtins.cpp).
void MathFunctions_RegisterKinds();
void MathFunctions_RegisterNumbers();
void MathFunctions_RegisterGeometry();

// A draw in [0, |n|) scaled by the sign of n, from two generator outputs
// (the high one cut to 31 bits). n must not be 0.
int64_t Random_Int64Below(int64_t n);
// The direction from (x1, y1) to (x2, y2) in degrees, the y axis pointing
// down the screen, computed in single precision.
float PointDirection(float x1, float y1, float x2, float y2);
// The value's text form as the string built-in makes it, in a new block of
// the memory manager (MemFree it).
char* Value_ToNewText(const ScriptValue* value);

// Typed entries for the compiled game code.
double Direct_abs(double x);
double Direct_sign(double x);
double Direct_random(double x);
double DegToRad(double x);
int64_t Direct_irandom(int32_t n);
int32_t Direct_irandom_range(int32_t a, int32_t b);
// result's old content is freed and it becomes a copy of one of the count
// pointed-to values (count at least 1; fewer leaves the number 0).
ScriptValue* Direct_choose(ScriptValue* result, int32_t count, ScriptValue** values);
// The rule of max / min over the pointed-to values; count 0 gives the
// number 0.
ScriptValue* Direct_max(ScriptValue* result, int32_t count, ScriptValue** values);
ScriptValue* Direct_min(ScriptValue* result, int32_t count, ScriptValue** values);
