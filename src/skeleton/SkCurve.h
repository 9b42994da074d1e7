// Curves between keys: how a keyed value moves from one key to the next
// (straight, held, or eased along a cubic Bezier).
#pragma once

#include <cstdint>

enum class SkCurveType : uint8_t { Linear, Stepped, Bezier };

// The curve from a key to the next: a cubic Bezier from (0, 0) to (1, 1)
// with control points (cx1, cy1) and (cx2, cy2), x being the time between
// the keys and y the fraction of the change.
struct SkCurve {
    SkCurveType type = SkCurveType::Linear;
    float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1;
};

// The fraction of the change at fraction x of the time between two keys.
float SkCurve_Percent(const SkCurve& curve, float x);
