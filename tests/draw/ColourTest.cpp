// Colour conversions: HSV both ways, merging, alpha packing; and the circle
// precision.
#include <gtest/gtest.h>

#include <cmath>

#include "render/Colour.h"
#include "render/ColourHSV.h"
#include "draw/ColourRGB.h"
#include "draw/DrawPrimitives.h"

namespace {

TEST(ColourTest, HsvToRgbMatchesKnownColours)
{
    struct Case {
        float h, s, v;
        uint32_t rgb;
    };
    const Case cases[] = {
        {0, 255, 255, 0x0000FF},      // pure red
        {85, 255, 255, 0x00FF00},     // 120 degrees: green
        {170, 255, 255, 0xFF0000},    // 240 degrees: blue
        {255, 255, 255, 0x0000FF},    // 360 degrees counts as 0
        {0, 0, 128, 0x808080},        // no saturation: grey of the value
        {42.5f, 255, 255, 0x00FFFF},  // 60 degrees: yellow
        {0, 255, 0, 0x000000},
        {-40, 300, 1000, 0x0000FF},  // each clamped to 0..255 first
        // Not a number counts as 0 (a hue of not a number once made the
        // sector a conversion out of range); infinities are clamped.
        {NAN, 255, 255, 0x0000FF},
        {85, NAN, 255, 0xFFFFFF},
        {85, 255, NAN, 0x000000},
        {INFINITY, INFINITY, INFINITY, 0x0000FF},
        {-INFINITY, 255, 1e10f, 0x0000FF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColourHSV_ToRGB(ColourHSV_Set(c.h, c.s, c.v)), c.rgb) << c.h << " " << c.s << " " << c.v;
    }
}

TEST(ColourTest, RgbToHsvReadsHueSaturationAndValue)
{
    struct Case {
        uint32_t rgb;
        float h, s, v;
    };
    const Case cases[] = {
        {0xFF0000, 170, 255, 255},                                // blue: 240 x 255 / 360
        {0x0000FF, 0, 255, 255},                                  // red
        {0x00FF00, 85, 255, 255},                                 // green
        {0xFF00FF, 212.5f, 255, 255},                             // magenta: 300 degrees
        {0x000000, 0, 0, 0},                                      // black: no saturation, no hue
        {0x808080, 0, 0, 128},        {0xAA0000FF, 0, 255, 255},  // the alpha byte is ignored
    };
    for (const Case& c : cases) {
        const ColourHSV hsv = ColourHSV_FromColour(c.rgb);
        EXPECT_FLOAT_EQ(hsv.hue, c.h) << std::hex << c.rgb;
        EXPECT_FLOAT_EQ(hsv.saturation, c.s) << std::hex << c.rgb;
        EXPECT_FLOAT_EQ(hsv.value, c.v) << std::hex << c.rgb;
    }
}

TEST(ColourTest, EveryColourSurvivesTheRoundTripThroughHsv)
{
    // A grid over each channel, with the edges and odd steps in between.
    const int steps[] = {0, 1, 2, 17, 63, 64, 127, 128, 129, 200, 254, 255};
    int failures = 0;
    for (int r : steps)
        for (int g : steps)
            for (int b : steps) {
                const uint32_t colour = Colour_MakeRGB(r, g, b);
                const uint32_t back = ColourHSV_ToRGB(ColourHSV_FromColour(colour));
                if (back != colour && ++failures <= 5)
                    ADD_FAILURE() << std::hex << colour << " came back as " << back;
            }
}

TEST(ColourTest, MergeRoundsHalvesToEvenPerChannel)
{
    struct Case {
        uint32_t c1, c2;
        double amount;
        uint32_t merged;
    };
    const Case cases[] = {
        {0x000000, 0xFFFFFF, 0.5, 0x808080},  // 127.5 rounds to the even 128
        {0x000000, 0x030303, 0.5, 0x020202},  // 1.5 rounds to 2
        {0x000000, 0x050505, 0.5, 0x020202},  // 2.5 rounds to 2
        {0x0000FF, 0x00FF00, 0.0, 0x0000FF},     {0x0000FF, 0x00FF00, 1.0, 0x00FF00},
        {0xFF102030, 0x00102030, 0.3, 0x102030},  // no alpha in the result
    };
    for (const Case& c : cases)
        EXPECT_EQ(Colour_Merge(c.c1, c.c2, c.amount), c.merged) << std::hex << c.c1 << " " << c.c2;
}

TEST(ColourTest, AlphaPackingClampsAndTruncates)
{
    EXPECT_EQ(Colour_MakeARGB(0xAA123456, 0x7F), 0x7F123456u);
    EXPECT_EQ(Colour_FloatToByte(0.5f), 127);
    EXPECT_EQ(Colour_FloatToByte(-3.0f), 0);
    EXPECT_EQ(Colour_FloatToByte(7.0f), 255);
    EXPECT_EQ(Colour_FloatToByte(NAN), 0);
    EXPECT_EQ(Colour_MakeRGB(300, 0, 0), 300u & 0xFF);
    EXPECT_EQ(ColourRGB_Pack(ColourRGB_Set(0x11, 0x22, 0x33)), 0x332211u);
}

TEST(CircleTablesTest, PrecisionIsAMultipleOfFourWithin4To64)
{
    const int cases[][2] = {{30, 28}, {2, 4}, {100, 64}, {24, 24}, {4, 4}, {-7, 4}, {63, 60}};
    for (const auto& c : cases) {
        Draw_SetCirclePrecision(c[0]);
        EXPECT_EQ(Draw_GetCirclePrecision(), c[1]) << c[0];
        const int n = Draw_GetCirclePrecision();
        EXPECT_FLOAT_EQ(Draw_CircleCos()[n], 1.0f) << "the last entry closes the circle";
        EXPECT_NEAR(Draw_CircleSin()[n / 4], 1.0f, 1e-6f) << "a quarter turn";
        EXPECT_NEAR(Draw_CircleCos()[n / 2], -1.0f, 1e-6f) << "a half turn";
    }
    Draw_ResetCirclePrecision();
    EXPECT_EQ(Draw_GetCirclePrecision(), 24);
}

}  // namespace
