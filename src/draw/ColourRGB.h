// The colour tables' three-byte colour record.
#pragma once

#include <cstdint>

// The three-byte record of the colour tables: blue, green, red.
struct ColourRGB {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
};
ColourRGB ColourRGB_Set(uint8_t red, uint8_t green, uint8_t blue);
// blue << 16 | green << 8 | red.
uint32_t ColourRGB_Pack(const ColourRGB& rgb);
