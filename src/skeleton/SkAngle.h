// Angles of the pose: the data keeps degrees, the matrices want radians.
// Shared by the bones, the attachments and the constraints.
#pragma once

#include <cmath>
#include <numbers>

// π in single precision, the constant the engine's single-precision angles
// take too (vm/Pi.h's PI_FLOAT).
constexpr float kSkPi = std::numbers::pi_v<float>;
constexpr float kSkDegRad = kSkPi / 180;
constexpr float kSkRadDeg = 180 / kSkPi;

// An angle in degrees less than a turn outside -180..180 brought into it.
inline float SkAngle_WrapDegrees(float r)
{
    if (r > 180)
        r -= 360;
    else if (r < -180)
        r += 360;
    return r;
}

// An angle difference in degrees as the shortest turn, -180..180.
inline float SkAngle_TurnDegrees(float r)
{
    return SkAngle_WrapDegrees(std::fmod(r, 360.0f));
}

// An angle in radians less than a turn outside -pi..pi brought into it.
inline float SkAngle_WrapRadians(float r)
{
    if (r > kSkPi)
        r -= 2 * kSkPi;
    else if (r < -kSkPi)
        r += 2 * kSkPi;
    return r;
}
