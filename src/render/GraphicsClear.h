// Clearing the bound render targets: colour (flags bit 0) and depth with
// stencil (bit 1). When the device viewport covers the whole target the
// targets are cleared directly; otherwise only the viewport is, by drawing
// a quad over it that writes the colour and the depth and leaves the
// stencil and everything outside the viewport untouched.
//
// Main thread only.
#pragma once

#include <cstdint>

enum : uint32_t { CLEAR_COLOUR = 1, CLEAR_DEPTH = 2 };

// Colour 0xAABBGGRR; the stencil value is not used (stencil clears to 0).
void Graphics_Clear(uint32_t colour, float depth, int stencil, uint32_t flags);
