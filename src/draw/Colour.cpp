// Colour values and their conversions (see Colour.h).
#include "draw/Colour.h"

#include <cmath>

namespace {

// Packs, blends and converts colours held with red in the low byte, green next and blue above it.
// The HSV functions work on fractions of 1 internally and scale to 0..255 at their edges, so a
// colour can go through ColourHSV_FromColour and back through ColourHSV_ToRGB. Nothing here keeps
// state. This helper rounds to nearest, so 0.5 gives 128, whereas Colour_FloatToByte truncates and
// gives 127.
uint8_t ChannelByte(double x)
{
    const int v = static_cast<int>(x * 255.0 + 0.5);
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

float Clamp255(float v)
{
    return v < 0.0f ? 0.0f : v > 255.0f ? 255.0f : v;
}

} // namespace

uint8_t Colour_FloatToByte(float value)
{
    // Written as a negated test so that NaN, which fails every comparison, also gives 0.
    if (!(value > 0.0f))
        return 0;
    if (value > 1.0f)
        value = 1.0f;
    return static_cast<uint8_t>(static_cast<int>(value * 255.0f));
}

uint32_t Colour_MakeARGB(uint32_t colour, uint8_t alpha)
{
    return static_cast<uint32_t>(alpha) << 24 | (colour & 0xFFFFFFu);
}

uint32_t Colour_MakeRGB(int32_t red, int32_t green, int32_t blue)
{
    return static_cast<uint32_t>(red & 0xFF) | static_cast<uint32_t>(green & 0xFF) << 8 |
           static_cast<uint32_t>(blue & 0xFF) << 16;
}

uint32_t Colour_Merge(uint32_t colour1, uint32_t colour2, double amount)
{
    uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double c1 = static_cast<double>(colour1 >> shift & 0xFF);
        const double c2 = static_cast<double>(colour2 >> shift & 0xFF);
        // The default rounding mode rounds halves to even: 127.5 gives 128.
        const long v = std::lrint(c1 * (1.0 - amount) + c2 * amount);
        result |= static_cast<uint32_t>(v & 0xFF) << shift;
    }
    return result;
}

ColourHSV ColourHSV_Set(float hue, float saturation, float value)
{
    return ColourHSV{Clamp255(hue), Clamp255(saturation), Clamp255(value)};
}

uint32_t ColourHSV_ToRGB(const ColourHSV& hsv)
{
    const double s = hsv.saturation / 255.0;
    const double v = hsv.value / 255.0;
    double r = v;
    double g = v;
    double b = v;
    if (s != 0.0) {
        double h = hsv.hue * 360.0 / 255.0;
        // A hue of 255 scales to 360 degrees, the same red as 0; folding it keeps the sector
        // within 0 to 5.
        if (h == 360.0)
            h = 0.0;
        const double sixth = h / 60.0;
        const int sector = static_cast<int>(std::floor(sixth));
        const double f = sixth - sector;
        const double p = (1.0 - s) * v;
        const double q = (1.0 - f * s) * v;
        const double t = (1.0 - (1.0 - f) * s) * v;
        // Hue 85 with full saturation and value is 120 degrees: sector 2, f 0, p 0, t 0, so the
        // result is pure green, 0x00FF00.
        switch (sector) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
        }
    }
    return static_cast<uint32_t>(ChannelByte(r)) | static_cast<uint32_t>(ChannelByte(g)) << 8 |
           static_cast<uint32_t>(ChannelByte(b)) << 16;
}

ColourHSV ColourHSV_FromColour(uint32_t colour)
{
    const float r = static_cast<float>(colour & 0xFF) / 255.0f;
    const float g = static_cast<float>(colour >> 8 & 0xFF) / 255.0f;
    const float b = static_cast<float>(colour >> 16 & 0xFF) / 255.0f;
    const float max = std::fmax(r, std::fmax(g, b));
    const float min = std::fmin(r, std::fmin(g, b));
    const float d = max - min;
    const float s = max == 0.0f ? 0.0f : d / max;
    float h = 0.0f;
    // A non-zero saturation means d is non-zero too, so the divisions below are defined; greys and
    // black keep hue 0.
    if (s != 0.0f) {
        if (r == max)
            h = (g - b) * 60.0f / d;
        else if (g == max)
            h = (b - r) * 60.0f / d + 120.0f;
        else
            h = (r - g) * 60.0f / d + 240.0f;
        // Only the red case goes negative, when blue exceeds green: magenta gives -60, which
        // becomes 300.
        if (h < 0.0f)
            h += 360.0f;
    }
    return ColourHSV{Clamp255(h * 255.0f / 360.0f), Clamp255(s * 255.0f), Clamp255(max * 255.0f)};
}

ColourRGB ColourRGB_Set(uint8_t red, uint8_t green, uint8_t blue)
{
    // The record's fields run blue, green, red, hence the reversed order of the initialiser.
    return ColourRGB{blue, green, red};
}

uint32_t ColourRGB_Pack(const ColourRGB& rgb)
{
    return static_cast<uint32_t>(rgb.blue) << 16 | static_cast<uint32_t>(rgb.green) << 8 | rgb.red;
}
