// The three-byte colour record (see ColourRGB.h).
#include "draw/ColourRGB.h"

ColourRGB ColourRGB_Set(uint8_t red, uint8_t green, uint8_t blue)
{
    return ColourRGB{blue, green, red};
}

uint32_t ColourRGB_Pack(const ColourRGB& rgb)
{
    return static_cast<uint32_t>(rgb.blue) << 16 | static_cast<uint32_t>(rgb.green) << 8 | rgb.red;
}
