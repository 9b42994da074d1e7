// Colour values and their conversions: packing bytes and alpha, and merging
// (HSV in ColourHSV.h). The draw colour itself, the alpha packing of quads
// and the corner-id colours are in DrawState.h and ColourPacking.h, since
// the quad emitters read them. Plain arithmetic on colour words, for every
// layer that makes colours (bitmaps, particles, shapes).
//
// A colour is 0xAABBGGRR: red in the low byte, so that its bytes in memory
// are red, green, blue, alpha as the vertex formats read them. Script
// colours are the low 24 bits; the alpha byte is added where a vertex or a
// clear needs one.
#pragma once

#include <cstdint>

// White as a script colour (the low 24 bits) and as an opaque vertex or
// pixel colour (with its alpha byte).
constexpr uint32_t COLOUR_WHITE = 0xFFFFFF;
constexpr uint32_t COLOUR_OPAQUE_WHITE = 0xFFFFFFFF;

// The value clamped to 0..1, times 255, truncated.
uint8_t Colour_FloatToByte(float value);
// alpha << 24 | (colour & 0xFFFFFF).
uint32_t Colour_MakeARGB(uint32_t colour, uint8_t alpha);
// red | green << 8 | blue << 16, each taken as a byte.
uint32_t Colour_MakeRGB(int32_t red, int32_t green, int32_t blue);
// Per channel, the nearest whole number (halves to even) of
// c1 x (1 - amount) + c2 x amount; no alpha. Colour_Lerp is the same blend.
uint32_t Colour_Merge(uint32_t colour1, uint32_t colour2, double amount);
// Per colour byte, round(a x (1 - t) + b x t), ties to even: the blend of
// the bitmaps' gradients.
uint32_t Colour_Lerp(uint32_t colour1, uint32_t colour2, double factor);
