// π in the precisions the runtime computes angles in. Which one a module
// takes is part of the behaviour it follows: the same angle converted with
// another π lands on other float bits, and drawn or moved results differ.
#pragma once

#include <numbers>

// π in double precision, where a computation of the runtime's own has no
// older precision to keep (audio panning, view angles, motion planning).
constexpr double PI_DOUBLE = 3.14159265358979323846;
// π in single precision, on purpose: the physics, sprite, particle and
// skeleton angles and the maths built-ins compute with the 32-bit float
// 3.1415927 (widened to double where the arithmetic is double, it is
// 3.1415927410125732). It is the standard library's float π, which the
// skeleton runtime, a floor that includes none of the engine's own, takes
// from there itself (skeleton/SkAngle.h).
constexpr float PI_FLOAT = std::numbers::pi_v<float>;
static_assert(PI_FLOAT == 3.1415927f);
// π as the decimal 3.1415927 in double arithmetic, on purpose: the degree
// conversions of motion, paths, bounding boxes, shapes and view ports write
// it so, which is neither of the two above.
constexpr double PI_DECIMAL = 3.1415927;
// A degree in radians as the drawing, view and gesture code multiplies by
// it, in single precision: the decimal 0.017453292, not PI_FLOAT / 180.
constexpr float PI_RADIANS_PER_DEGREE = 0.017453292f;
// The same degree as the decimal 0.017453292 in double arithmetic, as the
// text drawing rotates its glyphs and pen.
constexpr double PI_RADIANS_PER_DEGREE_DECIMAL = 0.017453292;
