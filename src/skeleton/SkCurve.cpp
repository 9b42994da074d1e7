// The eased fraction of a change between two keys.
#include "skeleton/SkCurve.h"

float SkCurve_Percent(const SkCurve& curve, float x)
{
    switch (curve.type) {
    case SkCurveType::Linear:
        return x;
    case SkCurveType::Stepped:
        return 0;
    case SkCurveType::Bezier:
        break;
    }
    // x(s) = 3(1-s)^2 s cx1 + 3(1-s) s^2 cx2 + s^3 rises from 0 to 1 (the
    // reader keeps cx1 and cx2 in 0..1): bisect for s, then take y(s).
    auto cubic = [](float p1, float p2, float s) {
        float t = 1 - s;
        return 3 * t * t * s * p1 + 3 * t * s * s * p2 + s * s * s;
    };
    float lo = 0, hi = 1;
    for (int i = 0; i < 30; i++) {
        float mid = (lo + hi) / 2;
        if (cubic(curve.cx1, curve.cx2, mid) < x)
            lo = mid;
        else
            hi = mid;
    }
    return cubic(curve.cy1, curve.cy2, (lo + hi) / 2);
}
