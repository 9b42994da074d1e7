// Colour values and their conversions: packing bytes and alpha, merging,
// HSV both ways, and the per-corner colours of a textured quad.
//
// A colour is 0xAABBGGRR: red in the low byte, so that its bytes in memory
// are red, green, blue, alpha as the vertex formats read them. Script
// colours are the low 24 bits; the alpha byte is added where a vertex or a
// clear needs one.
//
// Main thread only (the quad colours are cached).
#pragma once

#include <cstdint>

// The value clamped to 0..1, times 255, truncated.
uint8_t Colour_FloatToByte(float value);
// alpha << 24 | (colour & 0xFFFFFF).
uint32_t Colour_MakeARGB(uint32_t colour, uint8_t alpha);
// red | green << 8 | blue << 16, each taken as a byte.
uint32_t Colour_MakeRGB(int32_t red, int32_t green, int32_t blue);
// The colour's low 24 bits with alpha x 255 truncated (above 255 gives
// 255, below 0 gives 0) as the top byte.
uint32_t Colour_WithAlpha(uint32_t colour, float alpha);
// Per channel, the nearest whole number (halves to even) of
// c1 x (1 - amount) + c2 x amount; no alpha. Colour_Lerp is the same blend.
uint32_t Colour_Merge(uint32_t colour1, uint32_t colour2, double amount);
uint32_t Colour_Lerp(uint32_t colour1, uint32_t colour2, double factor);

// Hue, saturation and value, each 0..255 (hue 255 stands for 360 degrees).
struct ColourHSV {
    float hue;
    float saturation;
    float value;
};
ColourHSV ColourHSV_Set(float hue, float saturation, float value);
// HSV to 0x00BBGGRR.
uint32_t ColourHSV_ToRGB(const ColourHSV& hsv);
// 0x00BBGGRR to HSV; the alpha byte is ignored.
ColourHSV ColourHSV_FromColour(uint32_t colour);

// The three-byte record of the colour tables: blue, green, red.
struct ColourRGB {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
};
ColourRGB ColourRGB_Set(uint8_t red, uint8_t green, uint8_t blue);
// blue << 16 | green << 8 | red.
uint32_t ColourRGB_Pack(const ColourRGB& rgb);

// The corner-id option (shader_enable_corner_id): while it is on, the
// lowest bit of red and of blue of each corner colour tells a shader which
// corner of the quad a vertex is (0: both clear, 1: red set, 2: blue set,
// 3: both set).
void Colour_SetCornerIds(bool on);
bool Colour_GetCornerIds();
// The colours of a quad's corners 0..3 for a colour and an alpha (0..1).
void Colour_QuadColours(uint32_t colour, float alpha, uint32_t out[4]);
