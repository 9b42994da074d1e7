// RGBA pixels written as PNG bytes at build time (glyph sheets, the
// program's built-in images).
#pragma once

#include <cstdint>

// The width x height pixels (0xAABBGGRR, rows top first) as an 8-bit RGBA
// PNG in a new memory-manager block; null (size 0) when there are none or
// libpng fails.
uint8_t* Png_EncodeRGBA(const uint32_t* pixels, int32_t width, int32_t height, int32_t* size);
