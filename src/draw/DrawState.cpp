// The draw state of 2D drawing (see DrawState.h).
#include "draw/DrawState.h"

#include <cmath>

#include "draw/Colour.h"

namespace {

// Holds the colour, alpha and circle tables in one static record that the setters update and the
// getters read. Alpha is stored twice, alone and in the colour's top byte, so each setter that
// changes it rebuilds the colour. The tables are refilled on every precision change, and once at
// static initialisation.
struct DrawStateRecord {
    uint32_t colour = 0xFF000000u;
    uint8_t alpha = 255;
    int32_t precision = 0;
    float cosTable[DRAW_CIRCLE_PRECISION_MAX + 1] = {};
    float sinTable[DRAW_CIRCLE_PRECISION_MAX + 1] = {};
};

DrawStateRecord s_draw;

void BuildCircleTables()
{
    const int32_t n = s_draw.precision;
    for (int32_t i = 0; i <= n; ++i) {
        // At precision 24 each step is 15 degrees; entry 24 closes the circle.
        const double angle = static_cast<double>(i) * 2.0 * M_PI / static_cast<double>(n);
        s_draw.cosTable[i] = static_cast<float>(std::cos(angle));
        s_draw.sinTable[i] = static_cast<float>(std::sin(angle));
    }
}

// The tables exist from the first drawing on, without a start-up call.
[[maybe_unused]] const bool s_tablesBuilt = [] {
    // Runs after s_draw is initialised, being defined later in the same file.
    Draw_ResetCirclePrecision();
    return true;
}();

} // namespace

void Draw_SetColour(uint32_t colour)
{
    s_draw.colour = Colour_MakeARGB(colour, s_draw.alpha);
}

uint32_t Draw_GetColour()
{
    return s_draw.colour;
}

void Draw_SetAlpha(float alpha)
{
    s_draw.alpha = Colour_FloatToByte(alpha);
    // Keeps the low 24 bits and replaces the old alpha byte.
    s_draw.colour = Colour_MakeARGB(s_draw.colour, s_draw.alpha);
}

float Draw_GetAlpha()
{
    return static_cast<float>(s_draw.alpha) / 255.0f;
}

uint8_t Draw_GetAlphaByte()
{
    return s_draw.alpha;
}

void Draw_SetCirclePrecision(int32_t count)
{
    if (count < 4)
        count = 4;
    if (count > DRAW_CIRCLE_PRECISION_MAX)
        count = DRAW_CIRCLE_PRECISION_MAX;
    // Clearing two bits rounds down: 30 becomes 28.
    s_draw.precision = count & ~3;
    BuildCircleTables();
}

int32_t Draw_GetCirclePrecision()
{
    return s_draw.precision;
}

void Draw_ResetCirclePrecision()
{
    Draw_SetCirclePrecision(DRAW_CIRCLE_PRECISION_DEFAULT);
}

const float* Draw_CircleCos()
{
    return s_draw.cosTable;
}

const float* Draw_CircleSin()
{
    return s_draw.sinTable;
}

void DrawState_Reset()
{
    s_draw.alpha = 255;
    s_draw.colour = 0xFF000000u;
    Draw_ResetCirclePrecision();
}
