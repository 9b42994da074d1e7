// Untextured shapes and the user-built primitive (see Primitives.h).
#include "draw/Primitives.h"

#include <cmath>

namespace {

// Keeps one shared pair of unit-circle tables and the precision they were built for. Setting the
// precision rebuilds both in place, so the pointers from Draw_CircleCos and Draw_CircleSin stay
// the same while the values behind them change.
struct CircleTables {
    int32_t precision = 0;
    float cosTable[DRAW_CIRCLE_PRECISION_MAX + 1] = {};
    float sinTable[DRAW_CIRCLE_PRECISION_MAX + 1] = {};
};
CircleTables s_circle;

void BuildCircleTables()
{
    const int32_t n = s_circle.precision;
    for (int32_t i = 0; i <= n; ++i) {
        const double angle = static_cast<double>(i) * 2.0 * M_PI / static_cast<double>(n);
        s_circle.cosTable[i] = static_cast<float>(std::cos(angle));
        s_circle.sinTable[i] = static_cast<float>(std::sin(angle));
    }
}

// The tables exist from the first drawing on, before any start-up call.
[[maybe_unused]] const bool s_tablesBuilt = [] {
    Draw_ResetCirclePrecision();
    return true;
}();

} // namespace

void Draw_SetCirclePrecision(int32_t count)
{
    if (count < 4)
        count = 4;
    if (count > DRAW_CIRCLE_PRECISION_MAX)
        count = DRAW_CIRCLE_PRECISION_MAX;
    // Clearing the two low bits rounds down: 27 becomes 24. The lower clamp to 4 also keeps
    // BuildCircleTables from dividing by zero.
    s_circle.precision = count & ~3;
    BuildCircleTables();
}

int32_t Draw_GetCirclePrecision()
{
    return s_circle.precision;
}

void Draw_ResetCirclePrecision()
{
    Draw_SetCirclePrecision(DRAW_CIRCLE_PRECISION_DEFAULT);
}

const float* Draw_CircleCos()
{
    return s_circle.cosTable;
}

const float* Draw_CircleSin()
{
    return s_circle.sinTable;
}
