// Colour values and their conversions (see Colour.h).
#include "render/Colour.h"

#include <cmath>

// Packs and blends colour words one byte at a time: a channel is shifted down, worked on as a
// number and shifted back into place. The functions keep no state and do not call each other. Both
// blends cover the low 24 bits and leave the top byte 0, so a caller that needs alpha adds it
// afterwards with Colour_MakeARGB.
uint8_t Colour_FloatToByte(float value)
{
    // The negated test also catches not a number, which fails every comparison, before it reaches
    // the integer cast.
    if (!(value > 0.0f))
        return 0;
    if (value > 1.0f)
        value = 1.0f;
    // Truncates: 0.5 becomes 127.5 and so 127, and just 1.0 reaches 255.
    return static_cast<uint8_t>(static_cast<int>(value * 255.0f));
}

uint32_t Colour_MakeARGB(uint32_t colour, uint8_t alpha)
{
    return static_cast<uint32_t>(alpha) << 24 | (colour & 0xFFFFFFu);
}

uint32_t Colour_MakeRGB(int32_t red, int32_t green, int32_t blue)
{
    // The masks keep a channel from spilling into its neighbour: 256 counts as 0 and -1 as 255.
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

uint32_t Colour_Lerp(uint32_t a, uint32_t b, double t)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double ca = (a >> shift) & 0xFF;
        const double cb = (b >> shift) & 0xFF;
        const double v = std::nearbyint(ca * (1.0 - t) + cb * t);
        out |= (static_cast<uint32_t>(v) & 0xFF) << shift;
    }
    return out;
}
