// Colours as hue, saturation and value (see ColourHSV.h).
#include "render/ColourHSV.h"

#include <cmath>

namespace {

// Adding a half before the truncation rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. The
// clamp comes after the conversion, so slight overshoots of 0 or 1 are harmless.
uint8_t ChannelByte(double x)
{
    const int v = static_cast<int>(x * 255.0 + 0.5);
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Not a number counts as 0.
float Clamp255(float v)
{
    return !(v > 0.0f) ? 0.0f : v > 255.0f ? 255.0f : v;
}

}  // namespace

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
    // Without saturation the hue has no effect, and r, g and b keep the value set above: a grey.
    if (s != 0.0) {
        double h = hsv.hue * 360.0 / 255.0;
        // Hue 255 is 360 degrees, the same red as 0. Left alone it would give sector 6, fall into
        // the default case with f = 0 and come out as magenta.
        if (h == 360.0)
            h = 0.0;
        const double sixth = h / 60.0;
        const int sector = static_cast<int>(std::floor(sixth));
        const double f = sixth - sector;
        // p is the lowest channel, q falls and t rises across the sector. Hue 85 at full
        // saturation and value is 120 degrees: sector 2, f = 0, so r = p = 0, g = v = 1, b = t =
        // 0, pure green.
        const double p = (1.0 - s) * v;
        const double q = (1.0 - f * s) * v;
        const double t = (1.0 - (1.0 - f) * s) * v;
        switch (sector) {
        case 0:
            r = v, g = t, b = p;
            break;
        case 1:
            r = q, g = v, b = p;
            break;
        case 2:
            r = p, g = v, b = t;
            break;
        case 3:
            r = p, g = q, b = v;
            break;
        case 4:
            r = t, g = p, b = v;
            break;
        default:
            r = v, g = p, b = q;
            break;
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
    // Black has no saturation; the test avoids dividing 0 by 0.
    const float s = max == 0.0f ? 0.0f : d / max;
    float h = 0.0f;
    // A saturation other than 0 means d is not 0 either, so the divisions below are defined. Greys
    // keep hue 0.
    if (s != 0.0f) {
        if (r == max)
            h = (g - b) * 60.0f / d;
        else if (g == max)
            h = (b - r) * 60.0f / d + 120.0f;
        else
            h = (r - g) * 60.0f / d + 240.0f;
        // Red as the maximum with more blue than green gives a negative angle: magenta is -60,
        // which becomes 300 degrees and is stored as 212.5.
        if (h < 0.0f)
            h += 360.0f;
    }
    return ColourHSV{Clamp255(h * 255.0f / 360.0f), Clamp255(s * 255.0f), Clamp255(max * 255.0f)};
}
