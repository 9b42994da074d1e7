// The GLSL sources of the four built-in shader pairs that draw whenever no
// game shader is set: colour (position, colour), textured (plus texture
// coordinates) and the two normal pairs, unlit and lit (plus a normal), in
// the order the vertex batch creates them.
//
// Every vertex shader transforms the row vector (x, y, z, 1) by the
// world x view x projection matrix, computes the fog value from the
// world x view depth and passes colour and texture coordinates on; the lit
// one sums 8 directional and 8 point lights (no fall-off inside a point
// light's range, nothing outside it) over the vertex colour plus the
// ambient colour. Every pixel shader multiplies the texel (textured pairs)
// by the colour, discards the pixel when the alpha test is on and its
// reference is not below the alpha, and blends the colour (never the alpha)
// toward the fog colour; the variant drawn leaves out the test and the fog
// while they are off.
//
// Constant blocks (std140; matrices row-major), filled by the
// D3DStateManager: vertex slot 0 {world, world x view, world x view x
// projection}, vertex slot 1 {lighting on, fog on, fog start, 1 / fog
// range}, vertex slot 2 {ambient, 8 directional and 8 point lights of
// {position or direction, range, colour}}, pixel slot 0 {fog on, fog colour
// r g b, alpha test on, alpha reference, padding}.
#pragma once

enum BuiltinShaderPair {
    SHADER_PAIR_NORMAL = 0,
    SHADER_PAIR_NORMAL_LIT = 1,
    SHADER_PAIR_COLOUR = 2,
    SHADER_PAIR_TEXTURED = 3,
    SHADER_PAIR_COUNT = 4
};

// Pixel shader variants: with the alpha test, with fog, or both compiled
// in; each pair has all four.
enum { SHADER_VARIANT_ALPHA_TEST = 1, SHADER_VARIANT_FOG = 2, SHADER_VARIANT_COUNT = 4 };

const char* BuiltinShaders_VertexSource(int pair);
const char* BuiltinShaders_PixelSource(int pair, int variant);
